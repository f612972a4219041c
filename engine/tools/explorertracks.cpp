#include "engine/tools/explorertracks.h"

#include <algorithm>
#include <cmath>

#include "engine/model/calculations.h"

namespace {

// Where the CONTROL nibble says data (bit 2); the rest is audio.
bool isData(const TTrackData& t) { return (t.AdrCtl & 0x04) != 0; }

// Between an audio track and a data track every disc has the later track's pregap of at
// least two seconds, and the TOC gives the later track's INDEX 01: those sectors are of
// the next track's kind, not this one's.
constexpr int32_t kModeChangePregap = 150;

}  // namespace

void UpdateExplorerTrackSizes(std::vector<TTrackData>& tracks) {
  for (size_t i = 0; i < tracks.size(); ++i) {
    TTrackData& t = tracks[i];
    const bool sessionGoesOn = i + 1 < tracks.size() && tracks[i + 1].Session == t.Session;
    int32_t end = sessionGoesOn ? tracks[i + 1].StartLBA : t.Length;
    if (sessionGoesOn && isData(t) != isData(tracks[i + 1])) end -= kModeChangePregap;
    t.Length = std::max(0, end - t.StartLBA);
    t.Bytes = uint32_t(GetFileSectorSizefromMode(t.Mode)) * uint32_t(t.Length);
  }
}

TSelectionStatus SelectionStatus(const std::vector<TTrackData>& tracks, const std::vector<bool>& selected) {
  TSelectionStatus status;
  if (tracks.empty()) return status;
  int64_t bytes = 0;
  int count = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (i >= selected.size() || !selected[i]) continue;
    bytes += tracks[i].Bytes;
    status.SelectedSectors += tracks[i].Length;
    ++count;
  }
  status.CountText = QStringLiteral("%1/%2 Track(s) Selected").arg(count).arg(tracks.size());
  status.SectorsText = QString::number(status.SelectedSectors) + QStringLiteral(" sectors");
  status.BytesText = QString::number(std::llround(double(bytes) / 1000000.0)) + QStringLiteral(" MB");
  return status;
}
