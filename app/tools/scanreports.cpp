#include "app/tools/scanreports.h"

#include <utility>

namespace qv {

void TScanReportQueue::Add(std::vector<TScanEvent>& events) {
  if (events.empty()) return;
  std::lock_guard guard(FLock);
  if (FPending.Events.empty()) {
    FPending.Events.swap(events);
  } else {
    FPending.Events.insert(FPending.Events.end(), std::make_move_iterator(events.begin()),
                           std::make_move_iterator(events.end()));
    events.clear();
  }
}

void TScanReportQueue::SetProgress(TScanProgress progress) {
  std::lock_guard guard(FLock);
  FPending.Progress = std::move(progress);
}

void TScanReportQueue::Finish() {
  std::lock_guard guard(FLock);
  FPending.Finished = true;
}

TScanBatch TScanReportQueue::Take() {
  std::lock_guard guard(FLock);
  return std::exchange(FPending, TScanBatch{});
}

}  // namespace qv
