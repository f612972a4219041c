#include "app/tools/copyfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/dialogs/dialogs.h"
#include "platform/paths/regularfile.h"
#include "platform/paths/savefile.h"

namespace qv {

namespace {
QByteArray Enc(const QString& s) { return QFile::encodeName(s); }

QString SysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Free bytes for an unprivileged writer on the file system holding folder.
qint64 FreeSpace(const QString& folder) {
  struct statvfs vfs;
  if (::statvfs(Enc(folder).constData(), &vfs) != 0) return -1;
  return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

bool SetMtime(const QString& path, const struct timespec& t) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, t};
  return ::utimensat(AT_FDCWD, Enc(path).constData(), times, 0) == 0;
}

struct Fd {
  int fd = -1;
  ~Fd() { if (fd >= 0) ::close(fd); }
};
}  // namespace

QString FreeNameBeside(const QString& path) {
  const QFileInfo info(path);
  const QString dir = info.path();
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
  for (int n = 2;; ++n) {
    const QString candidate = QStringLiteral("%1/%2 (%3)%4").arg(dir, base).arg(n).arg(suffix);
    struct stat st;
    if (::lstat(Enc(candidate).constData(), &st) != 0) return candidate;
  }
}

TCopyResult TCopyFile::Fail(const QString& message) {
  FError = message;
  if (RequestOrSilent == swCRequest) {
    if (OnDialog) OnDialog(message);
    else Dialogs::instance().show({MsgType::Warning, QString(), message, mbOK});
  }
  return TCopyResult::Failed;
}

TCopyResult TCopyFile::Execute() {
  FError.clear();
  FFinal.clear();
  const QString source = QFileInfo(Source).absoluteFilePath();
  QString target = QFileInfo(Destination).absoluteFilePath();

  // Only a regular file is copied or moved: a pipe would hold the transfer until
  // something wrote to it, a device never ends.
  if (const QString why = RegularFileProblem(source); !why.isEmpty())
    return Fail(QStringLiteral("Cannot open %1: it %2").arg(source, why));
  struct stat src;
  if (::stat(Enc(source).constData(), &src) != 0) return Fail(QStringLiteral("Cannot open %1: %2").arg(source, SysError()));

  struct stat old;
  const bool exists = ::stat(Enc(target).constData(), &old) == 0;
  if (exists && old.st_dev == src.st_dev && old.st_ino == src.st_ino) {
    // The same file under both names: a copy or move onto itself changes nothing.
    FFinal = target;
    return CopyOrMove == swCMove ? TCopyResult::Done : Fail(QStringLiteral("%1 cannot be copied onto itself").arg(source));
  }
  if (exists && S_ISDIR(old.st_mode)) return Fail(QStringLiteral("%1 is a folder").arg(target));
  bool replace = false;
  if (exists) {
    const TConflictChoice choice = OnConflict ? OnConflict(target) : TConflictChoice::KeepBoth;
    if (choice == TConflictChoice::Skip) return TCopyResult::Skipped;
    if (choice == TConflictChoice::KeepBoth) target = FreeNameBeside(target);
    else replace = true;
  }

  const QString folder = QFileInfo(target).path();
  if (!QDir().mkpath(folder)) return Fail(QStringLiteral("Error on make new directory"));

  const bool keepDestDate = DateOptions == swCDest && replace;
  const struct timespec destDate = replace ? old.st_mtim : timespec{};

  if (CopyOrMove == swCMove) {
    if (replace && BackupOrThrow == swCBackup) {
      // The backup is a hard link, so the old file stays in place if the rename fails.
      const QString bak = QFileInfo(target).path() + "/" + QFileInfo(target).completeBaseName() + ".BAK";
      ::unlink(Enc(bak).constData());
      if (::link(Enc(target).constData(), Enc(bak).constData()) != 0)
        return Fail(QStringLiteral("Cannot keep a backup of %1: %2").arg(target, SysError()));
    }
    if (!replace && ::link(Enc(source).constData(), Enc(target).constData()) == 0) {
      // Same file system, and no existing file can be overwritten by a race.
      ::unlink(Enc(source).constData());
      FFinal = target;
      if (keepDestDate) SetMtime(target, destDate);
      return TCopyResult::Done;
    }
    if (replace && ::rename(Enc(source).constData(), Enc(target).constData()) == 0) {
      FFinal = target;
      if (keepDestDate) SetMtime(target, destDate);
      return TCopyResult::Done;
    }
    if (errno != EXDEV && errno != EPERM && errno != EEXIST && errno != ENOTSUP)
      return Fail(QStringLiteral("Cannot move %1 to %2: %3").arg(source, target, SysError()));
  }

  // Copy (or a move across file systems): the whole file must fit before anything goes.
  const qint64 needed = qint64(src.st_size);
  const qint64 free = FreeSpace(folder);
  if (free >= 0 && free < needed) return Fail(QStringLiteral("Not enough disk space for %1").arg(target));

  TSaveFile out;
  if (!out.Open(target)) return Fail(QStringLiteral("Cannot write %1: %2").arg(target, out.ErrorString()));
  if (const TCopyResult copied = CopyBytes(out, needed); copied != TCopyResult::Done) return copied;
  // The date goes on the open file: the rename into place keeps it.
  if (DateOptions == swCSource || keepDestDate) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, keepDestDate ? destDate : src.st_mtim};
    ::futimens(out.Handle(), times);
  }
  if (replace && BackupOrThrow == swCBackup) {
    // A hard link keeps the old file under the backup name; the commit then replaces
    // only the name of the target.
    const QString bak = QFileInfo(target).path() + "/" + QFileInfo(target).completeBaseName() + ".BAK";
    ::unlink(Enc(bak).constData());
    ::link(Enc(target).constData(), Enc(bak).constData());
  }
  if (!out.Commit()) return Fail(QStringLiteral("Cannot write %1: %2").arg(target, out.ErrorString()));
  FFinal = target;
  if (CopyOrMove == swCMove && ::unlink(Enc(source).constData()) != 0)
    return Fail(QStringLiteral("%1 was copied but cannot be removed: %2").arg(source, SysError()));
  return TCopyResult::Done;
}

TCopyResult TCopyFile::CopyBytes(TSaveFile& out, qint64 size) {
  QString why;
  Fd in{OpenRegularFile(Source, &why)};
  if (in.fd < 0) return Fail(QStringLiteral("Cannot open %1: it %2").arg(Source, why));
  const bool progress = ProgressOrSilent == swCProgress && OnProgress;
  const qint64 blocks = std::max<qint64>(1, (size + kBlockSize - 1) / kBlockSize);
  if (progress) OnProgress(0);
  char buf[kBlockSize];
  qint64 count = 0;
  for (;;) {
    if (Cancelled && Cancelled()) {
      out.Cancel();
      return TCopyResult::Cancelled;
    }
    if (OnCopy) OnCopy();
    const ssize_t got = ::read(in.fd, buf, sizeof buf);
    if (got < 0) return Fail(QStringLiteral("Cannot read %1: %2").arg(Source, SysError()));
    if (got == 0) break;
    if (!out.Write(buf, size_t(got))) return Fail(QStringLiteral("Cannot write %1: %2").arg(out.Target(), out.ErrorString()));
    ++count;
    if (progress) OnProgress(int(std::min<qint64>(100, count * 100 / blocks)));
  }
  if (progress) OnProgress(100);
  return TCopyResult::Done;
}

}  // namespace qv
