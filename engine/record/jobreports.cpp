#include "engine/record/jobreports.h"

#include <utility>

namespace qv {

bool JobReportBatch::Empty() const {
  if (!Lines.isEmpty() || Title) return false;
  for (const auto& bar : Bars)
    if (bar) return false;
  for (const auto& caption : Captions)
    if (caption) return false;
  return true;
}

void JobReports::AddLine(const QString& line) {
  std::lock_guard guard(lock_);
  pending_.Lines.append(line);
}

void JobReports::SetBar(JobBar bar, int percent) {
  std::lock_guard guard(lock_);
  pending_.Bars[size_t(bar)] = percent;
}

void JobReports::SetCaption(JobCaption caption, const QString& text) {
  std::lock_guard guard(lock_);
  pending_.Captions[size_t(caption)] = text;
}

void JobReports::SetTitle(const QString& title) {
  std::lock_guard guard(lock_);
  pending_.Title = title;
}

JobReportBatch JobReports::Take() {
  std::lock_guard guard(lock_);
  return std::exchange(pending_, JobReportBatch{});
}

void JobReports::Clear() { Take(); }

}  // namespace qv
