#pragma once
// The content of a data disc as the user composes it: a tree of files and folders
// with, entry by entry, every size the builder needs to lay the track out, kept up to
// date on every addition and removal so that a build reads no file size again.
// The file system builder window shows it; the builder takes a copy (Snapshot).
//
// Only regular files and folders are added; links are followed except into a folder
// that is already being added above them (a loop). Entries the format cannot hold are
// refused with a message: files of 4 GiB and more, identifiers over 221 bytes, a
// 65,536th folder, and a second entry with the same identifier in one folder.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/iso9660/fsnodes.h"
#include "engine/iso9660/isotypes.h"

struct TFsNode {
  TDirectoryRecord Record;
  TFsNode* Parent = nullptr;  // null: an entry of the root
  int Level = 0;
  std::vector<std::unique_ptr<TFsNode>> Children;
};

// The sizes the builder needs.
struct TFileSystemSizes {
  uint32_t PathTableSectors = 1;
  uint32_t PathTableBytes = qv::iso::kRootPathRecordBytes;
  uint32_t RootDirSectors = 1;
  uint32_t RootDirBytes = qv::iso::kDotRecordsBytes;
  uint32_t DirectoryAreaSectors = 1;
  uint64_t FileAreaBytes = 0;  // every file rounded up to whole sectors
  int DeepestLevel = 0;
  uint32_t Folders = 0;

  bool operator==(const TFileSystemSizes&) const = default;
  uint32_t FileAreaSectors() const { return uint32_t(FileAreaBytes / qv::iso::kSectorSize); }
  // The whole track: system area, descriptors, both path tables, directories, files.
  int64_t TotalSectors() const {
    return int64_t(FileAreaBytes / qv::iso::kSectorSize) + 2 * int64_t(PathTableSectors) + 18 + DirectoryAreaSectors;
  }
};

class TFileSystemTree {
 public:
  TFileSystemTree() = default;
  TFileSystemTree(const TFileSystemTree&) = delete;
  TFileSystemTree& operator=(const TFileSystemTree&) = delete;

  // Adds the files and folders at `paths` under `parent` (null: the root), then sorts
  // and brings the sizes up to date. Paths that do not exist are skipped silently.
  // Returns the nodes added directly under `parent`.
  std::vector<TFsNode*> AddFiles(const QStringList& paths, TFsNode* parent);
  // Moves every entry of `scanned` (a tree read on its own, e.g. on a worker) in under
  // `parent`, as AddFiles would have added them: an entry whose identifier one already
  // in `parent` has is refused. Returns the nodes added directly under `parent`.
  std::vector<TFsNode*> Adopt(TFileSystemTree&& scanned, TFsNode* parent);
  // Removes the node with everything below it.
  void Remove(TFsNode* node);
  void Clear();

  const std::vector<std::unique_ptr<TFsNode>>& Roots() const { return roots_; }
  bool Empty() const { return roots_.empty(); }
  const TFileSystemSizes& Sizes() const { return sizes_; }
  // The sizes computed from the tree alone, ignoring what was kept.
  TFileSystemSizes Recomputed() const;
  // Every entry in tree order, copied.
  TFsNodes Snapshot() const;

  // A refused entry's reason and path go here when set, else the reason to an error box.
  std::function<void(const QString& reason, const QString& path)> OnRefused;
  // Called before each entry is read; false stops AddFiles, which then adds nothing more.
  std::function<bool(const QString& path)> OnEntry;
  // For a tree read to be adopted: its entries will go into a folder (the refusal
  // texts say so), and the tree they join already has this many folders.
  bool RootIsFolder = false;
  uint32_t FoldersOutside = 0;

 private:
  TFsNode* addEntry(const QString& path, TFsNode* parent, std::set<QString>& openFolders);
  void addFolderContents(TFsNode* folder, std::set<QString>& openFolders);
  bool refuseDuplicate(const TFsNode* parent, const TDirectoryRecord& record) const;
  std::vector<std::unique_ptr<TFsNode>>& childrenOf(TFsNode* parent) { return parent ? parent->Children : roots_; }
  void markDirty(TFsNode* folder);
  // Re-sorts and recounts the directories that changed, and the derived sizes.
  void settle();
  // Counts the node and everything below it into the sizes (`sign` 1) or out (-1).
  void account(const TFsNode* node, int sign);
  void refuse(const QString& text, const QString& path) const;
  bool stopped_ = false;

  std::vector<std::unique_ptr<TFsNode>> roots_;
  TFileSystemSizes sizes_;
  std::set<TFsNode*> dirty_;
  bool rootDirty_ = false;
};

namespace qv::iso {

// The byte count of a directory whose entries have these records, in this order.
uint32_t DirectoryBytesFor(const std::vector<std::unique_ptr<TFsNode>>& children);
// The ISO 9660 order of sibling records: by identifier bytes (ECMA-119 9.3).
bool IdentifierLess(const TFsNode& a, const TFsNode& b);

}  // namespace qv::iso

// The totals the builder window shows: the track against a 74-minute disc.
struct TFileSystemStatus {
  int Percent = 0;
  QString Full = QStringLiteral("0% Full");
  QString TotalMB = QStringLiteral("Total MB: 0");
  QString TotalTime = QStringLiteral("Total Time: 00:00:00 (Mins:Secs:Frames)");
};
inline constexpr int64_t kSectorsOf74Minutes = 333000;
// An empty tree shows the texts of a new window.
TFileSystemStatus StatusFor(const TFileSystemTree& tree);
