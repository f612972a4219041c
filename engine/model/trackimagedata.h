#pragma once
// One track of a burn layout: which image file holds it, where it starts, how long it is,
// its mode, indexes and gaps. Byte positions and sizes are 64-bit so that image files of
// 2 GiB and more are measured rather than wrapped.
#include <QString>
#include <array>
#include <cstdint>

struct TTrackIndex {
  int32_t Number = 0;  // 0 to 99
  int32_t Start = 0;   // frames, relative to the track's first index once a cue sheet is read
  int32_t Length = 0;  // sectors
  int64_t Offset = 0;  // byte offset in the file; tracks from single files only
};

inline constexpr int kMaxTrackIndexes = 100;

struct TTrackImageData {
  bool NewMode = false;
  QString FileName;
  QString FileType;  // the cue sheet's FILE type word, upper-case; empty for single files
  QString Mode;      // "Audio", "Mode1" or "Mode2"
  int32_t TrackNumber = 0;
  int32_t BytesPerSector = 0;
  int64_t FileOffset = 0;
  int32_t Sectors = 0;  // includes the part an INDEX 00 covers
  int64_t Bytes = 0;    // for an MP3 track, the decoded CD audio byte count
  int32_t IndexCount = 0;
  std::array<TTrackIndex, kMaxTrackIndexes> Indexes{};
  int32_t EndFrame = 0;
  int64_t EndOffset = 0;
  bool HasIndex00 = false;
  int32_t Pregap = 0;  // sectors the file does not hold
  int32_t Postgap = 0;
  // A track a cue sheet continues from one FILE into the next: its first LeadSectors (all
  // of its INDEX 00 part) are the LeadBytes at LeadFileOffset of LeadFileName, the end of
  // the earlier file; FileOffset and Bytes describe the rest, in FileName. Sectors counts both.
  QString LeadFileName;
  int64_t LeadFileOffset = 0;
  int64_t LeadBytes = 0;
  int32_t LeadSectors = 0;

  // Sectors of INDEX 00 held in the file (0 without one).
  int32_t Index00Length() const { return HasIndex00 ? Indexes[0].Length : 0; }
  // Pregap as heard: the silent pregap plus the INDEX 00 part of the file.
  int32_t EffectivePregap() const { return Pregap + Index00Length(); }
  // The track proper: Sectors without the INDEX 00 part.
  int32_t TrackProperSectors() const { return Sectors - Index00Length(); }
  // What the track occupies on disc: the INDEX 00 part counts once, inside Sectors.
  int32_t TotalSectors() const { return Pregap + Sectors + Postgap; }
};

using PTrackImageData = TTrackImageData*;
