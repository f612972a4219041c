#pragma once
// A timer of the player's on the audio clock, so the player's timers and the output run
// on one time base (and a virtual clock drives both in tests).
#include <functional>

#include "platform/audio/audioclock.h"

namespace qv {

class PlayerTimer {
 public:
  PlayerTimer(AudioClock* const& clock, int intervalMs, std::function<void()> tick)
      : clock_(clock), interval_(intervalMs), tick_(std::move(tick)) {}
  ~PlayerTimer() { setEnabled(false); }
  PlayerTimer(const PlayerTimer&) = delete;
  PlayerTimer& operator=(const PlayerTimer&) = delete;

  bool Enabled() const { return id_ != 0; }
  void setEnabled(bool on) {
    if (on == Enabled()) return;
    AudioClock& clock = clock_ ? *clock_ : AudioClock::system();
    if (on) {
      id_ = clock.addTicker(interval_, tick_);
      owner_ = &clock;
    } else {
      owner_->removeTicker(id_);
      id_ = 0;
    }
  }
  int Interval() const { return interval_; }

 private:
  AudioClock* const& clock_;
  int interval_;
  std::function<void()> tick_;
  int id_ = 0;
  AudioClock* owner_ = nullptr;
};

}  // namespace qv
