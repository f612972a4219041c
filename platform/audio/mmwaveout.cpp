#include "platform/audio/mmwaveout.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cstring>

#include "platform/audio/audioclock.h"
#include "platform/audio/audiosink.h"
#include "platform/audio/mmequalizer.h"

namespace qv {

namespace {
constexpr size_t kTapFrames = 16384;

// Nice values for the thread priorities; raising above normal needs the right to, and
// is left as it is without it.
int niceOf(TMMThreadPriority p) {
  static constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -15};
  return kNice[int(p)];
}
}

TMMWaveOut::TMMWaveOut(QObject* parent) : QObject(parent), tap_(kTapFrames * 2, 0.f) {}

TMMWaveOut::~TMMWaveOut() {
  ++generation_;
  sink_.reset();
}

void TMMWaveOut::setInput(TMMAudioSource* source, TMMEqualizer* eq, TMMVolume* volume) {
  source_ = source;
  eq_ = eq;
  volume_ = volume;
}

void TMMWaveOut::setClock(AudioClock* clock) {
  Close();
  clock_ = clock;
}

AudioClock& TMMWaveOut::clock() const { return clock_ ? *clock_ : AudioClock::system(); }

SilentSink* TMMWaveOut::silentSink() const { return silent_ ? static_cast<SilentSink*>(sink_.get()) : nullptr; }

void TMMWaveOut::openSink() {
  rate_ = source_ ? source_->SampleRate() : 44100;
  const int framesPerBuffer = std::max(64, bufferSize_ / 4);
  QPointer<TMMWaveOut> self(this);
  auto render = [this](float* stereo, int frames) { return this->render(stereo, frames); };
  // The end arrives on the device's thread (or the clock's tick); it is handled on the
  // main thread, and only for the start it belongs to.
  auto ended = [self, this] {
    const unsigned g = generation_;
    QMetaObject::invokeMethod(
        this, [self, g] { if (self) self->endOfStream(g); }, Qt::QueuedConnection);
  };
  const bool wantSilent = forceSilent_ || clock_ || qgetenv("QUORVANE_AUDIO_OUTPUT") == "silent";
  sink_.reset();
  if (!wantSilent) {
    sink_ = MakePortAudioSink(device_);
    if (sink_ && !sink_->open(rate_, framesPerBuffer, numBuffers_, render, ended)) sink_.reset();
  }
  silent_ = !sink_;
  if (silent_) {
    sink_ = std::make_unique<SilentSink>(clock());
    sink_->open(rate_, framesPerBuffer, numBuffers_, render, ended);
  }
  productName_ = sink_->productName();
  state_ = State::Stopped;
}

void TMMWaveOut::Start() {
  if (!source_) return;
  source_->open();  // throws for a file that cannot be played, before anything changes
  if (state_ != State::Closed && rate_ != source_->SampleRate()) Close();
  if (state_ == State::Closed) openSink();
  // The generation moves first: an end the device reports while it stops is already stale.
  ++generation_;
  sink_->stop();
  // Every start of the device may render on a new thread, and the rows may have changed
  // since the device opened. The silent sink renders on the main thread, whose priority
  // is not the output's.
  renderNice_.reset();
  if (!silent_ && callBackMode_ == TMMCallBackMode::Thread) renderNice_ = niceOf(priority_);
  niceApplied_ = false;
  sourceDone_ = false;
  tailLeft_ = 0;
  framesOut_ = 0;
  if (eq_) eq_->reset();
  {
    std::lock_guard lock(tapMutex_);
    std::fill(tap_.begin(), tap_.end(), 0.f);
    tapFilled_ = 0;
  }
  sink_->start();
  state_ = State::Playing;
  emit OnStart();
}

void TMMWaveOut::Pause() {
  if (state_ != State::Playing) return;
  sink_->pause();
  state_ = State::Paused;
}

void TMMWaveOut::Restart() {
  if (state_ != State::Paused) return;
  sink_->resume();
  state_ = State::Playing;
}

void TMMWaveOut::Stop() {
  if (state_ == State::Closed) return;
  ++generation_;
  sink_->stop();
  state_ = State::Stopped;
  emit OnStop();
}

void TMMWaveOut::Close() {
  if (state_ == State::Closed) return;
  ++generation_;
  sink_->stop();
  sink_.reset();
  state_ = State::Closed;
}

void TMMWaveOut::endOfStream(unsigned generation) {
  if (generation != generation_ || state_ == State::Closed || state_ == State::Stopped) return;
  ++generation_;
  sink_->stop();
  state_ = State::Stopped;
  emit OnStop();
}

int64_t TMMWaveOut::Position() const {
  const int64_t frames = framesOut_;
  switch (timeFormat_) {
    case TMMTimeFormat::Millisecond: return frames * 1000 / std::max(1, rate_);
    case TMMTimeFormat::Byte: return frames * 4;
    case TMMTimeFormat::Sample: return frames;
  }
  return frames;
}

int TMMWaveOut::render(float* stereo, int frames) {
  if (renderNice_ && !niceApplied_.exchange(true)) ::setpriority(PRIO_PROCESS, pid_t(::gettid()), *renderNice_);
  int got = 0;
  if (!sourceDone_) {
    try {
      got = source_->read(stereo, frames);
    } catch (const AudioSourceError&) {
      got = 0;
    }
    if (got < frames) {
      sourceDone_ = true;
      tailLeft_ = eq_ ? eq_->latencyFrames() : 0;
    }
  }
  // After the file, the equalizer's delayed tail still has to come out.
  const int tail = std::min(frames - got, tailLeft_);
  std::memset(stereo + size_t(got) * 2, 0, size_t(tail) * 2 * sizeof(float));
  tailLeft_ -= tail;
  const int total = got + tail;
  if (eq_) eq_->process(stereo, total, 2, rate_);
  if (volume_) volume_->process(stereo, total);
  framesOut_ += total;
  {
    std::lock_guard lock(tapMutex_);
    for (int i = 0; i < total; ++i) {
      tap_[tapPos_ * 2] = stereo[2 * i];
      tap_[tapPos_ * 2 + 1] = stereo[2 * i + 1];
      tapPos_ = (tapPos_ + 1) % kTapFrames;
    }
    tapFilled_ = std::min(kTapFrames, tapFilled_ + size_t(total));
  }
  return total;
}

int TMMWaveOut::latestFrames(float* stereo, int frames) const {
  std::lock_guard lock(tapMutex_);
  const int n = int(std::min<size_t>(std::max(0, frames), tapFilled_));
  size_t from = (tapPos_ + kTapFrames - size_t(n)) % kTapFrames;
  for (int i = 0; i < n; ++i) {
    stereo[2 * i] = tap_[from * 2];
    stereo[2 * i + 1] = tap_[from * 2 + 1];
    from = (from + 1) % kTapFrames;
  }
  return n;
}

}  // namespace qv
