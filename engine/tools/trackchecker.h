#pragma once
// Verifies the raw data tracks of a layout sector by sector (sync, header, sub-header,
// EDC, P and Q parity). Audio, cooked and unknown tracks cannot be verified and are
// reported as skipped. Runs on a worker thread; reports through TToolRun.
#include <vector>

#include "engine/tools/toolrun.h"

enum class TCheckOutcome { Clean, Corrupt, Skipped, Failed, Cancelled };

// How many faulty sectors of one track get their own log lines; the rest are counted.
inline constexpr int kLoggedFaultySectors = 100;

TCheckOutcome CheckTrack(const TTrackImageData& track, int trackNumber, const TToolRun& run,
                         int64_t& totalSectorsDone);

// Every selected track in turn, then the closing lines. Aborted when a track was corrupt
// or unreadable, Cancelled when cancelled, else Done (skipped tracks included).
TToolOutcome CheckTracks(const std::vector<TSelectedTrack>& tracks, const TToolRun& run);
