// What a screen reader is told about drop-down lists and picture buttons, read through
// Qt's accessibility interfaces as the AT-SPI bridge reads them.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/dialogs/accessiblenames.h"
#include "tests/support/accessibility.h"
#include "tests/support/qtest_main.h"

namespace {

// A button drawn by hand: a plain widget to Qt, pressed through its own function.
class PictureButton : public QWidget {
  Q_OBJECT
 public:
  explicit PictureButton(QWidget* parent) : QWidget(parent) {
    qv::ReadAsPushButton(this, [](QWidget* b) { ++static_cast<PictureButton*>(b)->presses; });
  }
  int presses = 0;
};

QAccessibleInterface* iface(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
QString name(QObject* o) { return iface(o)->text(QAccessible::Name); }
QString value(QObject* o) { return iface(o)->text(QAccessible::Value); }

}  // namespace

class AccessibleNamesTest : public QObject {
  Q_OBJECT

 private slots:
  // A short caption comes first, so voice control finds the button by what it shows;
  // the job follows for the reader, unless it already starts with the caption's words.
  void aShortCaptionLeadsTheName_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("name");
    QTest::newRow("abbreviation") << "Vol" << "IDE Volume" << "Vol, IDE Volume";
    QTest::newRow("part of a word") << "XMon" << "XMonitor" << "XMon, XMonitor";
    QTest::newRow("number") << "1" << "Assign bank 1" << "1, Assign bank 1";
    QTest::newRow("mnemonic") << "S&top" << "wave file" << "Stop, wave file";
    QTest::newRow("job says it") << "Play" << "Play" << "Play";
    QTest::newRow("job starts with it") << "Time" << "time column" << "time column";
    QTest::newRow("signs") << "<<" << "Rewind" << "Rewind";
  }
  void aShortCaptionLeadsTheName() {
    QFETCH(QString, caption);
    QFETCH(QString, job);
    QFETCH(QString, name);
    QCOMPARE(qv::CaptionAndJob(caption, job), name);
  }

  // A list a reader asked about before it was named (Qt's own interface, which reads
  // its item) is read by its name afterwards. First of all: no list of this program has
  // been named yet, so the question is answered by Qt's own interface.
  void listAskedAboutBeforeItsNameReadsItsName() {
    QWidget w;
    auto* box = new QComboBox(&w);
    box->addItems({QStringLiteral("Stereo"), QStringLiteral("Mono")});
    QCOMPARE(name(box), QStringLiteral("Stereo"));
    qv::NameDropDown(box, QStringLiteral("Channels"));
    QCOMPARE(name(box), QStringLiteral("Channels"));
    QCOMPARE(value(box), QStringLiteral("Stereo"));
    // A list nobody named (as in Qt's own file dialogs) still reads its item.
    auto* unnamed = new QComboBox(&w);
    unnamed->addItem(QStringLiteral("Playlists (*.m3u)"));
    QCOMPARE(name(unnamed), QStringLiteral("Playlists (*.m3u)"));
  }

  // Named, a list reads its name, and its current item as its value; its press action
  // opens and closes it as a click does.
  void dropDownReadsItsNameAndItsItem() {
    QWidget w;
    auto* box = new QComboBox(&w);
    box->addItems({QStringLiteral("44100 Hz"), QStringLiteral("22050 Hz")});
    (new QVBoxLayout(&w))->addWidget(box);
    qv::NameDropDown(box, QStringLiteral("Sample rate"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(iface(box)->role(), QAccessible::ComboBox);
    QCOMPARE(name(box), QStringLiteral("Sample rate"));
    QCOMPARE(value(box), QStringLiteral("44100 Hz"));
    box->setCurrentIndex(1);
    QCOMPARE(value(box), QStringLiteral("22050 Hz"));
    QCOMPARE(name(box), QStringLiteral("Sample rate"));
    QCOMPARE(iface(box)->childCount(), 1);
    QVERIFY(qv::test::pressAsReader(box));
    QTRY_VERIFY(box->view()->isVisible());
    QVERIFY(iface(box)->state().expanded);
    QVERIFY(qv::test::pressAsReader(box));
    QTRY_VERIFY(!box->view()->isVisible());
  }

  // With a caption tied to it, the list and the editor of an editable one take the
  // caption's words (without the mnemonic's mark); the editor is the list's second child.
  void captionNamesListAndEditor() {
    QWidget w;
    auto* box = new QComboBox(&w);
    box->setEditable(true);
    box->addItems({QStringLiteral("Blues"), QStringLiteral("Classic Rock")});
    QLabel* caption = qv::CaptionFor(box, QStringLiteral("&Genre-"));
    QCOMPARE(caption->buddy(), box);
    QCOMPARE(caption->parentWidget(), &w);
    QCOMPARE(name(box), QStringLiteral("Genre-"));
    QCOMPARE(name(box->lineEdit()), QStringLiteral("Genre-"));
    QCOMPARE(value(box), QStringLiteral("Blues"));
    QCOMPARE(iface(box)->childCount(), 2);
    QCOMPARE(iface(box)->child(1)->object(), box->lineEdit());
    QCOMPARE(iface(box)->indexOfChild(iface(box->lineEdit())), 1);
  }

  // A hand-drawn button is a push button, named by its name or else by its tip (and
  // then not read twice), pressed through its own function while enabled only.
  void pictureButtonIsAPushButton() {
    QWidget w;
    auto* button = new PictureButton(&w);
    button->setToolTip(QStringLiteral("Panning"));
    QCOMPARE(iface(button)->role(), QAccessible::Button);
    QCOMPARE(name(button), QStringLiteral("Panning"));
    QCOMPARE(iface(button)->text(QAccessible::Description), QString());
    button->setAccessibleName(QStringLiteral("Store cue 1"));
    QCOMPARE(name(button), QStringLiteral("Store cue 1"));
    QCOMPARE(iface(button)->text(QAccessible::Description), QStringLiteral("Panning"));
    QVERIFY(qv::test::pressAsReader(button));
    QCOMPARE(button->presses, 1);
    button->setEnabled(false);
    QVERIFY(!qv::test::pressAsReader(button));
    QCOMPARE(button->presses, 1);
  }
};

QV_QTEST_MAIN(AccessibleNamesTest)
#include "accessiblenames_test.moc"
