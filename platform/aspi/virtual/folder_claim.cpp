#include "platform/aspi/virtual/folder_claim.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/aspi/deviceaccess.h"

namespace qv::aspi {

namespace {

constexpr off_t kOpenByte = 0, kDriveByte = 1, kCommandByte = 2;

struct flock oneByte(short type, off_t byte) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = byte;
  l.l_len = 1;
  return l;
}

}  // namespace

FolderClaim::FolderClaim(const QString& folder, Mode mode) {
  const QByteArray path = QFile::encodeName(QDir(folder).filePath("recorder.lock"));
  // Looking on needs no lock file: where there is none, no process has the folder open.
  fd_ = mode == Mode::Open ? ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                           : ::open(path.constData(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return;  // a folder that cannot hold the lock file is claimed by nobody
  if (mode == Mode::Open) (void)setLock(F_RDLCK, kOpenByte, false);
}

FolderClaim::~FolderClaim() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderClaim::setLock(short type, off_t byte, bool wait) {
  if (fd_ < 0) return true;
  struct flock l = oneByte(type, byte);
  for (;;) {
    if (::fcntl(fd_, wait ? F_SETLKW : F_SETLK, &l) == 0) return true;
    if (errno != EINTR) return false;
  }
}

pid_t FolderClaim::holderOf(off_t byte) const {
  if (fd_ < 0) return 0;
  // F_GETLK reports only the locks of other processes that would block this one.
  struct flock l = oneByte(F_WRLCK, byte);
  if (::fcntl(fd_, F_GETLK, &l) != 0 || l.l_type == F_UNLCK) return 0;
  return l.l_pid;
}

pid_t FolderClaim::OtherHolder() const { return holderOf(kOpenByte); }

pid_t FolderClaim::DriveHolder() const { return holderOf(kDriveByte); }

bool FolderClaim::HoldDrive() { return setLock(F_WRLCK, kDriveByte, false); }

void FolderClaim::ReleaseDrive() { (void)setLock(F_UNLCK, kDriveByte, false); }

// A command is short: waiting for another process's command to end is what a drive
// serving two initiators does. A process holding the drive for a job holds byte 1, not
// this one, between its commands, so nobody waits here for a whole burn.
void FolderClaim::BeginCommand() { (void)setLock(F_WRLCK, kCommandByte, true); }

void FolderClaim::EndCommand() { (void)setLock(F_UNLCK, kCommandByte, false); }

QString FolderInUseText(const QString& folder, pid_t holder) {
  return QString("the recorder folder %1 is in use by a running program (process %2), which may be recording "
                 "to its disc; close that program first, or change the disc through it")
      .arg(folder)
      .arg(holder);
}

QString DriveInUseText(const QString& folder, pid_t holder) {
  return QString("%1: %2 (process %3).").arg(folder, QString::fromStdString(busyText(false))).arg(holder);
}

}  // namespace qv::aspi
