#include "platform/audio/mpegfile.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mpg123.h>

namespace {

// libmpg123 before 1.27 wants one initialisation per process; later ones ignore it.
void initLibrary() {
  static const bool done = [] {
    mpg123_init();
    return true;
  }();
  (void)done;
}

struct HandleCloser {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};

}  // namespace

void TMPEGFile::clear() {
  valid_ = false;
  samples_ = frames_ = 0;
  version_ = layer_ = channels_ = bitrate_ = rate_ = 0;
  vbr_ = false;
}

bool TMPEGFile::SetFileName(const QString& fileName) {
  clear();
  fileName_ = fileName;
  error_.clear();
  initLibrary();
  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleCloser> h(mpg123_new(nullptr, &err));
  if (!h) {
    error_ = QString::fromUtf8(mpg123_plain_strerror(err));
    return false;
  }
  // Quiet, and the gapless length: the encoder's delay and padding are not playing time.
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
  if (mpg123_open(h.get(), QFile::encodeName(fileName).constData()) != MPG123_OK) {
    error_ = QStringLiteral("cannot open %1").arg(fileName);
    return false;
  }
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
    error_ = QStringLiteral("no MPEG audio in %1").arg(fileName);
    return false;
  }
  mpg123_frameinfo info{};
  mpg123_info(h.get(), &info);
  // An encoder's Info tag (it names the delay) counts the frames, so the length is known
  // without reading the whole file; without one every frame header is read.
  long delay = -1;
  double unused = 0;
  const bool tagged = mpg123_getstate(h.get(), MPG123_ENC_DELAY, &delay, &unused) == MPG123_OK && delay >= 0;
  if (!tagged && mpg123_scan(h.get()) != MPG123_OK) {
    error_ = QString::fromUtf8(mpg123_strerror(h.get()));
    return false;
  }
  const off_t samples = mpg123_length(h.get());
  const off_t frames = mpg123_framelength(h.get());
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
