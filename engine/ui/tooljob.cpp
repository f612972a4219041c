#include "engine/ui/tooljob.h"

#include <QCoreApplication>
#include <QThread>
#include <cmath>

#include "engine/ui/statusform.h"

namespace {
int percent(int64_t part, int64_t whole) {
  return whole > 0 ? int(std::lround(double(part) * 100.0 / double(whole))) : 0;
}
}  // namespace

TToolJob::~TToolJob() {
  Wait();
}

bool TToolJob::Running() const { return running_.load(); }

void TToolJob::Wait() {
  // The worker's reports are blocking calls into this thread: keep serving them.
  while (running_.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  if (worker_.joinable()) worker_.join();
}

bool TToolJob::Start(TStatusForm& status, QWidget* hostForm, const QString& operation, const QString& titleWord,
                     int64_t selectedSectors, std::function<TToolOutcome(const TToolRun&)> chain) {
  if (running_.load()) return false;
  if (worker_.joinable()) worker_.join();
  status.HiddenForm = hostForm;
  status.show();  // clears the run flags
  status.HideCacheGauge.Set();
  status.SetCaption(qv::JobCaption::Operation, operation);
  running_ = true;
  worker_ = std::thread([this, &status, titleWord, selectedSectors, chain = std::move(chain)] {
    TToolRun run;
    run.Log = [&status](const QString& line) { status.AddLogLine(line); };
    run.Progress = [&status, &titleWord, selectedSectors](int64_t inTrack, int64_t total) {
      Q_UNUSED(inTrack);
      const int whole = percent(total, selectedSectors);
      status.SetProgress(qv::JobBar::Total, whole);
      status.SetApplicationTitle(titleWord + QStringLiteral(" [") + QString::number(whole) + QStringLiteral("%]"));
    };
    run.Cancelled = [&status] { return status.Cancelled.IsSet(); };
    if (chain(run) == TToolOutcome::Aborted) status.Aborted.Set();
    status.SectorsDone.store(int32_t(selectedSectors));
    status.AllowClose();
    running_ = false;
  });
  return true;
}
