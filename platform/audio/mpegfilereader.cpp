/*
 * Serves every read of one MPEG file from two cached blocks over a single descriptor: the head
 * block, filled when the reader is built, and a moving block, refilled at each miss. ReadSome is
 * the common path: ReadAt and ByteAt wrap it, and Stream's callbacks let libmpg123 read through it
 * too. Stream tracks its own position in streamPos_, which OpenIn resets, so one handle at a time
 * can read through the reader.
 */
#include "platform/audio/mpegfilereader.h"

#include <fcntl.h>
#include <unistd.h>

#include <mpg123.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/paths/regularfile.h"

namespace qv {

// std::call_once makes concurrent first callers wait until one of them has run mpg123_init.
void InitMpg123() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

struct MpegFileReader::Stream {
  static mpg123_ssize_t read(void* handle, void* out, size_t count) {
    auto* self = static_cast<MpegFileReader*>(handle);
    const int64_t n = self->ReadSome(self->streamPos_, static_cast<uint8_t*>(out), int64_t(count));
    // A failed or empty read leaves the position where it was, so a retry reads the same bytes.
    if (n > 0) self->streamPos_ += n;
    return mpg123_ssize_t(n);
  }
  static off_t seek(void* handle, off_t offset, int whence) {
    auto* self = static_cast<MpegFileReader*>(handle);
    // The end is the size fstat gave at open, so a file that grows later keeps its old end here.
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->streamPos_ : self->Size();
    const int64_t target = base + int64_t(offset);
    if (target < 0) return off_t(-1);
    self->streamPos_ = target;
    return off_t(target);
  }
};

MpegFileReader::MpegFileReader(const QString& fileName, int64_t blockSize)
    : fileName_(fileName), blockSize_(blockSize) {
  // Only a regular file: a pipe would hold the reader until something writes to it.
  fd_ = OpenRegularFile(fileName, &problem_);
  if (fd_ < 0) {
    // EIO stands in when the failed call left errno at 0, so IsOpen (error_ == 0) reports the
    // failure.
    error_ = errno != 0 ? errno : EIO;
    return;
  }
  if (::fstat(fd_, &status_) != 0) {
    error_ = errno != 0 ? errno : EIO;
    return;
  }
  head_.data.reset(new uint8_t[size_t(blockSize_)]);
  moving_.data.reset(new uint8_t[size_t(blockSize_)]);
  // A file that cannot be read here fails again at the read that needs it.
  Fill(head_, 0);
}

MpegFileReader::~MpegFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool MpegFileReader::Fill(Block& block, int64_t pos) {
  const int64_t n = Pread(pos, block.data.get(), blockSize_);
  // A zero length makes Holds false for every read with a count above 0, so a block that failed to
  // fill is never served.
  if (n <= 0) {
    block.length = 0;
    return false;
  }
  block.start = pos;
  block.length = n;
  return true;
}

int64_t MpegFileReader::Pread(int64_t pos, uint8_t* out, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, out + done, size_t(count - done), off_t(pos + done));
    if (n < 0 && errno == EINTR) continue;
    // Bytes already read are kept: an error after a partial read returns the partial count, and
    // only a failure with nothing read returns -1.
    if (n < 0) return done > 0 ? done : -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t MpegFileReader::ReadSome(int64_t pos, uint8_t* out, int64_t count) {
  if (!IsOpen() || pos < 0 || count < 0) return -1;
  if (count == 0) return 0;
  for (const Block* block : {&head_, &moving_}) {
    if (block->Holds(pos, count)) {
      std::memcpy(out, block->data.get() + (pos - block->start), size_t(count));
      return count;
    }
  }
  // With a 16384-byte block, a 10000-byte read goes straight to pread, leaving the moving block in
  // place for the small reads around it.
  if (count > blockSize_ / 2) return Pread(pos, out, count);
  // A read starting at or past the end is an end of file (0), not an error.
  if (!Fill(moving_, pos)) return pos >= Size() ? 0 : -1;
  const int64_t n = std::min(count, moving_.length);
  std::memcpy(out, moving_.data.get(), size_t(n));
  return n;
}

bool MpegFileReader::ReadAt(int64_t pos, uint8_t* out, int64_t count) { return ReadSome(pos, out, count) == count; }

bool MpegFileReader::ByteAt(int64_t pos, uint8_t& byte) { return ReadSome(pos, &byte, 1) == 1; }

bool MpegFileReader::OpenIn(mpg123_handle* handle) {
  if (!IsOpen()) return false;
  // Set at every open, which costs nothing, so that a handle needs no set-up of its own.
  if (mpg123_replace_reader_handle(handle, &Stream::read, &Stream::seek, nullptr) != MPG123_OK) return false;
  // libmpg123 reads and seeks through the callbacks from streamPos_, so reopening must start from
  // byte 0, not where the last handle stopped.
  streamPos_ = 0;
  return mpg123_open_handle(handle, this) == MPG123_OK;
}

}  // namespace qv
