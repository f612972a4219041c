#pragma once
// The work of the file transfer window: every file of a list copied or moved into one
// folder with the file copier, on a worker thread. Name conflicts are settled before the
// run, on the window's thread (replace, skip, keep both); a file that fails stops nothing
// but itself; a cancel stops between two blocks and leaves the file under way as it was.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "app/tools/copyfile.h"

namespace qv {

struct TTransferOutcome {
  TCopyResult Result = TCopyResult::Cancelled;  // a file the run never reached
  QString Destination;  // where the file is now, after Done
  QString Error;        // after Failed
};

class TFileTransfer {
 public:
  TCopyOrMove Mode = swCMove;
  QString TargetFolder;

  // Where a source goes: the target folder and the source's file name.
  QString DestinationOf(const QString& source) const;
  // One choice per source: `ask` (called on the caller's thread) for every destination
  // that exists already or that an earlier source of the list takes; KeepBoth, which
  // never loses a file, for the others.
  std::vector<TConflictChoice> PlanConflicts(const QStringList& sources,
                                             const std::function<TConflictChoice(const QString&)>& ask) const;
  // One outcome per source, in order; the sources after a stop keep Cancelled.
  // `progress` gets the index of the file under way and its percentage.
  std::vector<TTransferOutcome> Run(const QStringList& sources, const std::vector<TConflictChoice>& choices,
                                    std::stop_token stop, const std::function<void(int index, int percent)>& progress) const;
};

// A transfer on its own thread. The window polls it; nothing here waits for the window.
class TTransferJob {
 public:
  // Stops a running transfer and waits for it: the copier stops at its next block.
  ~TTransferJob();
  void Start(const TFileTransfer& transfer, const QStringList& sources, std::vector<TConflictChoice> choices);
  void Cancel();
  bool Finished() const { return finished_.load(); }
  bool CancelRequested() const { return cancelled_.load(); }
  // The file under way and its percentage.
  int Index() const { return index_.load(); }
  int Percent() const { return percent_.load(); }
  // Once Finished.
  std::vector<TTransferOutcome> Outcomes();
  // When set (before Start): called on the worker at every step, once Index and Percent
  // show it. Tests hold the worker here to show that the window goes on answering.
  std::function<void(int index, int percent)> OnStep;

 private:
  std::jthread thread_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<int> index_{0};
  std::atomic<int> percent_{0};
  std::mutex lock_;
  std::vector<TTransferOutcome> outcomes_;  // guarded by lock_
};

// The files of a run that reached the folder.
int DoneCount(const std::vector<TTransferOutcome>& outcomes);
// What a cancelled run says: how many files were copied (moved) and that the rest were not.
QString CancelledSummary(const std::vector<TTransferOutcome>& outcomes, TCopyOrMove mode);

// The conflict question as one box: Replace, Skip or Keep Both.
TConflictChoice AskConflict(const QString& destination);

}  // namespace qv
