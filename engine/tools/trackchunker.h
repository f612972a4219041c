#pragma once
// Saves layout tracks as separate files: data tracks as ".iso" (raw 2352-byte sectors or
// cooked user data), audio tracks as ".wav" or ".pcm". Runs on a worker thread; reports
// through TToolRun.
#include <QString>
#include <vector>

#include "engine/tools/toolrun.h"

struct TChunkOptions {
  bool AudioWav = true;      // "Wav", else "Pcm"
  bool Mode1Cooked = true;   // "2048", else "2352"
  bool Mode2Cooked = false;  // "2336", else "2352"
  QString OutputFolder;
};

// The bytes per sector written for a track of this mode; 0 for an unknown mode.
int ChunkSectorSize(const QString& mode, const TChunkOptions& options);

// "<folder><image name up to its first '.'> T<nn> <mode> <size>.<iso|wav|pcm>".
QString ChunkFileName(const TTrackImageData& track, int trackNumber, const TChunkOptions& options);

// Saves one track. totalSectorsDone carries the job's running count.
TToolOutcome ChunkTrack(const TTrackImageData& track, int trackNumber, const TChunkOptions& options,
                        const TToolRun& run, int64_t& totalSectorsDone);

// The chain: every selected track in turn (a failed one does not stop the others), then
// the closing line. Returns Aborted when any track failed, Cancelled when cancelled.
TToolOutcome ChunkTracks(const std::vector<TSelectedTrack>& tracks, const TChunkOptions& options,
                         const TToolRun& run);
