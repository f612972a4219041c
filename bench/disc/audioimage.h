#pragma once
// The 74-minute audio CD image the disc reading benchmarks share: 18 equal tracks of
// music-like noise in one BIN/CUE pair, made once (sox) into a cache folder and reused.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "bench/burn/playlist.h"

namespace qv::bench {

inline constexpr int kImageTracks = 18;
inline constexpr int kImageTrackSectors = 74 * 60 * 75 / kImageTracks;
inline constexpr int kImageSectors = kImageTrackSectors * kImageTracks;

inline QString msfText(int sectors) {
  return QString::asprintf("%02d:%02d:%02d", sectors / 4500, sectors / 75 % 60, sectors % 75);
}

// Writes back what earlier steps left dirty, so that no timed step pays for another's
// writes (each step writes a whole disc's worth of files).
inline void settleDisk() { ::sync(); }

// Removes the image's per-track WAV files, folder + nameFormat with the track number for
// its "%02d"; true when each held its whole track (a fast wrong result is no result).
inline bool removeTrackWavs(const QString& folder, const char* nameFormat) {
  bool whole = true;
  for (int t = 1; t <= kImageTracks; ++t) {
    const QString name = folder + QString::asprintf(nameFormat, t);
    whole = whole && QFileInfo(name).size() == 44 + qint64(kImageTrackSectors) * 2352;
    QFile::remove(name);
  }
  return whole;
}

// <cache>/disc.bin and disc.cue; empty when sox failed or the cue cannot be written.
inline QString makeAudioImage(const QString& cache) {
  QDir().mkpath(cache);
  const QString cue = cache + "/disc.cue", bin = cache + "/disc.bin";
  if (QFileInfo::exists(cue) && QFileInfo(bin).size() == qint64(kImageSectors) * 2352) return cue;
  std::fprintf(stderr, "making %s\n", qPrintable(bin));
  if (!execute("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L", "-t", "raw", bin,
                          "synth", QString::number(kImageSectors / 75.0, 'f', 6), "sine", "330", "pinknoise", "vol",
                          "0.4"}))
    return {};
  QString sheet = "FILE \"disc.bin\" BINARY\n";
  for (int t = 0; t < kImageTracks; ++t)
    sheet += QString("  TRACK %1 AUDIO\n    INDEX 01 %2\n").arg(t + 1, 2, 10, QChar('0')).arg(msfText(t * kImageTrackSectors));
  QFile f(cue);
  if (!f.open(QIODevice::WriteOnly) || f.write(sheet.toLatin1()) < 0) return {};
  return cue;
}

}  // namespace qv::bench
