#include "app/tools/scanreports.h"

#include <utility>

namespace qv {

void TScanReportQueue::Add(TScanEvents& events) {
  if (events.Empty()) return;
  TScanEvents taken = std::exchange(events, {});
  bool wake;
  {
    std::lock_guard guard(FLock);
    wake = FPending.Events.empty();
    FPending.Events.push_back(std::move(taken));
  }
  if (wake && FWake) FWake();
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
