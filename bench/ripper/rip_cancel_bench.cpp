// How soon zendrel lets go of a rip or a copy when the user cancels it, through its real
// main window (offscreen), on a virtual recorder that reads at 4x, as a drive slows down
// over a damaged disc: the time from the click on "&Cancel" during "Rip Track>>", or on
// "Cancel" in "Copying Data", to the job's end (target at most 1 s). The click comes in from
// outside the window thread, as the user's does, at times into the job that meet the reader
// anywhere in its work; the worst of several runs counts. Also shown: how long each job ran
// before its progress first moved.
//
//   bench_rip_cancel [work-folder]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "bench/burn/playlist.h"
#include "bench/ripper/image_recorder.h"
#include "ripper/cdcopy.h"
#include "ripper/cdmain.h"
#include "ripper/cdrip.h"
#include "ripper/wavecopy.h"

namespace {

constexpr double kTargetSeconds = 1.0;
constexpr double kDriveSpeedX = 4;
// A minute of sound: at 4x a job reads it for 15 s or more, longer than any click comes.
constexpr int kTrackSectors = 60 * 75;
// When each run's click comes, after the job started.
constexpr int kClickAfterMs[] = {700, 1900, 3100, 4700, 6900};

struct Run {
  double cancelSeconds = -1;  // from the click to the job's end; negative: it ended before
  double movedSeconds = -1;   // from the start until the progress moved; negative: not before the click
};

// `start` begins the job and returns once it has ended; `button` is the Cancel button,
// clicked `clickMs` after the start; `moved` says whether the progress has moved.
Run cancelRun(const std::function<void()>& start, const std::function<QPushButton*()>& button,
              const std::function<bool()>& moved, int clickMs) {
  QElapsedTimer clock;
  clock.start();
  Run run;
  std::atomic<qint64> clickedAt{-1};
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // (A stopped copy fills its gauge: only what moved before the click counts.)
    if (run.movedSeconds < 0 && clickedAt < 0 && moved()) run.movedSeconds = double(clock.nsecsElapsed()) / 1e9;
  });
  watch.start();
  std::thread clicker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(clickMs));
    clickedAt = clock.nsecsElapsed();
    // The button is looked up where the click lands: the job may be gone by then.
    QMetaObject::invokeMethod(
        qApp, [&] {
          if (QPushButton* cancel = button()) cancel->click();
        },
        Qt::QueuedConnection);
  });
  start();
  const qint64 endedAt = clock.nsecsElapsed();
  watch.stop();
  clicker.join();
  QCoreApplication::processEvents();  // a click that came after the end lands on nothing
  if (clickedAt <= endedAt) run.cancelSeconds = double(endedAt - clickedAt) / 1e9;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  qv::bench::offscreenByDefault();
  QApplication app(argc, argv);
  const QString work = qv::bench::argFolder(argc, argv, 1, QDir::tempPath()) + "/quorvane-bench-rip-cancel";
  QDir(work).removeRecursively();
  // A minute of noise, and a short second track.
  QByteArray pcm(qsizetype(kTrackSectors + 300) * 2352, '\0');
  std::mt19937 rng(4);
  auto* samples = reinterpret_cast<int16_t*>(pcm.data());
  for (qsizetype i = 0; i < pcm.size() / 2; ++i) samples[i] = int16_t(int(rng() % 16001) - 8000);
  const QString cue = qv::bench::writeAudioImage(work, pcm, {0, kTrackSectors});
  const auto recorder = cue.isEmpty() ? nullptr : qv::bench::openImageRecorder(work + "/recorder", cue);
  if (!recorder) return 1;
  recorder->setSlowReading(kDriveSpeedX);

  // Each job in a window of its own, as the program starts: a finished job leaves the
  // window's commands to its watch timer.
  const auto window = [&] {
    auto form = std::make_unique<TCDMainForm>();
    form->Timer1->stop();
    form->Timer2->stop();
    form->DevcomboChange();
    form->show();
    form->ChooseMp3File = [&](const QString&) { return work + "/Song.wav"; };
    form->ChooseWavFile = [&](const QString&) { return work + "/Take.wav"; };
    return form;
  };
  double worstRip = 0, worstCopy = 0;
  bool allCancelled = true;
  for (int after : kClickAfterMs) {
    QFile::remove(work + "/Song.mp3");
    auto form = window();
    if (form->mainlist->topLevelItemCount() != 2) {
      std::fprintf(stderr, "the disc's tracks are not shown\n");
      return 1;
    }
    form->mainlist->setCurrentItem(form->mainlist->topLevelItem(0));
    const Run rip = cancelRun([&] { form->FlatButton1->click(); }, [&] { return form->FlatButton2; },
                              [&] { return form->FlatProgressBar1->value() > 0; }, after);
    form = window();
    QFile::remove(work + "/Take01.wav");
    const Run copy = cancelRun([&] { form->Copy->trigger(); }, [] { return CopyDlg ? CopyDlg->btnAbort : nullptr; },
                               [] { return CopyDlg && CopyDlg->Meter1->value() > 0; }, after);
    form.reset();
    std::printf("Cancel %.1f s into the job: the rip ends %6.3f s after it (progress moved at %6.2f s), "
                "the copy %6.3f s after it (%6.2f s)\n",
                after / 1000.0, rip.cancelSeconds, rip.movedSeconds, copy.cancelSeconds, copy.movedSeconds);
    allCancelled &= rip.cancelSeconds >= 0 && copy.cancelSeconds >= 0;
    worstRip = std::max(worstRip, rip.cancelSeconds);
    worstCopy = std::max(worstCopy, copy.cancelSeconds);
  }
  QDir(work).removeRecursively();

  bool missed = !allCancelled;
  const auto report = [&](const char* what, double seconds) {
    const bool miss = seconds > kTargetSeconds;
    missed |= miss;
    std::printf("%-44s %6.3f s (target at most %.1f s)%s\n", what, seconds, kTargetSeconds, miss ? "  MISSED" : "");
  };
  std::printf("a drive reading at %gx, a %d-sector track\n", kDriveSpeedX, kTrackSectors);
  report("Cancel during Rip Track>> to the rip's end", worstRip);
  report("Cancel in Copying Data to the copy's end", worstCopy);
  if (!allCancelled) std::printf("a job ended before its Cancel came: MISSED\n");
  return missed ? 1 : 0;
}
