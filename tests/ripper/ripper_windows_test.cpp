// The ripper's WAV copy window, CDDB windows, drive options and ISRC window against a
// virtual recorder holding an audio CD, and a CDDB server of our own on 127.0.0.1.
#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QButtonGroup>
#include <QHeaderView>
#include <QSpinBox>
#include <QTreeWidget>
#include <sys/resource.h>
#include <csignal>

#include "platform/registry/registry.h"
#include "ripper/cdconfig.h"
#include "ripper/cdcopy.h"
#include "ripper/cddbdlg.h"
#include "ripper/cddbpro.h"
#include "ripper/cddbsel.h"
#include "ripper/cdisrc.h"
#include "ripper/cdmain.h"
#include "ripper/cdrip.h"
#include "ripper/wavecopy.h"
#include "tests/platform/cddb/cddb_test_server.h"
#include "tests/ripper/audio_disc.h"
#include "tests/ripper/ripper_window.h"
#include "tests/support/qtest_main.h"

using qv::test::AudioDisc;
using qv::test::CddbTestServer;
using qv::test::cddbScenario;
using qv::test::whenModal;

namespace {

// The audio of a WAV file as CD audio samples, read back by sox.
QByteArray soxSamples(const QString& wav) {
  // Converts the WAV back to raw signed 16-bit samples on sox's standard output, so the bytes can
  // be compared directly with `AudioDisc::track`, size first and then content.
  return qv::test::programOutput("sox", {wav, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
}

// Asks sox for one property of the WAV (here `-r` rate, `-c` channels or `-s` sample count) and
// trims the trailing newline so the text compares exactly.
QString soxInfo(const QString& option, const QString& wav) {
  return QString::fromLatin1(qv::test::programOutput("sox", {"--i", option, wav})).trimmed();
}

}  // namespace

// Each slot builds its own `AudioDisc` and ripper window. `init` and `cleanup` bracket every slot
// with the shared window-test setup, so expected message boxes and windows do not carry over from
// one slot to the next.
class RipperWindowsTest : public QObject {
  Q_OBJECT

  static std::unique_ptr<TCDMainForm> open(AudioDisc& disc, const QString& ini = QString()) {
    // `ini` is passed through as settings text; `aReadErrorFailsTheCopyOnce` uses it to give the
    // recorder a `[faults]` section.
    return qv::test::openRipperWindow(disc, ini);
  }

  // Clears every selection first so rows chosen by an earlier step do not stay selected. `rows`
  // must not be empty, because its first entry is dereferenced below.
  static void selectRows(TCDMainForm& form, std::initializer_list<int> rows) {
    for (int i = 0; i < form.TrackListBox->count(); ++i) form.TrackListBox->item(i)->setSelected(false);
    for (int row : rows) form.TrackListBox->item(row)->setSelected(true);
    // Moves the current row to the first listed row with `NoUpdate`, so the selection just made
    // stays as it is.
    form.TrackListBox->setCurrentRow(*rows.begin(), QItemSelectionModel::NoUpdate);
  }

  // Runs the copy command with `name` chosen; the window's log when it ends (closed by
  // "Close" once it has finished, or by itself after a cancel).
  static QStringList runCopy(TCDMainForm& form, const QString& name, std::function<void(TCopyDlg&)> during = {}) {
    // Replaces the file-name prompt: it fails the test unless the window proposes "Track", then
    // answers with `name`.
    form.ChooseWavFile = [name](const QString& proposal) {
      if (proposal != "Track") QTest::qFail("the proposed name is Track", __FILE__, __LINE__);
      return name;
    };
    // Both the finished handler and the polling timer write `log` by reference, so whichever saw
    // the dialog last decides what is returned once `CopyClick` comes back.
    QStringList log;
    whenModal<TCopyDlg>([&log, during](TCopyDlg& dlg) {
      if (during) during(dlg);
      // Takes the final text even when the dialog closes by itself after a cancel, before the poll
      // would next run.
      QObject::connect(&dlg, &QDialog::finished, &dlg, [&log, &dlg] { log = dlg.Messages->toPlainText().split('\n'); });
      // An unparented 10 ms poll. It deletes itself with `deleteLater` once it has clicked Close
      // or once the dialog is gone, so it never outlives the copy.
      auto* wait = new QTimer;
      wait->setInterval(10);
      // The `QPointer` turns null when the dialog is destroyed, which keeps the poll from touching
      // a deleted window.
      QPointer<TCopyDlg> guarded(&dlg);
      QObject::connect(wait, &QTimer::timeout, [wait, guarded, &log] {
        if (!guarded) {
          wait->deleteLater();
          return;
        }
        log = guarded->Messages->toPlainText().split('\n');
        // The abort button reads "Close" only once the copy has ended. Clicking it then closes the
        // dialog and lets `CopyClick` return.
        if (guarded->btnAbort->text() == "Close") {
          wait->stop();
          wait->deleteLater();
          guarded->btnAbort->click();
        }
      });
      wait->start();
    });
    // The modal handler above is registered before `CopyClick` opens the dialog, so it is in place
    // when the copy window appears.
    form.CopyClick();
    return log;
  }

 private slots:
  void init() { qv::test::startWindowTest(); }
  void cleanup() { qv::test::endWindowTest(); }

  // ---- WAV copy --------------------------------------------------------------------

  void namesAndTimes() {
    // `NumberedWavName` puts index + 1 as two digits before the extension, for example index 2
    // gives "03". It adds ".wav" when the name has none. A dot in a directory name ("a.b") is not
    // treated as an extension, and only the final ".wav" of "my.song.wav" is split off.
    const struct {
      QString base;
      int index;
      QString name;
    } names[] = {{"/m/Track.wav", 2, "/m/Track03.wav"},
                 {"/m/a.b/Music", 1, "/m/a.b/Music02.wav"},
                 {"/m/my.song.wav", 0, "/m/my.song01.wav"},
                 {"/m/Music.wav", 11, "/m/Music12.wav"}};
    for (const auto& n : names) QCOMPARE(NumberedWavName(n.base, n.index), n.name);
    // `CopyTimeText` writes milliseconds as m:ss.mmm and adds an hour field only from an hour on:
    // 3723004 ms is 1 h, 2 min, 3 s and 4 ms, so "1:02:03.004".
    const struct {
      int64_t ms;
      QString text;
    } times[] = {{0, "0:00.000"}, {61001, "1:01.001"}, {3599999, "59:59.999"}, {3723004, "1:02:03.004"}};
    for (const auto& t : times) QCOMPARE(CopyTimeText(t.ms), t.text);
  }

  void copiesTheSelectedAudioTracksToNumberedWavs() {
    AudioDisc disc;
    auto form = open(disc);
    const QString dir = qv::test::tempDir() + "copy.dir/";
    QDir().mkpath(dir);
    // Rows 0 and 2 are tracks 1 and 3. Track 2 must not be written, which the missing Music02.wav
    // confirms below.
    selectRows(*form, {0, 2});
    QVERIFY(form->Timer1->isActive() == false);
    // The watcher timer is started on purpose so the copy can be seen stopping it while the dialog
    // is open and restarting it afterwards.
    form->Timer1->start();
    bool watcherRested = true;
    const QStringList log = runCopy(*form, dir + "Music.wav", [&](TCopyDlg& dlg) {
      // Runs while the copy dialog is modal, so it records whether the watcher timer was paused
      // during the copy.
      watcherRested = !form->Timer1->isActive();
      QCOMPARE(dlg.windowTitle(), QStringLiteral("Copying Data"));
    });
    QVERIFY(watcherRested);
    QVERIFY(form->Timer1->isActive());
    QCOMPARE(log, QStringList({"Copying Track 01", "Copying Track 03", "Copy completed without any errors."}));
    QVERIFY(!QFile::exists(dir + "Music02.wav"));
    for (int track : {1, 3}) {
      const QString wav = dir + QString::asprintf("Music%02d.wav", track);
      const QByteArray samples = soxSamples(wav);
      // Lengths are compared first so a short file reports its size rather than a bare byte
      // mismatch.
      QCOMPARE(samples.size(), disc.track(track).size());
      QVERIFY(samples == disc.track(track));
    }
    // The global dialog pointer must be cleared once the dialog has closed.
    QVERIFY(!CopyDlg);
  }

  void convertsToTheChosenFormatAndNamesWithoutExtension() {
    AudioDisc disc;
    auto form = open(disc);
    // The checks below read this as 22,050 Hz, one channel and 16 bits.
    form->ConverterFormat = {22050, 1, 16};
    const QString dir = qv::test::tempDir() + "convert/";
    QDir().mkpath(dir);
    selectRows(*form, {1});
    // The name has no extension; the copy still writes Music02.wav.
    const QStringList log = runCopy(*form, dir + "Music");
    QCOMPARE(log.last(), QStringLiteral("Copy completed without any errors."));
    const QString wav = dir + "Music02.wav";
    QCOMPARE(soxInfo("-r", wav), QStringLiteral("22050"));
    QCOMPARE(soxInfo("-c", wav), QStringLiteral("1"));
    // 150 sectors are two seconds: 44,100 mono samples at the half rate.
    const double samples = soxInfo("-s", wav).toDouble();
    // Allows 64 samples either way around the 44,100 expected.
    QVERIFY2(qAbs(samples - 44100) <= 64, qPrintable(QString::number(samples)));
  }

  void anExistingNumberedWavIsReplacedOnlyWhenConfirmed() {
    AudioDisc disc;
    auto form = open(disc);
    const QString dir = qv::test::tempDir() + "exists/";
    QDir().mkpath(dir);
    for (const char* name : {"Song01.wav", "Song02.wav"}) {
      QFile f(dir + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("the user's own file");
    }
    selectRows(*form, {0, 1, 2});
    // The answers are queued in order: No keeps Song01, Yes replaces Song02. Song03 does not
    // exist, so no question is asked for it.
    qv::test::dialogs().expect(QStringLiteral("The file %1 exists already. Do you want to replace it?").arg(dir + "Song01.wav"),
                               qv::MsgResult::No);
    qv::test::dialogs().expect(QStringLiteral("The file %1 exists already. Do you want to replace it?").arg(dir + "Song02.wav"),
                               qv::MsgResult::Yes);
    const QStringList log = runCopy(*form, dir + "Song.wav");
    // One skip notice plus the two copies and the summary make four lines.
    QCOMPARE(log.size(), 4);
    QVERIFY(log[0].startsWith("Track 01 skipped"));
    QCOMPARE(log.mid(1), QStringList({"Copying Track 02", "Copying Track 03", "Copy completed without any errors."}));
    QFile kept(dir + "Song01.wav");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The declined file must keep its bytes unchanged.
    QCOMPARE(kept.readAll(), QByteArray("the user's own file"));
    QVERIFY(soxSamples(dir + "Song02.wav") == disc.track(2));
  }

  void cancelDuringTheLastTrackEndsAsCancelled() {
    AudioDisc disc;
    auto form = open(disc);
    const QString dir = qv::test::tempDir() + "cancel/";
    QDir().mkpath(dir);
    selectRows(*form, {0, 2});
    // Cancel as soon as the last track has started.
    const std::function<void()> started = form->WaveCopy->OnStart;
    form->WaveCopy->OnStart = [&] {
      started();
      // With rows 0 and 2 selected, the file ending in "03.wav" is the last track. The click is
      // queued, so the abort happens after `OnStart` returns, from the event loop.
      if (form->WaveCopy->FileName.endsWith("03.wav"))
        QMetaObject::invokeMethod(CopyDlg->btnAbort, &QPushButton::click, Qt::QueuedConnection);
    };
    // The cancel raises this message box, which must be answered for the slot to pass.
    qv::test::dialogs().expect("Copyprocess terminated by user!");
    const QStringList log = runCopy(*form, dir + "Take.wav");
    QCOMPARE(log.last(), QStringLiteral("Copyprocess terminated by user!"));
    QVERIFY(!log.contains("Copy completed without any errors."));
    QVERIFY(!CopyDlg);
    // After a cancel the wave writer must not be left open.
    QVERIFY(!form->WaveCopy->IsOpen());
  }

  void aReadErrorFailsTheCopyOnce() {
    AudioDisc disc;
    // The settings text makes sector 260 fail to read. Rows 1 and 2 select tracks 2 and 3.
    auto form = open(disc, "[faults]\nread_errors=260\n");
    const QString dir = qv::test::tempDir() + "readerror/";
    QDir().mkpath(dir);
    selectRows(*form, {1, 2});
    const QStringList log = runCopy(*form, dir + "Bad.wav");
    // The copy stops at the first error: three lines, no line for track 3, and Bad03.wav is never
    // created.
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0], QStringLiteral("Copying Track 02"));
    // The sector that fails, not the start of the block it lies in, and what failed.
    QVERIFY2(log[1].startsWith("Read error at sector 260: "), qPrintable(log[1]));
    QCOMPARE(log[2], QStringLiteral("There where Errors, copy not completed."));
    QVERIFY(!QFile::exists(dir + "Bad03.wav"));
  }

  void aFullDiskStopsTheCopyAsFailed() {
    AudioDisc disc;
    auto form = open(disc);
    const QString dir = qv::test::tempDir() + "full/";
    QDir().mkpath(dir);
    selectRows(*form, {0});
    // Files may not grow past 100,000 bytes while the copy runs.
    rlimit old{};
    // `RLIMIT_FSIZE` caps how large this process may grow a file. Ignoring `SIGXFSZ` makes a write
    // past the cap fail with an error instead of killing the process.
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    QStringList log = runCopy(*form, dir + "Full.wav");
    // The old limit and handler are restored before any `QCOMPARE`, because a failing compare
    // returns from the slot and would leave the cap in place.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(log.first(), QStringLiteral("Copying Track 01"));
    QVERIFY(log.contains("Can't write to file, disk full ?"));
    QCOMPARE(log.last(), QStringLiteral("There where Errors, copy not completed."));
    // The failure summary must appear exactly once, even though the write error stops the copy.
    QCOMPARE(log.count("There where Errors, copy not completed."), 1);
  }

  void statisticsBeforeAnythingIsCopied() {
    AudioDisc disc;
    auto form = open(disc);
    TCopyDlg dlg(*form);
    // The meters get the same range of 150 as the copy range, so the statistics start from a
    // consistent state.
    form->WaveCopy->SetCopyRange(225, 150);
    dlg.Meter1->setRange(0, 150);
    dlg.Meter2->setRange(0, 150);
    dlg.CopyStarted();
    // With nothing copied and no time elapsed, percent, speed and both remaining times must show
    // zero texts.
    dlg.UpdateStatistics();
    QCOMPARE(dlg.lblPercent1->text(), QStringLiteral("0.0 %"));
    QCOMPARE(dlg.lblSpeed1->text(), QStringLiteral("0.0 X"));
    QCOMPARE(dlg.lblRemaining1->text(), QStringLiteral("0:00.000"));
    QCOMPARE(dlg.lblRemaining2->text(), QStringLiteral("0:00.000"));
    // Stops the dialog's own timer so it does not keep updating the statistics after the checks.
    dlg.Timer->stop();
  }

  void noAudioTrackSelected() {
    AudioDisc disc;
    auto form = open(disc);
    // All three rows are cleared, so no audio track is selected.
    for (int i = 0; i < 3; ++i) form->TrackListBox->item(i)->setSelected(false);
    // Fails the test if the window asks for a file name at all.
    form->ChooseWavFile = [](const QString&) -> QString {
      QTest::qFail("no name is asked for", __FILE__, __LINE__);
      return {};
    };
    qv::test::dialogs().expect("No Audio Track selected !");
    form->Copy->trigger();
  }

  // ---- CDDB ------------------------------------------------------------------------

  void lookupWithoutEmailAsksForIt() {
    AudioDisc disc;
    auto form = open(disc);
    // With no address set, the lookup must stop at a message box before any progress window is
    // created.
    form->CDDBSettings.Email.clear();
    qv::test::dialogs().expect("Please select Configure CD DataBase and input your E-mail address");
    form->GetFromCDDB1->trigger();
    QVERIFY(!CDDBProgress);
  }

  // The exact match, the inexact match (chosen, cancelled), no match and a silent
  // server that the user aborts.
  void lookups() {
    const QByteArray query = "cddb query ";
    const QByteArray exact = "200 rock 1e025a03 Some Artist / Some Album\r\n";
    const QByteArray inexact =
        "211 Found inexact matches, list follows (until terminating `.')\r\n"
        "rock 1e025a03 Artist A / Album A\r\njazz 1e025a04 Artist B / Album B\r\nmisc 1e025a05 Artist C / Album C\r\n.\r\n";
    // TTITLE1 comes in two lines that are joined, so the second half continues the first.
    // "../Three/" must come through as it is. TTITLE7 lies beyond the three-track disc, and the
    // expected titles show it is dropped.
    const QByteArray entry =
        "210 jazz 1e025a04 CD database entry follows (until terminating `.')\r\n# xmcd\r\n"
        "DTITLE=Artist B / Album B\r\nTTITLE0=One\r\nTTITLE1=Two, first half\r\nTTITLE1= and second\r\n"
        "TTITLE2=../Three/\r\nTTITLE7=Beyond the disc\r\n.\r\n";
    // How each case handles the windows: pick row 1 of the chooser, cancel the chooser, abort the
    // progress window, close the main window, or do nothing.
    enum Choice { Row1, CancelChooser, AbortProgress, CloseWindow, None };
    const struct {
      const char* name;
      QByteArray queryReply;
      Choice choice;
      QStringList titles;  // none: the lookup ends without titles
      QString error;
    } cases[] = {
        {"exact", exact, None, {"One", "Two, first half and second", "../Three/"}, {}},
        {"inexact", inexact, Row1, {"One", "Two, first half and second", "../Three/"}, {}},
        {"cancelled chooser", inexact, CancelChooser, {}, {}},
        {"no match", "202 No match found\r\n", None, {}, "No match found for this disc."},
        {"aborted", qv::test::CddbScenario::kSilent, AbortProgress, {}, {}},
        {"closed", qv::test::CddbScenario::kSilent, CloseWindow, {}, {}},
    };
    for (const auto& c : cases) {
      AudioDisc disc;
      auto form = open(disc);
      // A fresh server per case, so the command list checked below holds only this case's
      // exchange.
      CddbTestServer server(cddbScenario({{query, c.queryReply}, {"cddb read ", entry}}));
      form->show();  // restores the settings file first
      form->CDDBSettings.Server = server.address();
      form->CDDBSettings.Email = "ripper@example.org";
      QStringList states;
      bool chooserWithProgressHidden = false, progressBack = false;
      QStringList chooserRows;
      if (c.choice == Row1 || c.choice == CancelChooser) {
        whenModal<TCDDBSelectDlg>([&](TCDDBSelectDlg& chooser) {
          // Records that the progress window still exists but is hidden while the chooser is
          // modal.
          chooserWithProgressHidden = CDDBProgress && !CDDBProgress->isVisible();
          for (int i = 0; i < chooser.RowCount(); ++i) chooserRows << chooser.Row(i);
          QCOMPARE(chooser.windowTitle(), QStringLiteral("Inexact matches found"));
          // Row 1 is the jazz entry, so choosing it must lead to the read of "jazz 1e025a04".
          if (c.choice == Row1) chooser.ListBoxMouseDown(chooser.RowRect(1).center());
          else chooser.btnCancel->click();
        });
      }
      // Wraps the client's state handler. The original runs first, then the progress label and
      // modality are checked at each state change.
      const auto state = form->CDDB.OnState;
      form->CDDB.OnState = [&](const QString& text) {
        state(text);
        QVERIFY(CDDBProgress);
        states << CDDBProgress->Label1->text();
        // The progress window is the program's modal window, above the main window.
        if (CDDBProgress->isVisible()) {
          QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(CDDBProgress));
          QCOMPARE(CDDBProgress->parentWidget(), static_cast<QWidget*>(form.get()));
          QVERIFY(CDDBProgress->isEnabled());
        }
        // Shows whether the progress window came back after the chooser closed.
        if (text.startsWith("Reading the disc entry")) progressBack = CDDBProgress->isVisible();
        // Abort while the client waits for the silent server.
        if (c.choice == AbortProgress && text.startsWith("Querying"))
          QTimer::singleShot(150, [] {
            if (CDDBProgress) CDDBProgress->btnCancel->click();
          });
        if (c.choice == CloseWindow && text.startsWith("Querying"))
          QTimer::singleShot(150, form.get(), [&form] { QVERIFY(!form->close()); });
      };
      if (!c.error.isEmpty()) qv::test::dialogs().expect(c.error);
      // The lookup waits 30 s for the silent server: a box after an abort or a close
      // would be its time-out's, not the abort's.
      const size_t boxes = qv::test::dialogs().shown().size();
      form->GetFromCDDB1Click();
      QVERIFY2(qv::test::dialogs().shown().size() == boxes + (c.error.isEmpty() ? 0 : 1), c.name);
      QVERIFY2(!CDDBProgress, c.name);
      QVERIFY2(form->isEnabled(), c.name);
      QVERIFY(states.contains("Querying the database"));
      // A close asked for during the lookup ended it, and follows it.
      if (c.choice == CloseWindow) QTRY_VERIFY(!form->isVisible());
      QCOMPARE(form->CDDB.Titles, c.titles);
      if (!c.titles.isEmpty()) {
        // Column 1 of the track list holds the titles.
        for (int i = 0; i < 3; ++i) QCOMPARE(form->mainlist->topLevelItem(i)->text(1), c.titles[i]);
        QVERIFY(!form->edittitle->text().isEmpty());
      } else {
        // Without titles the list keeps its default "Track 1".
        QCOMPARE(form->mainlist->topLevelItem(0)->text(1), QStringLiteral("Track 1"));
      }
      if (c.choice == Row1) {
        QVERIFY(chooserWithProgressHidden);
        QVERIFY(progressBack);
        // Chooser rows are tab-separated: artist, album, category, disc id.
        QCOMPARE(chooserRows.first(), QStringLiteral("Artist A\tAlbum A\trock\t1e025a03"));
        QVERIFY(server.commands().contains("cddb read jazz 1e025a04"));
      }
      if (c.choice == CancelChooser) {
        // Cancelling the chooser must send no read command.
        for (const QByteArray& cmd : server.commands()) QVERIFY(!cmd.startsWith("cddb read"));
      }
      // Every expected message box must have been shown.
      QCOMPARE(qv::test::dialogs().pending(), size_t(0));
      form->close();
    }
  }

  void settingsDialogPicksASiteWithItsPort() {
    AudioDisc disc;
    auto form = open(disc);
    const QByteArray sites =
        "210 OK, site information follows (until terminating `.')\r\n"
        "cddb.example.org cddbp 8880 - N000.00 W000.00 Somewhere, Far\r\n"
        "near.example.org cddbp 888 - N000.00 W000.00 Around the corner\r\n.\r\n";
    CddbTestServer server(cddbScenario({{"sites", sites}}));
    form->CDDBSettings.Server = server.address();
    form->CDDBSettings.Email = "old@example.org";
    TCDDBDlg dlg(*form);
    // The blank address is what makes the first sites request stop at a message box.
    dlg.editEmail->setText(QString());
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("CDDB Settings"));
    // No address: no exchange.
    qv::test::dialogs().expect("Please select Configure CD DataBase and input your E-mail address");
    dlg.btnGetSitesClick();
    // With no address, no connection to the server was made.
    QCOMPARE(server.connections(), 0);
    dlg.editEmail->setText("new@example.org");
    // The list is fetched once; each choice keeps the site's own port.
    const struct {
      int row;
      QString server, location;
    } picks[] = {{0, "cddb.example.org:8880", "Somewhere, Far"}, {1, "near.example.org:888", "Around the corner"}};
    // Picks row 0, then row 1. The list is fetched only once, so `connections` stays at 1
    // afterwards.
    for (const auto& pick : picks) {
      const int row = pick.row;
      whenModal<TCDDBSelectDlg>([row](TCDDBSelectDlg& chooser) {
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Available CDDB sites"));
        QCOMPARE(chooser.Label1->text(), QStringLiteral("Select a site close to you."));
        QCOMPARE(chooser.Row(0), QStringLiteral("cddb.example.org:8880\tSomewhere, Far"));
        chooser.ListBoxMouseDown(chooser.RowRect(row).center());
      });
      dlg.btnGetSitesClick();
      QCOMPARE(dlg.editServer->text(), pick.server);
      QCOMPARE(dlg.editLocation->text(), pick.location);
      // The address typed in the dialog is already in the window's settings while the dialog is
      // open.
      QCOMPARE(form->CDDBSettings.Email, QStringLiteral("new@example.org"));
    }
    QCOMPARE(server.connections(), 1);
    // A press below the last row closes the chooser without a choice.
    whenModal<TCDDBSelectDlg>([](TCDDBSelectDlg& chooser) {
      // A press two pixels above the viewport's bottom lies below both rows, so no site is chosen
      // and the server field keeps the last pick.
      chooser.ListBoxMouseDown(QPoint(5, chooser.ListBox->viewport()->height() - 2));
    });
    dlg.btnGetSitesClick();
    QCOMPARE(dlg.editServer->text(), QStringLiteral("near.example.org:888"));
    // OK needs an address; Cancel brings the old one back.
    dlg.editEmail->clear();
    qv::test::dialogs().expect("Please select Configure CD DataBase and input your E-mail address");
    // Accepting with an empty address shows the box and keeps the dialog open.
    dlg.done(QDialog::Accepted);
    QVERIFY(dlg.isVisible());
    dlg.reject();
    QCOMPARE(form->CDDBSettings.Email, QStringLiteral("old@example.org"));
  }

  void configureCddbTakesTheDialogsValues() {
    AudioDisc disc;
    auto form = open(disc);
    form->CDDBSettings.Email = "me@example.org";
    whenModal<TCDDBDlg>([](TCDDBDlg& dlg) {
      QCOMPARE(dlg.editEmail->text(), QStringLiteral("me@example.org"));
      // The location the dialog starts with when none has been set.
      QCOMPARE(dlg.editLocation->text(), QStringLiteral("MCAllen, TX USA"));
      dlg.editEmail->setText("you@example.org");
      dlg.editLocation->setText("Elsewhere");
      dlg.btnOK->click();
    });
    form->ConfigureCDDB1->trigger();
    QCOMPARE(form->CDDBSettings.Email, QStringLiteral("you@example.org"));
    QCOMPARE(form->CDDBLocation, QStringLiteral("Elsewhere"));
  }

  // ---- drive options ---------------------------------------------------------------

  void optionsShowAndKeepTheReadersSettings() {
    AudioDisc disc;
    auto form = open(disc);
    // The reader's values are set before the dialog opens so it has to show them.
    form->CDReader->SetBlockCount(26);
    form->CDReader->SetMode(qv::cd::CopyMode::SectorSync);
    form->CDReader->SetDriveType(19);
    {
      TConfigDlg dlg(*form);
      dlg.show();
      QCOMPARE(dlg.windowTitle(), QStringLiteral("Options"));
      QCOMPARE(dlg.comboDeviceType->count(), 25);
      // Drive type 19 is the combo entry shown as "PLEXTOR"; the combo holds 25 types.
      QCOMPARE(dlg.comboDeviceType->currentText(), QStringLiteral("PLEXTOR"));
      // Button id 2 stands for `SectorSync` and, further down, id 1 for `Burst`.
      QCOMPARE(dlg.radioCopyMode->checkedId(), 2);
      QCOMPARE(dlg.edBlockCount->text(), QStringLiteral("26"));
      QVERIFY(dlg.edDeviceName->text().endsWith(":>  QUORVANE VIRTUAL RECORDER"));
      // The spin box and the edit field follow each other: a step writes the edit field, and
      // leaving the edit field sets the spin box.
      dlg.spinBlockcount->stepUp();
      QCOMPARE(dlg.edBlockCount->text(), QStringLiteral("27"));
      dlg.edBlockCount->setText("30");
      dlg.edBlockCountExit();
      QCOMPARE(dlg.spinBlockcount->value(), 30);
      dlg.ckbIgnoreSpeed->setChecked(true);
      // Cancel discards the block count of 30 and the ignore-speed choice.
      dlg.reject();  // Cancel: nothing changes
    }
    QCOMPARE(form->CDReader->BlockCount(), 26);
    QVERIFY(!form->CDReader->IgnoreSpeed());
    {
      // A count typed and confirmed with Enter is the one kept.
      TConfigDlg dlg(*form);
      dlg.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dlg));
      dlg.edBlockCount->setFocus();
      dlg.edBlockCount->selectAll();
      // Typing over the selected text replaces 26 with 42.
      QTest::keyClicks(dlg.edBlockCount, "42");
      dlg.comboDeviceType->setCurrentIndex(3);
      dlg.radioCopyMode->button(1)->setChecked(true);
      // Return in the edit field accepts the dialog, which is why it is no longer visible.
      QTest::keyClick(dlg.edBlockCount, Qt::Key_Return);
      QVERIFY(!dlg.isVisible());
    }
    QCOMPARE(form->CDReader->BlockCount(), 42);
    QCOMPARE(form->CDReader->DriveType(), 3);
    QCOMPARE(form->CDReader->Mode(), qv::cd::CopyMode::Burst);
  }

  void registryValuesAreClampedOnRead() {
    {
      // Each `Registry` lives in its own block and is destroyed before the window reads the key.
      qv::Registry reg;
      QVERIFY(reg.OpenKey(TCDMainForm::RegistryKey(), true));
      reg.WriteInteger("BlockCount", 999);
      reg.WriteInteger("CopyMode", 7);
      reg.WriteInteger("IgnoreSpeed", 5);
      reg.WriteInteger("DeviceType0", 99);
    }
    AudioDisc disc;
    auto form = open(disc);
    // Values out of range are clamped: a block count of 999 becomes 50 and -4 becomes 1. Copy mode
    // 7 falls back to Normal, an ignore-speed value of 5 reads as false, and device type 99
    // becomes 24 while -1 becomes 0.
    QCOMPARE(form->CDReader->BlockCount(), 50);
    QCOMPARE(form->CDReader->Mode(), qv::cd::CopyMode::Normal);
    QVERIFY(!form->CDReader->IgnoreSpeed());
    QCOMPARE(form->CDReader->DeviceType(0), 24);
    {
      qv::Registry reg;
      QVERIFY(reg.OpenKey(TCDMainForm::RegistryKey(), true));
      reg.WriteInteger("BlockCount", -4);
      reg.WriteInteger("DeviceType0", -1);
    }
    // The first window is destroyed before the second reads the changed values.
    form.reset();
    auto again = open(disc);
    QCOMPARE(again->CDReader->BlockCount(), 1);
    QCOMPARE(again->CDReader->DeviceType(0), 0);
  }

  // ---- ISRC ------------------------------------------------------------------------

  void readsEveryIsrcCode() {
    AudioDisc disc;
    auto form = open(disc);
    QStringList labels;
    int gauge = 0;
    // Called once per track read, with the dialog and the track index.
    form->OnIsrcRead = [&](TCDISRCDlg& dlg, int) {
      labels << dlg.Label1->text();
      gauge = dlg.Gauge->value();
      QCOMPARE(dlg.windowTitle(), QStringLiteral("Read ISRC-Codes"));
    };
    // The action is enabled explicitly before it is clicked.
    form->ReadISRCCode1->setEnabled(true);
    form->ReadISRCCode1Click();
    // Three reads with the gauge ending at 100; the third track has no code, so its entry stays
    // empty.
    QCOMPARE(labels, QStringList({"Reading Track 2", "Reading Track 3", "Reading Track 4"}));
    QCOMPARE(gauge, 100);
    QCOMPARE(form->ISRCCodes[0], QString(qv::test::kTrackIsrcs[0]));
    QCOMPARE(form->ISRCCodes[1], QString(qv::test::kTrackIsrcs[1]));
    QCOMPARE(form->ISRCCodes[2], QString());
  }

  // Cancel after two tracks keeps two codes; a drive change, rip, copy or eject asked
  // for while it reads waits; a close ends the reading and then closes.
  void theIsrcReadHoldsTheDrive() {
    AudioDisc disc;
    auto form = open(disc);
    form->show();
    form->Timer1->start();
    bool timerRested = false;
    form->OnIsrcRead = [&](TCDISRCDlg& dlg, int i) {
      // The watcher timer must be paused while the ISRC read holds the drive.
      timerRested = !form->Timer1->isActive();
      // A drive change, eject, rip and copy are all asked for during the read; none may take
      // effect while the drive is held, and the drive combo stays disabled.
      form->DevcomboChange();
      form->btnejectClick();
      form->FlatButton1Click();
      form->CopyClick();
      QVERIFY(!form->Devcombo->isEnabled());
      // Cancelling at index 1 keeps the two codes already read.
      if (i == 1) dlg.btnCancel->click();
    };
    form->ReadISRCCode1Click();
    QVERIFY(timerRested);
    QVERIFY(form->Timer1->isActive());
    QVERIFY(form->Devcombo->isEnabled());
    QCOMPARE(form->ISRCCodes[0], QString(qv::test::kTrackIsrcs[0]));
    QCOMPARE(form->ISRCCodes[1], QString(qv::test::kTrackIsrcs[1]));
    // The track count and the idle ripper show that the requests made during the read did nothing.
    QCOMPARE(form->CDReader->TrackCount(), 3);
    QVERIFY(!form->CDRIP1->Ripping());
    // The track list entry shows the code that was read.
    QVERIFY(form->TrackListBox->item(0)->text().endsWith(qv::test::kTrackIsrcs[0]));

    bool closedMidway = false;
    // Codes are cleared so the second run shows how far it got.
    form->ISRCCodes.fill(QString());
    form->OnIsrcRead = [&](TCDISRCDlg&, int i) {
      if (i == 0) closedMidway = !form->close();
    };
    form->ReadISRCCode1Click();
    QVERIFY(closedMidway);
    QCOMPARE(form->ISRCCodes[0], QString(qv::test::kTrackIsrcs[0]));
    QCOMPARE(form->ISRCCodes[1], QString());
    QTRY_VERIFY(!form->isVisible());
  }
};

// Supplies `main` and runs every private slot of `RipperWindowsTest`.
QV_QTEST_MAIN(RipperWindowsTest)
#include "ripper_windows_test.moc"
