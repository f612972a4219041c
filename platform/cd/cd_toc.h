#pragma once
// A disc's table of contents as the CD reader keeps it, read from READ TOC format 0
// (LBA form), and the packed times the ripper's window shows.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv::cd {

// A time as minutes, seconds and frames in bytes 0, 1 and 2.
struct PackedTime {
  uint8_t minutes = 0, seconds = 0, frames = 0;
  static PackedTime fromFrames(int64_t frames);
  int64_t toFrames() const { return int64_t(minutes) * 4500 + int64_t(seconds) * 75 + frames; }
};

struct CdTocEntry {
  int number = 0;
  int32_t start = 0;      // LBA of INDEX 01
  int32_t length = 0;     // sectors up to the next track or the lead-out
  uint8_t control = 0;
  bool audio() const { return (control & 0x04) == 0; }
  // Digital copy permitted (control bit 1) and pre-emphasis (bit 0, audio only).
  bool copyPermitted() const { return control & 0x02; }
  bool preEmphasis() const { return audio() && (control & 0x01); }
  // 1 audio, 0 data, as the reader reports a track's type.
  int type() const { return audio() ? 1 : 0; }
  PackedTime startTime() const { return PackedTime::fromFrames(start); }
  PackedTime lengthTime() const { return PackedTime::fromFrames(length); }
};

struct CdToc {
  std::vector<CdTocEntry> tracks;
  int32_t leadOut = 0;
  // The freedb disc identity of the TOC (digit sums of the start seconds, total
  // seconds, track count); tells one disc from the next.
  uint32_t discId() const;
};

// The audio tracks around the sector lba, which a ripper takes for the disc: from the first
// of that run of audio tracks to the data track after it or the lead-out. Reads of audio go
// no further: a drive refuses audio reads of a data track.
struct AudioArea {
  int32_t first = 0, end = 0;
};
AudioArea audioAreaAround(const CdToc& toc, int32_t lba);

// Parses a READ TOC format 0 reply in LBA form: a 4-byte header and 8-byte
// descriptors ending with the lead-out (AAh). None for anything malformed: tracks out
// of order, addresses that fall back, no lead-out, more than 99 tracks.
std::optional<CdToc> parseFormattedToc(const uint8_t* data, size_t size);

}  // namespace qv::cd
