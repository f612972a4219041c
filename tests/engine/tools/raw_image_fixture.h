#pragma once
// Small raw (2352-byte sector) images made in the test: a BIN file, its cue sheet and the
// layout tracks the cue reader makes of it.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <vector>

#include "engine/tools/toolrun.h"

namespace qv::test {

enum class RawKind { Mode1, Mode2Form1, Mode2Form2, Audio };

struct RawTrackSpec {
  RawKind Kind;
  int Sectors;  // at least kMinimumTrackSectors (300): layouts refuse shorter tracks
};

struct RawImage {
  QString Bin;
  QString Cue;
  QByteArray Bytes;
  std::vector<TSelectedTrack> Tracks;  // as the cue reader loads them, numbered from 1
  // The raw bytes of track i (0-based) in the image.
  QByteArray TrackBytes(size_t i) const;
};

// Writes name.bin and name.cue into dir; tracks follow each other without pregaps.
RawImage makeRawImage(const QString& dir, const QString& name, const std::vector<RawTrackSpec>& tracks);

QByteArray readAll(const QString& fileName);
// Bytes from..from+size of every 2352-byte sector: what cooking a raw track keeps.
QByteArray everySector(const QByteArray& raw, int from, int size);

// Collects what a tool reports, for the test to compare.
struct ToolLog {
  QStringList Lines;
  int64_t LastTotal = 0;
  std::atomic<bool> Cancelled{false};
  TToolRun Run();
};

}  // namespace qv::test
