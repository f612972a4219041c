#pragma once
// What a job's worker threads report to a window, held until the window's thread
// takes it. Workers never wait for the window: a log line is queued in order, and a
// bar, caption or title keeps only its latest value, so a burn that reports every
// packet costs the window a few repaints a second and the workers nothing.
#include <QString>
#include <QStringList>
#include <array>
#include <mutex>
#include <optional>

#include "engine/record/jobstatus.h"

namespace qv {

struct JobReportBatch {
  QStringList Lines;
  std::array<std::optional<int>, 3> Bars;        // by JobBar
  std::array<std::optional<QString>, 3> Captions;  // by JobCaption
  std::optional<QString> Title;

  bool Empty() const;
};

class JobReports {
 public:
  void AddLine(const QString& line);
  void SetBar(JobBar bar, int percent);
  void SetCaption(JobCaption caption, const QString& text);
  void SetTitle(const QString& title);
  // Everything reported since the last call, and empties the queue.
  JobReportBatch Take();
  // Forgets what is waiting (a new job starts on a clean window).
  void Clear();

 private:
  std::mutex lock_;
  JobReportBatch pending_;  // guarded by lock_
};

}  // namespace qv
