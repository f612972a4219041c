#include "engine/iso9660/imagefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qv::iso {

TImageFile::~TImageFile() { Cancel(); }

bool TImageFile::fail() {
  error_ = QString::fromLocal8Bit(std::strerror(errno));
  return false;
}

bool TImageFile::Open(const QString& target) {
  Cancel();
  error_.clear();
  target_ = QFile::encodeName(target);
  temporary_ = target_ + ".XXXXXX";
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    temporary_.clear();
    return fail();
  }
  // mkostemp makes the file private; an image gets the permissions of a new file, or
  // keeps those of the file it replaces.
  struct stat old {};
  mode_t mode;
  if (::stat(target_.constData(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd_, mode);
  return true;
}

bool TImageFile::Write(const uint8_t* data, uint64_t size) {
  if (fd_ < 0) {
    error_ = QStringLiteral("The file is not open");
    return false;
  }
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail();
    if (n == 0) {
      errno = ENOSPC;
      return fail();
    }
    data += n;
    size -= uint64_t(n);
  }
  return true;
}

bool TImageFile::Commit() {
  if (fd_ < 0) {
    error_ = QStringLiteral("The file is not open");
    return false;
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 || std::rename(temporary_.constData(), target_.constData()) != 0) {
    fail();
    ::unlink(temporary_.constData());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

void TImageFile::Cancel() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
  temporary_.clear();
}

}  // namespace qv::iso
