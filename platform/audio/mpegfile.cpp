#include "platform/audio/mpegfile.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mpg123.h>

#include "platform/audio/mpegfilereader.h"

namespace {

// The file is closed on every way out: the handle stays for the next file, the reader not.
struct CloseAtExit {
  mpg123_handle* h;
  ~CloseAtExit() { mpg123_close(h); }
};

}  // namespace

void TMPEGFile::HandleDeleter::operator()(mpg123_handle_struct* h) const { mpg123_delete(h); }

TMPEGFile::TMPEGFile() = default;
TMPEGFile::~TMPEGFile() = default;

void TMPEGFile::clear() {
  valid_ = false;
  samples_ = frames_ = 0;
  version_ = layer_ = channels_ = bitrate_ = rate_ = 0;
  vbr_ = false;
}

bool TMPEGFile::SetFileName(const QString& fileName) {
  qv::MpegFileReader file(fileName);
  return SetFile(file);
}

bool TMPEGFile::SetFile(qv::MpegFileReader& file) {
  clear();
  const QString& fileName = file.FileName();
  fileName_ = fileName;
  error_.clear();
  qv::InitMpg123();
  // One handle serves every file this object is set to: an import of a thousand files
  // does not set up the decoder a thousand times.
  if (!handle_) {
    int err = MPG123_OK;
    handle_.reset(mpg123_new(nullptr, &err));
    if (!handle_) {
      error_ = QString::fromUtf8(mpg123_plain_strerror(err));
      return false;
    }
    // Quiet, and the gapless length: the encoder's delay and padding are not playing time.
    mpg123_param(handle_.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
  }
  mpg123_handle* const h = handle_.get();
  const CloseAtExit closer{h};
  if (!file.OpenIn(h)) {
    error_ = file.Problem().isEmpty() ? QStringLiteral("cannot open %1").arg(fileName)
                                      : QStringLiteral("cannot open %1: it %2").arg(fileName, file.Problem());
    return false;
  }
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
    error_ = QStringLiteral("no MPEG audio in %1").arg(fileName);
    return false;
  }
  mpg123_frameinfo info{};
  mpg123_info(h, &info);
  // An encoder's Info tag (it names the delay) counts the frames, so the length is known
  // without reading the whole file; without one every frame header is read.
  long delay = -1;
  double unused = 0;
  const bool tagged = mpg123_getstate(h, MPG123_ENC_DELAY, &delay, &unused) == MPG123_OK && delay >= 0;
  if (!tagged && mpg123_scan(h) != MPG123_OK) {
    error_ = QString::fromUtf8(mpg123_strerror(h));
    return false;
  }
  const off_t samples = mpg123_length(h);
  const off_t frames = mpg123_framelength(h);
  if (samples < 0 || frames <= 0) {
    error_ = QStringLiteral("no MPEG audio in %1").arg(fileName);
    return false;
  }
  samples_ = samples;
  frames_ = frames;
  rate_ = int(rate);
  channels_ = channels;
  version_ = info.version == MPG123_1_0 ? 1 : info.version == MPG123_2_0 ? 2 : 25;
  layer_ = info.layer;
  vbr_ = info.vbr != MPG123_CBR;
  bitrate_ = info.bitrate;
  if (vbr_ && samples_ > 0) {
    const int64_t bytes = QFileInfo(fileName).size();
    bitrate_ = int(bytes * 8 * rate_ / samples_ / 1000);
  }
  valid_ = true;
  return true;
}
