/*
 * Runs a tool chain on an EngineThread subclass and turns its TToolRun callbacks into job window
 * reports. Start prepares the window, then creates and starts ToolThread. The thread's OnTerminate
 * handler calls Ended only while its weak pointer to alive_ still locks, and Ended clears
 * running_, lets the window close and calls OnEnded. The destructor cancels a running chain and
 * resets alive_, so a late end handler does nothing.
 */
#include "engine/ui/tooljob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <cmath>

#include "engine/record/enginethread.h"
#include "engine/record/mainthreadqueue.h"
#include "engine/ui/statusform.h"

namespace {

// Rounds part/whole to the nearest percent: 3 of 8 sectors gives 37.5, rounded to 38. A zero or
// negative whole gives 0 instead of a division by it.
int percent(int64_t part, int64_t whole) {
  return whole > 0 ? int(std::lround(double(part) * 100.0 / double(whole))) : 0;
}

// The chain on its worker; every report goes through the job status, which only queues.
class ToolThread : public qv::EngineThread {
 public:
  ToolThread(qv::JobStatus& status, QString titleWord, QString trackCaption, int64_t selectedSectors,
             std::function<TToolOutcome(const TToolRun&)> chain)
      : EngineThread(status), titleWord_(std::move(titleWord)), trackCaption_(std::move(trackCaption)),
        selectedSectors_(selectedSectors), chain_(std::move(chain)) {}
  // Waits for the worker before the members that Execute reads are destroyed.
  ~ToolThread() override { Wait(); }

 protected:
  void Execute() override {
    TToolRun run;
    run.Log = [this](const QString& line) { Status.AddLogLine(line); };
    // Only this worker reads and writes the track's size: no lock.
    int64_t trackSectors = 0;
    // Each track stores its size for Progress and resets its bar to 0. The caption is set only
    // when TrackCaption is given, with %1 replaced by the track number.
    run.TrackStarted = [this, &trackSectors](int trackNumber, int64_t sectors) {
      trackSectors = sectors;
      Status.Synchronize([&] {
        if (!trackCaption_.isEmpty())
          Status.SetCaption(qv::JobCaption::TrackProgress, trackCaption_.arg(trackNumber));
        Status.SetProgress(qv::JobBar::Track, 0);
      });
    };
    run.Progress = [this, &trackSectors](int64_t inTrack, int64_t total) {
      // The total bar measures the running total against all selected sectors: 150 of 600 gives
      // 25, and with the title word Check the title reads Check [25%].
      const int whole = percent(total, selectedSectors_);
      Status.Synchronize([&] {
        Status.SetProgress(qv::JobBar::Track, percent(inTrack, trackSectors));
        Status.SetProgress(qv::JobBar::Total, whole);
        Status.SetApplicationTitle(titleWord_ + QStringLiteral(" [") + QString::number(whole) + QStringLiteral("%]"));
      });
    };
    run.Cancelled = [this] { return Status.Cancelled.IsSet(); };
    // Any other outcome leaves Aborted clear.
    if (chain_(run) == TToolOutcome::Aborted) Status.Aborted.Set();
    // SectorsDone is set to the whole selection, narrowed to 32 bits, whatever the chain returned.
    Status.SectorsDone.store(int32_t(selectedSectors_));
  }

 private:
  const QString titleWord_;
  const QString trackCaption_;
  const int64_t selectedSectors_;
  const std::function<TToolOutcome(const TToolRun&)> chain_;
};

}  // namespace

TToolJob::TToolJob() = default;

TToolJob::~TToolJob() {
  if (!running_) return;
  // The worker stops at its next block; its end handler will find this job gone.
  status_->Cancelled.Set();
  // Destroying the worker waits for it, since ToolThread's destructor calls Wait. Resetting alive_
  // afterwards makes the end handler queued by its end find no job.
  worker_.reset();
  alive_.reset();
  qv::MainThreadQueue::RunPending();
  status_->AllowClose();
}

// Serves events for up to 20 ms a round so the queued end handler can run on this thread. The 1 ms
// sleep keeps the loop from spinning when no events come.
void TToolJob::Wait() {
  while (running_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (running_) QThread::msleep(1);
  }
}

bool TToolJob::Start(TStatusForm& status, QWidget* hostForm, const QString& operation, const QString& titleWord,
                     int64_t selectedSectors, std::function<TToolOutcome(const TToolRun&)> chain) {
  // A second Start while a chain runs changes nothing.
  if (running_) return false;
  // The previous worker, already finished, is destroyed before the window is set up for the new
  // job.
  worker_.reset();
  status_ = &status;
  status.HiddenForm = hostForm;
  status.HideCacheGauge.Set();  // before the window shows: it hides the gauge then
  status.show();                // clears the run flags
  status.SetCaption(qv::JobCaption::Operation, operation);
  running_ = true;
  worker_ = std::make_unique<ToolThread>(status, titleWord, TrackCaption, selectedSectors, std::move(chain));
  // The handler holds only a weak pointer to alive_, so after this job's destructor has reset
  // alive_ it does nothing.
  worker_->OnTerminate = [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) Ended();
  };
  worker_->Start();
  return true;
}

// Runs on the GUI thread when the worker ends. running_ is cleared before OnEnded, so OnEnded sees
// the job as over and may start another.
void TToolJob::Ended() {
  running_ = false;
  status_->AllowClose();
  if (OnEnded) OnEnded();
}
