#pragma once
// The tree as a build sees it: every entry in tree order (depth first, a parent before
// its children, siblings in sorted order), each with its level and the positions of
// its parent and children. A build works on this copy, so the window's tree is never
// touched by the builder thread.
#include <vector>

#include "engine/iso9660/isotypes.h"

struct TFsEntry {
  TDirectoryRecord Record;
  int Level = 0;    // 0: an entry of the root
  int Parent = -1;  // position of the parent folder; -1 for the root
  std::vector<int> Children;
};

using TFsNodes = std::vector<TFsEntry>;

namespace qv::iso {

// The directory placement rule (ECMA-119 6.8.1.1): a record that would cross a sector
// boundary starts the next sector. Returns the count after adding the record.
constexpr uint32_t AddDirectoryRecord(uint32_t bytes, uint32_t recordLength) {
  if (bytes % kSectorSize + recordLength > kSectorSize) bytes = (bytes / kSectorSize + 1) * kSectorSize;
  return bytes + recordLength;
}

// "." and ".." of every directory.
inline constexpr uint32_t kDotRecordsBytes = 68;
// The root's record in each path table.
inline constexpr uint32_t kRootPathRecordBytes = 10;

}  // namespace qv::iso
