#include "app/tools/scanthread.h"

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {
// Progress goes out at most this often: a report per folder would flood the main
// thread's queue on a tree of many small folders.
constexpr qint64 kReportIntervalMs = 100;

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
}  // namespace

QByteArray MakeFullPath(const QByteArray& folder, const QByteArray& name) {
  if (folder.isEmpty()) return name;
  if (folder.endsWith('/')) return folder + name;
  return folder + '/' + name;
}

TScanThread::TScanThread(TScanSettings settings, TScanReports& reports)
    : FReports(reports), FSettings(std::move(settings)) {}

void TScanThread::Execute(std::stop_token stop) {
  FStop = stop;
  FError.clear();
  try {
    Scan();
  } catch (const std::exception& e) {
    FError = QString::fromLocal8Bit(e.what());
  }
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
      WalkMount(root.Dir);
    } else {
      FKeepDevice = false;
      ScanFolder(AT_FDCWD, root.Dir, true);
    }
  }
}

void TScanThread::WalkMount(const QByteArray& dir) {
  struct stat st;
  if (::stat(dir.constData(), &st) != 0) return;  // a mount gone meanwhile
  FOnlyDevice = st.st_dev;
  FKeepDevice = true;  // mounts inside it are walked on their own
  ScanFolder(AT_FDCWD, dir, true);
}

void TScanThread::ScanFolder(int parentFd, const QByteArray& path, bool top) {
  if (!FError.isEmpty() || StopRequested()) return;
  if (IsKernelTree(path)) {
    if (top) FError = QStringLiteral("%1 is a system folder and is not scanned").arg(QFile::decodeName(path));
    return;
  }
  const char* openName = path.constData();
  if (!top) {
    const qsizetype slash = path.lastIndexOf('/');
    openName += slash + 1;
  }
  // No symbolic link is followed below the folder asked for, so a link loop is never walked.
  const int fd = ::openat(parentFd, openName,
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    if (top)
      FError = QStringLiteral("Cannot open folder %1: %2").arg(QFile::decodeName(path),
                                                              QString::fromLocal8Bit(std::strerror(errno)));
    return;  // an unreadable sub-folder is left out, as find leaves it out
  }
  struct stat self;
  if (::fstat(fd, &self) != 0 || (FKeepDevice && self.st_dev != FOnlyDevice) ||
      !FAncestors.insert({self.st_dev, self.st_ino}).second) {
    ::close(fd);
    return;
  }
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    FAncestors.erase({self.st_dev, self.st_ino});
    return;
  }
  FCurrent = QFile::decodeName(path);
  DoProcess(false);
  while (!StopRequested() && FError.isEmpty()) {
    const dirent* e = ::readdir(d);
    if (!e) break;
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    const bool matches = MatchesMasks(FMasks, name);
    const bool maybeDir = e->d_type == DT_DIR || e->d_type == DT_UNKNOWN;
    if (!matches && !(FSettings.Recursive && maybeDir)) continue;
    struct stat st;
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    const int attr = AttributesOf(name, st);
    if (matches && (attr & FSettings.AttrMask) == FSettings.AttrMask) {
      FCurrent = QFile::decodeName(path);
      ProcessFile(path, name, st, attr);
    }
    if (FSettings.Recursive && S_ISDIR(st.st_mode)) {
      ScanFolder(fd, MakeFullPath(path, name), false);
    }
  }
  ::closedir(d);
  FAncestors.erase({self.st_dev, self.st_ino});
}

void TScanThread::ProcessFile(const QByteArray& folder, const char* name, const struct stat& st,
                              int attr) {
  TFoundFile f;
  f.Name = QFile::decodeName(name);
  f.Path = QFile::decodeName(folder);
  f.Attr = attr;
  f.Size = qint64(st.st_size);
  // Any date the file system holds is reported as it is; none ends the scan.
  f.DateTime = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                              st.st_mtim.tv_nsec / 1000000);
  ++FCount;
  FTotal += quint64(f.Size);
  FReports.FileFound(f);
}

bool TScanThread::ReportDue(bool force) {
  const qint64 now = NowMs();
  if (!force && FLastReportMs >= 0 && now - FLastReportMs < kReportIntervalMs) return false;
  FLastReportMs = now;
  return true;
}

void TScanThread::DoProcess(bool force) {
  if (!ReportDue(force)) return;
  FReports.Process(FCount, FTotal, FCurrent, 0, 0);
}

// ---------------------------------------------------------------------------------

TContextScanThread::TContextScanThread(TScanSettings settings, const TContext& context,
                                       TScanReports& reports)
    : TScanThread(std::move(settings), reports) {
  FContext.Assign(context);
  FContext.setBufferSizeKb(context.BufferSizeKb());
  FContext.setFirstEntryOnly(context.FirstEntryOnly());
  FBuffer.resize(size_t(context.BufferSizeKb()) * 1024);
}

void TContextScanThread::ProcessFile(const QByteArray& folder, const char* name,
                                     const struct stat& st, int attr) {
  TScanThread::ProcessFile(folder, name, st, attr);
  if (FContext.Length() > 0 && S_ISREG(st.st_mode)) {
    const QByteArray full = MakeFullPath(folder, name);
    SearchFile(full, QFile::decodeName(full));
  }
}

void TContextScanThread::DoProcess(bool force) {
  if (!ReportDue(force)) return;
  FReports.Process(Count(), TotalSize(), FCurrent, FCurrentSize, FCurrentPos);
}

void TContextScanThread::SearchFile(const QByteArray& fullPath, const QString& fileName) {
  // Regular files only: O_NONBLOCK keeps a FIFO that replaced the file from blocking the
  // open, and the fstat below turns it away.
  const int fd = ::open(fullPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;  // unreadable files are skipped without a report
  FdCloser closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  FCurrentSize = qint64(st.st_size);
  FCurrentPos = 0;
  const int L = FContext.Length();
  const bool cs = FContext.CaseSensitive();
  const uint8_t first = FContext.FirstByte();
  uint8_t area[TContext::kMaxLength];
  bool stop = false;
  qint64 pos = 0;
  while (!stop && !StopRequested()) {
    const ssize_t got = ::pread(fd, FBuffer.data(), FBuffer.size(), pos);
    if (got <= 0) break;  // end of file, or a read error ends this file only
    const qint64 n = got;
    const qint64 B = pos;
    pos += n;
    const uint8_t* buf = FBuffer.data();
    for (qint64 i = 0; i < n && !stop; ++i) {
      if (cs) {
        const void* hit = std::memchr(buf + i, first, size_t(n - i));
        if (!hit) break;
        i = static_cast<const uint8_t*>(hit) - buf;
      } else if (UpAscii(buf[i]) != first) {
        continue;
      }
      bool found;
      if (i + L <= n - 1) {
        found = FContext.Compare(buf + i, L);
      } else {
        // The candidate reaches the block's end: read it whole from the file.
        const ssize_t r = ::pread(fd, area, size_t(L), B + i);
        found = r == L && FContext.Compare(area, L);
      }
      if (found) {
        FCurrentPos = B + i;
        FReports.ContextFound(fileName, FCurrentSize, B + i);
        if (FContext.FirstEntryOnly()) stop = true;
      }
      if ((i & 0xFFFF) == 0 && StopRequested()) stop = true;
    }
    FCurrentPos = pos;
    DoProcess(false);
  }
}

}  // namespace qv
