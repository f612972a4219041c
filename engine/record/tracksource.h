#pragma once
// Reads the sectors of one layout track for a producer: from its image file at the
// track's offset, or decoded from an MP3 file. What the layout measured for the track
// and the file no longer holds is a short read: the rest of the buffer is zeroed (no
// stale bytes ever reach the disc) and the read fails, so the job ends with an error.
// The zero tail of a track whose last sector the file only partly holds is no short
// read, nor is the silence an MP3 decoder pads its audio with.
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/model/trackfile.h"
#include "engine/model/trackimagedata.h"

class TGetMP3DecodedData;

namespace qv {

class TTrackSource {
 public:
  // Log lines of failures ("A critical error has occurred while ...") go to `log`.
  explicit TTrackSource(std::function<void(const QString&)> log);
  ~TTrackSource();
  TTrackSource(const TTrackSource&) = delete;
  TTrackSource& operator=(const TTrackSource&) = delete;

  // Opens the track's file and skips its first `skipSectors` sectors (an INDEX 00 part
  // a track-at-once recorder writes itself). False, logged, when it cannot be opened.
  bool Open(const TTrackImageData& track, int32_t skipSectors = 0);
  // Fills `sectors` sectors of BytesPerSector bytes. False, logged, on a short read or
  // a decoder failure; the buffer is then all zero.
  bool Read(uint8_t* buffer, int32_t sectors);
  // Lets the file or decoder go. False, logged, when that failed.
  bool Close();

  // File names ending in ".mp3", in any case, are decoded.
  static bool IsMp3(const QString& fileName);

 private:
  std::function<void(const QString&)> log_;
  QString fileName_;
  int32_t bytesPerSector_ = 0;
  std::unique_ptr<TTrackFile> file_;
  std::unique_ptr<TGetMP3DecodedData> mp3_;
};

}  // namespace qv
