#pragma once
// What an engine job's threads see of the job window: the log, the three bars, the
// captions, the application title and the run flags. The window is one
// implementation; RecordingJobStatus keeps everything in memory, so producers and
// writers run without any window (tests, command-line tools).
//
// The reporting calls are callable from any thread and never wait for the main thread:
// an implementation either does the step at once under a lock of its own or queues it
// for the main thread (the job window), keeping log lines in order. Synchronize groups
// a worker's steps. Post hands an end handler to the main thread without waiting, so a
// worker never waits for a main thread that waits for it.
#include <QString>
#include <QStringList>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "engine/record/runflags.h"

namespace qv {

enum class JobBar { Track, Total, WriteCache };
enum class JobCaption { Operation, TrackProgress, TotalProgress };
// How a job ended, as its end handler's log lines say it.
enum class JobOutcome { Done, Cancelled, Failed };

class JobStatus {
 public:
  // Made on the main thread.
  JobStatus();
  virtual ~JobStatus() = default;

  // Run flags; CanClose, WriterFinished, Cancelled, Aborted and WriteError are cleared
  // together when a job's window is shown.
  RunFlag CanClose;
  RunFlag WriterFinished;
  RunFlag Cancelled;
  RunFlag Aborted;
  RunFlag WriteError;
  // Sectors finished by the earlier workers of a multi-track job.
  std::atomic<int32_t> SectorsDone{0};
  // The address after the last sector a writer got onto the disc (kNothingWritten
  // before the first), so that a job cut short shows what was written, not what was
  // read ahead into the ring.
  static constexpr int32_t kNothingWritten = INT32_MIN;
  std::atomic<int32_t> WrittenEnd{kNothingWritten};
  // Set by jobs without a packet ring: the write-cache bar and its text are hidden.
  RunFlag HideCacheGauge;

  // Clears the five flags, SectorsDone and WrittenEnd.
  void ClearRunFlags();
  // A job cut short: the track bar shows the share of the area from `areaStart`, of
  // `length` sectors, that reached the disc. Called once the writer has ended.
  void ShowWrittenShare(int32_t areaStart, int32_t length);

  void AddLogLine(const QString& line);
  void SetProgress(JobBar bar, int percent);
  void SetCaption(JobCaption caption, const QString& text);
  void SetApplicationTitle(const QString& title);
  // How the job ended, by its run flags. A failure outweighs a cancel: a job cancelled
  // after a track failed still failed, and its log says so first.
  JobOutcome Outcome() const;
  // The job is over: the captions say how it ended instead of what it was doing, and
  // the window may close (CanClose is set).
  void AllowClose();

  // Runs `step`, a group of reporting calls, as one; never waits for the main thread.
  virtual void Synchronize(const std::function<void()>& step) = 0;
  // Queues `handler` to the main thread and returns at once. Without an application
  // object (no main loop at all) the handler runs on the calling thread.
  virtual void Post(std::function<void()> handler);

 protected:
  // The steps themselves; always called inside Synchronize.
  virtual void ShowLogLine(const QString& line) = 0;
  virtual void ShowProgress(JobBar bar, int percent) = 0;
  virtual void ShowCaption(JobCaption caption, const QString& text) = 0;
  virtual void ShowApplicationTitle(const QString& title) = 0;
  virtual void ShowCloseAllowed(JobOutcome) {}
};

// Keeps the log, bars, captions and titles in memory; every step runs at once on the
// calling thread under one lock. For tests and runs without a window.
class RecordingJobStatus : public JobStatus {
 public:
  void Synchronize(const std::function<void()>& step) override;

  QStringList Log() const;
  int Progress(JobBar bar) const;
  QString Caption(JobCaption caption) const;
  // Every text the caption was given, in order.
  QStringList CaptionHistory(JobCaption caption) const;
  // The last application title set, and every one in order.
  QString ApplicationTitle() const;
  QStringList Titles() const;

 protected:
  void ShowLogLine(const QString& line) override;
  void ShowProgress(JobBar bar, int percent) override;
  void ShowCaption(JobCaption caption, const QString& text) override;
  void ShowApplicationTitle(const QString& title) override;

 private:
  // Recursive: a step may itself make synchronized calls, as it may on the main thread.
  mutable std::recursive_mutex lock_;
  QStringList log_;
  std::map<JobBar, int> progress_;
  std::map<JobCaption, QStringList> captions_;
  QStringList titles_;
};

// A RecordingJobStatus that also prints each log line on standard output.
class ConsoleJobStatus : public RecordingJobStatus {
 protected:
  void ShowLogLine(const QString& line) override;
};

}  // namespace qv
