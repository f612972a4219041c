#include "platform/audio/audioclock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace qv {

namespace {
QElapsedTimer& startTime() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer;
}
}  // namespace

AudioClock& AudioClock::system() {
  static SystemAudioClock clock;
  return clock;
}

SystemAudioClock::SystemAudioClock() { startTime(); }

SystemAudioClock::~SystemAudioClock() {
  for (auto& [id, timer] : timers_) delete timer;
}

int64_t SystemAudioClock::nowMs() const { return startTime().elapsed(); }

int SystemAudioClock::addTicker(int intervalMs, std::function<void()> tick) {
  auto* timer = new QTimer;
  // Coarse: Qt may move a tick by up to 5 % so that tickers due at about the same time
  // wake the process once. Nothing counts ticks to tell the time (the sink reads the
  // clock), so the displays, the player's timers and the sink share their wakeups.
  timer->setTimerType(Qt::CoarseTimer);
  timer->setInterval(std::max(1, intervalMs));
  QObject::connect(timer, &QTimer::timeout, std::move(tick));
  timer->start();
  const int id = nextId_++;
  timers_[id] = timer;
  return id;
}

void SystemAudioClock::removeTicker(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  // A ticker may remove itself from inside its own tick.
  it->second->deleteLater();
  timers_.erase(it);
}

int VirtualAudioClock::addTicker(int intervalMs, std::function<void()> tick) {
  const int id = nextId_++;
  const int interval = std::max(1, intervalMs);
  tickers_[id] = Ticker{interval, now_ + interval, std::move(tick)};
  return id;
}

void VirtualAudioClock::removeTicker(int id) { tickers_.erase(id); }

void VirtualAudioClock::advance(int64_t ms) {
  const int64_t end = now_ + std::max<int64_t>(0, ms);
  for (;;) {
    // The earliest due ticker; ties go by id, the order they were added.
    auto next = tickers_.end();
    for (auto it = tickers_.begin(); it != tickers_.end(); ++it)
      if (it->second.due <= end && (next == tickers_.end() || it->second.due < next->second.due)) next = it;
    if (next == tickers_.end()) break;
    now_ = next->second.due;
    next->second.due += next->second.interval;
    // The tick may add or remove tickers, this one included: call a copy.
    auto tick = next->second.tick;
    tick();
  }
  now_ = end;
}

}  // namespace qv
