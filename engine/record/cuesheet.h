#pragma once
// The cue sheet a session-at-once burn sends with SEND CUE SHEET: 8-byte entries for
// the lead-in, every track's pregap and indexes, and the lead-out. Its buffer is sized
// from the layout, so a long layout never writes past it.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/model/trackimagedata.h"

namespace qv {

// A disc holds track numbers 1 to 99 only.
inline constexpr int kMaxDiscTracks = 99;
inline constexpr int kCueSheetEntrySize = 8;

// The data form of a track's sectors by its mode and sector size (00h audio, 10h
// Mode 1 cooked, 11h Mode 1 raw, 20h Mode 2 cooked, 21h Mode 2 raw). Empty for an
// Audio, Mode 1 or Mode 2 track of another size, which no recorder can take; `error`
// then holds the refusal text.
std::optional<uint8_t> TrackDataForm(const QString& mode, int32_t bytesPerSector, QString* error = nullptr);
// The data form of the lead-in and lead-out: 14h Mode 1, 24h Mode 2, 01h otherwise.
uint8_t LeadInDataForm(const QString& mode);

// A layout a disc can hold at all: at least one track and at most 99. Else false with
// the refusal text in `error`.
bool LayoutFitsADisc(const std::vector<const TTrackImageData*>& layout, QString* error);

struct TCueSheet {
  std::vector<uint8_t> Bytes;  // the entries, ready to send
  int32_t CueSheetLength() const { return int32_t(Bytes.size()); }
  int32_t LeadOutLBA = 0;      // where the lead-out entry starts
};

// Builds the cue sheet of the layout. Each track advances the running address by its
// pregap, its sectors and its postgap (the postgap sectors belong to the track's last
// index). Empty, with the refusal text in `error`, for an empty layout, a layout of
// more than 99 tracks or a data track of an illegal sector size.
std::optional<TCueSheet> BuildCueSheet(const std::vector<const TTrackImageData*>& layout, QString* error = nullptr);

}  // namespace qv
