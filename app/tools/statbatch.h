#pragma once
// Looks at many entries of one folder at once, on the calling thread and a few helpers.
// What a look costs is mostly the system call itself, not the disk (the folder was just
// read, so its entries are in the kernel's caches), and looks at different entries never
// wait for one another: spread over threads, a folder of many files is looked at in a
// fraction of the time one thread takes.
#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

namespace qv {

class TStatBatch {
 public:
  struct Entry {
    const char* Name = nullptr;
    bool Wanted = true;  // false: left as it is
    bool Found = false;  // the look succeeded: St holds the entry itself, never a link's target
    struct stat St;
  };

  // helpers: threads beside the caller, started at the first batch large enough to share.
  explicit TStatBatch(unsigned helpers);
  // Ends the helpers and waits for them; none is ever inside a look by then.
  ~TStatBatch();
  TStatBatch(const TStatBatch&) = delete;
  TStatBatch& operator=(const TStatBatch&) = delete;

  // Looks at every wanted entry, by name inside dirFd, and returns once all are done.
  // After a stop request the entries not yet looked at are left not found.
  void Look(int dirFd, std::span<Entry> entries, std::stop_token stop);

 private:
  void Help();
  // Takes entries of the open batch until none is left.
  void Work();
  void StartHelpers();

  const unsigned FHelperCount;
  std::vector<std::jthread> FHelpers;
  bool FNoHelpers = false;  // none could be started: not tried again
  // The batch: its number times two, plus one while it is open, or kQuit. Its fields are
  // set while it is closed and no helper is inside, then published by opening it.
  static constexpr uint64_t kQuit = UINT64_MAX;
  std::atomic<uint64_t> FState{0};
  std::atomic<unsigned> FInside{0};  // helpers that may be reading the batch
  int FDirFd = -1;
  std::span<Entry> FEntries;
  std::stop_token FStop;
  std::atomic<size_t> FNext{0};
};

}  // namespace qv
