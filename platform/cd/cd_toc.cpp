/*
 * Builds a CdToc from a READ TOC format 0 reply in LBA form, gives each track its length up to the
 * next start, and derives the freedb disc ID and the audio run around a sector. The later
 * functions rely on the order parseFormattedToc enforces: consecutive track numbers, rising starts
 * and a lead-out past the last track.
 */
#include "platform/cd/cd_toc.h"

#include <algorithm>

namespace qv::cd {

PackedTime PackedTime::fromFrames(int64_t frames) {
  // Negative frames count as zero. Minutes saturate at 255 while seconds and frames keep their
  // remainders; 16875 frames gives 3:45:00.
  if (frames < 0) frames = 0;
  PackedTime t;
  t.minutes = static_cast<uint8_t>(std::min<int64_t>(frames / 4500, 255));
  t.seconds = static_cast<uint8_t>(frames / 75 % 60);
  t.frames = static_cast<uint8_t>(frames % 75);
  return t;
}

uint32_t CdToc::discId() const {
  auto digitSum = [](int64_t n) {
    int s = 0;
    for (; n > 0; n /= 10) s += int(n % 10);
    return s;
  };
  // An empty TOC yields 0 before tracks.front() is touched.
  if (tracks.empty()) return 0;
  int64_t sum = 0;
  // Each start gets the 150-frame lead-in before being turned into whole seconds. With one track
  // at LBA 0 and the lead-out at 150, the digit sum is 2, the time is 4-2=2 seconds and the count
  // is 1, giving 0x02000201.
  for (const CdTocEntry& t : tracks) sum += digitSum((t.start + 150) / 75);
  const int64_t seconds = (leadOut + 150) / 75 - (tracks.front().start + 150) / 75;
  return (uint32_t(sum % 255) << 24) | (uint32_t(seconds & 0xFFFF) << 8) | uint32_t(tracks.size() & 0xFF);
}

std::optional<CdToc> parseFormattedToc(const uint8_t* data, size_t size) {
  if (!data || size < 4) return std::nullopt;
  // The header's length field excludes its own two bytes, hence +2. It is clamped to size so a
  // larger claim cannot read past the buffer.
  const size_t length = std::min<size_t>(((size_t(data[0]) << 8) | data[1]) + 2, size);
  CdToc toc;
  bool leadOut = false;
  // Descriptors are 8 bytes from offset 4, and a trailing partial one is ignored. Byte 2 is the
  // track number and bytes 4-7 a signed big-endian LBA.
  for (size_t at = 4; at + 8 <= length; at += 8) {
    const uint8_t* d = data + at;
    const int number = d[2];
    const auto lba = static_cast<int32_t>((uint32_t(d[4]) << 24) | (uint32_t(d[5]) << 16) | (uint32_t(d[6]) << 8) | d[7]);
    if (lba < -150 || lba > 450000) return std::nullopt;
    // The lead-out ends the scan; bytes after it are not read.
    if (number == 0xAA) {
      toc.leadOut = lba;
      leadOut = true;
      break;
    }
    if (number < 1 || number > 99) return std::nullopt;
    // Numbers must rise by exactly one and starts strictly, which keeps every length computed
    // below positive.
    if (!toc.tracks.empty() && (number != toc.tracks.back().number + 1 || lba <= toc.tracks.back().start))
      return std::nullopt;
    CdTocEntry e;
    e.number = number;
    e.start = lba;
    e.control = d[1] & 0x0F;
    toc.tracks.push_back(e);
  }
  if (!leadOut || toc.tracks.empty() || toc.leadOut <= toc.tracks.back().start) return std::nullopt;
  for (size_t i = 0; i < toc.tracks.size(); ++i) {
    const int32_t next = i + 1 < toc.tracks.size() ? toc.tracks[i + 1].start : toc.leadOut;
    toc.tracks[i].length = next - toc.tracks[i].start;
  }
  return toc;
}

AudioArea audioAreaAround(const CdToc& toc, int32_t lba) {
  AudioArea area{0, toc.leadOut};
  for (size_t i = 0; i < toc.tracks.size(); ++i) {
    const CdTocEntry& t = toc.tracks[i];
    if (t.audio()) continue;
    // A data track at or before lba pushes first past itself. With audio at 0, data at 20000,
    // audio at 30000 and the lead-out at 40000, lba 35000 gives 30000..40000.
    if (t.start <= lba) area.first = i + 1 < toc.tracks.size() ? toc.tracks[i + 1].start : toc.leadOut;
    else {
      area.end = t.start;
      break;
    }
  }
  return area;
}

}  // namespace qv::cd
