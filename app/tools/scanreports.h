#pragma once
// What a scan's worker reports, held until the scanner's thread takes it. The worker
// never waits for the window: found entries and hits queue up in order, progress keeps
// only its latest value, and texts are made on the taking side, so the walk does not
// pay for them.
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct TScanEvent {
  enum Kind { FileFound, ContextFound };
  Kind What = FileFound;
  // FileFound: the folder (shared by the entries of one folder) and the entry's name;
  // ContextFound: the file's full path in Name, no folder.
  std::shared_ptr<const std::string> Folder;
  std::string Name;
  int Attr = 0;
  qint64 Size = 0;
  qint64 When = 0;  // FileFound: last write, milliseconds since 1970 (UTC); ContextFound: the hit's offset
};

struct TScanProgress {
  quint64 Count = 0;
  quint64 Size = 0;
  std::string Current;  // the folder being walked
  qint64 CurrentSize = 0;
  qint64 CurrentPos = 0;
};

struct TScanBatch {
  std::vector<TScanEvent> Events;
  std::optional<TScanProgress> Progress;
  bool Finished = false;  // the worker has reported everything it will

  bool Empty() const { return Events.empty() && !Progress && !Finished; }
};

class TScanReportQueue {
 public:
  // Appends the events and leaves `events` empty.
  void Add(std::vector<TScanEvent>& events);
  void SetProgress(TScanProgress progress);
  void Finish();
  // Everything reported since the last call, and empties the queue.
  TScanBatch Take();

 private:
  std::mutex FLock;
  TScanBatch FPending;  // guarded by FLock
};

}  // namespace qv
