#pragma once
// Reading dropped files and folders off the window thread: a drop of a large folder
// means a stat of every entry below it, seconds on a cold disk. A worker reads the
// paths into a tree of its own, counting the entries as it goes; the window polls the
// count for its progress, may cancel, and on the end handler adopts the tree into its
// own (TFileSystemTree::Adopt) and names every refused entry at once.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/iso9660/filesystemtree.h"

// An entry left out of a drop, and why.
struct TFsRefusal {
  QString Reason;
  QString Path;
};
using TFsRefusals = std::vector<TFsRefusal>;

class TFileSystemScan {
 public:
  // `intoFolder`: the entries will go into a folder, not the root; `foldersOutside`:
  // the folders of the tree they will join.
  TFileSystemScan(QStringList paths, bool intoFolder, uint32_t foldersOutside);
  // Cancels the scan and joins the worker (it stops at its next entry); the end
  // handler does not run.
  ~TFileSystemScan();
  TFileSystemScan(const TFileSystemScan&) = delete;
  TFileSystemScan& operator=(const TFileSystemScan&) = delete;

  // Starts the worker; `finished` runs on the main thread once it has ended.
  void Start(std::function<void()> finished);
  // When set (before Start): called on the worker before each entry is read. Tests hold
  // the worker here to show that the window thread goes on answering meanwhile.
  std::function<void(const QString& path)> OnEntry;
  // Stops at the next entry; what was read is dropped.
  void Cancel() { cancelled_.store(true, std::memory_order_release); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }
  // Entries read so far (any thread).
  int Entries() const { return entries_.load(std::memory_order_relaxed); }

  // After `finished`: the tree read and why entries were refused, in the order met.
  TFileSystemTree& Tree() { return *tree_; }
  const TFsRefusals& Refusals() const { return refusals_; }

 private:
  const QStringList paths_;
  std::unique_ptr<TFileSystemTree> tree_ = std::make_unique<TFileSystemTree>();
  TFsRefusals refusals_;  // the worker's until `finished`
  std::atomic<bool> cancelled_{false};
  std::atomic<int> entries_{0};
  std::thread worker_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// One box text for the refusals of one drop: the reason itself for one, else a count
// and the first reasons with the paths they concern.
QString RefusalsText(const TFsRefusals& refusals);
