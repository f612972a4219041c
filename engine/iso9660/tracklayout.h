#pragma once
// Where each area of a data track lies, from its first LBA (the next writable address
// of the disc, or 0 for an image file), and the extents of every file and folder.
//
//   system area 16 | descriptors 2 | L path table | M path table | directories | files
//
// A track shorter than four seconds is padded with empty sectors to 300, since
// recorders refuse shorter tracks; the padding belongs to the volume.
#include <cstdint>

#include "engine/iso9660/filesystemtree.h"
#include "engine/iso9660/fsnodes.h"

namespace qv::iso {

inline constexpr int32_t kShortestTrack = 300;
inline constexpr uint32_t kSystemAreaSectors = 16;

struct TTrackLayout {
  int32_t Start = 0;
  uint32_t PathTableSectors = 1;
  uint32_t RootDirSectors = 1;
  uint32_t DirectoryAreaSectors = 1;
  uint32_t FileAreaSectors = 0;
  uint32_t PaddingSectors = 0;

  int32_t LPathTable() const { return Start + 18; }
  int32_t MPathTable() const { return LPathTable() + int32_t(PathTableSectors); }
  int32_t DirectoryArea() const { return MPathTable() + int32_t(PathTableSectors); }
  int32_t FileArea() const { return DirectoryArea() + int32_t(DirectoryAreaSectors); }
  // The sectors of the track, padding included.
  int32_t TotalSectors() const { return FileArea() + int32_t(FileAreaSectors + PaddingSectors) - Start; }
  // The LBA after the track: the volume space size.
  int32_t End() const { return Start + TotalSectors(); }
};

TTrackLayout LayoutTrack(int32_t start, const TFileSystemSizes& sizes);
// Gives every folder and file its extent: level by level, each level in reverse tree
// order, folders after the root directory and files from the file area on; an empty
// file gets the next free file sector and takes none. Returns the LBA after the last
// file (the file area's end).
uint32_t AssignExtents(TFsNodes& nodes, int deepestLevel, const TTrackLayout& layout);
// The files in the order their data is placed (the order AssignExtents gives them).
std::vector<int> FilePlacementOrder(const TFsNodes& nodes, int deepestLevel);
// The folders in the order their directories are placed after the root's.
std::vector<int> FolderPlacementOrder(const TFsNodes& nodes, int deepestLevel);

}  // namespace qv::iso
