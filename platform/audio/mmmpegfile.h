#pragma once
// MPEG file information: what a frame scan through libmpg123 tells of an MP3 file
// without decoding it.
#include <QString>
#include <cstdint>

namespace qv {

class TMMMPEGFile {
 public:
  // Reads the file's information; all values are 0 when it is no MPEG audio file.
  void setFileName(const QString& name);
  QString FileName() const { return fileName_; }
  bool Valid() const { return valid_; }

  int64_t Time() const { return timeMs_; }  // ms
  int64_t Frames() const { return frames_; }
  int Version() const { return version_; }  // 1, 2, or 3 for 2.5
  int Channels() const { return channels_; }
  int BitRate() const { return bitRate_; }  // kbit/s of the first frame
  int SampleRate() const { return sampleRate_; }

 private:
  QString fileName_;
  bool valid_ = false;
  int64_t timeMs_ = 0, frames_ = 0;
  int version_ = 0, channels_ = 0, bitRate_ = 0, sampleRate_ = 0;
};

}  // namespace qv
