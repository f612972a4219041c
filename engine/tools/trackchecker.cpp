/*
 * Checks the raw Mode 1 and Mode 2 tracks of a layout by reading each image in blocks and passing
 * every sector to its mode's sector check. CheckTrack adds to a running total shared across the
 * chain, so progress covers the whole job. CheckTracks calls it per track and closes with
 * FinishChain.
 */
#include "engine/tools/trackchecker.h"

#include <QFile>
#include <algorithm>
#include <vector>

#include "engine/model/trackfile.h"
#include "engine/sector/edc_ecc.h"

namespace {
constexpr int kRawSector = 2352;
// One block is 110 × 2352 = 258720 bytes.
constexpr int64_t kBlockSectors = 110;
}  // namespace

TCheckOutcome CheckTrack(const TTrackImageData& track, int trackNumber, const TToolRun& run,
                         int64_t& totalSectorsDone) {
  run.BeginTrack(trackNumber, track.Sectors);
  const bool mode1 = track.Mode == QLatin1String("Mode1");
  const bool mode2 = track.Mode == QLatin1String("Mode2");
  if (!(mode1 || mode2) || track.BytesPerSector != kRawSector) {
    // A mode no check knows is skipped too, never passed as clean.
    run.AddLogLine(QStringLiteral("Skipping ") + track.Mode + QLatin1Char('/') + QString::number(track.BytesPerSector) +
                   QStringLiteral(" Track ") + QString::number(trackNumber));
    // A skipped track still counts its sectors as done, so the job's progress still reaches the
    // sum of all tracks.
    totalSectorsDone += track.Sectors;
    run.Report(track.Sectors, totalSectorsDone);
    return TCheckOutcome::Skipped;
  }
  run.AddLogLine(QStringLiteral("Checking ") + track.Mode + QStringLiteral("/2352 Track ") +
                 QString::number(trackNumber) + QStringLiteral(" from ") + track.FileName);
  qv::TTrackFile image;
  if (!image.Open(track)) {
    run.AddLogLine(QStringLiteral("A critical error has occurred while trying to open ") + image.FileName() +
                   QStringLiteral(" for reading: ") + image.Error());
    return TCheckOutcome::Failed;
  }
  std::vector<char> buffer(static_cast<size_t>(kBlockSectors * kRawSector));
  int64_t doneInTrack = 0;
  int64_t faulty = 0;
  QStringList lines;
  // Cancel is polled before each block and again before each sector.
  while (doneInTrack < track.Sectors && !run.IsCancelled()) {
    const int64_t n = std::min<int64_t>(kBlockSectors, track.Sectors - doneInTrack);
    // Zeroed before each read so any part not filled holds zeros, not bytes of the block before.
    std::fill(buffer.begin(), buffer.end(), 0);
    if (!image.Read(reinterpret_cast<uint8_t*>(buffer.data()), n)) {
      run.AddLogLine(QStringLiteral("A critical error has occurred while trying to read ") + image.FileName() +
                     QStringLiteral(": ") + image.Error());
      return TCheckOutcome::Failed;
    }
    for (int64_t i = 0; i < n && !run.IsCancelled(); ++i) {
      const auto* sector = reinterpret_cast<const uint8_t*>(buffer.data() + i * kRawSector);
      // Cleared per sector so only this sector's messages can be logged.
      lines.clear();
      // Sector numbers count from the track's start: the 6th sector of the third block is 2 × 110
      // + 5 = 225.
      const bool failed = mode1 ? CheckMode1Sector(sector, doneInTrack + i, lines)
                                : CheckMode2Sector(sector, doneInTrack + i, lines);
      if (!failed) continue;
      // A badly damaged image would otherwise bury the log in millions of lines.
      if (++faulty <= kLoggedFaultySectors)
        for (const QString& line : lines) run.AddLogLine(line);
    }
    doneInTrack += n;
    totalSectorsDone += n;
    run.Report(doneInTrack, totalSectorsDone);
  }
  // E.g. 130 faulty sectors: lines for the first 100, then "30 more ... (130 in all)".
  if (faulty > kLoggedFaultySectors)
    run.AddLogLine(QString::number(faulty - kLoggedFaultySectors) +
                   QStringLiteral(" more corrupt sectors in this track were not listed (") + QString::number(faulty) +
                   QStringLiteral(" in all)"));
  // Corrupt outranks Cancelled: a check cancelled after finding a fault still reports Corrupt.
  if (faulty > 0) {
    run.AddLogLine(QStringLiteral("At least 1 corrupt sector has been detected in this track"));
    return TCheckOutcome::Corrupt;
  }
  return run.IsCancelled() ? TCheckOutcome::Cancelled : TCheckOutcome::Clean;
}

TToolOutcome CheckTracks(const std::vector<TSelectedTrack>& tracks, const TToolRun& run) {
  bool aborted = false;
  int64_t total = 0;
  for (const TSelectedTrack& t : tracks) {
    if (run.IsCancelled()) break;
    const TCheckOutcome outcome = CheckTrack(t.Track, t.TrackNumber, run, total);
    // Only Corrupt and Failed mark the chain aborted, and the remaining tracks are still checked;
    // Skipped and Cancelled do not abort.
    if (outcome == TCheckOutcome::Corrupt || outcome == TCheckOutcome::Failed) aborted = true;
  }
  // An empty line separates the per-track lines from the closing lines.
  run.AddLogLine(QString());
  return FinishChain(aborted, run,
                     {QStringLiteral("Verification failed due to error"),
                      QStringLiteral("Burn or BINChunk this BIN/CUE at your own risk")},
                     QStringLiteral("Verification cancelled"), QStringLiteral("Verification complete (No errors found)"));
}
