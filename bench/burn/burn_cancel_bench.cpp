// How quickly a burn through the real windows (offscreen) lets go when the user gives
// up on it, against a virtual recorder, and whether the window thread answers while the
// job waits for the drive:
//  - a drive that never becomes ready, given up on with Cancel in the drive selector
//    (target: Burn returns within 2 s of the click);
//  - the same from the job window, the drive busy once the job has begun (within 3 s);
//  - the layout window destroyed while its burn writes (within 10 s of its going).
// For the waits on the drive it gives the longest time the window thread stood still
// (target at most 500 ms).
//
//   bench_burn_cancel [work-folder]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "bench/burn/playlist.h"
#include "bench/support/windowpause.h"
#include "engine/ui/driveselector.h"
#include "engine/ui/statusform.h"
#include "engine/ui/visualcueburner.h"
#include "engine/ui/visualcueform.h"

namespace {

using namespace qv::bench;

// A drive "not ready" for longer than any run takes.
constexpr int kNeverReady = 1000000;
// Long enough to show the window thread's pauses while the job waits for the drive.
constexpr int kWaitMs = 2000;
constexpr int kSectors = 3000;

struct Run {
  double sinceGivenUp = -1;  // seconds from the user's giving up until Burn returned
  double longestPauseMs = 0;
  bool ended = false;
};

// What a step of a run sees and does: the layout window (null once deleted), its drive
// selector, and the clock and pause watch the step starts.
struct Step {
  TVisualCueForm* form = nullptr;
  TDriveSelectorForm* chooser = nullptr;
  QElapsedTimer givenUp;  // started when the user gives up
  WindowPause pause;      // started when the job waits for the drive
  int state = 0;          // the step's own progress
  // Clicks OK in the drive selector from the event loop (once), as a user would.
  void clickOk() {
    TDriveSelectorForm* c = chooser;
    QTimer::singleShot(0, c->OKButton, [c] { c->OKButton->click(); });
  }
};

// Shows a layout window holding the track, runs its burn from the event loop and calls
// `step` every 10 ms until it answers true.
Run burn(const QString& track, const std::function<bool(Step&)>& step) {
  auto* form = new TVisualCueForm;
  form->show();
  Run run;
  if (form->VisualCueBurner->AddFile(track)) {
    std::fprintf(stderr, "the track was refused\n");
    delete form;
    return run;
  }
  QPointer<TVisualCueForm> owner(form);
  Step s;
  bool returned = false;
  QTimer::singleShot(0, form, [form, &returned] {
    form->VisualCueBurner->Burn();
    returned = true;
  });
  QTimer stepper;
  QObject::connect(&stepper, &QTimer::timeout, [&] {
    s.form = owner.data();
    s.chooser = s.form ? s.form->VisualCueBurner->DriveSelector : nullptr;
    if (step(s)) stepper.stop();
  });
  stepper.start(10);
  QElapsedTimer bound;
  bound.start();
  while (!returned && bound.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  run.ended = returned;
  if (s.givenUp.isValid()) run.sinceGivenUp = double(s.givenUp.nsecsElapsed()) / 1e9;
  run.longestPauseMs = s.pause.LongestMs();
  delete owner.data();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  offscreenByDefault();
  QApplication app(argc, argv);
  const QString work = argFolder(argc, argv, 1, QDir::tempPath()) + "/quorvane-bench-burn-cancel";
  const auto recorder = openRecorder(work + "/recorder");
  if (!recorder) return 1;
  const QString track = work + "/long.pcm";
  {
    QFile out(track);
    if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray(qsizetype(kSectors) * 2352, '\x11')) != kSectors * 2352)
      return 1;
  }
  TStatusForm jobWindow;
  StatusForm = &jobWindow;
  QString error;
  // The job has met the drive not ready twice: it waits for it, retrying.
  const auto asked = [&] { return recorder->pendingNotReady() <= kNeverReady - 2; };
  QElapsedTimer waiting;
  const auto closeJobWindow = [&] {
    jobWindow.CanClose.Set();
    jobWindow.close();
  };

  // Cancel in the drive selector while the job waits for the drive.
  if (!recorder->insertBlank(80, &error)) return 1;
  recorder->injectNotReady(kNeverReady);
  const Run selector = burn(track, [&](Step& s) {
    if (s.state == 0 && s.chooser && s.chooser->isVisible()) {
      s.clickOk();
      s.state = 1;
    } else if (s.state == 1 && asked()) {
      waiting.start();
      s.pause.Start();
      s.state = 2;
    } else if (s.state == 2 && waiting.elapsed() >= kWaitMs) {
      s.givenUp.start();
      s.chooser->CancelButton->click();
      return true;
    }
    return false;
  });
  recorder->injectNotReady(0);

  // Cancel in the job window while the job waits for the drive.
  if (!recorder->insertBlank(80, &error)) return 1;
  const Run job = burn(track, [&](Step& s) {
    if (s.state == 0 && s.chooser && s.chooser->isVisible()) {
      // The disc is ready; the drive then stays busy once the job has begun.
      const auto show = s.chooser->ShowJobWindow;
      s.chooser->ShowJobWindow = [&recorder, show](QWidget* hidden) {
        recorder->injectNotReady(kNeverReady);
        show(hidden);
      };
      s.clickOk();
      s.state = 1;
    } else if (s.state == 1 && jobWindow.isVisible() && asked()) {
      waiting.start();
      s.pause.Start();
      s.state = 2;
    } else if (s.state == 2 && waiting.elapsed() >= kWaitMs) {
      s.givenUp.start();
      jobWindow.CancelBtn->click();  // the console's answer to "Are you sure?" is Yes
      recorder->injectNotReady(0);   // the eject after the cancel goes through
      return true;
    }
    return false;
  });
  closeJobWindow();

  // The layout window destroyed while its burn writes.
  if (!recorder->insertBlank(80, &error)) return 1;
  recorder->setSlowWriting(4);
  const Run destroyed = burn(track, [&](Step& s) {
    if (s.state == 0 && s.chooser && s.chooser->isVisible()) {
      s.clickOk();
      s.state = 1;
    } else if (s.state == 1 && jobWindow.totalprogressbar->value() > 0) {
      s.givenUp.start();
      delete s.form;
      return true;
    }
    return false;
  });
  recorder->setSlowWriting(0);
  closeJobWindow();
  StatusForm = nullptr;
  QDir(work).removeRecursively();

  const auto line = [](const char* what, const Run& r, double target, bool pauses) {
    std::printf("%-34s %6.2f s (target at most %.0f s)", what, r.sinceGivenUp, target);
    if (pauses) std::printf(", window still for %.1f ms at most (target at most 500 ms)", r.longestPauseMs);
    std::printf("%s\n", r.ended ? "" : ", never ended");
    return r.ended && r.sinceGivenUp >= 0 && r.sinceGivenUp <= target && (!pauses || r.longestPauseMs <= 500);
  };
  bool met = line("not-ready drive, selector Cancel", selector, 2, true);
  met = line("not-ready drive, job window Cancel", job, 3, true) && met;
  met = line("layout window destroyed mid-burn", destroyed, 10, false) && met;
  return met ? 0 : 2;
}
