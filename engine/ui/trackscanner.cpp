/*
 * Turns the layout's selected rows into tool tracks and starts the track checker as a tool job
 * whose chain holds its own copy of them.
 */
#include "engine/ui/trackscanner.h"

// Rows without a track are skipped but still counted, so each number matches its row.
std::vector<TSelectedTrack> SelectedLayoutTracks(const qv::LayoutModel& layout) {
  std::vector<TSelectedTrack> tracks;
  for (int i = 0; i < layout.Count(); ++i)
    if (layout.Selected(i) && layout.Track(i)) tracks.push_back({*layout.Track(i), i + 1});
  return tracks;
}

void TTrackScanner::Scan() {
  job_.Start(status_, HostForm, QStringLiteral("[Scanning for Errors]"), QStringLiteral("Check"), SelectedSectors,
             [tracks = LayoutItems](const TToolRun& run) { return CheckTracks(tracks, run); });
}
