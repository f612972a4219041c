#include "app/tools/scanthread.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qv {

namespace {
// Progress goes out at most this often, and found entries are handed over with it or
// in batches of this many: a report per entry would make the walk wait on the queue's
// lock as often as the window takes from it.
constexpr qint64 kReportIntervalMs = 100;
constexpr size_t kBatchSize = 1024;
constexpr size_t kBatchTextBytes = 64 * 1024;
// What one read of a folder asks the kernel for: a folder of a few hundred entries in one call.
constexpr size_t kEntriesBytes = 32 * 1024;
// Threads that look at a folder's entries beside the walk's own: past three in all the
// looks no longer end sooner.
constexpr unsigned kMostLookHelpers = 2;

unsigned LookHelpers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, kMostLookHelpers) : 0;
}

qint64 NowMs() {
  static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
  return clock.elapsed();
}

int AttributesOf(const char* name, const struct stat& st) {
  int attr = 0;
  if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
  if (name[0] == '.') attr |= faHidden;
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  if (S_ISREG(st.st_mode)) attr |= faArchive;
  return attr;
}

struct FdCloser {
  int fd;
  ~FdCloser() { if (fd >= 0) ::close(fd); }
};

// The positions of a byte in either of its two cases, each found with memchr and kept
// until passed, so a frequent case never makes the search look again for a rare one.
class CandidateFinder {
 public:
  CandidateFinder(const uint8_t* begin, const uint8_t* end, const uint8_t (&bytes)[2])
      : end_(end), bytes_{bytes[0], bytes[1]} {
    next_[0] = Find(begin, 0);
    next_[1] = bytes[1] == bytes[0] ? end : Find(begin, 1);
  }
  const uint8_t* Current() const { return std::min(next_[0], next_[1]); }
  void Advance() {
    const uint8_t* p = Current();
    for (int k = 0; k < 2; ++k)
      if (next_[k] == p) next_[k] = Find(p + 1, k);
  }

 private:
  const uint8_t* Find(const uint8_t* from, int k) const {
    if (from >= end_) return end_;
    const void* hit = std::memchr(from, bytes_[k], size_t(end_ - from));
    return hit ? static_cast<const uint8_t*>(hit) : end_;
  }
  const uint8_t* end_;
  uint8_t bytes_[2];
  const uint8_t* next_[2];
};
}  // namespace

TScanThread::TScanThread(TScanSettings settings, TScanReportQueue& reports)
    : FQueue(reports), FSettings(std::move(settings)) {}

void TScanThread::Execute(std::stop_token stop) {
  FStop = stop;
  FError.clear();
  FLooks = std::make_unique<TStatBatch>(LookHelpers());
  try {
    Scan();
  } catch (const std::exception& e) {
    FError = QString::fromLocal8Bit(e.what());
  }
  FLooks.reset();
  DoProcess(true);
}

std::vector<TScanRoot> ScanRoots(const TScanSettings& settings, const std::vector<TMountPoint>& mounts) {
  const QByteArray dir = QFile::encodeName(settings.Directory);
  std::vector<TScanRoot> roots;
  switch (settings.ScanStrategy) {
    case ssGlobal:
      for (const TMountPoint& m : mounts) {
        const auto kind = DriveKind(m);
        if (kind && (settings.ScanDrives & ScanDrive(*kind))) roots.push_back({m.Dir, true});
      }
      break;
    case ssSpecifiedDisk:
      if (const auto m = MountOf(mounts, dir)) roots.push_back({m->Dir, true});
      break;
    case ssSpecifiedDir:
      roots.push_back({dir, false});
      break;
  }
  return roots;
}

void TScanThread::Scan() {
  FMasks = ParseFileMasks(FSettings.Files);
  const std::vector<TScanRoot> roots = ScanRoots(FSettings, ReadMounts());
  if (roots.empty() && FSettings.ScanStrategy == ssSpecifiedDisk)
    FError = QStringLiteral("No mounted file system holds %1").arg(FSettings.Directory);
  for (const TScanRoot& root : roots) {
    if (StopRequested() || !FError.isEmpty()) break;
    if (root.MountWalk) {
      WalkMount(root.Dir.toStdString());
    } else {
      FKeepDevice = false;
      FPath = root.Dir.toStdString();
      ScanFolder(AT_FDCWD, true, 0);
    }
  }
}

void TScanThread::WalkMount(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return;  // a mount gone meanwhile
  FOnlyDevice = st.st_dev;
  FKeepDevice = true;  // mounts inside it are walked on their own
  FPath = dir;
  ScanFolder(AT_FDCWD, true, 0);
}

// FPath names the folder; below the top its last element is opened in parentFd.
void TScanThread::ScanFolder(int parentFd, bool top, size_t depth) {
  if (!FError.isEmpty() || StopRequested()) return;
  if (IsKernelTree(FPath)) {
    if (top)
      FError = QStringLiteral("%1 is a system folder and is not scanned").arg(QFile::decodeName(FPath.c_str()));
    return;
  }
  const char* openName = top ? FPath.c_str() : FPath.c_str() + FPath.rfind('/') + 1;
  // No symbolic link is followed below the folder asked for, so a link loop is never walked.
  const int fd = ::openat(parentFd, openName, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    if (top)
      FError = QStringLiteral("Cannot open folder %1: %2")
                   .arg(QFile::decodeName(FPath.c_str()), QString::fromLocal8Bit(std::strerror(errno)));
    return;  // an unreadable sub-folder is left out, as find leaves it out
  }
  FdCloser closer{fd};
  struct stat self;
  if (::fstat(fd, &self) != 0 || (FKeepDevice && self.st_dev != FOnlyDevice)) return;
  const std::pair<dev_t, ino_t> id{self.st_dev, self.st_ino};
  if (std::find(FAncestors.begin(), FAncestors.end(), id) != FAncestors.end()) return;
  FAncestors.push_back(id);
  FFolder = kNoFolder;
  DoProcess(false);
  ReadFolder(fd, depth);
  FAncestors.pop_back();
}

// The entries straight from the kernel, without a directory stream: no allocation and no
// look at the descriptor per folder, and one buffer per depth for the whole scan. The
// entries of one read that the scan needs are looked at together, then taken in the
// kernel's order, so the reports come as a walk of one entry at a time gives them.
void TScanThread::ReadFolder(int fd, size_t depth) {
  while (FLevels.size() <= depth) FLevels.push_back(std::make_unique<TFolderLevel>());
  TFolderLevel& level = *FLevels[depth];  // stays put while deeper levels are added
  if (!level.Entries) level.Entries = std::make_unique<char[]>(kEntriesBytes);
  char* const entries = level.Entries.get();
  const size_t pathLength = FPath.size();
  while (!StopRequested() && FError.isEmpty()) {
    const ssize_t got = ::getdents64(fd, entries, kEntriesBytes);
    if (got <= 0) break;  // the end, or a folder that went away meanwhile
    level.Looks.clear();
    level.Matches.clear();
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(entries + at);
      at += e->d_reclen;
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      const bool matches = MatchesMasks(FMasks, name);
      const bool descend = FSettings.Recursive && (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN);
      if (!matches && !descend) continue;
      TStatBatch::Entry& look = level.Looks.emplace_back();
      look.Name = name;
      // A folder that is only walked through needs no look of its own: its open checks it.
      look.Wanted = matches || e->d_type != DT_DIR;
      level.Matches.push_back(matches);
    }
    FLooks->Look(fd, level.Looks, FStop);
    for (size_t i = 0; i < level.Looks.size() && !StopRequested() && FError.isEmpty(); ++i) {
      const TStatBatch::Entry& look = level.Looks[i];
      if (look.Wanted && !look.Found) continue;  // gone meanwhile
      const char* name = look.Name;
      if (level.Matches[i]) {
        const int attr = AttributesOf(name, look.St);
        if ((attr & FSettings.AttrMask) == FSettings.AttrMask) ProcessFile(fd, name, look.St, attr);
      }
      if (FSettings.Recursive && (!look.Wanted || S_ISDIR(look.St.st_mode))) {
        if (FPath.empty() || FPath.back() != '/') FPath += '/';
        FPath += name;
        ScanFolder(fd, false, depth + 1);
        FPath.resize(pathLength);
        FFolder = kNoFolder;
      }
    }
  }
}

void TScanThread::ProcessFile(int, const char* name, const struct stat& st, int attr) {
  ++FCount;
  FTotal += quint64(st.st_size);
  // Any date the file system holds is reported as it is; none ends the scan.
  Report(TScanEvents::FileFound, name, attr, qint64(st.st_size),
         qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

void TScanThread::Report(TScanEvents::Kind what, const char* name, int attr, qint64 size, qint64 when) {
  if (FPending.Items.capacity() == 0) {
    FPending.Items.reserve(kBatchSize);
    FPending.Text.reserve(kBatchTextBytes);
  }
  if (FFolder == kNoFolder) FFolder = FPending.Put(FPath.data(), FPath.size());
  FPending.Items.push_back({what, FFolder, FPending.Put(name, std::strlen(name)), attr, size, when});
  if (FPending.Items.size() >= kBatchSize || FPending.Text.size() >= kBatchTextBytes) HandOver();
}

void TScanThread::HandOver() {
  FQueue.Add(FPending, FStop);
  FFolder = kNoFolder;  // its text went with the batch
}

TScanProgress TScanThread::Progress() const { return {FCount, FTotal, FPath, 0, 0}; }

void TScanThread::DoProcess(bool force) {
  const qint64 now = NowMs();
  if (!force && FLastReportMs >= 0 && now - FLastReportMs < kReportIntervalMs) return;
  FLastReportMs = now;
  HandOver();
  FQueue.SetProgress(Progress());
}

// ---------------------------------------------------------------------------------

TContextScanThread::TContextScanThread(TScanSettings settings, const TContext& context,
                                       TScanReportQueue& reports)
    : TScanThread(std::move(settings), reports) {
  FContext.Assign(context);
  FContext.setBufferSizeKb(context.BufferSizeKb());
  FContext.setFirstEntryOnly(context.FirstEntryOnly());
  FBuffer.resize(size_t(context.BufferSizeKb()) * 1024);
  const uint8_t first = FContext.FirstByte();
  FFirst[0] = first;
  FFirst[1] = !FContext.CaseSensitive() && first >= 'A' && first <= 'Z' ? uint8_t(first + 32) : first;
}

void TContextScanThread::ProcessFile(int dirFd, const char* name, const struct stat& st, int attr) {
  TScanThread::ProcessFile(dirFd, name, st, attr);
  if (FContext.Length() > 0 && S_ISREG(st.st_mode)) SearchFile(dirFd, name);
}

TScanProgress TContextScanThread::Progress() const {
  TScanProgress p = TScanThread::Progress();
  p.CurrentSize = FCurrentSize;
  p.CurrentPos = FCurrentPos;
  return p;
}

void TContextScanThread::SearchFile(int dirFd, const char* name) {
  // Regular files only: O_NONBLOCK keeps a FIFO that replaced the file from blocking the
  // open, and the fstat below turns it away.
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;  // unreadable files are skipped without a report
  FdCloser closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  FCurrentSize = qint64(st.st_size);
  FCurrentPos = 0;
  const int L = FContext.Length();
  uint8_t area[TContext::kMaxLength];
  bool stop = false;
  qint64 pos = 0;
  unsigned candidates = 0;
  while (!stop && !StopRequested()) {
    const ssize_t got = ::pread(fd, FBuffer.data(), FBuffer.size(), pos);
    if (got <= 0) break;  // end of file, or a read error ends this file only
    const qint64 n = got;
    const qint64 B = pos;
    pos += n;
    const uint8_t* buf = FBuffer.data();
    for (CandidateFinder c(buf, buf + n, FFirst); c.Current() < buf + n; c.Advance()) {
      const qint64 i = c.Current() - buf;
      bool found;
      if (i + L <= n - 1) {
        found = FContext.Compare(buf + i, L);
      } else {
        // The candidate reaches the block's end: read it whole from the file.
        const ssize_t r = ::pread(fd, area, size_t(L), B + i);
        found = r == L && FContext.Compare(area, L);
      }
      if (found) {
        if (FMaxHits > 0 && FHits == FMaxHits) {
          // One hit more than the limit: the owner learns that the results were cut.
          EndTruncated();
          stop = true;
          break;
        }
        ++FHits;
        FCurrentPos = B + i;
        Report(TScanEvents::ContextFound, name, 0, FCurrentSize, B + i);
        if (FContext.FirstEntryOnly()) stop = true;
      }
      if (stop || (++candidates % 0x10000 == 0 && StopRequested())) {
        stop = true;
        break;
      }
    }
    FCurrentPos = pos;
    DoProcess(false);
    // A short read that reached the size the file had when opened is its end: no need
    // to ask again only to be told so.
    if (size_t(n) < FBuffer.size() && pos >= FCurrentSize) break;
  }
}

}  // namespace qv
