#include "engine/iso9660/imagefile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace qv::iso {

int64_t TImageFile::sourceFail() {
  error_ = QString::fromLocal8Bit(std::strerror(errno));
  sourceFailed_ = true;
  return -1;
}

bool TImageFile::Open(const QString& target) {
  error_.clear();
  return file_.Open(target);
}

bool TImageFile::Write(const uint8_t* data, uint64_t size) { return file_.Write(data, size_t(size)); }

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
  error_.clear();
  sourceFailed_ = false;
  if (!file_.IsOpen()) {
    error_ = QString::fromLocal8Bit(std::strerror(EBADF));
    return -1;
  }
  uint64_t done = 0;
  // Asked again for every source: one file from another kind of file system says nothing
  // of the next.
  bool copyRange = true;
  while (copyRange && done < size) {
    const ssize_t n = ::copy_file_range(source, nullptr, file_.Handle(), nullptr, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Files on different kinds of file system, a kernel without the call, or a failure:
      // the rest is copied here. The kernel's copy does not say which file failed (a full
      // disk or a bad read); a plain read and write do, so the user is told the right one.
      copyRange = false;
      break;
    }
    if (n == 0) return int64_t(done);
    done += uint64_t(n);
  }
  std::vector<uint8_t> buffer;
  while (done < size) {
    buffer.resize(size_t(std::min<uint64_t>(size - done, 256u << 10)));
    const ssize_t n = ::read(source, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return sourceFail();
    if (n == 0) break;
    if (!Write(buffer.data(), uint64_t(n))) return -1;
    done += uint64_t(n);
  }
  return int64_t(done);
}

bool TImageFile::Commit() { return file_.Commit(false); }

void TImageFile::Cancel() { file_.Cancel(); }

}  // namespace qv::iso
