#pragma once
// The two records an ISO 9660 data track is built from, and the small field writers
// every area of the track uses. All addresses are absolute LBAs of 2048-byte blocks
// counted from LBA 0 of the disc, never from the start of the track.
//
// Identifiers are written as the bytes of the file system's own names (UTF-8 on this
// platform) with the ASCII letters a to z upper-cased; every length counts bytes.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace qv::iso {

inline constexpr uint32_t kSectorSize = 2048;
// ISO 9660 file flags.
inline constexpr uint8_t kFlagExistence = 0x01;  // hidden from the user
inline constexpr uint8_t kFlagDirectory = 0x02;
// The longest identifier a directory record holds: 33 + 221 bytes stays within the
// one-byte record length.
inline constexpr int kMaxIdentifierLength = 221;
// A file's data length is one 32-bit field: larger files would need several extents.
inline constexpr int64_t kMaxFileSize = 0xFFFFFFFFLL;
// Folder numbers of the path tables are 16-bit.
inline constexpr int kMaxFolders = 65535;

constexpr uint32_t BytesToSectors(uint64_t bytes) { return uint32_t((bytes + kSectorSize - 1) / kSectorSize); }

}  // namespace qv::iso

// One file or folder of the tree.
struct TDirectoryRecord {
  uint8_t RecordLength = 0;  // 33 + IdentifierLength, rounded up to even
  uint8_t ExtAttrLength = 0;
  uint32_t Extent = 0;  // assigned on every build
  // Files: the size in bytes. Folders: the directory's size in sectors.
  uint32_t Size = 0;
  QDateTime RecordingDate;  // UTC: a file's or folder's modification time
  uint8_t Flags = 0;
  uint8_t UnitSize = 0;
  uint8_t GapSize = 0;
  uint16_t VolumeSequenceNumber = 1;
  QString Name;  // as found on disk; the tree's caption
  uint16_t ParentNumber = 0;      // folders: set while the path tables are written
  uint32_t DirectoryBytes = 0;    // folders: bytes of the directory's records
  uint8_t PathRecordLength = 0;   // folders: 8 + IdentifierLength, rounded up to even
  uint16_t DirectoryNumber = 0;   // folders: set while the path tables are written
  QString SourcePath;
  QByteArray Identifier;
  uint8_t IdentifierLength = 0;

  bool IsDirectory() const { return Flags & qv::iso::kFlagDirectory; }
};

struct TPrimaryVolumeDescriptor {
  uint8_t VolumeDescriptorType = 1;
  QByteArray StandardIdentifier = "CD001";
  uint8_t VolumeDescriptorVersion = 1;
  QByteArray SystemIdentifier;
  QByteArray VolumeIdentifier;
  uint32_t VolumeSpaceSize = 0;
  uint16_t VolumeSetSize = 1;
  uint16_t VolumeSequenceNumber = 1;
  uint16_t LogicalBlockSize = 2048;
  uint32_t PathTableSize = 0;
  uint32_t LPathTableLocation = 0;
  uint32_t OptionalLPathTableLocation = 0;
  uint32_t MPathTableLocation = 0;
  uint32_t OptionalMPathTableLocation = 0;
  TDirectoryRecord RootDirectoryRecord;
  QByteArray VolumeSetIdentifier;
  QByteArray PublisherIdentifier;
  QByteArray DataPreparerIdentifier;
  QByteArray ApplicationIdentifier;
  QByteArray CopyrightFileIdentifier;
  QByteArray AbstractFileIdentifier;
  QByteArray BibliographicFileIdentifier;
  QDateTime VolumeCreationDate;      // UTC
  QDateTime VolumeModificationDate;  // UTC
  QDateTime VolumeExpirationDate;    // invalid: not specified
  QDateTime VolumeEffectiveDate;     // invalid: not specified
  uint8_t FileStructureVersion = 1;
};

namespace qv::iso {

// The identifier for a name: its bytes with a to z upper-cased, nothing else changed.
QByteArray IdentifierFor(const QString& name);
// Fills RecordLength, and for a folder PathRecordLength, from the identifier.
void SetIdentifier(TDirectoryRecord& record, const QByteArray& identifier);

// Exactly `width` bytes from `offset`: the text cut or padded with blanks.
void PutPaddedString(uint8_t* buffer, const QByteArray& text, int offset, int width);
// A 17-byte volume date field in UTC ("yyyymmddhhmmsscc" and offset 0); an invalid
// date is "not specified": sixteen "0" digits and offset 0.
void PutDateTimeField(uint8_t* buffer, int offset, const QDateTime& date);
// A 7-byte recording date in UTC (years since 1900, month, day, hour, minute, second,
// offset 0).
void PutRecordingDate(uint8_t* buffer, int offset, const QDateTime& date);
// Both-endian fields (ECMA-119 7.2.3, 7.3.3) and the one-endian path table fields.
void PutBoth16(uint8_t* buffer, int offset, uint16_t value);
void PutBoth32(uint8_t* buffer, int offset, uint32_t value);
void PutLE16(uint8_t* buffer, int offset, uint16_t value);
void PutLE32(uint8_t* buffer, int offset, uint32_t value);
void PutBE16(uint8_t* buffer, int offset, uint16_t value);
void PutBE32(uint8_t* buffer, int offset, uint32_t value);

}  // namespace qv::iso

namespace qv::iso {

// One directory record (ECMA-119 9.1) at `offset`: `recordLength` bytes, the identifier
// followed by a pad byte when its length is even. `dataLength` is in bytes.
void PutDirectoryRecord(uint8_t* buffer, int offset, uint8_t recordLength, uint32_t extent, uint32_t dataLength,
                        const QDateTime& date, uint8_t flags, uint16_t volumeSequenceNumber,
                        const QByteArray& identifier);

}  // namespace qv::iso
