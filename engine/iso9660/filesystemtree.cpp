/*
 * Keeps the tree of entries to be burnt together with running size totals, so the window can show
 * how full the disc is without walking the tree. addEntry reads one path from disk, refuses what
 * ISO 9660 cannot hold and recurses into folders. Additions, adoptions and removals adjust the
 * totals directly and mark the directories whose contents changed; settle then re-sorts and
 * re-measures only those. Recomputed derives the same totals from scratch, and Snapshot flattens
 * the tree into indexed entries for the builder. StatusFor turns the totals into the window's
 * fullness texts.
 */
#include "engine/iso9660/filesystemtree.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>

#include "engine/model/calculations.h"
#include "engine/record/percent.h"

#include "platform/dialogs/dialogs.h"
#include "platform/paths/regularfile.h"

namespace qv::iso {

// Starts from the "." and ".." records and lets AddDirectoryRecord place each child in turn, so
// the total matches the offsets putDirectory writes at.
uint32_t DirectoryBytesFor(const std::vector<std::unique_ptr<TFsNode>>& children) {
  uint32_t bytes = kDotRecordsBytes;
  for (const auto& child : children) bytes = AddDirectoryRecord(bytes, child->Record.RecordLength);
  return bytes;
}

// Compares raw identifier bytes, so the order does not depend on locale.
bool IdentifierLess(const TFsNode& a, const TFsNode& b) { return a.Record.Identifier < b.Record.Identifier; }

}  // namespace qv::iso

using namespace qv::iso;

namespace {

// Gives a file's share of the file area: its size in whole sectors from BytesToSectors, expressed
// as bytes.
uint64_t fileAreaBytes(const TDirectoryRecord& record) {
  return uint64_t(BytesToSectors(record.Size)) * kSectorSize;
}

// The sort is stable, so entries with equal identifiers keep the order they were added in.
void sortChildren(std::vector<std::unique_ptr<TFsNode>>& children) {
  std::stable_sort(children.begin(), children.end(),
                   [](const auto& a, const auto& b) { return IdentifierLess(*a, *b); });
}

}  // namespace

// The scan's worker sets OnRefused, so a refusal raised off the window thread never opens a box
// there.
void TFileSystemTree::refuse(const QString& text, const QString& path) const {
  if (OnRefused)
    OnRefused(text, path);
  else
    qv::MessageDlg(text, qv::MsgType::Error, qv::mbOK);
}

// Searches the entries the new record would join: the parent's children, or the top-level entries
// when the parent is null. Only the first clash is reported.
bool TFileSystemTree::refuseDuplicate(const TFsNode* parent, const TDirectoryRecord& record) const {
  const auto& siblings = parent ? parent->Children : roots_;
  for (const auto& sibling : siblings) {
    if (sibling->Record.Identifier != record.Identifier) continue;
    const QString id = QFile::decodeName(record.Identifier);
    // The message names the tree rather than the root dir when the top level itself goes into a
    // folder.
    refuse(parent || RootIsFolder ? QStringLiteral("Duplicate found in tree for ") + id + QStringLiteral(" [Aborting]")
                  : QStringLiteral("Duplicate found in root dir for ") + id + QStringLiteral(" [Aborting]"),
           record.SourcePath);
    return true;
  }
  return false;
}

// A null folder stands for the root directory, whose size is kept in the root fields of sizes_
// rather than in a node.
void TFileSystemTree::markDirty(TFsNode* folder) {
  if (folder)
    dirty_.insert(folder);
  else
    rootDirty_ = true;
}

TFsNode* TFileSystemTree::addEntry(const QString& rawPath, TFsNode* parent, std::set<QString>& openFolders) {
  // Once OnEntry has returned false, every later call within the same AddFiles returns null
  // without touching the disk, so a cancelled scan ends quickly. AddFiles clears the flag again
  // for its next call.
  if (stopped_ || (OnEntry && !OnEntry(rawPath))) {
    stopped_ = true;
    return nullptr;
  }
  const QString path = QDir::cleanPath(rawPath);
  struct stat st {};
  // stat follows links: a link stands for what it points to, and a broken one is skipped.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return nullptr;
  const bool folder = S_ISDIR(st.st_mode);
  // Pipes, sockets and devices have no size to lay out, and reading a pipe could wait for ever.
  if (!folder && !S_ISREG(st.st_mode)) {
    const QString kind = qv::FileKindProblem(path);
    refuse(QStringLiteral("\"%1\" %2. It was not added.")
               .arg(path, kind.isEmpty() ? QStringLiteral("is not a regular file") : kind),
           path);
    return nullptr;
  }

  QString name = QFileInfo(path).fileName();
  if (name.isEmpty()) return nullptr;  // the file system's root has no name to give
  QString canonical;
  if (folder) {
    canonical = QFileInfo(path).canonicalFilePath();
    // A link to a folder that holds the link itself, or back into a folder being
    // added, would repeat it for ever.
    const QString home = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    // Four cases are skipped without a refusal: a folder already open higher up the current chain,
    // the folder that holds the path itself, a folder that holds it further up, and the file
    // system's root. For example, adding /a that contains a link /a/b/up to /a finds /a open and
    // skips the link.
    if (openFolders.count(canonical) || home == canonical || home.startsWith(canonical + QLatin1Char('/')) ||
        canonical == QLatin1String("/"))
      return nullptr;
  }

  TDirectoryRecord record;
  record.Name = name;
  record.SourcePath = path;
  // Names that begin with a dot get kFlagExistence, alongside the directory flag for folders.
  record.Flags = uint8_t((folder ? kFlagDirectory : 0) | (name.startsWith(QLatin1Char('.')) ? kFlagExistence : 0));
  // The modification time is taken to the millisecond and kept in UTC.
  record.RecordingDate = QDateTime::fromMSecsSinceEpoch(
      int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
  record.VolumeSequenceNumber = 1;
  SetIdentifier(record, IdentifierFor(name));

  // The limits are checked before the duplicate test, so an over-long or oversized entry is
  // reported for that reason even when it also clashes.
  if (record.Identifier.size() > kMaxIdentifierLength) {
    refuse(QStringLiteral("The name \"%1\" is %2 bytes long; an ISO 9660 name holds at most %3 bytes. It was not "
                          "added.")
               .arg(path)
               .arg(record.Identifier.size())
               .arg(kMaxIdentifierLength),
           path);
    return nullptr;
  }
  if (!folder && int64_t(st.st_size) > kMaxFileSize) {
    refuse(QStringLiteral("\"%1\" is 4 GB or larger; a file on an ISO 9660 disc holds less than 4 GB. It was not "
                          "added.")
               .arg(path),
           path);
    return nullptr;
  }
  // FoldersOutside counts the folders of the tree a scanned tree will later join, so the limit
  // holds for the joined tree as well.
  if (folder && sizes_.Folders + FoldersOutside >= uint32_t(kMaxFolders)) {
    refuse(QStringLiteral("\"%1\" was not added: an ISO 9660 disc holds at most 65535 folders.").arg(path), path);
    return nullptr;
  }
  if (refuseDuplicate(parent, record)) return nullptr;

  // The node is linked in before its folder's contents are read, so the recursion can use it as
  // their parent. The parent's directory size is fixed later by settle.
  auto owned = std::make_unique<TFsNode>();
  TFsNode* node = owned.get();
  node->Parent = parent;
  node->Level = parent ? parent->Level + 1 : 0;
  node->Record = std::move(record);
  childrenOf(parent).push_back(std::move(owned));
  markDirty(parent);
  sizes_.DeepestLevel = std::max(sizes_.DeepestLevel, node->Level);

  if (!folder) {
    node->Record.Size = uint32_t(st.st_size);
    sizes_.FileAreaBytes += fileAreaBytes(node->Record);
    return node;
  }
  // A new folder starts as one sector holding only "." and "..". settle corrects Size and the
  // directory area once its children are in.
  node->Record.DirectoryBytes = kDotRecordsBytes;
  node->Record.Size = 1;
  sizes_.DirectoryAreaSectors += 1;
  sizes_.PathTableBytes += node->Record.PathRecordLength;
  ++sizes_.Folders;
  markDirty(node);
  // Only folders on the current chain are in the set, so two links to the same folder from
  // different branches are not refused by this test.
  openFolders.insert(canonical);
  addFolderContents(node, openFolders);
  openFolders.erase(canonical);
  return node;
}

void TFileSystemTree::addFolderContents(TFsNode* folder, std::set<QString>& openFolders) {
  QDir dir(folder->Record.SourcePath);
  QStringList names =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  // In byte order, so that of two names differing only in case the same one is kept
  // on every machine.
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return QFile::encodeName(a) < QFile::encodeName(b); });
  for (const QString& name : names) addEntry(dir.filePath(name), folder, openFolders);
}

// For each dirty directory, the total is adjusted by the change in its sector count. For example,
// with DirectoryAreaSectors at 10, a folder growing from 1 to 2 sectors gives 10 - 1 + 2 = 11. The
// root is handled the same way through RootDirSectors.
void TFileSystemTree::settle() {
  if (rootDirty_) {
    sortChildren(roots_);
    sizes_.RootDirBytes = DirectoryBytesFor(roots_);
    const uint32_t sectors = BytesToSectors(sizes_.RootDirBytes);
    sizes_.DirectoryAreaSectors = sizes_.DirectoryAreaSectors - sizes_.RootDirSectors + sectors;
    sizes_.RootDirSectors = sectors;
  }
  for (TFsNode* folder : dirty_) {
    sortChildren(folder->Children);
    TDirectoryRecord& r = folder->Record;
    r.DirectoryBytes = DirectoryBytesFor(folder->Children);
    const uint32_t sectors = BytesToSectors(r.DirectoryBytes);
    sizes_.DirectoryAreaSectors = sizes_.DirectoryAreaSectors - r.Size + sectors;
    r.Size = sectors;
  }
  // The path table keeps at least one sector, even when there are no folders.
  sizes_.PathTableSectors = std::max<uint32_t>(1, BytesToSectors(sizes_.PathTableBytes));
  dirty_.clear();
  rootDirty_ = false;
}

// Each top-level path gets its own openFolders set. settle runs once at the end, after every
// folder's children are in.
std::vector<TFsNode*> TFileSystemTree::AddFiles(const QStringList& paths, TFsNode* parent) {
  std::vector<TFsNode*> added;
  stopped_ = false;
  for (const QString& path : paths) {
    std::set<QString> openFolders;
    if (TFsNode* node = addEntry(path, parent, openFolders)) added.push_back(node);
  }
  settle();
  return added;
}

// Adds (sign 1) or removes (sign -1) a subtree's share of the totals. A negative step reaches the
// unsigned fields by modular conversion, which cancels the matching earlier addition. Folder sizes
// come from each node's settled Size.
void TFileSystemTree::account(const TFsNode* node, int sign) {
  for (const auto& child : node->Children) account(child.get(), sign);
  const TDirectoryRecord& r = node->Record;
  if (!r.IsDirectory()) {
    sizes_.FileAreaBytes += uint64_t(int64_t(sign) * int64_t(fileAreaBytes(r)));
    return;
  }
  sizes_.PathTableBytes += uint32_t(sign * int32_t(r.PathRecordLength));
  sizes_.DirectoryAreaSectors += uint32_t(sign * int32_t(r.Size));
  sizes_.Folders += uint32_t(sign);
}

// Moves the scanned tree's top-level entries under `parent`. The scanned tree must already be
// settled, as AddFiles leaves it, because account reads its folders' Size. A clashing entry stays
// in `scanned` and is destroyed by its Clear.
std::vector<TFsNode*> TFileSystemTree::Adopt(TFileSystemTree&& scanned, TFsNode* parent) {
  std::vector<TFsNode*> added;
  const int base = parent ? parent->Level + 1 : 0;
  for (auto& owned : scanned.roots_) {
    if (refuseDuplicate(parent, owned->Record)) continue;
    TFsNode* node = owned.get();
    node->Parent = parent;
    // The scanned tree counted its own levels from 0.
    std::vector<TFsNode*> stack{node};
    while (!stack.empty()) {
      TFsNode* n = stack.back();
      stack.pop_back();
      n->Level += base;
      sizes_.DeepestLevel = std::max(sizes_.DeepestLevel, n->Level);
      for (const auto& c : n->Children) stack.push_back(c.get());
    }
    // Totals are added from the nodes themselves; the scanned tree's own size fields do not carry
    // over.
    account(node, 1);
    childrenOf(parent).push_back(std::move(owned));
    markDirty(parent);
    added.push_back(node);
  }
  scanned.Clear();
  settle();
  return added;
}

void TFileSystemTree::Remove(TFsNode* node) {
  if (!node) return;
  // This must run before the erase below, which destroys the node and its subtree.
  account(node, -1);
  TFsNode* parent = node->Parent;
  auto& siblings = childrenOf(parent);
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [node](const auto& n) { return n.get() == node; }),
                 siblings.end());
  markDirty(parent);
  // The removed subtree may have held the deepest entry, so the depth is recomputed over the whole
  // tree rather than adjusted.
  int deepest = 0;
  std::vector<const TFsNode*> stack;
  for (const auto& r : roots_) stack.push_back(r.get());
  while (!stack.empty()) {
    const TFsNode* n = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, n->Level);
    for (const auto& c : n->Children) stack.push_back(c.get());
  }
  sizes_.DeepestLevel = deepest;
  settle();
}

void TFileSystemTree::Clear() {
  roots_.clear();
  dirty_.clear();
  rootDirty_ = false;
  sizes_ = TFileSystemSizes{};
}

// Derives every total afresh from the nodes, measuring each folder from its children instead of
// reading its stored Size.
TFileSystemSizes TFileSystemTree::Recomputed() const {
  TFileSystemSizes s;
  s.DirectoryAreaSectors = 0;
  s.RootDirBytes = DirectoryBytesFor(roots_);
  s.RootDirSectors = BytesToSectors(s.RootDirBytes);
  s.DirectoryAreaSectors += s.RootDirSectors;
  std::vector<const TFsNode*> stack;
  for (const auto& r : roots_) stack.push_back(r.get());
  while (!stack.empty()) {
    const TFsNode* n = stack.back();
    stack.pop_back();
    s.DeepestLevel = std::max(s.DeepestLevel, n->Level);
    if (n->Record.IsDirectory()) {
      s.PathTableBytes += n->Record.PathRecordLength;
      s.DirectoryAreaSectors += BytesToSectors(DirectoryBytesFor(n->Children));
      ++s.Folders;
    } else {
      s.FileAreaBytes += fileAreaBytes(n->Record);
    }
    for (const auto& c : n->Children) stack.push_back(c.get());
  }
  s.PathTableSectors = std::max<uint32_t>(1, BytesToSectors(s.PathTableBytes));
  return s;
}

// Flattens the tree depth-first, each node before its descendants. Each entry records its parent's
// index, and each child's index is appended to its parent's Children. For example, top-level A
// holding B, B holding D, then top-level C gives A=0, B=1, D=2, C=3, with parent indices -1, 0, 1,
// -1.
TFsNodes TFileSystemTree::Snapshot() const {
  TFsNodes nodes;
  struct Walk {
    static void add(TFsNodes& out, const TFsNode& node, int parent) {
      const int at = int(out.size());
      out.push_back(TFsEntry{node.Record, node.Level, parent, {}});
      if (parent >= 0) out[size_t(parent)].Children.push_back(at);
      for (const auto& child : node.Children) add(out, *child, at);
    }
  };
  for (const auto& root : roots_) Walk::add(nodes, *root, -1);
  return nodes;
}

// An empty tree gives the default status. Otherwise the total sectors are shown as a percentage of
// kSectorsOf74Minutes, as megabytes (sectors times kSectorSize over 1048576, to two decimals) and
// as a time, with FramesToTimeText taking the sector count as frames.
TFileSystemStatus StatusFor(const TFileSystemTree& tree) {
  TFileSystemStatus s;
  if (tree.Empty()) return s;
  const int64_t total = tree.Sizes().TotalSectors();
  s.Percent = qv::RoundedPercent(total, kSectorsOf74Minutes);
  s.Full = QString::number(s.Percent) + QStringLiteral(" % Full");
  s.TotalMB = QStringLiteral("Total MB: ") + QString::asprintf("%.2f", double(total) * kSectorSize / 1048576.0);
  s.TotalTime = QStringLiteral("Total Time: ") + FramesToTimeText(total) + QStringLiteral(" (Mins:Secs:Frames)");
  return s;
}
