// zendrel's rip and copy as a user starts them, through its main window shown and active:
//  - "&Cancel" during "Rip Track>>" and "Cancel" in "Copying Data", clicked once the
//    progress has moved on a drive that reads slowly, stop the job; the window is left as
//    it was, and what was read up to then is kept as a whole file under the target's name
//    with nothing else beside it;
//  - "Rip Track>>" and "&Copy Tracks" against drives that lose their place (the recorder's
//    one-shot, persistent and random jitter) end exact or as a clear failure that names a
//    sector and keeps the old file, never as a partial or shifted file reported as done.
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "ripper/cdcopy.h"
#include "ripper/cdmain.h"
#include "ripper/cdrip.h"
#include "ripper/wavecopy.h"
#include "tests/ripper/audio_disc.h"
#include "tests/ripper/journal_reads.h"
#include "tests/ripper/ripper_window.h"
#include "tests/ripper/zendrel_session.h"
#include "tests/support/qtest_main.h"

using qv::test::AudioDisc;
using qv::test::clickMenuItem;
using qv::test::mainWindowAsBefore;
using qv::test::shownOnTheBus;
using qv::test::whenModal;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qWarning("cannot write %s", qPrintable(path));
}

// The files of a folder, sorted.
QStringList filesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void emptyFolder(const QString& dir) {
  QDir().mkpath(dir);
  for (const QString& f : filesIn(dir)) QFile::remove(dir + f);
}

// Names a sector, as a failure the user can act on does.
bool namesASector(const QString& text) {
  static const QRegularExpression sector("sector \\d+");
  return sector.match(text).hasMatch();
}

// A disc of three audio tracks holding pcm, starting at `starts`, in a new recorder.
AudioDisc imageDisc(const QString& name, const QByteArray& pcm, const std::vector<int32_t>& starts,
                    const QString& recorderIni) {
  AudioDisc d;
  const QString dir = qv::test::tempDir() + name + "/";
  QDir().mkpath(dir);
  d.bin = dir + "disc.bin";
  d.cue = dir + "disc.cue";
  d.binData = pcm;
  d.starts = starts;
  d.leadOut = int32_t(pcm.size() / 2352);
  auto msf = [](int32_t lba) { return QString::asprintf("%02d:%02d:%02d", lba / 4500, lba / 75 % 60, lba % 75); };
  writeAll(d.bin, pcm);
  QString cue = "FILE \"disc.bin\" BINARY\n";
  for (size_t i = 0; i < starts.size(); ++i)
    cue += QString::asprintf("  TRACK %02d AUDIO\n    INDEX 01 ", int(i + 1)) + msf(starts[i]) + "\n";
  writeAll(d.cue, cue.toUtf8());
  qv::test::loadDisc(d, recorderIni);
  return d;
}

// The fixture's disc, but its track 2 opens with kSilentSectors sectors of digital
// silence: sound starts at sector kSoundStarts, mid-track.
constexpr int kSilentSectors = 60;
constexpr int32_t kSoundStarts = qv::test::kTrackSectors[0] + kSilentSectors;

AudioDisc edgeDisc(const QString& recorderIni) {
  static QByteArray pcm;
  if (pcm.isEmpty()) {
    pcm = qv::test::makeAudioDisc().binData;
    const qsizetype from = qsizetype(qv::test::kTrackSectors[0]) * 2352;
    std::fill(pcm.begin() + from, pcm.begin() + from + kSilentSectors * 2352, '\0');
  }
  const int32_t two = qv::test::kTrackSectors[0];
  return imageDisc("edgedisc", pcm, {0, two, two + qv::test::kTrackSectors[1]}, recorderIni);
}

// Track 2 starts at sector 2400 with sound, after 8 s of digital silence that end track 1;
// it runs for 10 s, and track 3 follows.
constexpr int32_t kGapTrack = 2400;
constexpr int32_t kGapTrackSectors = 750;

AudioDisc gapDisc(const QString& recorderIni) {
  static QByteArray pcm;
  if (pcm.isEmpty()) {
    const int32_t sectors = kGapTrack + kGapTrackSectors + 300;
    pcm = QByteArray(qsizetype(sectors) * 2352, '\0');
    std::mt19937 rng(2400);
    auto* samples = reinterpret_cast<int16_t*>(pcm.data());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
      const int32_t sector = int32_t(i * 2 / 2352);
      if (sector < kGapTrack - 600 || sector >= kGapTrack) samples[i] = int16_t(int(rng() % 16001) - 8000);
    }
  }
  return imageDisc("gapdisc", pcm, {0, kGapTrack, kGapTrack + kGapTrackSectors}, recorderIni);
}

// Track 2 holds a minute of sound, between two short tracks: a reader delivers some of it
// long before it has read it all.
constexpr int32_t kLongTrackSectors = 60 * 75;

AudioDisc longTrackDisc(const QString& recorderIni) {
  static QByteArray pcm;
  if (pcm.isEmpty()) {
    pcm = QByteArray(qsizetype(300 + kLongTrackSectors + 300) * 2352, '\0');
    std::mt19937 rng(60);
    auto* samples = reinterpret_cast<int16_t*>(pcm.data());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i) samples[i] = int16_t(int(rng() % 16001) - 8000);
  }
  return imageDisc("longtrackdisc", pcm, {0, 300, 300 + kLongTrackSectors}, recorderIni);
}

// A click on the track's row in the visible list.
void clickRow(TCDMainForm& form, int row) {
  QTest::mouseClick(form.mainlist->viewport(), Qt::LeftButton, {},
                    form.mainlist->visualItemRect(form.mainlist->topLevelItem(row)).center());
}

// "&Copy Tracks" of the selected tracks to dir + "Take.wav": `inWindow` runs once the copy
// window is up, and ends by leaving it.
void copyThroughTheWindow(TCDMainForm& form, const QString& dir, const std::function<void(TCopyDlg&)>& inWindow) {
  bool copySeen = false;
  whenModal<QFileDialog>([&](QFileDialog& dlg) {
    whenModal<TCopyDlg>([&](TCopyDlg& window) {
      copySeen = true;
      inWindow(window);
    });
    // The dialog fills in its own proposal as it lists its folder: the name is put in the
    // name field in the same step that accepts it, so nothing can come between.
    const QString path = dir + "Take.wav";
    QMetaObject::invokeMethod(
        &dlg,
        [&dlg, path] {
          dlg.selectFile(path);
          if (auto* name = dlg.findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
          QMetaObject::invokeMethod(&dlg, "accept", Qt::DirectConnection);
        },
        Qt::QueuedConnection);
  });
  clickMenuItem(form, form.Copy);
  QTRY_VERIFY_WITH_TIMEOUT(copySeen, 600000);
}

}  // namespace

class ZendrelRipWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { qv::test::startWindowTest(); }
  void cleanup() { qv::test::endWindowTest(); }

  // A drive that reads at 8x holds the reader in a minute-long track; Cancel is clicked
  // as soon as the progress has moved. The job stops reading before it has read the track,
  // the window is enabled with its progress back at rest, and the target (which the user
  // agreed to replace) holds what was read up to then as a whole file, with nothing else in
  // the folder.
  void cancelStopsARipAndACopyOnASlowDrive_data() {
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("byKey");  // Alt+C instead of a click on "&Cancel"
    QTest::newRow("Rip Track>>") << false << false;
    QTest::newRow("Rip Track>>, Alt+C") << false << true;
    QTest::newRow("Copy Tracks") << true << false;
  }

  void cancelStopsARipAndACopyOnASlowDrive() {
    QFETCH(bool, copy);
    QFETCH(bool, byKey);
    const QString dir = qv::test::tempDir() + "slowcancel/";
    const QString what = copy ? "Copy Tracks" : "Rip Track>>";
    AudioDisc disc = longTrackDisc("[faults]\nslow_read_speed=8\n");
    auto form = shownOnTheBus();
    QVERIFY(form);
    emptyFolder(dir);
    const QString target = dir + (copy ? "Take02.wav" : "Song.mp3");
    writeAll(target, "the old file, replacement confirmed");
    clickRow(*form, 1);
    QVERIFY(form->TrackListBox->item(1)->isSelected());
    qv::test::dialogs().expectContaining("exists already", qv::MsgResult::Yes);
    const int64_t readBefore = qv::test::readCdSectors(*disc.recorder);
    int movedTo = 0, of = 0;  // the progress shown when Cancel was clicked
    if (copy) {
      qv::test::dialogs().expect("Copyprocess terminated by user!");
      QString log;
      copyThroughTheWindow(*form, dir, [&](TCopyDlg& window) {
        // Whatever comes first, the window is left: a failure here must not hold the test.
        (void)QTest::qWaitFor([&] { return window.Meter1->value() > 0 || window.btnAbort->text() != "Cancel"; },
                              600000);
        if (window.btnAbort->text() == "Cancel") movedTo = window.Meter1->value(), of = window.Meter1->maximum();
        else log = window.Messages->toPlainText();
        QTest::mouseClick(window.btnAbort, Qt::LeftButton);
      });
      QVERIFY2(log.isEmpty(), qPrintable("the copy ended before its progress moved: " + log));
      QTRY_VERIFY(!CopyDlg);
      QVERIFY(!form->WaveCopy->IsOpen());
    } else {
      form->ChooseMp3File = [&](const QString&) { return dir + "Song.wav"; };
      // The rip lets the window's events through between its reads: a watch on the
      // progress bar clicks "&Cancel" once it has moved.
      QTimer watch;
      watch.setInterval(0);
      connect(&watch, &QTimer::timeout, [&] {
        if (movedTo > 0 || form->FlatProgressBar1->value() == 0) return;
        movedTo = form->FlatProgressBar1->value(), of = form->FlatProgressBar1->maximum();
        QVERIFY(form->FlatButton2->isEnabled());
        // The "&CD DataBase" menu gives up Alt+C while the rip runs.
        if (byKey) QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
        else QTest::mouseClick(form->FlatButton2, Qt::LeftButton);
      });
      watch.start();
      QTest::mouseClick(form->FlatButton1, Qt::LeftButton);  // returns once the rip has ended
      watch.stop();
      QVERIFY(!form->CDRIP1->Ripping());
      QCOMPARE(form->FlatProgressBar1->value(), 0);
      QVERIFY(!form->FlatButton2->isEnabled());
      QVERIFY(form->FlatButton1->isEnabled());
    }
    QVERIFY2(movedTo > 0, qPrintable(what + ": the progress never moved before the job ended"));
    QVERIFY2(movedTo < of, qPrintable(what + ": the job was through before Cancel"));
    mainWindowAsBefore(*form);
    QCOMPARE(filesIn(dir), QStringList{target.section('/', -1)});
    const QByteArray track = disc.track(2);
    if (copy) {
      const QByteArray samples = qv::test::programOutput("sox", {target, "-t", "raw", "-"});
      QVERIFY2(!samples.isEmpty() && samples.size() < track.size(), qPrintable(QString::number(samples.size())));
      QVERIFY(samples == track.left(samples.size()));
    } else {
      const QByteArray decoded = qv::test::programOutput("mpg123", {"-q", "-s", target});
      QVERIFY2(!decoded.isEmpty() && decoded.size() < track.size(), qPrintable(QString::number(decoded.size())));
    }
    QVERIFY(form->close());
    const int64_t read = qv::test::readCdSectors(*disc.recorder) - readBefore;
    QVERIFY2(read < kLongTrackSectors,
             qPrintable(QString("%1: %2 sectors read before the job stopped, a whole track's worth").arg(what).arg(read)));
  }

  // "Rip Track>>" and "&Copy Tracks" of track 2 against drives that lose their place: a
  // stretch read shifted every time, one-shot stretches, and a share of reads shifted at
  // random (a fifth and a half). Each ends exact (the WAV holds the disc's samples; the MP3
  // decodes to what a rip from a faultless drive decodes to) or as a clear failure (a box or
  // log line that names a sector, no success, the old file kept and no other file). Every
  // case is run and reported before the test fails on any.
  void ripAndCopyAgainstDrivesThatLoseTheirPlace() {
    enum DiscKind { Edge, Gap };
    const struct {
      const char* drive;
      DiscKind disc;
      QString faults;
    } drives[] = {
        {"a stretch of sound always read 5 samples late", Edge,
         QString("jitter_always=%1-%2\njitter_samples=5\n").arg(kSoundStarts + 20).arg(kSoundStarts + 35)},
        {"a stretch over the edge always read 1300 samples early", Edge,
         QString("jitter_always=%1-%2\njitter_samples=-1300\n").arg(kSoundStarts - 4).arg(kSoundStarts + 3)},
        {"the first sound of a track after a silent gap always read 5 samples late", Gap,
         "jitter_always=2400-3000\njitter_samples=5\n"},
        {"16 sectors at the silence-to-sound edge read once 3 samples late", Edge,
         QString("jitter=%1-%2\njitter_samples=3\n").arg(kSoundStarts - 8).arg(kSoundStarts + 7)},
        {"16 sectors at the silence-to-sound edge read once 3 samples early", Edge,
         QString("jitter=%1-%2\njitter_samples=-3\n").arg(kSoundStarts - 8).arg(kSoundStarts + 7)},
        {"the first 64 sectors of a track after a silent gap read once 1300 samples late", Gap,
         "jitter=2400-2463\njitter_samples=1300\n"},
        {"a fifth of reads shifted by 1 to 8 samples, seed 7", Edge,
         "jitter_random=0.2\njitter_random_samples=8\njitter_seed=7\n"},
        {"a fifth of reads shifted by 300 to 2400 samples, seed 5", Gap,
         "jitter_random=0.2\njitter_random_samples=300-2400\njitter_seed=5\n"},
        {"half of reads shifted by 1 to 600 samples, seed 3", Edge,
         "jitter_random=0.5\njitter_random_samples=600\njitter_seed=3\n"},
        {"half of reads shifted by 3 samples early, seed 11", Gap,
         "jitter_random=0.5\njitter_random_samples=-3\njitter_seed=11\n"},
    };
    const auto makeDisc = [](DiscKind kind, const QString& ini) { return kind == Edge ? edgeDisc(ini) : gapDisc(ini); };
    const QString dir = qv::test::tempDir() + "lostplace/";
    // What an exact MP3 of track 2 decodes to: a rip from a faultless drive.
    std::map<DiscKind, QByteArray> exactMp3;
    for (DiscKind kind : {Edge, Gap}) {
      emptyFolder(dir);
      AudioDisc disc = makeDisc(kind, QString());
      auto form = shownOnTheBus();
      QVERIFY(form);
      form->ChooseMp3File = [&](const QString&) { return dir + "Clean.wav"; };
      clickRow(*form, 1);
      QTest::mouseClick(form->FlatButton1, Qt::LeftButton);
      QTRY_VERIFY(!form->CDRIP1->Ripping());
      exactMp3[kind] = qv::test::programOutput("mpg123", {"-q", "-s", dir + "Clean.mp3"});
      QVERIFY(exactMp3[kind].size() >= disc.track(2).size());
      QVERIFY(form->close());
    }

    const auto unexpected = qv::test::dialogs().onUnexpected;
    QStringList faults;
    int failedClearly = 0, cases = 0;
    for (const auto& d : drives)
      for (bool copy : {false, true}) {
        ++cases;
        const QString what = QString("%1, %2: ").arg(d.drive, copy ? "Copy Tracks" : "Rip Track>>");
        AudioDisc disc = makeDisc(d.disc, "[faults]\n" + d.faults);
        const int32_t track2 = disc.starts[1];
        auto form = shownOnTheBus();
        QVERIFY(form);
        emptyFolder(dir);
        const QString target = dir + (copy ? "Take02.wav" : "Song.mp3");
        const QByteArray old = "the old file, replacement confirmed";
        writeAll(target, old);
        clickRow(*form, 1);
        QVERIFY(form->TrackListBox->item(1)->isSelected());
        // The user agrees to replace the old file; whatever box follows is recorded.
        qv::test::dialogs().clear();
        qv::test::dialogs().expectContaining("exists already", qv::MsgResult::Yes);
        qv::test::dialogs().onUnexpected = [](const QString&) {};
        QString log;
        if (copy) {
          copyThroughTheWindow(*form, dir, [&](TCopyDlg& window) {
            // The window says "Close" before its first track starts too: the copy is over
            // once its log has its last line.
            QTRY_VERIFY_WITH_TIMEOUT(window.btnAbort->text() == QStringLiteral("Close") &&
                                         (window.Messages->toPlainText().contains("Copy completed") ||
                                          window.Messages->toPlainText().contains("There where Errors")),
                                     600000);
            log = window.Messages->toPlainText();
            QTest::mouseClick(window.btnAbort, Qt::LeftButton);
          });
        } else {
          form->ChooseMp3File = [&](const QString&) { return dir + "Song.wav"; };
          QTest::mouseClick(form->FlatButton1, Qt::LeftButton);
          QTRY_VERIFY(!form->CDRIP1->Ripping());
        }
        qv::test::dialogs().onUnexpected = unexpected;
        QStringList boxes = qv::test::dialogs().shownTexts();
        const bool confirmed = !boxes.isEmpty() && boxes.front().contains("exists already");
        if (confirmed) boxes.removeFirst();
        const QStringList files = filesIn(dir);
        const QByteArray now = readAll(target);
        QString fault;
        if (!confirmed) {
          fault = "the old file was not offered for replacement: " + boxes.join(" | ") + " log: " + log + " files: " + files.join(",");
        } else if (boxes.isEmpty() && !log.contains("There where Errors")) {
          // Reported as a success: the file must be exact.
          const QStringList allowed = copy ? QStringList{"Take02.wav"} : QStringList{"Song.jitt", "Song.mp3"};
          for (const QString& f : files)
            if (!allowed.contains(f)) fault += "a file " + f + " is left; ";
          if (copy && !log.contains("Copy completed without any errors.")) fault += "no end in the log: " + log + "; ";
          // Where the samples part from what they must be, in sectors of the disc.
          auto parting = [&](const QByteArray& got, const QByteArray& must) {
            qsizetype at = 0;
            while (at < std::min(got.size(), must.size()) && got[at] == must[at]) ++at;
            return QString("from about sector %1 (%2 of %3 bytes)").arg(track2 + at / 2352).arg(got.size()).arg(must.size());
          };
          if (now == old) {
            fault += "the old file is kept after a success; ";
          } else if (copy) {
            const QByteArray samples = qv::test::programOutput("sox", {target, "-t", "raw", "-"});
            if (samples != disc.track(2)) fault += "success, but the WAV differs from the disc " + parting(samples, disc.track(2));
          } else {
            const QByteArray decoded = qv::test::programOutput("mpg123", {"-q", "-s", target});
            if (decoded != exactMp3[d.disc])
              fault += "success, but the MP3 decodes unlike an exact rip " + parting(decoded, exactMp3[d.disc]);
          }
          if (fault.isEmpty()) std::printf("%sexact\n", qPrintable(what));
        } else {
          ++failedClearly;
          const QString told = (log.isEmpty() ? boxes : boxes + QStringList{log}).join(" | ");
          if (boxes.size() > 1) fault += "more than one box: " + boxes.join(" | ") + "; ";
          if (!namesASector(told)) fault += "the failure names no sector: " + told + "; ";
          if (log.contains("Copy completed without any errors.")) fault += "a failure logged as complete; ";
          if (now != old) fault += "the old file is not kept; ";
          if (files != QStringList{target.section('/', -1)}) fault += "files left: " + files.join(", ") + "; ";
          std::printf("%sfailed: %s\n", qPrintable(what), qPrintable(told.simplified()));
        }
        if (!fault.isEmpty()) {
          faults << what + fault;
          std::printf("%sFAULT: %s\n", qPrintable(what), qPrintable(fault));
        }
        mainWindowAsBefore(*form);
        QVERIFY(form->close());
      }
    std::printf("%d of %d cases ended in a clear failure, %lld in a fault\n", failedClearly, cases,
                static_cast<long long>(faults.size()));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  }
};

QV_QTEST_MAIN(ZendrelRipWindowTest)
#include "zendrel_rip_window_test.moc"
