#pragma once
// The time base of the player's audio chain. The silent sink consumes samples by it and
// the connector feeds the displays by it; the system clock runs on Qt timers, while the
// virtual clock only moves when told, so playback can be tested tick by tick.
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>

class QTimer;

namespace qv {

class AudioClock {
 public:
  virtual ~AudioClock() = default;
  // Milliseconds since an arbitrary start, never going back.
  virtual int64_t nowMs() const = 0;
  // Calls `tick` every intervalMs on the main thread until removed. Returns its id (> 0).
  virtual int addTicker(int intervalMs, std::function<void()> tick) = 0;
  virtual void removeTicker(int id) = 0;

  // The process's system clock.
  static AudioClock& system();
};

class SystemAudioClock : public AudioClock {
 public:
  SystemAudioClock();
  ~SystemAudioClock() override;
  int64_t nowMs() const override;
  int addTicker(int intervalMs, std::function<void()> tick) override;
  void removeTicker(int id) override;

 private:
  int nextId_ = 1;
  std::map<int, QTimer*> timers_;
};

class VirtualAudioClock : public AudioClock {
 public:
  int64_t nowMs() const override { return now_; }
  int addTicker(int intervalMs, std::function<void()> tick) override;
  void removeTicker(int id) override;
  // Moves the clock on by ms, firing every ticker that falls due, in time order.
  void advance(int64_t ms);
  int tickerCount() const { return int(tickers_.size()); }

 private:
  struct Ticker {
    int interval;
    int64_t due;
    std::function<void()> tick;
  };
  int64_t now_ = 0;
  int nextId_ = 1;
  std::map<int, Ticker> tickers_;
};

}  // namespace qv
