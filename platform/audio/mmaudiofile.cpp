/*
 * Decodes MP3 through libmpg123 for TMMAudioFile. The decoder state lives in State, which
 * openLocked creates on first need and setFileName or close drop. Each call that touches State
 * takes mutex_ first and then opens lazily, so a main-thread seek and the output thread's read
 * never interleave on the handle. read fills the caller's buffer with float stereo frames and
 * marks the end on done, damage or a stalled decoder. It then applies volume and panning through
 * ApplyVolumePanning.
 */
#include "platform/audio/mmaudiofile.h"
#include "platform/audio/mpegfilereader.h"

#include <mpg123.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstring>

#include "platform/paths/regularfile.h"

namespace qv {

namespace {
// A decoder that answers "no data, no error" for ever must not spin the audio thread.
constexpr int kMaxEmptyDecodes = 1000;
}  // namespace

void ApplyVolumePanning(float* stereo, int frames, int volume, int panning) {
  if (volume == kVolumeUnity && panning == 0) return;
  // Panning lowers only the far side. A pan of +16384 (half right) gives the left channel gain ×
  // 0.5 and the right gain × 1. Full left (-32768) silences the right channel.
  const float gain = float(volume) / kVolumeUnity;
  const float pan = float(panning) / kPanningMax;
  const float left = gain * std::min(1.f, 1.f - pan);
  const float right = gain * std::min(1.f, 1.f + pan);
  for (int i = 0; i < frames; ++i) {
    stereo[2 * i] *= left;
    stereo[2 * i + 1] *= right;
  }
}

struct TMMAudioFile::State {
  mpg123_handle* mh = nullptr;
  // The file the handle reads: libmpg123 leaves a descriptor it was given open.
  int fd = -1;
  long rate = 0;
  int channels = 0;
  int64_t lengthFrames = 0;
  bool ended = false;
  ~State() {
    if (mh) {
      mpg123_close(mh);
      mpg123_delete(mh);
    }
    if (fd >= 0) ::close(fd);
  }
};

TMMAudioFile::TMMAudioFile() = default;
TMMAudioFile::~TMMAudioFile() = default;

QString TMMAudioFile::FileName() const {
  std::lock_guard lock(mutex_);
  return fileName_;
}

void TMMAudioFile::setFileName(const QString& name) {
  std::lock_guard lock(mutex_);
  fileName_ = name;
  d_.reset();
}

void TMMAudioFile::open() {
  std::lock_guard lock(mutex_);
  openLocked();
}

void TMMAudioFile::openLocked() {
  if (d_) return;
  InitMpg123();
  // fail throws, so it ends openLocked; s is freed with its handle and descriptor, and d_ stays
  // empty, so the next call tries again.
  auto fail = [this](const QString& why) {
    throw AudioSourceError(QStringLiteral("Cannot play %1: %2").arg(fileName_, why));
  };
  if (fileName_.isEmpty()) fail(QStringLiteral("no file named"));
  auto s = std::make_unique<State>();
  int err = MPG123_OK;
  s->mh = mpg123_new(nullptr, &err);
  if (!s->mh) fail(QString::fromUtf8(mpg123_plain_strerror(err)));
  // Every rate is enabled, but only as stereo 32-bit float, so read always gets interleaved float
  // pairs at the file's own rate.
  mpg123_param(s->mh, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_FORCE_FLOAT | MPG123_QUIET | MPG123_GAPLESS, 0);
  mpg123_format_none(s->mh);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; rates && i < rateCount; ++i) mpg123_format(s->mh, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
  // Only a regular file: a pipe would hold the player until something writes to it.
  QString why;
  s->fd = OpenRegularFile(fileName_, &why);
  if (s->fd < 0) fail(QStringLiteral("it ") + why);
  if (mpg123_open_fd(s->mh, s->fd) != MPG123_OK) fail(QString::fromUtf8(mpg123_strerror(s->mh)));
  int encoding = 0;
  if (mpg123_getformat(s->mh, &s->rate, &s->channels, &encoding) != MPG123_OK || s->rate <= 0)
    fail(QStringLiteral("no MPEG audio frame"));
  // The exact length needs one pass over the frames (no decoding).
  mpg123_scan(s->mh);
  const off_t length = mpg123_length(s->mh);
  // A negative length (unknown) is stored as 0, which setPosition treats as no end to clamp to.
  s->lengthFrames = length > 0 ? int64_t(length) : 0;
  d_ = std::move(s);
}

bool TMMAudioFile::isOpen() const {
  std::lock_guard lock(mutex_);
  return bool(d_);
}

void TMMAudioFile::close() {
  std::lock_guard lock(mutex_);
  d_.reset();
}

int64_t TMMAudioFile::Length() {
  std::lock_guard lock(mutex_);
  openLocked();
  // Milliseconds rounded down: 441000 frames at 44100 Hz gives 10000.
  return d_->lengthFrames * 1000 / d_->rate;
}

int64_t TMMAudioFile::Position() {
  std::lock_guard lock(mutex_);
  openLocked();
  const off_t frame = mpg123_tell(d_->mh);
  // Rounded both ways, so a position set in milliseconds reads back unchanged.
  return frame < 0 ? 0 : (int64_t(frame) * 1000 + d_->rate / 2) / d_->rate;
}

void TMMAudioFile::setPosition(int64_t ms) {
  std::lock_guard lock(mutex_);
  openLocked();
  // Rounds to the nearest frame: 1234 ms at 44100 Hz is 54419.4, so frame 54419. Position reads
  // this back as (54419000 + 22050) / 44100 = 1234.
  int64_t frame = (std::max<int64_t>(0, ms) * d_->rate + 500) / 1000;
  if (d_->lengthFrames > 0) frame = std::min(frame, d_->lengthFrames);
  if (mpg123_seek(d_->mh, off_t(frame), SEEK_SET) < 0)
    throw AudioSourceError(QStringLiteral("Cannot seek in %1: %2").arg(fileName_, QString::fromUtf8(mpg123_strerror(d_->mh))));
  // A seek to the end sets ended, so read returns 0 at once; a seek back clears it.
  d_->ended = d_->lengthFrames > 0 && frame >= d_->lengthFrames;
}

int TMMAudioFile::SampleRate() {
  std::lock_guard lock(mutex_);
  openLocked();
  return int(d_->rate);
}

int TMMAudioFile::Channels() {
  std::lock_guard lock(mutex_);
  openLocked();
  return d_->channels;
}

void TMMAudioFile::setVolume(int v) { volume_ = std::clamp(v, 0, kVolumeMax); }
void TMMAudioFile::setPanning(int v) { panning_ = std::clamp(v, -kPanningMax, kPanningMax); }

bool TMMAudioFile::atEnd() const {
  std::lock_guard lock(mutex_);
  return d_ && d_->ended;
}

int TMMAudioFile::read(float* stereo, int frames) {
  std::lock_guard lock(mutex_);
  openLocked();
  if (d_->ended || frames <= 0) return 0;
  // Counted in bytes: two floats per frame.
  size_t wanted = size_t(frames) * 2 * sizeof(float);
  auto* out = reinterpret_cast<unsigned char*>(stereo);
  size_t got = 0;
  int empty = 0;
  while (got < wanted) {
    size_t done = 0;
    const int rc = mpg123_read(d_->mh, out + got, wanted - got, &done);
    got += done;
    if (rc == MPG123_DONE) {
      d_->ended = true;
      break;
    }
    // After a format change the output stays stereo float; only the new rate is taken, and reading
    // goes on.
    if (rc == MPG123_NEW_FORMAT) {
      long rate = 0;
      int ch = 0, enc = 0;
      mpg123_getformat(d_->mh, &rate, &ch, &enc);
      if (rate > 0) d_->rate = rate;
      continue;
    }
    if (rc != MPG123_OK && rc != MPG123_NEED_MORE) {
      // A damaged stretch ends the track rather than the program.
      d_->ended = true;
      break;
    }
    // empty is not reset when bytes do arrive, so it counts every read in this call that yielded
    // nothing.
    if (done == 0 && ++empty > kMaxEmptyDecodes) {
      d_->ended = true;
      break;
    }
  }
  // Trailing bytes that do not fill a whole frame are not counted.
  const int framesRead = int(got / (2 * sizeof(float)));
  ApplyVolumePanning(stereo, framesRead, volume_, panning_);
  return framesRead;
}

}  // namespace qv
