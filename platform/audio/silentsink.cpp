#include "platform/audio/audiosink.h"

#include <algorithm>
#include <vector>

#include "platform/audio/audioclock.h"

namespace qv {

namespace {
// The sink refills its queue when a quarter of it has played, and at least every 100 ms:
// often enough to keep it full, and at the interval of the player's 100 ms timers, with
// which the clock's coarse timers then share their wakeups.
constexpr int kMinTickMs = 10, kMaxTickMs = 100;
}

SilentSink::SilentSink(AudioClock& clock) : clock_(clock) {}

SilentSink::~SilentSink() { stop(); }

bool SilentSink::open(int rate, int framesPerBuffer, int numBuffers, Render render, std::function<void()> ended) {
  rate_ = std::max(1, rate);
  bufferFrames_ = std::max(64, framesPerBuffer);
  numBuffers_ = std::max(1, numBuffers);
  render_ = std::move(render);
  ended_ = std::move(ended);
  buffer_.assign(size_t(bufferFrames_) * 2, 0.f);
  return true;
}

int64_t SilentSink::playedFrames() const {
  if (!running_ || paused_) return playedBase_;
  return playedBase_ + (clock_.nowMs() - startMs_) * rate_ / 1000;
}

void SilentSink::start() {
  stop();
  running_ = true;
  paused_ = false;
  startMs_ = clock_.nowMs();
  playedBase_ = rendered_ = 0;
  endAt_ = -1;
  endReported_ = false;
  const int64_t queueMs = int64_t(bufferFrames_) * numBuffers_ * 1000 / rate_;
  ticker_ = clock_.addTicker(int(std::clamp<int64_t>(queueMs / 4, kMinTickMs, kMaxTickMs)), [this] { tick(); });
  tick();  // a device fills its buffers at once
}

void SilentSink::pause() {
  if (!running_ || paused_) return;
  playedBase_ = playedFrames();
  paused_ = true;
}

void SilentSink::resume() {
  if (!running_ || !paused_) return;
  paused_ = false;
  startMs_ = clock_.nowMs();
}

void SilentSink::stop() {
  if (ticker_) clock_.removeTicker(ticker_);
  ticker_ = 0;
  running_ = false;
  paused_ = false;
}

void SilentSink::tick() {
  if (!running_ || paused_) return;
  const int64_t played = playedFrames();
  if (endAt_ >= 0) {
    if (played >= endAt_ && !endReported_) {
      endReported_ = true;
      if (ended_) ended_();
    }
    return;
  }
  // Keep the device's queue full: every buffer not yet played is rendered ahead.
  const int64_t target = played + int64_t(bufferFrames_) * numBuffers_;
  while (rendered_ < target) {
    const int got = render_ ? render_(buffer_.data(), bufferFrames_) : 0;
    rendered_ += std::max(0, got);
    if (got < bufferFrames_) {
      endAt_ = rendered_;
      break;
    }
  }
}

}  // namespace qv
