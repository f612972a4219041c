#pragma once
// What a track tool worker reports through and polls: the job's log, its progress and
// its cancel flag. The caller decides which thread the reports reach; the worker only
// calls them between blocks and never waits on them.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/model/trackimagedata.h"

struct TToolRun {
  std::function<void(const QString&)> Log;
  // Sectors done in the current track and in the whole job.
  std::function<void(int64_t sectorsDoneInTrack, int64_t totalSectorsDone)> Progress;
  std::function<bool()> Cancelled;
  // A track of `sectors` sectors, number `trackNumber` in its list, begins.
  std::function<void(int trackNumber, int64_t sectors)> TrackStarted;

  void BeginTrack(int trackNumber, int64_t sectors) const {
    if (TrackStarted) TrackStarted(trackNumber, sectors);
  }
  bool IsCancelled() const { return Cancelled && Cancelled(); }
  void AddLogLine(const QString& line) const {
    if (Log) Log(line);
  }
  void Report(int64_t inTrack, int64_t total) const {
    if (Progress) Progress(inTrack, total);
  }
};

// One selected layout track and its position in the layout list, counted from 1.
struct TSelectedTrack {
  TTrackImageData Track;
  int TrackNumber = 0;
};

enum class TToolOutcome { Done, Cancelled, Aborted };

// The modes a layout track may have; anything else never names a file or a check.
inline bool IsKnownTrackMode(const QString& mode) {
  return mode == QLatin1String("Audio") || mode == QLatin1String("Mode1") || mode == QLatin1String("Mode2");
}

// Reads up to count bytes at the current position; the part a short file does not hold
// is left as it is (the caller clears the buffer first). False on a read error.
class QIODevice;
bool ReadUpTo(QIODevice& source, char* buffer, int64_t count);

// The wanted name, or "name (2).ext", "name (3).ext", ... when a file has it: derived
// names never replace a file. A changed name is logged.
QString FreeOutputName(const QString& wanted, const TToolRun& run);

// The closing line(s) of a chain of track workers: the failure lines when a track failed,
// else the cancel line when cancelled, else the success line.
TToolOutcome FinishChain(bool aborted, const TToolRun& run, const QStringList& abortedLines,
                         const QString& cancelledLine, const QString& doneLine);
