/*
 * The worker fills a batch under a mutex and the taker swaps it out whole. FItems counts the
 * queued items, so Add can hold the worker at capacity until Take resets the count and notifies.
 */
#include "app/tools/scanreports.h"

#include <utility>

namespace qv {

bool TScanReportQueue::Add(TScanEvents& events, std::stop_token stop) {
  if (events.Empty()) return true;
  TScanEvents taken = std::exchange(events, {});
  bool wake;
  {
    std::unique_lock guard(FLock);
    if (FItems >= kCapacity) {
      // The taker was woken when these items arrived; it empties the queue at once.
      FTaken.wait(guard, stop, [this] { return FItems < kCapacity; });
      // A queue that is still full here means the stop request ended the wait, so these events are
      // dropped.
      if (FItems >= kCapacity) return false;
    }
    // Only the first events after a Take wake the taker, so a burst of reports costs a single
    // wake.
    wake = FPending.Events.empty();
    FItems += taken.Items.size();
    FPending.Events.push_back(std::move(taken));
  }
  if (wake && FWake) FWake();
  return true;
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
  TScanBatch batch;
  {
    std::lock_guard guard(FLock);
    batch = std::exchange(FPending, TScanBatch{});
    FItems = 0;
  }
  FTaken.notify_all();
  return batch;
}

}  // namespace qv
