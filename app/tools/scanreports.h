#pragma once
// What a scan's worker reports, held until the scanner's thread takes it. The worker
// never waits for the window: found entries and hits queue up in order, progress keeps
// only its latest value, and texts are made on the taking side, so the walk does not
// pay for them.
#include <QtGlobal>
#include <condition_variable>
#include <stop_token>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Found entries and hits as the worker hands them over: their texts share one block, so
// reporting an entry costs the walk no allocation of its own.
struct TScanEvents {
  enum Kind : uint8_t { FileFound, ContextFound };
  struct Item {
    Kind What = FileFound;
    // Offsets into Text of the folder (shared by the entries of one folder) and of the
    // entry's name; for a hit, the file's folder and name.
    uint32_t Folder = 0;
    uint32_t Name = 0;
    int Attr = 0;
    qint64 Size = 0;
    qint64 When = 0;  // FileFound: last write, milliseconds since 1970 (UTC); ContextFound: the hit's offset
  };

  std::string Text;  // NUL-terminated texts
  std::vector<Item> Items;

  const char* At(uint32_t offset) const { return Text.data() + offset; }
  // Stores a text with its NUL and gives its offset.
  uint32_t Put(const char* text, size_t length) {
    const uint32_t at = uint32_t(Text.size());
    Text.append(text, length);
    Text.push_back('\0');
    return at;
  }
  bool Empty() const { return Items.empty(); }
};

struct TScanProgress {
  quint64 Count = 0;
  quint64 Size = 0;
  std::string Current;  // the folder being walked
  qint64 CurrentSize = 0;
  qint64 CurrentPos = 0;
};

struct TScanBatch {
  // In the order reported: the worker's batches as it handed them over, never merged,
  // so handing one over costs the worker no copy however far the taker lags.
  std::vector<TScanEvents> Events;
  std::optional<TScanProgress> Progress;
  bool Finished = false;  // the worker has reported everything it will

  bool Empty() const { return Events.empty() && !Progress && !Finished; }
};

class TScanReportQueue {
 public:
  // Items that may wait for the taker: a fuller queue holds the reporter until the taker
  // has been, so a window that falls behind slows the walk instead of growing the queue.
  static constexpr size_t kCapacity = 16 * 1024;

  // Called on the reporting thread, outside the lock, when events reach an empty queue,
  // so the taker can come at once rather than at its next round; set before reporting.
  void SetWake(std::function<void()> wake) { FWake = std::move(wake); }
  // Appends the events (taking their storage) and leaves `events` empty. While the queue
  // holds kCapacity items or more it waits for Take; a stop request ends the wait and
  // the events are dropped (false).
  bool Add(TScanEvents& events, std::stop_token stop = {});
  void SetProgress(TScanProgress progress);
  void Finish();
  // Everything reported since the last call, and empties the queue.
  TScanBatch Take();

 private:
  std::function<void()> FWake;
  std::mutex FLock;
  std::condition_variable_any FTaken;
  TScanBatch FPending;  // guarded by FLock
  size_t FItems = 0;    // items in FPending, guarded by FLock
};

}  // namespace qv
