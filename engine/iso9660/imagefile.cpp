#include "engine/iso9660/imagefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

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
  // Created as any new file is, 0666 less the umask applied by the kernel: the process
  // umask is never read or changed, so files other threads create meanwhile keep theirs.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = target_ + '.' + QByteArray::number(QRandomGenerator::global()->generate64() >> 24, 36);
    fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    return fail();
  }
  // An image that replaces a file keeps that file's permissions.
  struct stat old {};
  if (::stat(target_.constData(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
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

bool TImageFile::WriteZeros(uint64_t size) {
  static const uint8_t zeros[4096] = {};
  while (size > 0) {
    const uint64_t n = std::min<uint64_t>(size, sizeof zeros);
    if (!Write(zeros, n)) return false;
    size -= n;
  }
  return true;
}

int64_t TImageFile::CopyFrom(int source, uint64_t size) {
  if (fd_ < 0) {
    error_ = QStringLiteral("The file is not open");
    return -1;
  }
  uint64_t done = 0;
  // Asked again for every source: one file from another kind of file system says nothing
  // of the next.
  bool copyRange = true;
  while (copyRange && done < size) {
    const ssize_t n = ::copy_file_range(source, nullptr, fd_, nullptr, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      // Files on different kinds of file system, or a kernel without the call: copied here.
      copyRange = false;
      break;
    }
    if (n < 0) {
      fail();
      return -1;
    }
    if (n == 0) return int64_t(done);
    done += uint64_t(n);
  }
  std::vector<uint8_t> buffer;
  while (done < size) {
    buffer.resize(size_t(std::min<uint64_t>(size - done, 256u << 10)));
    const ssize_t n = ::read(source, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail();
      return -1;
    }
    if (n == 0) break;
    if (!Write(buffer.data(), uint64_t(n))) return -1;
    done += uint64_t(n);
  }
  return int64_t(done);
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
