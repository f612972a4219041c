// The window audit itself: each kind of fault is found in a window that has just that
// one, and a window without faults passes.
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "platform/dialogs/accessiblenames.h"
#include "tests/support/qtest_main.h"
#include "tests/support/window_audit.h"

namespace {

QString joined(const QStringList& l) { return l.join(QLatin1Char('\n')); }

QPushButton* button(QWidget* w, const char* object, const QString& caption, const QString& name = QString()) {
  auto* b = new QPushButton(caption, w);
  b->setObjectName(QLatin1String(object));
  if (!name.isEmpty()) b->setAccessibleName(name);
  w->layout()->addWidget(b);
  return b;
}

// A window that Escape closes as it closes a dialog: where nothing in it took the key.
class Window : public QWidget {
 public:
  bool closesOnEscape = false;
  QWidget* alsoCloses = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() != Qt::Key_Escape || !closesOnEscape) return QWidget::keyPressEvent(event);
    if (alsoCloses) alsoCloses->close();
    close();
  }
};

// Escape as a key of the whole program: it acts even while a list of the window is open.
void closeOnEscapeEverywhere(QWidget* w) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_Escape), w, w, &QWidget::close);
  key->setContext(Qt::ApplicationShortcut);
}

std::unique_ptr<Window> window(const QString& title, bool closesOnEscape = true) {
  auto w = std::make_unique<Window>();
  w->setWindowTitle(title);
  w->closesOnEscape = closesOnEscape;
  new QVBoxLayout(w.get());
  return w;
}

}  // namespace

class WindowAuditTest : public QObject {
  Q_OBJECT

 private slots:
  void soundWindowPasses() {
    auto w = window(QStringLiteral("Sound"));
    // A caption, and a name that starts with it and says more.
    button(w.get(), "ImgBtn1", QStringLiteral("Vol"), QStringLiteral("Vol, IDE Volume"));
    button(w.get(), "Ok", QStringLiteral("&Ok>>"));
    auto* edit = new QLineEdit(w.get());
    auto* label = new QLabel(QStringLiteral("&Album-"), w.get());
    label->setBuddy(edit);
    w->layout()->addWidget(label);
    w->layout()->addWidget(edit);
    // One command offered twice: named as such, or by one action.
    button(w.get(), "Normalize1", QStringLiteral("Normalize"));
    button(w.get(), "Normalize2", QStringLiteral("Normalize"));
    auto* play = new QAction(QStringLiteral("Play"), w.get());
    for (const char* name : {"PlayTop", "PlayBottom"}) {
      auto* tool = new QToolButton(w.get());
      tool->setObjectName(QLatin1String(name));
      tool->setDefaultAction(play);
      w->layout()->addWidget(tool);
    }
    auto* box = new QComboBox(w.get());
    box->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
    qv::NameDropDown(box, QStringLiteral("Channel"));
    w->layout()->addWidget(box);
    // An editable list and its editor, one control under one name.
    auto* search = new QComboBox(w.get());
    search->setEditable(true);
    qv::NameDropDown(search, QStringLiteral("Search Text"));
    w->layout()->addWidget(search);
    // Another window of the program, shown beside it, stays.
    auto other = window(QStringLiteral("Other"));
    other->show();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QStringList faults =
        qv::test::windowAuditFaults(w.get(), qv::test::EscapeCloses::Yes, {QStringLiteral("Normalize1"), QStringLiteral("Normalize2")});
    QVERIFY2(faults.isEmpty(), qPrintable(joined(faults)));
    QVERIFY(!w->isVisible());
    QVERIFY(other->isVisible());
  }

  void findsEachFault_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expect");
    QTest::newRow("name without its caption") << "caption" << "ImgBtn1 (QPushButton): shows \"Vol\" but is named \"IDE Volume\"";
    QTest::newRow("caption as part of a word") << "word" << "FlatButton9 (QPushButton): shows \"XMon\" but is named \"XMonitor\"";
    QTest::newRow("label's caption missing") << "label" << "shows \"Album\" but is named \"Title\"";
    QTest::newRow("two commands, one name") << "twins" << "Preview1 (QPushButton), Preview2 (QPushButton) do different things";
    QTest::newRow("Escape does nothing") << "stays" << "Escape in \"Audited\" leaves it open";
    QTest::newRow("Escape closes another window") << "reaches" << "Escape in \"Audited\" closed \"Other\"";
    QTest::newRow("Escape in a list closes the window") << "list" << "Escape in the list of Box (QComboBox) closed \"Audited\"";
  }

  void findsEachFault() {
    QFETCH(QString, kind);
    QFETCH(QString, expect);
    auto w = window(QStringLiteral("Audited"), kind != "stays" && kind != "list");
    auto other = window(QStringLiteral("Other"));
    button(w.get(), "Ok", QStringLiteral("OK"));
    if (kind == "caption") {
      button(w.get(), "ImgBtn1", QStringLiteral("Vol"), QStringLiteral("IDE Volume"));
    } else if (kind == "word") {
      button(w.get(), "FlatButton9", QStringLiteral("XMon"), QStringLiteral("XMonitor"));
    } else if (kind == "label") {
      auto* edit = new QLineEdit(w.get());
      edit->setAccessibleName(QStringLiteral("Title"));
      auto* label = new QLabel(QStringLiteral("Album-"), w.get());
      label->setBuddy(edit);
      w->layout()->addWidget(label);
      w->layout()->addWidget(edit);
    } else if (kind == "twins") {
      button(w.get(), "Preview1", QStringLiteral("Preview"));
      button(w.get(), "Preview2", QStringLiteral("Preview"));
    } else if (kind == "reaches") {
      w->alsoCloses = other.get();
    } else if (kind == "list") {
      auto* box = new QComboBox(w.get());
      box->setObjectName(QStringLiteral("Box"));
      qv::NameDropDown(box, QStringLiteral("Channel"));
      box->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
      w->layout()->addWidget(box);
      closeOnEscapeEverywhere(w.get());
    }
    other->show();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QStringList faults = qv::test::windowAuditFaults(w.get());
    QVERIFY2(faults.size() == 1, qPrintable(joined(faults)));
    QVERIFY2(faults.first().contains(expect), qPrintable(joined(faults)));
  }
};

QV_QTEST_MAIN(WindowAuditTest)
#include "window_audit_test.moc"
