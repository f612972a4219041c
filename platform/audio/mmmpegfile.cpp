/*
 * Probes an MP3 through a short-lived libmpg123 handle. It clears every value, opens the file,
 * reads the format and the first frame's info, and scans the file for exact lengths before closing
 * the handle.
 */
#include "platform/audio/mmmpegfile.h"

#include <mpg123.h>

#include <QFile>
#include <mutex>

namespace qv {

void TMMMPEGFile::setFileName(const QString& name) {
  fileName_ = name;
  valid_ = false;
  timeMs_ = frames_ = 0;
  version_ = channels_ = bitRate_ = sampleRate_ = 0;
  static std::once_flag once;
  // mpg123_init must run once per process before any handle is made; call_once ensures this across
  // threads.
  std::call_once(once, [] { mpg123_init(); });
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  if (!mh) return;
  mpg123_param(mh, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  long rate = 0;
  int channels = 0, encoding = 0;
  mpg123_frameinfo info{};
  if (mpg123_open(mh, QFile::encodeName(name).constData()) == MPG123_OK &&
      mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK && mpg123_info(mh, &info) == MPG123_OK &&
      rate > 0) {
    mpg123_scan(mh);
    const off_t samples = mpg123_length(mh);
    const off_t frames = mpg123_framelength(mh);
    valid_ = true;
    sampleRate_ = int(rate);
    channels_ = channels;
    bitRate_ = info.bitrate;
    version_ = info.version == MPG123_1_0 ? 1 : info.version == MPG123_2_0 ? 2 : 3;
    frames_ = frames > 0 ? frames : 0;
    // The length in ms comes from samples per channel: 441000 samples at 44100 Hz give 10000 ms.
    timeMs_ = samples > 0 ? int64_t(samples) * 1000 / rate : 0;
  }
  mpg123_close(mh);
  mpg123_delete(mh);
}

}  // namespace qv
