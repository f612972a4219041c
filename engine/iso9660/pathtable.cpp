/*
 * Writes the two path tables into caller-supplied buffers and numbers the folders as it goes.
 * buildTable writes the root record first as number 1. It then walks the levels from 0 to
 * deepestLevel and writes every folder on each level in node order, so a parent's DirectoryNumber
 * is set before any child reads it. The big-endian pass repeats the same walk from the same
 * counter, so it assigns the same numbers the little-endian pass did.
 */
#include "engine/iso9660/pathtable.h"

#include <cstring>

namespace qv::iso {

namespace {

enum class Endian { Little, Big };

// A record is the identifier length, a zero extended-attribute length, the 32-bit extent at +2,
// the 16-bit parent number at +6, and the identifier bytes from +8; no byte after the identifier
// is written.
void putRecord(uint8_t* b, uint32_t at, const QByteArray& identifier, uint32_t extent, uint16_t parent,
               Endian endian) {
  b[at] = uint8_t(identifier.size());
  b[at + 1] = 0;
  if (endian == Endian::Little) {
    PutLE32(b, int(at + 2), extent);
    PutLE16(b, int(at + 6), parent);
  } else {
    PutBE32(b, int(at + 2), extent);
    PutBE16(b, int(at + 6), parent);
  }
  std::memcpy(b + at + 8, identifier.constData(), size_t(identifier.size()));
}

bool buildTable(TFsNodes& nodes, int deepestLevel, uint32_t rootExtent, uint8_t* b, uint32_t size, Endian endian) {
  if (size < kRootPathRecordBytes) return false;
  // The root's identifier is a single zero byte, and the root is its own parent, number 1.
  putRecord(b, 0, QByteArray(1, '\0'), rootExtent, 1, endian);
  uint32_t at = kRootPathRecordBytes;
  // Numbering starts at 2 because the root holds 1.
  uint32_t counter = 2;
  for (int level = 0; level <= deepestLevel; ++level) {
    for (TFsEntry& e : nodes) {
      if (e.Level != level || !e.Record.IsDirectory()) continue;
      TDirectoryRecord& r = e.Record;
      r.DirectoryNumber = uint16_t(counter++);
      // A negative Parent means the folder hangs off the root; any other parent lies on an earlier
      // level and was numbered already.
      r.ParentNumber = e.Parent < 0 ? 1 : nodes[size_t(e.Parent)].Record.DirectoryNumber;
      // The check comes before writing, so no record is ever written partly past the buffer; on
      // false, the records already written stay.
      if (at + r.PathRecordLength > size) return false;
      putRecord(b, at, r.Identifier, r.Extent, r.ParentNumber, endian);
      at += r.PathRecordLength;
    }
  }
  return true;
}

}  // namespace

bool BuildPathTables(TFsNodes& nodes, int deepestLevel, uint32_t rootExtent, uint8_t* lTable, uint8_t* mTable,
                     uint32_t tableBytes) {
  // The big-endian table is not built when the little-endian one does not fit.
  return buildTable(nodes, deepestLevel, rootExtent, lTable, tableBytes, Endian::Little) &&
         buildTable(nodes, deepestLevel, rootExtent, mTable, tableBytes, Endian::Big);
}

}  // namespace qv::iso
