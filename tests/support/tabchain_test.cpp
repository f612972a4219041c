// The Tab walk itself: a stop the user cannot see inside the window is a fault, whichever
// way it hides (clipped by the panel that holds it, of no size, under an opaque control); a control
// the window keeps beyond its edges may come last; a window whose every stop shows has
// no fault.
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "tests/support/qtest_main.h"
#include "tests/support/tabchain.h"

namespace {

QPushButton* button(QWidget* parent, const char* name, int x, int y) {
  auto* b = new QPushButton(QString::fromLatin1(name), parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(x, y, 80, 24);
  return b;
}

// Shows the window, gives the keyboard to its first control and walks it.
qv::test::TabWalk walk(QWidget& window, QWidget* first) {
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) return {};
  first->setFocus();
  return qv::test::walkTabChain(&window);
}

}  // namespace

class TabChainTest : public QObject {
  Q_OBJECT

 private slots:
  void everyStopShows() {
    QWidget w;
    w.setFixedSize(300, 100);
    QPushButton* first = button(&w, "first", 10, 10);
    button(&w, "second", 100, 10);
    // Kept beyond the window's bottom edge, after everything on screen.
    button(&w, "storage", 10, 140);
    const qv::test::TabWalk result = walk(w, first);
    QVERIFY2(result.faults.isEmpty(), qPrintable(result.faults.join('\n')));
    QCOMPARE(result.names, (QStringList{"first", "second", "storage"}));
  }

  void aStopThatShowsNothingIsAFault_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("clipped by its panel") << "clipped";
    QTest::newRow("of no size") << "empty";
    QTest::newRow("under an opaque control") << "covered";
  }

  void aStopThatShowsNothingIsAFault() {
    QFETCH(QString, how);
    QWidget w;
    w.setFixedSize(300, 200);
    QPushButton* first = button(&w, "first", 10, 10);
    auto* hidden = new QLineEdit(&w);
    hidden->setObjectName("hidden");
    if (how == "clipped") {
      // Inside the window's rectangle, but below what the panel that holds it shows (as
      // an editor in a list's row scrolled out of sight).
      auto* panel = new QWidget(&w);
      panel->setGeometry(10, 50, 200, 30);
      hidden->setParent(panel);
      hidden->setGeometry(0, 40, 100, 20);
    } else if (how == "empty") {
      hidden->setGeometry(10, 60, 0, 0);
    } else {
      hidden->setGeometry(10, 60, 100, 20);
      auto* cover = new QWidget(&w);
      cover->setGeometry(0, 40, 300, 60);
      cover->setAutoFillBackground(true);
    }
    const qv::test::TabWalk result = walk(w, first);
    QVERIFY(result.reaches("hidden"));
    QVERIFY2(result.faults.join('\n').contains("Tab stops on hidden, which shows nothing"), qPrintable(result.faults.join('\n')));
  }
};

QV_QTEST_MAIN(TabChainTest)
#include "tabchain_test.moc"
