#include "app/encoder/lameinfotag.h"

#include <array>
#include <cstring>
#include <optional>

#include "app/encoder/layer3join.h"

namespace qv {

namespace {

constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int b = 0; b < 8; ++b) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    table[i] = uint16_t(c);
  }
  return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

// The Xing header's flags for frames, bytes, seek table and quality: the fields sit at
// fixed places only when all four are present.
constexpr uint32_t kAllXingFields = 0x0F;
// Offsets from "Info"/"Xing".
constexpr int kFlags = 4, kFrames = 8, kBytes = 12, kToc = 16, kLame = 120;
// Offsets from the LAME extension's start.
constexpr int kPeak = 11, kReplayGain = 15, kDelayPadding = 21, kMusicLength = 28, kMusicCrc = 32, kTagCrc = 34;
constexpr int kLameBytes = 36;

uint32_t GetBe32(const char* p) {
  return uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 | uint32_t(uint8_t(p[2])) << 8 | uint8_t(p[3]);
}
void PutBe32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char(uint8_t(v >> (24 - 8 * i)));
}
void PutBe16(char* p, uint16_t v) {
  p[0] = char(uint8_t(v >> 8));
  p[1] = char(uint8_t(v));
}

}  // namespace

uint16_t LameTagCrc(const uint8_t* data, size_t size, uint16_t crc) {
  for (size_t i = 0; i < size; ++i) crc = uint16_t((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
  return crc;
}

bool RewriteLameInfoTag(QByteArray& tag, const std::vector<uint8_t>& stream, uint64_t samples, uint32_t samplesPerFrame) {
  const std::optional<std::vector<Layer3Frame>> frames = ScanLayer3(stream.data(), stream.size());
  if (!frames || frames->size() < 2 || (*frames)[0].Length != uint32_t(tag.size()) || stream.size() > UINT32_MAX)
    return false;
  qsizetype x = tag.indexOf("Info");
  if (x < 0) x = tag.indexOf("Xing");
  if (x < 0 || x + kLame + kLameBytes > tag.size()) return false;
  char* t = tag.data() + x;
  char* lame = t + kLame;
  if (GetBe32(t + kFlags) != kAllXingFields || std::memcmp(lame, "LAME", 4) != 0) return false;
  // A peak or replay gain describes the whole audio; the parts cannot add theirs up.
  for (int i = kPeak; i < kReplayGain + 4; ++i)
    if (lame[i] != 0) return false;

  const uint32_t audioFrames = uint32_t(frames->size() - 1);
  const uint32_t bytes = uint32_t(stream.size());
  PutBe32(t + kFrames, audioFrames);
  PutBe32(t + kBytes, bytes);
  // Seek table: entry i is where i percent of the frames lie, in 256ths of the file.
  for (int i = 0; i < 100; ++i) {
    const size_t frame = 1 + size_t(uint64_t(i) * audioFrames / 100);
    const uint64_t at = uint64_t((*frames)[frame].Offset) * 256 / bytes;
    t[kToc + i] = char(uint8_t(at > 255 ? 255 : at));
  }
  const uint32_t packed = GetBe32(lame + kDelayPadding - 1) & 0xFFFFFFu;
  const uint64_t delay = packed >> 12;
  const uint64_t decoded = uint64_t(audioFrames) * samplesPerFrame;
  if (decoded < samples + delay || decoded - samples - delay > 0xFFF) return false;
  const uint32_t padding = uint32_t(decoded - samples - delay);
  const uint32_t delayPadding = uint32_t(delay << 12 | padding);
  lame[kDelayPadding] = char(uint8_t(delayPadding >> 16));
  lame[kDelayPadding + 1] = char(uint8_t(delayPadding >> 8));
  lame[kDelayPadding + 2] = char(uint8_t(delayPadding));
  PutBe32(lame + kMusicLength, bytes);
  PutBe16(lame + kMusicCrc, LameTagCrc(stream.data() + (*frames)[1].Offset, stream.size() - (*frames)[1].Offset));
  PutBe16(lame + kTagCrc, LameTagCrc(reinterpret_cast<const uint8_t*>(tag.constData()), size_t(x + kLame + kTagCrc)));
  return true;
}

}  // namespace qv
