// zendrel as a user meets it: its main window shown and active, every menu item
// triggered by real clicks on the menu bar and in the menu, every window it opens
// checked to stand above the main window, used and closed; afterwards the main window
// alive, active and its disc unchanged. Also: a failed rip started from the window
// leaves the old file, the CDDB server's words are shown as they stand, and a bare
// server name connects to the standard port.
#include <QAccessible>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWindow>

#include "app/widgets/imagebutton.h"
#include "platform/dialogs/qtdialogs.h"
#include "platform/registry/registry.h"
#include "ripper/cdconfig.h"
#include "ripper/cdcopy.h"
#include "ripper/cddbdlg.h"
#include "ripper/cddbpro.h"
#include "ripper/cddbsel.h"
#include "ripper/cdisrc.h"
#include "ripper/cdmain.h"
#include "ripper/cdrip.h"
#include "ripper/waveformatdlg.h"
#include "tests/platform/cddb/cddb_test_server.h"
#include "tests/ripper/audio_disc.h"
#include "tests/ripper/ripper_window.h"
#include "tests/ripper/zendrel_session.h"
#include "tests/support/qtest_main.h"
#include "tests/support/tabchain.h"

using qv::test::AudioDisc;
using qv::test::CddbTestServer;
using qv::test::cddbScenario;
using qv::test::whenModal;
using qv::test::clickMenuItem;
using qv::test::mainWindowAsBefore;
using qv::test::shown;
using qv::test::shownOnTheBus;
using qv::test::useServer;

namespace {

// Whether w opens above the main window: a window of its own that belongs to it.
bool aboveMainWindow(const QWidget& w, const TCDMainForm& form) {
  return w.isWindow() && w.isVisible() && w.windowHandle() && form.windowHandle() &&
         w.windowHandle()->transientParent() == form.windowHandle();
}

QPushButton* buttonWithText(QWidget& w, const QString& text) {
  for (QPushButton* b : w.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Counts the URLs handed to the desktop opener.
class OpenerSpy : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

// A Tab walk of the window, shown and active, from the control that has the focus:
// the controls on screen come first, those the window keeps off screen after them,
// and every control named is reached. A window with a single control keeps the focus
// on it.
void walkOnScreenFirst(QWidget& window, const QStringList& reached) {
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == &window);
  const qv::test::TabWalk walk = qv::test::walkTabChain(&window);
  const QString where = window.objectName() + QStringLiteral(": ") + walk.names.join(QStringLiteral(" > "));
  if (reached.size() == 1 && walk.names == reached) {
    QCOMPARE(walk.faults, QStringList{QStringLiteral("Tab never leaves %1").arg(reached.front())});
    return;
  }
  QVERIFY2(walk.faults.isEmpty(), qPrintable(where + QLatin1Char('\n') + walk.faults.join(QLatin1Char('\n'))));
  bool offScreenMet = false;
  for (const QPointer<QWidget>& stop : walk.stops) {
    const bool on = qv::test::onScreen(stop);
    QVERIFY2(!(on && offScreenMet), qPrintable(where));
    offScreenMet |= !on;
  }
  for (const QString& name : reached) QVERIFY2(walk.reaches(name), qPrintable(name + QStringLiteral(" is not reached: ") + where));
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class ZendrelUserTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { qv::test::startWindowTest(); }
  void cleanup() { qv::test::endWindowTest(); }

  // The five transport buttons show symbols; each is named by what it does, as a
  // screen reader says it, and the button of that name does it.
  void theTransportButtonsAreNamedByWhatTheyDo() {
    AudioDisc disc;
    auto form = shown(disc);
    auto named = [&](const QString& name) -> TImageButton* {
      for (TImageButton* b : form->findChildren<TImageButton*>()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
        if (face && face->text(QAccessible::Name) == name) return b;
      }
      return nullptr;
    };
    const struct {
      QString name;
      int status, track;  // after the click; track 0: not looked at
    } steps[] = {{"Play", qv::cd::cdPlaying, 1},       {"Next track", qv::cd::cdPlaying, 2},
                 {"Previous track", qv::cd::cdPlaying, 1}, {"Stop", qv::cd::cdStopped, 0},
                 {"Eject", qv::cd::cdOpen, 0},            {"Eject", qv::cd::cdStopped, 0}};
    for (const auto& step : steps) {
      form->Timer1Timer();
      TImageButton* button = named(step.name);
      QVERIFY2(button, qPrintable(step.name));
      QVERIFY2(button->isEnabled(), qPrintable(step.name));
      QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
      QCOMPARE(form->CDReader->PlayStatus(), step.status);
      if (step.track) QCOMPARE(form->CDReader->CurrentTrack(), step.track);
    }
    form->Timer1Timer();
    mainWindowAsBefore(*form);
  }

  // "&Configure..." opens "Options" above the window; OK keeps what was set, Cancel
  // and Escape keep nothing, and "E&xit" then saves the settings.
  void configureOpensTheOptions() {
    AudioDisc disc;
    auto form = shown(disc);
    const int before = form->CDReader->BlockCount();
    enum Way { Ok, Cancel, Escape };
    for (Way way : {Cancel, Escape, Ok}) {
      bool seen = false;
      whenModal<TConfigDlg>([&](TConfigDlg& dlg) {
        seen = true;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Options"));
        QVERIFY(aboveMainWindow(dlg, *form));
        QVERIFY(dlg.isEnabled());
        dlg.edBlockCount->selectAll();
        QTest::keyClicks(dlg.edBlockCount, "30");
        QTest::mouseClick(dlg.ckbIgnoreSpeed, Qt::LeftButton);
        if (way == Ok) QTest::mouseClick(buttonWithText(dlg, "OK"), Qt::LeftButton);
        else if (way == Cancel) QTest::mouseClick(buttonWithText(dlg, "Cancel"), Qt::LeftButton);
        else QTest::keyClick(&dlg, Qt::Key_Escape);
      });
      clickMenuItem(*form, form->ConfigDrive);
      QTRY_VERIFY(seen);
      mainWindowAsBefore(*form);
      QCOMPARE(form->CDReader->BlockCount(), way == Ok ? 30 : before);
    }
    // "E&xit" closes the window and keeps the settings.
    clickMenuItem(*form, form->miExit);
    QTRY_VERIFY(!form->isVisible());
    qv::Registry reg;
    QVERIFY(reg.OpenKeyReadOnly(TCDMainForm::RegistryKey()));
    QCOMPARE(reg.ReadInteger("BlockCount"), 30);
    QVERIFY(QFile::exists(TCDMainForm::SettingsFile()));
  }

  // "Options" shows the whole device name, and refuses a block count it cannot keep
  // rather than keeping another one: the window stays open with the reader unchanged.
  void optionsShowTheDeviceAndRefuseACountOutOfRange() {
    AudioDisc disc;
    auto form = shown(disc);
    form->CDReader->SetBlockCount(26);
    bool seen = false;
    whenModal<TConfigDlg>([&](TConfigDlg& dlg) {
      seen = true;
      QVERIFY(QTest::qWaitForWindowExposed(&dlg));
      // The field's left edge shows the first character while the cursor stands at the end.
      QVERIFY(dlg.edDeviceName->text().endsWith(":>  QUORVANE VIRTUAL RECORDER"));
      QCOMPARE(dlg.edDeviceName->cursorPosition(), dlg.edDeviceName->text().size());
      QCOMPARE(dlg.edDeviceName->cursorPositionAt(QPoint(1, dlg.edDeviceName->height() / 2)), 0);
      for (const char* typed : {"99", "0", ""}) {
        dlg.edBlockCount->setFocus();
        dlg.edBlockCount->selectAll();
        QTest::keyClick(dlg.edBlockCount, Qt::Key_Backspace);
        QTest::keyClicks(dlg.edBlockCount, typed);
        qv::test::dialogs().expect("The block count must be a number from 1 to 50.");
        QTest::mouseClick(buttonWithText(dlg, "OK"), Qt::LeftButton);
        QVERIFY2(dlg.isVisible(), typed);
        QCOMPARE(form->CDReader->BlockCount(), 26);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.edBlockCount));
      }
      QTest::keyClicks(dlg.edBlockCount, "45");
      QTest::mouseClick(buttonWithText(dlg, "OK"), Qt::LeftButton);
    });
    clickMenuItem(*form, form->ConfigDrive);
    QTRY_VERIFY(seen);
    mainWindowAsBefore(*form);
    QCOMPARE(form->CDReader->BlockCount(), 45);
  }

  void selectWaveformatOpensTheChooser() {
    AudioDisc disc;
    auto form = shown(disc);
    const qv::WaveFormat before = form->ConverterFormat;
    for (bool ok : {false, true}) {
      bool seen = false;
      whenModal<TWaveFormatDlg>([&](TWaveFormatDlg& dlg) {
        seen = true;
        QVERIFY(aboveMainWindow(dlg, *form));
        dlg.cbChannels->setCurrentIndex(0);
        if (ok) dlg.accept();
        else QTest::keyClick(&dlg, Qt::Key_Escape);
      });
      clickMenuItem(*form, form->SelectWaveformat1);
      QTRY_VERIFY(seen);
      mainWindowAsBefore(*form);
      if (!ok) QVERIFY(form->ConverterFormat == before);
    }
  }

  // "&Copy Tracks": the save dialog and the copy window above the main window; the
  // copy gives the disc's samples.
  void copyTracksThroughItsWindows() {
    AudioDisc disc;
    auto form = shown(disc);
    const QString dir = qv::test::tempDir() + "usercopy/";
    QDir().mkpath(dir);
    bool saveSeen = false, copySeen = false;
    whenModal<QFileDialog>([&](QFileDialog& dlg) {
      saveSeen = true;
      QVERIFY(aboveMainWindow(dlg, *form));
      dlg.selectFile(dir + "Take.wav");
      whenModal<TCopyDlg>([&](TCopyDlg& copy) {
        copySeen = true;
        QVERIFY(aboveMainWindow(copy, *form));
        QTRY_COMPARE_WITH_TIMEOUT(copy.btnAbort->text(), QStringLiteral("Close"), 20000);
        QTest::mouseClick(copy.btnAbort, Qt::LeftButton);
      });
      QMetaObject::invokeMethod(&dlg, "accept", Qt::QueuedConnection);
    });
    clickMenuItem(*form, form->Copy);
    QTRY_VERIFY(copySeen);
    QVERIFY(saveSeen);
    mainWindowAsBefore(*form);
    const QByteArray samples = qv::test::programOutput("sox", {dir + "Take01.wav", "-t", "raw", "-"});
    QCOMPARE(samples.size(), disc.track(1).size());
  }

  // "Read ISRC-Code": its window stands above the main window while it reads.
  // "&Copy Tracks" over an existing Music03.wav: the user agrees to replace it, a read
  // error stops the copy, the log names the sector, and Music03.wav is as it was, with no
  // partial file beside it.
  void aFailedCopyKeepsTheFileTheUserAgreedToReplace() {
    AudioDisc disc;
    auto form = shown(disc, "[faults]\njitter=420\njitter_samples=3\n");
    const QString dir = qv::test::tempDir() + "failedcopy/";
    QDir().mkpath(dir);
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden)) QFile::remove(dir + f);
    const QByteArray old = "the old WAV, replacement confirmed";
    QFile f(dir + "Music03.wav");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(old);
    f.close();
    const int32_t bad = disc.starts[2] + 100;
    disc.recorder->injectReadError(bad);
    QTest::mouseClick(form->mainlist->viewport(), Qt::LeftButton, {},
                      form->mainlist->visualItemRect(form->mainlist->topLevelItem(2)).center());
    QVERIFY(form->TrackListBox->item(2)->isSelected());
    qv::test::dialogs().expectContaining("exists already", qv::MsgResult::Yes);
    QString log;
    bool copySeen = false;
    whenModal<QFileDialog>([&](QFileDialog& dlg) {
      dlg.selectFile(dir + "Music.wav");
      whenModal<TCopyDlg>([&](TCopyDlg& copy) {
        copySeen = true;
        QVERIFY(aboveMainWindow(copy, *form));
        QTRY_COMPARE_WITH_TIMEOUT(copy.btnAbort->text(), QStringLiteral("Close"), 20000);
        log = copy.Messages->toPlainText();
        QTest::mouseClick(copy.btnAbort, Qt::LeftButton);
      });
      QMetaObject::invokeMethod(&dlg, "accept", Qt::QueuedConnection);
    });
    clickMenuItem(*form, form->Copy);
    QTRY_VERIFY(copySeen);
    QVERIFY2(log.contains(QString("Read error at sector %1").arg(bad)), qPrintable(log));
    QVERIFY2(log.contains("There where Errors, copy not completed."), qPrintable(log));
    QVERIFY(!log.contains("Copy completed without any errors."));
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Music03.wav"});
    QCOMPARE(readAll(dir + "Music03.wav"), old);
    mainWindowAsBefore(*form);
  }

  void readIsrcCodesShowsItsWindow() {
    AudioDisc disc;
    auto form = shown(disc);
    int reads = 0;
    form->OnIsrcRead = [&](TCDISRCDlg& dlg, int) {
      ++reads;
      QVERIFY(aboveMainWindow(dlg, *form));
    };
    clickMenuItem(*form, form->ReadISRCCode1);
    QTRY_COMPARE(reads, 3);
    mainWindowAsBefore(*form);
    QVERIFY(form->TrackListBox->item(0)->text().endsWith(qv::test::kTrackIsrcs[0]));
  }

  // "Get From CD DataBase": without an e-mail address a box says so; with one, the
  // progress window and the inexact-match chooser stand above the main window, and a
  // click on a row takes its titles.
  void cddbLookupThroughItsWindows() {
    AudioDisc disc;
    auto form = shown(disc);
    qv::test::dialogs().expect("Please select Configure CD DataBase and input your E-mail address");
    clickMenuItem(*form, form->GetFromCDDB1);
    QTRY_COMPARE(qv::test::dialogs().pending(), size_t(0));
    mainWindowAsBefore(*form);

    const QByteArray inexact =
        "211 Found inexact matches, list follows (until terminating `.')\r\n"
        "rock 1e025a03 Artist A / Album A\r\njazz 1e025a04 Artist B / Album B\r\n.\r\n";
    const QByteArray entry =
        "210 jazz 1e025a04 CD database entry follows (until terminating `.')\r\n"
        "DTITLE=Artist B / Album B\r\nTTITLE0=One\r\nTTITLE1=Two\r\nTTITLE2=Three\r\n.\r\n";
    CddbTestServer server(cddbScenario({{"cddb query ", inexact}, {"cddb read ", entry}}));
    useServer(*form, server);
    bool progressAbove = false, chooserSeen = false;
    const auto state = form->CDDB.OnState;
    form->CDDB.OnState = [&](const QString& text) {
      state(text);
      if (CDDBProgress && CDDBProgress->isVisible()) progressAbove = aboveMainWindow(*CDDBProgress, *form);
    };
    whenModal<TCDDBSelectDlg>([&](TCDDBSelectDlg& chooser) {
      chooserSeen = true;
      QVERIFY(aboveMainWindow(chooser, *form));
      QTest::mouseClick(chooser.ListBox->viewport(), Qt::LeftButton, {}, chooser.RowRect(1).center());
    });
    clickMenuItem(*form, form->GetFromCDDB1);
    QTRY_VERIFY(chooserSeen);
    QTRY_COMPARE(form->mainlist->topLevelItem(1)->text(1), QStringLiteral("Two"));
    QVERIFY(progressAbove);
    QVERIFY(!CDDBProgress);
    form->CDDB.OnState = state;
    form->CDDB.Clear();
    form->DisplayTOC(false);
    mainWindowAsBefore(*form);
  }

  // The server's words in a box stand as they are: no live link, a click opens nothing.
  // The progress window has gone when the box opens, and the box stands centred above
  // the main window: nothing of the exchange is left under it.
  void serverTextIsShownAsPlainText() {
    AudioDisc disc;
    auto form = shown(disc);
    OpenerSpy spy;
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::setUrlHandler(scheme, &spy, "open");
    CddbTestServer server(cddbScenario({{"cddb query ", "403 <a href=\"file:///etc/passwd\">Details</a>\r\n"}}));
    useServer(*form, server);
    qv::QtDialogs real;
    qv::Dialogs::install(&real);
    bool seen = false;
    whenModal<QMessageBox>([&](QMessageBox& box) {
      seen = true;
      QVERIFY(box.text().contains("<a href=\"file:///etc/passwd\">Details</a>"));
      QCOMPARE(box.textFormat(), Qt::PlainText);
      QVERIFY(box.windowHandle());
      QCOMPARE(box.windowHandle()->transientParent(), form->windowHandle());
      QVERIFY(!CDDBProgress || !CDDBProgress->isVisible());
      QVERIFY((box.frameGeometry().center() - form->frameGeometry().center()).manhattanLength() <= 2);
      for (QLabel* label : box.findChildren<QLabel*>())
        if (label->text() == box.text())
          for (int x = 4; x < label->width(); x += 16) QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x, label->height() / 2));
      QTest::mouseClick(box.buttons().first(), Qt::LeftButton);
    });
    clickMenuItem(*form, form->GetFromCDDB1);
    QTRY_VERIFY(seen);
    qv::Dialogs::install(&qv::test::dialogs());
    QVERIFY(spy.opened.isEmpty());

    // Only the homepage opens, as an http(s) address.
    bool settingsSeen = false;
    whenModal<TCDDBDlg>([&](TCDDBDlg& dlg) {
      settingsSeen = true;
      QVERIFY(aboveMainWindow(dlg, *form));
      QTest::mouseClick(dlg.lblAddress, Qt::LeftButton, {}, QPoint(6, dlg.lblAddress->height() / 2));
      QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    });
    clickMenuItem(*form, form->ConfigureCDDB1);
    QTRY_VERIFY(settingsSeen);
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(spy.opened, QList<QUrl>{QUrl(QString::fromLatin1(kCddbHomepage))});
    mainWindowAsBefore(*form);
  }

  // "Configure CD DataBase...": OK takes the address typed, Cancel and Escape keep the
  // one before.
  void configureCddbThroughItsWindow() {
    AudioDisc disc;
    auto form = shown(disc);
    form->CDDBSettings.Email = "before@example.org";
    enum Way { Cancel, Escape, Ok };
    for (Way way : {Cancel, Escape, Ok}) {
      bool seen = false;
      whenModal<TCDDBDlg>([&](TCDDBDlg& dlg) {
        seen = true;
        QVERIFY(aboveMainWindow(dlg, *form));
        dlg.editEmail->selectAll();
        QTest::keyClicks(dlg.editEmail, "after@example.org");
        if (way == Ok) QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        else if (way == Cancel) QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        else QTest::keyClick(&dlg, Qt::Key_Escape);
      });
      clickMenuItem(*form, form->ConfigureCDDB1);
      QTRY_VERIFY(seen);
      mainWindowAsBefore(*form);
      QCOMPARE(form->CDDBSettings.Email, QString(way == Ok ? "after@example.org" : "before@example.org"));
    }
  }

  // A server named without a port is reached at the standard CDDB port 888.
  void aBareServerNameUsesPort888() {
    AudioDisc disc;
    auto form = shown(disc);
    QCOMPARE(form->CDDBSettings.Port, 888);
    CddbTestServer server(cddbScenario({{"cddb query ", "202 No match found\r\n"}}), 888);
    if (!server.listening()) QSKIP("port 888 cannot be bound here");
    form->CDDBSettings.Server = "127.0.0.1";
    form->CDDBSettings.Email = "ripper@example.org";
    qv::test::dialogs().expect("No match found for this disc.");
    clickMenuItem(*form, form->GetFromCDDB1);
    QTRY_COMPARE(qv::test::dialogs().pending(), size_t(0));
    QCOMPARE(server.connections(), 1);
    mainWindowAsBefore(*form);
  }

  // Titles from the server name the MP3, never where it goes: the name proposed in the
  // save dialog is one plain file name whatever the title holds, and the file lands in
  // the folder the user chose there, under that name.
  void serverTitlesNameTheFileInTheFolderChosen() {
    AudioDisc disc;
    auto form = shown(disc);
    const QByteArray entry =
        "210 rock 1e025a03 CD database entry follows (until terminating `.')\r\n"
        "DTITLE=Album \"Q\"\r\n"
        "TTITLE0=\"file:///etc/passwd\"\r\n"
        "TTITLE1=~root/\"a\" \"b\"\r\n"
        "TTITLE2=..\x01.hidden\xe2\x80\xa8 \"song\"\r\n.\r\n";
    CddbTestServer server(cddbScenario({{"cddb query ", "200 rock 1e025a03 Album\r\n"}, {"cddb read ", entry}}));
    useServer(*form, server);
    clickMenuItem(*form, form->GetFromCDDB1);
    QTRY_COMPARE(form->mainlist->topLevelItem(0)->text(1), QStringLiteral("\"file:///etc/passwd\""));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    const QString chosen = qv::test::tempDir() + "chosen/";
    QDir(chosen).removeRecursively();
    QDir().mkpath(chosen);
    const QString names[] = {"file:---etc-passwd", "root-a b", "hidden song"};
    QStringList written;
    for (int row = 0; row < 3; ++row) {
      QString proposed, opened;
      QStringList openedBefore;
      whenModal<QFileDialog>([&](QFileDialog& dlg) {
        QVERIFY(aboveMainWindow(dlg, *form));
        auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        proposed = name->text();
        opened = dlg.directory().absolutePath();
        openedBefore = QDir(opened).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        // The user puts the folder before the name proposed and saves.
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Home);
        QTest::keyClicks(name, chosen);
        QTest::keyClick(name, Qt::Key_Return);
      });
      QTest::mouseClick(form->mainlist->viewport(), Qt::LeftButton, {},
                        form->mainlist->visualItemRect(form->mainlist->topLevelItem(row)).center());
      QTest::mouseClick(form->FlatButton1, Qt::LeftButton);
      QTRY_VERIFY(!form->CDRIP1->Ripping());
      written << names[row] + ".mp3";
      written.sort();
      QCOMPARE(QDir(chosen).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), written);
      QCOMPARE(QDir(opened).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), openedBefore);
      QCOMPARE(proposed, names[row]);
      const QByteArray pcm = qv::test::programOutput("mpg123", {"-q", "-s", chosen + names[row] + ".mp3"});
      QVERIFY(pcm.size() / 4 >= qv::test::kTrackSectors[row] * 588);
    }
    form->CDDB.Clear();
    form->DisplayTOC(false);
    mainWindowAsBefore(*form);
  }

  // zendrel as it starts: its window shown with its timers running, so the disc is read
  // and the watcher sets the play buttons. The window opens on the drive list, and Tab
  // from there meets every control on screen, the play buttons among them, before the
  // hidden track list and "copy" button.
  void tabFromTheFirstFocusMeetsTheHiddenControlsLast() {
    AudioDisc disc = qv::test::makeAudioDisc();
    TCDMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Devcombo));
    QTRY_COMPARE(form.mainlist->topLevelItemCount(), 3);
    QTRY_VERIFY(form.btnplay->isEnabled() && form.btneject->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.Devcombo));
    walkOnScreenFirst(form, {"Devcombo", "speedcombo", "edittitle", "mainlist", "combobox1", "ComboBox2", "combobox3",
                             "combobox4", "combobox5", "Checkbox6", "Checkbox7", "CheckBox3", "CheckBox4", "CheckBox5",
                             "CheckBox8", "trackbar1", "FlatButton1", "btnplay", "btneject", "TrackListBox", "copybtn"});
    // The keyboard sets the VBR quality, each arrow its way.
    form.trackbar1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.trackbar1, Qt::Key_Right);
    QCOMPARE(form.Label7->text(), QStringLiteral("VBR Quality-5"));
    QTest::keyClick(form.trackbar1, Qt::Key_Left);
    QTest::keyClick(form.trackbar1, Qt::Key_Left);
    QCOMPARE(form.Label7->text(), QStringLiteral("VBR Quality-3"));
    QVERIFY(form.close());
  }

  // Tab walks every window from the focus it opens with: the controls on screen first,
  // the hidden track list and "copy" button of the main window after all of them.
  void everyWindowOffersItsControlsOnScreenToTabFirst() {
    AudioDisc disc;
    auto form = shown(disc);
    walkOnScreenFirst(*form, {"Devcombo", "speedcombo", "edittitle", "mainlist", "combobox1", "combobox5",
                              "CheckBox8", "trackbar1", "FlatButton1", "TrackListBox", "copybtn"});
    QTRY_VERIFY(form->isVisible());

    bool seen = false;
    whenModal<TConfigDlg>([&](TConfigDlg& dlg) {
      seen = true;
      walkOnScreenFirst(dlg, {"edDeviceName", "comboDeviceType", "edBlockCount", "spinBlockcount", "ckbIgnoreSpeed",
                              "btnOK", "btnCancel"});
      QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    clickMenuItem(*form, form->ConfigDrive);
    QTRY_VERIFY(seen);

    seen = false;
    whenModal<TWaveFormatDlg>([&](TWaveFormatDlg& dlg) {
      seen = true;
      walkOnScreenFirst(dlg, {"cbRate", "cbChannels", "cbBits"});
      QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    clickMenuItem(*form, form->SelectWaveformat1);
    QTRY_VERIFY(seen);

    seen = false;
    QFile::remove(qv::test::tempDir() + "tabwalk01.wav");
    form->ChooseWavFile = [](const QString&) { return qv::test::tempDir() + "tabwalk.wav"; };
    whenModal<TCopyDlg>([&](TCopyDlg& copy) {
      seen = true;
      QTRY_COMPARE_WITH_TIMEOUT(copy.btnAbort->text(), QStringLiteral("Close"), 20000);
      walkOnScreenFirst(copy, {"btnAbort"});
      QTest::mouseClick(copy.btnAbort, Qt::LeftButton);
    });
    clickMenuItem(*form, form->Copy);
    QTRY_VERIFY(seen);
    mainWindowAsBefore(*form);

    int reads = 0;
    form->OnIsrcRead = [&](TCDISRCDlg& dlg, int) {
      if (reads++ == 0) walkOnScreenFirst(dlg, {"btnCancel"});
    };
    clickMenuItem(*form, form->ReadISRCCode1);
    QTRY_COMPARE(reads, 3);
    mainWindowAsBefore(*form);

    // The CDDB settings, the progress window of "&Get List" and the site chooser.
    const QByteArray sites =
        "210 OK, site information follows (until terminating `.')\r\n"
        "near.example.org cddbp 888 - N000.00 W000.00 Around the corner\r\n.\r\n";
    CddbTestServer server(cddbScenario({{"sites", sites}}));
    useServer(*form, server);
    bool progressWalked = false, chooserWalked = false;
    const auto state = form->CDDB.OnState;
    form->CDDB.OnState = [&](const QString& text) {
      state(text);
      if (text.startsWith("Reading the site list") && CDDBProgress && !progressWalked) {
        progressWalked = true;
        walkOnScreenFirst(*CDDBProgress, {"btnCancel"});
      }
    };
    seen = false;
    whenModal<TCDDBDlg>([&](TCDDBDlg& dlg) {
      seen = true;
      walkOnScreenFirst(dlg, {"editServer", "btnGetSites", "editLocation", "editEmail", "btnOK", "btnCancel"});
      whenModal<TCDDBSelectDlg>([&](TCDDBSelectDlg& chooser) {
        chooserWalked = true;
        walkOnScreenFirst(chooser, {"ListBox", "btnCancel"});
        QTest::mouseClick(chooser.btnCancel, Qt::LeftButton);
      });
      QTest::mouseClick(dlg.btnGetSites, Qt::LeftButton);
      QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    });
    clickMenuItem(*form, form->ConfigureCDDB1);
    QTRY_VERIFY(seen);
    QTRY_VERIFY(chooserWalked);
    QVERIFY(progressWalked);
    form->CDDB.OnState = state;
    mainWindowAsBefore(*form);
  }

  // "Rip Track>>" clicked: a rip that fails leaves the old file as it was and no
  // partial file, and the box names the cause; one that succeeds writes "Song.mp3"
  // for "Song.wav".
  void aFailedRipFromTheWindowLeavesTheOldFile() {
    const QString dir = qv::test::tempDir() + "userrip/";
    QDir().mkpath(dir);
    const QByteArray old = "the old MP3, replacement confirmed";
    enum Fault { Refused, Unreadable, None };
    const struct {
      const char* what;
      Fault fault;
      QString box;
    } cases[] = {
        {"refused", Refused, "The encoder refused its settings: the sample rate 12345 Hz is not one of MP3 (8000, "},
        {"unreadable", Unreadable, "Read error at sector 140"},
        {"none", None, QString()},
    };
    for (const auto& c : cases) {
      AudioDisc disc;
      auto form = shown(disc);
      for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden)) QFile::remove(dir + f);
      QFile f(dir + "Song.mp3");
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(old);
      f.close();
      if (c.fault == Unreadable)
        for (int32_t lba = 140; lba < 150; ++lba) disc.recorder->injectReadError(lba);
      if (c.fault == Refused) {
        form->combobox1->lineEdit()->selectAll();
        QTest::keyClicks(form->combobox1->lineEdit(), "12345");
      }
      form->ChooseMp3File = [&](const QString&) { return dir + "Song.wav"; };
      QTest::mouseClick(form->mainlist->viewport(), Qt::LeftButton, {},
                        form->mainlist->visualItemRect(form->mainlist->topLevelItem(0)).center());
      // The user agrees to replace the old file; then the rip runs.
      qv::test::dialogs().expectContaining("exists already", qv::MsgResult::Yes);
      if (c.fault != None) qv::test::dialogs().expectContaining(c.box);
      QTest::mouseClick(form->FlatButton1, Qt::LeftButton);
      QTRY_COMPARE(qv::test::dialogs().pending(), size_t(0));
      QTRY_VERIFY(!form->CDRIP1->Ripping());
      const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
      QCOMPARE(files, QStringList{"Song.mp3"});
      if (c.fault != None) {
        QCOMPARE(readAll(dir + "Song.mp3"), old);
      } else {
        const QByteArray pcm = qv::test::programOutput("mpg123", {"-q", "-s", dir + "Song.mp3"});
        QVERIFY(pcm.size() / 4 >= qv::test::kTrackSectors[0] * 588);
      }
      mainWindowAsBefore(*form);
    }
  }
};

QV_QTEST_MAIN(ZendrelUserTest)
#include "zendrel_user_test.moc"
