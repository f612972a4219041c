#pragma once
// A file written under a temporary name beside its target and renamed into place only
// when every byte of it was written, so a full disk, a failed encoder or a cancel leaves
// the file it replaces as it was. Every write is checked here, not trusted to a buffered
// stream: a stream that defers its writes can report success after the disk refused them.
//
// The temporary file is created with the ordinary permissions of a new file (the kernel
// applies the process's umask), or takes those of the file it replaces; nothing here
// touches the process-wide umask, which other threads rely on.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace qv {

class TSaveFile {
 public:
  TSaveFile() = default;
  ~TSaveFile();  // a file neither committed nor cancelled is cancelled
  TSaveFile(const TSaveFile&) = delete;
  TSaveFile& operator=(const TSaveFile&) = delete;

  // Creates the temporary file beside `target`. False with ErrorString() when the
  // folder does not take a new file.
  bool Open(const QString& target);
  bool IsOpen() const { return fd_ >= 0; }

  // Appends all `size` bytes, or fails naming the system's reason.
  bool Write(const void* data, size_t size);
  bool Write(QByteArrayView bytes) { return Write(bytes.data(), size_t(bytes.size())); }
  // Writes all `size` bytes at `offset` (a header patched after the data); the end of
  // the file, where Write appends, does not move back.
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  // Bytes appended so far.
  uint64_t Size() const { return size_; }

  // Forces the data to the disk (unless `sync` is false: a large file the user can
  // make again), closes the file and renames it to the target. On any failure the
  // temporary file is removed and the target is left as it was.
  bool Commit(bool sync = true);
  // Closes and removes the temporary file; the target is left as it was.
  void Cancel();

  // The system's reason for the last failure ("No space left on device"), and its
  // errno value (0 when none).
  const QString& ErrorString() const { return error_; }
  int Error() const { return errno_; }
  const QString& Target() const { return target_; }
  // The descriptor of the open temporary file, for a kernel-side copy into it.
  int Handle() const { return fd_; }

 private:
  bool fail(int err);

  int fd_ = -1;
  uint64_t size_ = 0;
  QString target_;
  QByteArray temporary_;
  QString error_;
  int errno_ = 0;
};

// Writes `bytes` as the whole of `fileName` through a TSaveFile. False with the
// system's reason in `*error` (when given) on failure; the old file is then unchanged.
bool SaveWholeFile(const QString& fileName, QByteArrayView bytes, QString* error = nullptr);

}  // namespace qv
