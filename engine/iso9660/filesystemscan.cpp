#include "engine/iso9660/filesystemscan.h"

#include "engine/record/mainthreadqueue.h"

namespace {

// A box lists this many reasons at most; a drop of a tree with thousands of clashing
// names would otherwise make a box taller than the screen.
constexpr int kListedRefusals = 15;

}  // namespace

TFileSystemScan::TFileSystemScan(QStringList paths, bool intoFolder, uint32_t foldersOutside)
    : paths_(std::move(paths)) {
  qv::MainThreadQueue::Prepare();
  tree_->RootIsFolder = intoFolder;
  tree_->FoldersOutside = foldersOutside;
}

TFileSystemScan::~TFileSystemScan() {
  Cancel();
  if (worker_.joinable()) worker_.join();
}

void TFileSystemScan::Start(std::function<void()> finished) {
  if (worker_.joinable()) return;
  // The tree's hooks run on the worker only.
  tree_->OnRefused = [this](const QString& reason, const QString& path) { refusals_.push_back({reason, path}); };
  tree_->OnEntry = [this](const QString& path) {
    if (OnEntry) OnEntry(path);
    entries_.fetch_add(1, std::memory_order_relaxed);
    return !Cancelled();
  };
  worker_ = std::thread([this, alive = std::weak_ptr<int>(alive_), finished = std::move(finished)]() mutable {
    tree_->AddFiles(paths_, nullptr);
    // The main thread reads the tree and the refusals once the end handler runs: the
    // queue's lock orders everything done here before it.
    qv::MainThreadQueue::Post([this, alive, finished = std::move(finished)] {
      if (!alive.lock()) return;
      // Without a main loop this runs on the worker itself, which the destructor joins.
      if (worker_.get_id() != std::this_thread::get_id()) worker_.join();
      tree_->OnRefused = nullptr;
      tree_->OnEntry = nullptr;
      if (finished) finished();
    });
  });
}

QString RefusalsText(const TFsRefusals& refusals) {
  if (refusals.size() == 1) return refusals.front().Reason;
  const int count = int(refusals.size());
  QString text = QStringLiteral("%1 entries were not added:\n").arg(count);
  for (int i = 0; i < count && i < kListedRefusals; ++i) {
    const TFsRefusal& refusal = refusals[size_t(i)];
    text += QLatin1Char('\n') + refusal.Reason;
    // A reason that names the path says it once; one that names only an identifier (a
    // duplicate) has the path below it.
    if (!refusal.Reason.contains(refusal.Path)) text += QStringLiteral("\n    ") + refusal.Path;
  }
  if (count > kListedRefusals) text += QStringLiteral("\n\n... and %1 more.").arg(count - kListedRefusals);
  return text;
}
