/*
 * Encoders that turn identifiers, dates, numbers and whole directory records into the byte layout
 * ISO 9660 fields use, each writing at a given offset in a caller's buffer.
 */
#include "engine/iso9660/isotypes.h"

#include <QFile>
#include <cstring>

namespace qv::iso {

// The name's file system bytes are taken and only ASCII a to z are raised; multibyte characters
// keep their bytes unchanged.
QByteArray IdentifierFor(const QString& name) {
  QByteArray bytes = QFile::encodeName(name);
  for (char& c : bytes)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return bytes;
}

void SetIdentifier(TDirectoryRecord& record, const QByteArray& identifier) {
  record.Identifier = identifier;
  record.IdentifierLength = uint8_t(identifier.size());
  // The record length is 33 plus the identifier, rounded up to even: a 10-byte identifier gives
  // 43, so 44. A folder's path record is 8 plus the identifier, made even: 9 bytes give 18.
  const int length = 33 + identifier.size();
  record.RecordLength = uint8_t(length + (length & 1));
  record.PathRecordLength = record.IsDirectory() ? uint8_t(8 + identifier.size() + (identifier.size() & 1)) : 0;
}

void PutPaddedString(uint8_t* buffer, const QByteArray& text, int offset, int width) {
  // Text longer than the width is cut; shorter text is filled out with blanks.
  const int n = std::min<int>(width, text.size());
  std::memcpy(buffer + offset, text.constData(), size_t(n));
  std::memset(buffer + offset + n, ' ', size_t(width - n));
}

void PutDateTimeField(uint8_t* buffer, int offset, const QDateTime& date) {
  if (!date.isValid()) {
    std::memset(buffer + offset, '0', 16);
  } else {
    const QDateTime utc = date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    // The last two digits are hundredths of a second.
    const QByteArray digits = QString::asprintf("%04d%02d%02d%02d%02d%02d%02d", d.year(), d.month(), d.day(), t.hour(),
                                                t.minute(), t.second(), t.msec() / 10)
                                  .toLatin1();
    PutPaddedString(buffer, digits, offset, 16);
  }
  buffer[offset + 16] = 0;  // offset from Greenwich: the fields are UTC
}

void PutRecordingDate(uint8_t* buffer, int offset, const QDateTime& date) {
  if (!date.isValid()) {
    std::memset(buffer + offset, 0, 7);
    return;
  }
  const QDateTime utc = date.toUTC();
  const QDate d = utc.date();
  const QTime t = utc.time();
  // Years are clamped to what one byte after 1900 holds: 1900 to 2155.
  buffer[offset] = uint8_t(std::clamp(d.year() - 1900, 0, 255));
  buffer[offset + 1] = uint8_t(d.month());
  buffer[offset + 2] = uint8_t(d.day());
  buffer[offset + 3] = uint8_t(t.hour());
  buffer[offset + 4] = uint8_t(t.minute());
  buffer[offset + 5] = uint8_t(t.second());
  buffer[offset + 6] = 0;  // UTC
}

void PutLE16(uint8_t* b, int o, uint16_t v) {
  b[o] = uint8_t(v);
  b[o + 1] = uint8_t(v >> 8);
}
void PutBE16(uint8_t* b, int o, uint16_t v) {
  b[o] = uint8_t(v >> 8);
  b[o + 1] = uint8_t(v);
}
void PutLE32(uint8_t* b, int o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = uint8_t(v >> (8 * i));
}
void PutBE32(uint8_t* b, int o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = uint8_t(v >> (8 * (3 - i)));
}
// Both-endian fields are the little-endian copy followed at once by the big-endian one: 4 bytes
// for 16-bit values, 8 for 32-bit ones.
void PutBoth16(uint8_t* b, int o, uint16_t v) {
  PutLE16(b, o, v);
  PutBE16(b, o + 2, v);
}
void PutBoth32(uint8_t* b, int o, uint32_t v) {
  PutLE32(b, o, v);
  PutBE32(b, o + 4, v);
}

}  // namespace qv::iso

namespace qv::iso {

void PutDirectoryRecord(uint8_t* b, int o, uint8_t recordLength, uint32_t extent, uint32_t dataLength,
                        const QDateTime& date, uint8_t flags, uint16_t volumeSequenceNumber,
                        const QByteArray& identifier) {
  // The whole record is zeroed first, so the unit size, gap size and trailing pad byte, which are
  // never written, read as zero.
  std::memset(b + o, 0, recordLength);
  b[o] = recordLength;
  b[o + 1] = 0;
  PutBoth32(b, o + 2, extent);
  PutBoth32(b, o + 10, dataLength);
  PutRecordingDate(b, o + 18, date);
  b[o + 25] = flags;
  PutBoth16(b, o + 28, volumeSequenceNumber);
  b[o + 32] = uint8_t(identifier.size());
  std::memcpy(b + o + 33, identifier.constData(), size_t(identifier.size()));
}

}  // namespace qv::iso
