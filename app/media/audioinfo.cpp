#include "app/media/audioinfo.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/media/fileerrors.h"
#include "app/media/filestamp.h"

namespace {

// The largest free-format frame a decoder accepts: 640 kbit/s at 8 kHz, MPEG 2.5 layer III.
constexpr int64_t kMaxFreeFormatFrame = 72 * 640000 / 8000 + 1;

bool ReadAt(QIODevice& stream, int64_t offset, uint8_t* buffer, int64_t length) {
  return stream.seek(offset) && stream.read(reinterpret_cast<char*>(buffer), length) == length;
}

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

void TAudioInfo::Clear() {
  FrameHdr.Valid = false;
  firstFrame_ = -1;
  IsVBR = false;
  ID3v1.Exists = false;
  fileSize_ = -1;
  fileAge_ = -1;
  attributes_ = 0;
  // A load that finds nothing must not show the previous file's time.
  Duration = 0;
}

void TAudioInfo::LoadFromFile(const QString& fileName) {
  Clear();
  if (fileName.trimmed().isEmpty()) return;
  QFile file;
  qv::OpenForReading(file, fileName);
  LoadFromStream(file, file.size());
  fileSize_ = file.size();
  file.close();
  const QFileInfo info(fileName);
  fileAge_ = qv::PackedDateTime(info.lastModified());
  attributes_ = qv::FileAttributeBits(info);
}

// Cover art puts ID3v2 tags far beyond the scan limit, so the search starts behind them.
int64_t TAudioInfo::SkipID3v2(QIODevice& stream, int64_t start, int64_t range) {
  int64_t skip = 0;
  uint8_t h[10];
  while (skip + 10 <= range && ReadAt(stream, start + skip, h, 10)) {
    if (std::memcmp(h, "ID3", 3) != 0 || h[3] == 0xFF || h[4] == 0xFF) break;
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80) break;
    const int64_t body = int64_t(h[6]) << 21 | int64_t(h[7]) << 14 | int64_t(h[8]) << 7 | h[9];
    const int64_t total = 10 + body + ((h[5] & 0x10) ? 10 : 0);
    if (skip + total > range) break;
    skip += total;
  }
  return skip;
}

// A free-format header carries no frame length, so only a matching header further
// on shows that the candidate is a frame and not a stray pattern.
bool TAudioInfo::ConfirmFreeFormat(QIODevice& stream, int64_t start, int64_t range) {
  const int64_t from = firstFrame_ + 4;
  const int64_t length = std::min(range - from, kMaxFreeFormatFrame + 4);
  if (length < 4) return false;
  std::vector<uint8_t> buffer(static_cast<size_t>(length));
  if (!ReadAt(stream, start + from, buffer.data(), length)) return false;
  const auto& first = FrameHdr.Bytes();
  for (int64_t i = 0; i + 4 <= length; ++i) {
    const uint8_t* p = buffer.data() + i;
    if (p[0] != 0xFF || p[1] != first[1] || (p[2] & 0xFC) != (first[2] & 0xFC)) continue;
    TMpegFrameHdr next;
    if (next.Decode(p, 4)) return true;
  }
  return false;
}

void TAudioInfo::LoadFromStream(QIODevice& stream, int64_t size) {
  Clear();
  const int64_t start = stream.pos();
  const int64_t range = std::max<int64_t>(0, std::min<int64_t>(size, stream.size() - start));

  const int64_t skip = SkipID3v2(stream, start, range);
  const int64_t scanned = range - skip;
  stream.seek(start + skip);

  uint8_t buffer[128];
  int64_t carry = 0, done = 0;
  while (done < ScanLimit && done < scanned) {
    const int64_t n = std::min<int64_t>(128 - carry, scanned - done);
    if (stream.read(reinterpret_cast<char*>(buffer + carry), n) != n) throw qv::EReadError(QStringLiteral("Stream read error"));
    const int64_t k = FrameHdr.FindSync(buffer, carry + n);
    if (k >= 0) {
      firstFrame_ = skip + done - carry + k;
      break;
    }
    done += n;
    carry = 4;
    std::memmove(buffer, buffer + 124, 4);
  }
  if (firstFrame_ < 0) FrameHdr.Valid = false;

  if (FrameHdr.Valid) {
    if (FrameHdr.Bitrate() == 0) {
      FrameHdr.Valid = ConfirmFreeFormat(stream, start, range);
    } else if (firstFrame_ + FrameHdr.FrameLength() + 4 < range) {
      uint8_t next[4];
      if (!ReadAt(stream, start + firstFrame_ + FrameHdr.FrameLength(), next, 4))
        throw qv::EReadError(QStringLiteral("Stream read error"));
      TMpegFrameHdr second;
      second.Decode(next, 4);
      FrameHdr.Valid = second.Valid;
    }
  }

  if (FrameHdr.Valid) {
    const bool mono = FrameHdr.ChannelMode() == 3;
    const int64_t side = FrameHdr.Version() == 1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
    if (firstFrame_ + side + 12 < range) {
      uint8_t xing[12];
      if (!ReadAt(stream, start + firstFrame_ + side, xing, 12)) throw qv::EReadError(QStringLiteral("Stream read error"));
      if (std::memcmp(xing, "Xing", 4) == 0) {
        IsVBR = true;
        const uint32_t frames = (xing[7] & 0x01) ? BigEndian32(xing + 8) : 0;
        if (FrameHdr.SampleRate() > 0) {
          const double seconds = double(FrameHdr.SamplesPerFrame()) / FrameHdr.SampleRate() * frames;
          // Halves go to the even second; a corrupt frame count must not overflow.
          Duration = int32_t(std::min(std::nearbyint(seconds), double(INT32_MAX / 1000)) * 1000);
        } else {
          Duration = 0;
        }
      }
    }
  }

  const int64_t tagStart = FrameHdr.Valid ? firstFrame_ + FrameHdr.FrameLength() : 0;
  stream.seek(start + tagStart);
  ID3v1.LoadFromStream(stream, range - tagStart);

  if (!IsVBR) {
    if (FrameHdr.Valid && FrameHdr.Bitrate() > 0) {
      int64_t bytes = range - firstFrame_;
      if (ID3v1.Exists) bytes -= TID3v1Tag::kTagSize;
      Duration = int32_t(std::min<int64_t>(bytes * 8 / FrameHdr.BitrateBps(), INT32_MAX / 1000) * 1000);
    } else {
      Duration = 0;
    }
  }
}
