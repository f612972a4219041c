#pragma once
// An image file written under a temporary name beside its target and renamed into
// place only when complete (a TSaveFile), so a cancelled or failed build leaves any
// earlier file as it was. It does not force the data to the disk before the rename:
// an image is a file the user can build again, and waiting for hundreds of megabytes
// to reach the disk would more than double the time of a build from a warm cache.
#include <QString>
#include <cstdint>

#include "platform/paths/savefile.h"

namespace qv::iso {

class TImageFile {
 public:
  TImageFile() = default;
  ~TImageFile() = default;  // a file neither committed nor cancelled is cancelled
  TImageFile(const TImageFile&) = delete;
  TImageFile& operator=(const TImageFile&) = delete;

  // Creates the temporary file beside `target`.
  bool Open(const QString& target);
  // Appends all `size` bytes.
  bool Write(const uint8_t* data, uint64_t size);
  // Appends `size` zero bytes.
  bool WriteZeros(uint64_t size);
  // Appends up to `size` bytes read from `source` at its file offset, which moves on.
  // The kernel copies them from file to file where it can, so they never pass through
  // this process. Returns the bytes appended, fewer only when `source` ended first,
  // or -1 on a failure (ErrorString(); SourceFailed() tells which file failed).
  int64_t CopyFrom(int source, uint64_t size);
  // The last CopyFrom failed reading its source, not writing the image.
  bool SourceFailed() const { return sourceFailed_; }
  // The file the image becomes.
  const QString& Target() const { return file_.Target(); }
  // Closes the file and renames it to the target.
  bool Commit();
  // Closes and removes the temporary file.
  void Cancel();
  const QString& ErrorString() const { return error_.isEmpty() ? file_.ErrorString() : error_; }

 private:
  int64_t sourceFail();

  TSaveFile file_;
  QString error_;  // a failure the file itself did not see (the source's read)
  bool sourceFailed_ = false;
};

}  // namespace qv::iso
