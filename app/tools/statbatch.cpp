#include "app/tools/statbatch.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace qv {

namespace {
// A batch this small is looked at by the caller alone: waking a helper costs about as
// much as a few looks.
constexpr size_t kShareFrom = 16;
// Entries taken at a time: few enough that the threads end a batch together, enough
// that taking them is rare beside the looks.
constexpr size_t kChunk = 4;
// How long a helper watches for the next batch before it sleeps: about the time the
// walk takes from one folder's looks to the next's. Sleeping sooner would make every
// folder pay for waking it, which on a virtual machine costs as much as the looks.
constexpr auto kWatch = std::chrono::microseconds(200);

void LookAt(int dirFd, TStatBatch::Entry& e) {
  // The entry itself, never a link's target, and never a mount triggered by the look.
  e.Found = ::fstatat(dirFd, e.Name, &e.St, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0;
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}
}  // namespace

TStatBatch::TStatBatch(unsigned helpers) : FHelperCount(helpers) {}

TStatBatch::~TStatBatch() {
  FState.store(kQuit);
  FState.notify_all();
  FHelpers.clear();  // joins
}

void TStatBatch::StartHelpers() {
  try {
    for (unsigned i = 0; i < FHelperCount; ++i) FHelpers.emplace_back([this] { Help(); });
  } catch (const std::system_error&) {
    // No thread to be had: the helpers started, if any, do the work.
  }
  FNoHelpers = FHelpers.empty();
}

void TStatBatch::Look(int dirFd, std::span<Entry> entries, std::stop_token stop) {
  if (entries.size() >= kShareFrom && FHelpers.empty() && !FNoHelpers && FHelperCount > 0) StartHelpers();
  if (entries.size() < kShareFrom || FHelpers.empty()) {
    for (Entry& e : entries) {
      if (stop.stop_requested()) break;
      if (e.Wanted) LookAt(dirFd, e);
    }
    return;
  }
  // Closed, and no helper inside (the last batch ended so): the fields are the caller's.
  FDirFd = dirFd;
  FEntries = entries;
  FStop = std::move(stop);
  FNext.store(0, std::memory_order_relaxed);
  const uint64_t open = FState.load(std::memory_order_relaxed) + 1;
  FState.store(open);
  FState.notify_all();
  Work();
  // Every entry is taken. Closing keeps out a helper that comes only now; one already
  // inside ends the entries it took.
  FState.store(open + 1);
  for (unsigned inside; (inside = FInside.load()) != 0;) FInside.wait(inside);
}

void TStatBatch::Help() {
  uint64_t seen = 0;  // the last batch this helper looked into
  for (;;) {
    uint64_t state = FState.load();
    const auto since = std::chrono::steady_clock::now();
    for (unsigned spins = 0; state != kQuit && (state == seen || !(state & 1)); ++spins) {
      if (spins % 64 == 63 && std::chrono::steady_clock::now() - since > kWatch) {
        FState.wait(state);
      } else {
        Pause();
      }
      state = FState.load();
    }
    if (state == kQuit) return;
    // Inside first, then a second look: the caller either sees this helper inside and
    // waits for it, or has closed the batch already and this one stays out.
    FInside.fetch_add(1);
    if (FState.load() == state) {
      Work();
      seen = state;
    }
    if (FInside.fetch_sub(1) == 1) FInside.notify_one();
  }
}

void TStatBatch::Work() {
  const size_t n = FEntries.size();
  for (;;) {
    const size_t from = FNext.fetch_add(kChunk, std::memory_order_relaxed);
    if (from >= n) return;
    const size_t to = std::min(from + kChunk, n);
    for (size_t i = from; i < to; ++i) {
      Entry& e = FEntries[i];
      if (FStop.stop_requested()) return;
      if (e.Wanted) LookAt(FDirFd, e);
    }
  }
}

}  // namespace qv
