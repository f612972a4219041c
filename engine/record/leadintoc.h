#pragma once
// The table of contents a raw disc-at-once burn writes into the lead-in's Q: one entry
// per track (POINT = the track number, PMIN/PSEC/PFRAME = its INDEX 01), then A0h
// (first track and disc type), A1h (last track) and A2h (the lead-out start). Each
// entry is a 16-byte sub-channel block whose relative time the producer fills per frame.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/model/trackimagedata.h"
#include "engine/record/rawframes.h"

namespace qv {

struct TLeadInTOC {
  std::vector<TSubBlock> Entries;
  int32_t LeadOutLBA = 0;
  int32_t LeadInTOCLength() const { return int32_t(Entries.size()) * kSubBlockSize; }
};

// Each track takes its pregap, its sectors and its postgap on the disc. Empty, with
// the refusal text in `error`, for an empty layout, more than 99 tracks or a track of
// a mode and sector size no recorder takes.
std::optional<TLeadInTOC> BuildLeadInTOC(const std::vector<const TTrackImageData*>& layout, const QString& discType,
                                         QString* error = nullptr);

}  // namespace qv
