#pragma once
// The CD explorer's arithmetic over the grabbed tracks: each track's size, and what the
// status bar says about the selected ones.
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/tools/cdexplorertypes.h"

// Turns the grabber's rows into lengths and byte sizes, once per grab: a track runs to
// the next track of its own session, and a session's last track to that session's
// lead-out, which the grabber left in its Length (a gap between sessions belongs to no
// track). Where the next track is of the other kind (audio after data, data after
// audio), its 150-sector pregap is left off: a track's data ends where its data ends.
// A lead-out before a track's start gives the track no sectors.
void UpdateExplorerTrackSizes(std::vector<TTrackData>& tracks);

struct TSelectionStatus {
  int64_t SelectedSectors = 0;
  QString CountText;    // "2/3 Track(s) Selected"
  QString SectorsText;  // "40000 sectors"
  QString BytesText;    // "94 MB"
};
// Empty texts for an empty list.
TSelectionStatus SelectionStatus(const std::vector<TTrackData>& tracks, const std::vector<bool>& selected);
