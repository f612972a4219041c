// The screen-reader check itself: each kind of fault is found in a window that has just
// that one, and a window whose controls are named passes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/dialogs/accessiblenames.h"
#include "tests/support/accessibility.h"
#include "tests/support/qtest_main.h"

namespace {

// Clickable to the mouse, a plain widget to Qt's accessibility: what a hand-drawn button
// is until it is given an interface.
class ClickablePanel : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
 signals:
  void clicked();
};

QString joined(const QStringList& l) { return l.join(QLatin1Char('\n')); }

}  // namespace

class AccessibilityCheckTest : public QObject {
  Q_OBJECT

 private slots:
  void namedWindowHasNoFaults() {
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* edit = new QLineEdit(QStringLiteral("Blue Train"), &w);
    lay->addWidget(qv::CaptionFor(edit, QStringLiteral("Title-")));
    lay->addWidget(edit);
    auto* box = new QComboBox(&w);
    box->addItems({QStringLiteral("44100 Hz"), QStringLiteral("22050 Hz")});
    lay->addWidget(qv::CaptionFor(box, QStringLiteral("Sample rate")));
    lay->addWidget(box);
    auto* search = new QComboBox(&w);
    search->setEditable(true);
    search->setEditText(QStringLiteral("Song Title-Band"));
    qv::NameDropDown(search, QStringLiteral("Search Text"));
    lay->addWidget(search);
    auto* list = new QListWidget(&w);
    list->addItem(QStringLiteral("Track 1"));
    list->setAccessibleName(QStringLiteral("Tracks"));
    lay->addWidget(list);
    auto* gauge = new QProgressBar(&w);
    gauge->setValue(40);
    gauge->setAccessibleName(QStringLiteral("Progress"));
    lay->addWidget(gauge);
    lay->addWidget(new QCheckBox(QStringLiteral("CRC"), &w));
    // Two buttons showing one caption are read as they are seen.
    lay->addWidget(new QPushButton(QStringLiteral("&Normalize"), &w));
    lay->addWidget(new QPushButton(QStringLiteral("Normalize"), &w));
    // A hidden control is not met at all.
    auto* hidden = new QLineEdit(&w);
    hidden->hide();
    const QStringList faults = qv::test::accessibilityFaults(&w);
    QVERIFY2(faults.isEmpty(), qPrintable(joined(faults)));
  }

  void findsEachFault_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expect");
    QTest::newRow("unnamed edit") << "edit" << "Edit1 (QLineEdit): no accessible name";
    QTest::newRow("list read as its value") << "combo" << "Rate (QComboBox): named only by its value \"44100 Hz\"";
    QTest::newRow("edit read as its text") << "search" << "Edit2 (QLineEdit): named only by its value \"Song Title-Band\"";
    QTest::newRow("clickable non-button") << "panel" << "Panel1 (ClickablePanel): can be clicked but is not a button";
    QTest::newRow("unnamed gauge") << "gauge" << "Gauge1 (QProgressBar): no accessible name";
    QTest::newRow("unnamed spin box") << "spin" << "Spin1 (QSpinBox): no accessible name";
    QTest::newRow("named by signs") << "signs" << "Browse (QPushButton): named only by signs \"...\"";
    QTest::newRow("fields sharing a name") << "twins" << "editServer, editLocation share the accessible name \"CDDB server\"";
  }

  void findsEachFault() {
    QFETCH(QString, kind);
    QFETCH(QString, expect);
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    QWidget* c = nullptr;
    if (kind == "edit") {
      c = new QLineEdit(QStringLiteral("some text"), &w);
      c->setObjectName(QStringLiteral("Edit1"));
    } else if (kind == "combo") {
      // Qt on Linux reads an unnamed list so; one named after its item reads the same.
      auto* box = new QComboBox(&w);
      box->setObjectName(QStringLiteral("Rate"));
      box->addItems({QStringLiteral("44100 Hz"), QStringLiteral("22050 Hz")});
      box->setAccessibleName(box->currentText());
      c = box;
    } else if (kind == "search") {
      c = new QLineEdit(QStringLiteral("Song Title-Band"), &w);
      c->setObjectName(QStringLiteral("Edit2"));
      c->setAccessibleName(QStringLiteral("Song Title-Band"));
    } else if (kind == "panel") {
      c = new ClickablePanel(&w);
      c->setObjectName(QStringLiteral("Panel1"));
      c->setAccessibleName(QStringLiteral("Store cue 1"));
    } else if (kind == "gauge") {
      c = new QProgressBar(&w);
      c->setObjectName(QStringLiteral("Gauge1"));
    } else if (kind == "spin") {
      c = new QSpinBox(&w);
      c->setObjectName(QStringLiteral("Spin1"));
    } else if (kind == "signs") {
      c = new QPushButton(QStringLiteral("..."), &w);
      c->setObjectName(QStringLiteral("Browse"));
    } else if (kind == "twins") {
      for (const char* name : {"editServer", "editLocation"}) {
        auto* edit = new QLineEdit(&w);
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(QStringLiteral("CDDB server"));
        lay->addWidget(edit);
      }
    }
    if (c) lay->addWidget(c);
    const QStringList faults = qv::test::accessibilityFaults(&w);
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().contains(expect), qPrintable(faults.first()));
  }
};

QV_QTEST_MAIN(AccessibilityCheckTest)
#include "accessibility_test.moc"
