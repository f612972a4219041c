#pragma once
// The file area: every file's bytes from its first sector on, the rest of its last
// sector zero, in the placement order of the track layout. The builder asks for it
// packet by packet; a file larger than a packet continues in the next one.
//
// A file is read as it was when it was added: one whose size has changed since, or that
// can no longer be opened or read, stops the area with an error instead of shifting
// every later file. Each step is traced to "FSB2Debug.Txt" in the program folder.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/iso9660/fsnodes.h"

namespace qv::iso {

class TImageFile;

class TFileArea {
 public:
  TFileArea() = default;
  ~TFileArea();
  TFileArea(const TFileArea&) = delete;
  TFileArea& operator=(const TFileArea&) = delete;

  // Starts over with the tree's files in placement order and creates the trace file
  // at `tracePath`. False, with Error(), when the trace file cannot be created.
  bool Init(const TFsNodes& nodes, int deepestLevel, const QString& tracePath);
  // Fills `buffer` (a multiple of 2048 bytes) with the next file data. Returns the
  // bytes placed (less than `size` only at the end), or -1 on a failure (Error()).
  int64_t Fill(uint8_t* buffer, uint32_t size);
  // As Fill, but appends the data to `image` straight from the files, without passing
  // it through a buffer of this process.
  int64_t CopyInto(TImageFile& image, uint32_t size);
  bool Done() const { return next_ >= files_.size() && fd_ < 0; }
  const QString& Error() const { return error_; }

 private:
  // Places the next piece of `file` into `buffer`, or appends it to `image` when set.
  bool fillFrom(const TDirectoryRecord& file, uint8_t* buffer, TImageFile* image, uint32_t size, uint32_t& placed);
  int64_t place(uint8_t* buffer, TImageFile* image, uint32_t size);
  void closeFile();
  void trace(const QString& line);
  bool fail(const QString& text);

  std::vector<const TDirectoryRecord*> files_;
  size_t next_ = 0;
  int fd_ = -1;
  uint64_t position_ = 0;
  std::FILE* trace_ = nullptr;
  QString error_;
};

// The trace file of every build.
QString TraceFilePath();

}  // namespace qv::iso
