/*
 * Fixes where each area of a data track starts and gives every folder and file its extent.
 * LayoutTrack copies the area sizes and pads a short track. AssignExtents walks the order that
 * FolderPlacementOrder and FilePlacementOrder return, so data written in that order lands on the
 * assigned extents.
 */
#include "engine/iso9660/tracklayout.h"

namespace qv::iso {

TTrackLayout LayoutTrack(int32_t start, const TFileSystemSizes& sizes) {
  TTrackLayout t;
  t.Start = start;
  t.PathTableSectors = sizes.PathTableSectors;
  t.RootDirSectors = sizes.RootDirSectors;
  t.DirectoryAreaSectors = sizes.DirectoryAreaSectors;
  t.FileAreaSectors = sizes.FileAreaSectors();
  const int32_t total = t.TotalSectors();
  // For example, a track whose areas come to 40 sectors gets 260 padding sectors, which makes 300.
  if (total < kShortestTrack) t.PaddingSectors = uint32_t(kShortestTrack - total);
  return t;
}

namespace {

std::vector<int> placementOrder(const TFsNodes& nodes, int deepestLevel, bool folders) {
  std::vector<int> order;
  for (int level = 0; level <= deepestLevel; ++level)
    for (int i = int(nodes.size()) - 1; i >= 0; --i) {
      const TFsEntry& e = nodes[size_t(i)];
      if (e.Level == level && e.Record.IsDirectory() == folders) order.push_back(i);
    }
  return order;
}

}  // namespace

std::vector<int> FilePlacementOrder(const TFsNodes& nodes, int deepestLevel) {
  return placementOrder(nodes, deepestLevel, false);
}

std::vector<int> FolderPlacementOrder(const TFsNodes& nodes, int deepestLevel) {
  return placementOrder(nodes, deepestLevel, true);
}

uint32_t AssignExtents(TFsNodes& nodes, int deepestLevel, const TTrackLayout& layout) {
  // Folder directories follow the root's, which fill the first RootDirSectors sectors of the
  // directory area. A folder's Size is already in sectors here.
  uint32_t directory = uint32_t(layout.DirectoryArea()) + layout.RootDirSectors;
  for (int i : FolderPlacementOrder(nodes, deepestLevel)) {
    TDirectoryRecord& r = nodes[size_t(i)].Record;
    r.Extent = directory;
    directory += r.Size;
  }
  uint32_t file = uint32_t(layout.FileArea());
  for (int i : FilePlacementOrder(nodes, deepestLevel)) {
    TDirectoryRecord& r = nodes[size_t(i)].Record;
    r.Extent = file;
    // A file's Size is in bytes and is rounded up to sectors; a 0-byte file adds nothing, so the
    // next file shares its extent.
    file += BytesToSectors(r.Size);
  }
  return file;
}

}  // namespace qv::iso
