#include "engine/record/jobstatus.h"

#include <algorithm>
#include <cstdio>

#include "engine/record/mainthreadqueue.h"
#include "engine/record/percent.h"

namespace qv {

JobStatus::JobStatus() { MainThreadQueue::Prepare(); }

void JobStatus::ClearRunFlags() {
  CanClose.Clear();
  WriterFinished.Clear();
  Cancelled.Clear();
  Aborted.Clear();
  WriteError.Clear();
  SectorsDone.store(0, std::memory_order_release);
  WrittenEnd.store(kNothingWritten, std::memory_order_release);
}

void JobStatus::ShowWrittenShare(int32_t areaStart, int32_t length) {
  const int32_t end = WrittenEnd.load(std::memory_order_acquire);
  const int64_t written = end == kNothingWritten ? 0 : std::clamp<int64_t>(int64_t(end) - areaStart, 0, length);
  SetProgress(JobBar::Track, RoundedPercent(written, length));
}

void JobStatus::AddLogLine(const QString& line) {
  Synchronize([&] { ShowLogLine(line); });
}

void JobStatus::SetProgress(JobBar bar, int percent) {
  Synchronize([&] { ShowProgress(bar, percent); });
}

void JobStatus::SetCaption(JobCaption caption, const QString& text) {
  Synchronize([&] { ShowCaption(caption, text); });
}

void JobStatus::SetApplicationTitle(const QString& title) {
  Synchronize([&] { ShowApplicationTitle(title); });
}

JobOutcome JobStatus::Outcome() const {
  if (Aborted.IsSet() || WriteError.IsSet()) return JobOutcome::Failed;
  if (Cancelled.IsSet()) return JobOutcome::Cancelled;
  return JobOutcome::Done;
}

namespace {

QString OutcomeCaption(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::Cancelled:
      return QStringLiteral("[Cancelled]");
    case JobOutcome::Failed:
      return QStringLiteral("[Failed]");
    case JobOutcome::Done:
      break;
  }
  return QStringLiteral("[Done]");
}

}  // namespace

void JobStatus::AllowClose() {
  const JobOutcome outcome = Outcome();
  Synchronize([&] {
    // What the job was doing ("[Burning]", "Buffering Track 3") is over whichever way it ended.
    ShowCaption(JobCaption::Operation, OutcomeCaption(outcome));
    ShowCaption(JobCaption::TrackProgress, QStringLiteral("Track Progress"));
    ShowCloseAllowed(outcome);
    CanClose.Set();
  });
}

void JobStatus::Post(std::function<void()> handler) { MainThreadQueue::Post(std::move(handler)); }

void RecordingJobStatus::Synchronize(const std::function<void()>& step) {
  std::lock_guard lock(lock_);
  step();
}

QStringList RecordingJobStatus::Log() const {
  std::lock_guard lock(lock_);
  return log_;
}

int RecordingJobStatus::Progress(JobBar bar) const {
  std::lock_guard lock(lock_);
  auto it = progress_.find(bar);
  return it == progress_.end() ? 0 : it->second;
}

QString RecordingJobStatus::Caption(JobCaption caption) const {
  const QStringList history = CaptionHistory(caption);
  return history.isEmpty() ? QString() : history.last();
}

QStringList RecordingJobStatus::CaptionHistory(JobCaption caption) const {
  std::lock_guard lock(lock_);
  auto it = captions_.find(caption);
  return it == captions_.end() ? QStringList() : it->second;
}

QString RecordingJobStatus::ApplicationTitle() const {
  std::lock_guard lock(lock_);
  return titles_.isEmpty() ? QString() : titles_.last();
}

QStringList RecordingJobStatus::Titles() const {
  std::lock_guard lock(lock_);
  return titles_;
}

void RecordingJobStatus::ShowLogLine(const QString& line) { log_.append(line); }
void RecordingJobStatus::ShowProgress(JobBar bar, int percent) { progress_[bar] = percent; }
void RecordingJobStatus::ShowCaption(JobCaption caption, const QString& text) { captions_[caption].append(text); }
void RecordingJobStatus::ShowApplicationTitle(const QString& title) { titles_.append(title); }

void ConsoleJobStatus::ShowLogLine(const QString& line) {
  RecordingJobStatus::ShowLogLine(line);
  std::fprintf(stdout, "%s\n", qPrintable(line));
  std::fflush(stdout);
}

}  // namespace qv
