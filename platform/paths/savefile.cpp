#include "platform/paths/savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

namespace qv {

namespace {

// Some file systems (and special files) do not sync; that is no write failure.
bool syncFailed(int fd) { return ::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS; }

}  // namespace

TSaveFile::~TSaveFile() { Cancel(); }

bool TSaveFile::fail(int err) {
  errno_ = err;
  error_ = QString::fromLocal8Bit(std::strerror(err));
  return false;
}

bool TSaveFile::Open(const QString& target) {
  Cancel();
  error_.clear();
  errno_ = 0;
  size_ = 0;
  target_ = target;
  const QByteArray name = QFile::encodeName(target);
  // O_EXCL on a name of our own choosing instead of mkstemp: mkstemp makes the file
  // private (0600), and widening it afterwards would need the umask, a process-wide value.
  for (int attempt = 0; attempt < 64; ++attempt) {
    temporary_ = name + '.' + QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 36);
    fd_ = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) {
      const int err = errno;
      temporary_.clear();
      return fail(err);
    }
  }
  if (fd_ < 0) {
    temporary_.clear();
    return fail(EEXIST);
  }
  // A replaced file keeps its permissions, as it would had it been rewritten in place.
  struct stat old {};
  if (::stat(name.constData(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 07777);
  return true;
}

bool TSaveFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return fail(EBADF);
  auto p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return fail(ENOSPC);
    p += n;
    size -= size_t(n);
    size_ += uint64_t(n);
  }
  return true;
}

bool TSaveFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0) return fail(EBADF);
  auto p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, p, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return fail(ENOSPC);
    p += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  if (offset > size_) size_ = offset;
  return true;
}

bool TSaveFile::Commit(bool sync) {
  if (fd_ < 0) return fail(EBADF);
  // close() reports what a network or quota file system kept back until then.
  int err = 0;
  if (sync && syncFailed(fd_)) err = errno;
  if (::close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
  fd_ = -1;
  if (err == 0 && ::rename(temporary_.constData(), QFile::encodeName(target_).constData()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temporary_.constData());
    temporary_.clear();
    return fail(err);
  }
  temporary_.clear();
  return true;
}

void TSaveFile::Cancel() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.isEmpty()) {
    ::unlink(temporary_.constData());
    temporary_.clear();
  }
}

bool SaveWholeFile(const QString& fileName, QByteArrayView bytes, QString* error) {
  TSaveFile file;
  if (file.Open(fileName) && file.Write(bytes) && file.Commit()) return true;
  if (error) *error = file.ErrorString();
  return false;
}

}  // namespace qv
