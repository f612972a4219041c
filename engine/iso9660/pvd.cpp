/*
 * Serializes a primary volume descriptor into the first sector of the buffer at the ECMA-119 byte
 * offsets, then writes a set terminator into the second sector. Both-byte-order fields go through
 * PutBoth16 and PutBoth32, while each path table location is written in one order only: L
 * little-endian and M big-endian. Every byte not written keeps the zero the caller filled in.
 */
#include "engine/iso9660/pvd.h"

#include <cstring>

namespace qv::iso {

void WriteVolumeDescriptors(const TPrimaryVolumeDescriptor& d, uint8_t* b) {
  b[0] = d.VolumeDescriptorType;
  PutPaddedString(b, d.StandardIdentifier, 1, 5);
  b[6] = d.VolumeDescriptorVersion;
  PutPaddedString(b, d.SystemIdentifier, 8, 32);
  PutPaddedString(b, d.VolumeIdentifier, 40, 32);
  PutBoth32(b, 80, d.VolumeSpaceSize);
  PutBoth16(b, 120, d.VolumeSetSize);
  PutBoth16(b, 124, d.VolumeSequenceNumber);
  PutBoth16(b, 128, d.LogicalBlockSize);
  PutBoth32(b, 132, d.PathTableSize);
  PutLE32(b, 140, d.LPathTableLocation);
  PutLE32(b, 144, d.OptionalLPathTableLocation);
  PutBE32(b, 148, d.MPathTableLocation);
  PutBE32(b, 152, d.OptionalMPathTableLocation);
  const TDirectoryRecord& root = d.RootDirectoryRecord;
  // The root record is a fixed 34 bytes at offset 156. Its Size is kept in sectors and becomes a
  // byte length here, and its identifier is a single zero byte.
  PutDirectoryRecord(b, 156, 34, root.Extent, root.Size * kSectorSize, root.RecordingDate, root.Flags,
                     root.VolumeSequenceNumber, QByteArray(1, '\0'));
  PutPaddedString(b, d.VolumeSetIdentifier, 190, 128);
  PutPaddedString(b, d.PublisherIdentifier, 318, 128);
  PutPaddedString(b, d.DataPreparerIdentifier, 446, 128);
  PutPaddedString(b, d.ApplicationIdentifier, 574, 128);
  PutPaddedString(b, d.CopyrightFileIdentifier, 702, 37);
  PutPaddedString(b, d.AbstractFileIdentifier, 739, 37);
  PutPaddedString(b, d.BibliographicFileIdentifier, 776, 37);
  PutDateTimeField(b, 813, d.VolumeCreationDate);
  PutDateTimeField(b, 830, d.VolumeModificationDate);
  PutDateTimeField(b, 847, d.VolumeExpirationDate);
  PutDateTimeField(b, 864, d.VolumeEffectiveDate);
  b[881] = d.FileStructureVersion;

  // The terminator is type 255 with the same identifier and version 1; the rest of its sector
  // stays zero.
  uint8_t* t = b + kSectorSize;
  t[0] = 255;
  std::memcpy(t + 1, "CD001", 5);
  t[6] = 1;
}

}  // namespace qv::iso
