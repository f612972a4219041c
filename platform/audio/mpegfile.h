#pragma once
// What the player, the imports and the burn hand-off need to know of an MPEG audio file
// without decoding it: a scan of every frame header gives the exact playing time (the
// encoder's delay and padding taken off when the file names them), the frame count and
// the first frame's format.
#include <QString>
#include <cstdint>
#include <memory>

namespace qv {
class MpegFileReader;
}
struct mpg123_handle_struct;

class TMPEGFile {
 public:
  TMPEGFile();
  ~TMPEGFile();
  TMPEGFile(TMPEGFile&&) noexcept = default;
  TMPEGFile& operator=(TMPEGFile&&) noexcept = default;

  // Scans the file. False when it cannot be opened or holds no MPEG audio frame; every
  // value is then zero and LastError() says why.
  bool SetFileName(const QString& fileName);
  // The same through a file already open (its first block read once for every reader).
  bool SetFile(qv::MpegFileReader& file);
  const QString& FileName() const { return fileName_; }
  bool Valid() const { return valid_; }
  const QString& LastError() const { return error_; }

  // Playing time in milliseconds, rounded down.
  int64_t Time() const { return rate_ > 0 ? samples_ * 1000 / rate_ : 0; }
  // Samples per channel.
  int64_t Samples() const { return samples_; }
  int64_t Frames() const { return frames_; }
  // 1, 2, or 25 for MPEG 2.5.
  int Version() const { return version_; }
  int Layer() const { return layer_; }
  int Channels() const { return channels_; }
  // kbit/s: the first frame's rate, or the average over the file for VBR.
  int BitRate() const { return bitrate_; }
  int SampleRate() const { return rate_; }
  bool IsVBR() const { return vbr_; }

 private:
  void clear();

  struct HandleDeleter {
    void operator()(mpg123_handle_struct* h) const;
  };
  std::unique_ptr<mpg123_handle_struct, HandleDeleter> handle_;

  QString fileName_;
  QString error_;
  bool valid_ = false;
  int64_t samples_ = 0;
  int64_t frames_ = 0;
  int version_ = 0;
  int layer_ = 0;
  int channels_ = 0;
  int bitrate_ = 0;
  int rate_ = 0;
  bool vbr_ = false;
};
