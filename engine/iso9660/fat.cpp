/*
 * Writes every directory's records into one buffer that covers the directory area sector for
 * sector, where buffer sector 0 is `firstLba`. BuildDirectoryArea works from the flat snapshot of
 * the tree. It gathers the top-level entries for the root, then passes the root and each folder to
 * putDirectory. putDirectory writes "." and ".." and then the children, at the offsets
 * AddDirectoryRecord picks.
 */
#include "engine/iso9660/fat.h"

namespace qv::iso {

namespace {

// Writes a 34-byte record whose data length is the directory's whole size in sectors, given as
// bytes. `id` is the one-byte identifier of "." (0) or ".." (1).
void putDot(uint8_t* b, uint32_t at, const TDirectoryRecord& from, char id) {
  PutDirectoryRecord(b, int(at), 34, from.Extent, from.Size * kSectorSize, from.RecordingDate, kFlagDirectory,
                     from.VolumeSequenceNumber, QByteArray(1, id));
}

// Writes one directory; false when it would leave its extent or the buffer.
bool putDirectory(uint8_t* b, uint32_t sectors, uint32_t firstLba, const TDirectoryRecord& self,
                  const TDirectoryRecord& parent, const TFsNodes& nodes, const std::vector<int>& children) {
  // This is checked first because the unsigned subtraction below would otherwise wrap.
  if (self.Extent < firstLba) return false;
  // For example, extent 20 with firstLba 18 starts at byte 4096; with a size of 2 sectors it ends
  // at 8192, so `sectors` must be at least 4.
  const uint64_t begin = uint64_t(self.Extent - firstLba) * kSectorSize;
  const uint64_t end = begin + uint64_t(self.Size) * kSectorSize;
  if (end > uint64_t(sectors) * kSectorSize) return false;
  uint8_t* dir = b + begin;
  putDot(dir, 0, self, '\0');
  putDot(dir, 34, parent, '\1');
  uint32_t at = kDotRecordsBytes;
  for (int i : children) {
    const TDirectoryRecord& r = nodes[size_t(i)].Record;
    // AddDirectoryRecord returns the offset just past the record, so the record starts at `next`
    // minus its length. Any gap it leaves before the record stays zero, because the buffer is
    // zero-filled.
    const uint32_t next = AddDirectoryRecord(at, r.RecordLength);
    at = next - r.RecordLength;
    if (begin + next > end) return false;
    // Directories keep their size in sectors and files in bytes.
    const uint32_t dataLength = r.IsDirectory() ? r.Size * kSectorSize : r.Size;
    PutDirectoryRecord(dir, int(at), r.RecordLength, r.Extent, dataLength, r.RecordingDate, r.Flags,
                       r.VolumeSequenceNumber, r.Identifier);
    at = next;
  }
  return true;
}

}  // namespace

bool BuildDirectoryArea(const TFsNodes& nodes, const TDirectoryRecord& root, uint8_t* buffer, uint32_t sectors,
                        uint32_t firstLba) {
  std::vector<int> rootChildren;
  for (int i = 0; i < int(nodes.size()); ++i)
    if (nodes[size_t(i)].Level == 0) rootChildren.push_back(i);
  if (!putDirectory(buffer, sectors, firstLba, root, root, nodes, rootChildren)) return false;
  for (int i = 0; i < int(nodes.size()); ++i) {
    const TFsEntry& e = nodes[size_t(i)];
    if (!e.Record.IsDirectory()) continue;
    // A top-level folder's ".." is the root, just as the root's own ".." above is the root itself.
    const TDirectoryRecord& parent = e.Parent < 0 ? root : nodes[size_t(e.Parent)].Record;
    if (!putDirectory(buffer, sectors, firstLba, e.Record, parent, nodes, e.Children)) return false;
  }
  return true;
}

}  // namespace qv::iso
