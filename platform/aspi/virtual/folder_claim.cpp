#include "platform/aspi/virtual/folder_claim.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace qv::aspi {

namespace {

struct flock wholeFile(short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = 0;
  l.l_len = 0;
  return l;
}

}  // namespace

FolderClaim::FolderClaim(const QString& folder) {
  const QByteArray path = QFile::encodeName(QDir(folder).filePath("recorder.lock"));
  fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;  // a folder that cannot hold the lock file is claimed by nobody
  struct flock l = wholeFile(F_RDLCK);
  (void)::fcntl(fd_, F_SETLK, &l);
}

FolderClaim::~FolderClaim() {
  if (fd_ >= 0) ::close(fd_);
}

pid_t FolderClaim::OtherHolder() const {
  if (fd_ < 0) return 0;
  // F_GETLK reports only the locks of other processes that would block this one.
  struct flock l = wholeFile(F_WRLCK);
  if (::fcntl(fd_, F_GETLK, &l) != 0 || l.l_type == F_UNLCK) return 0;
  return l.l_pid;
}

QString FolderInUseText(const QString& folder, pid_t holder) {
  return QString("the recorder folder %1 is in use by a running program (process %2), which keeps its own disc "
                 "and would write it back over a new one; close that program first, or change the disc through it")
      .arg(folder)
      .arg(holder);
}

}  // namespace qv::aspi
