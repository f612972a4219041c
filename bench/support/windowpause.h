#pragma once
// The longest time the window thread stood still while watched: a timer that should
// tick every 2 ms notes the gaps between its ticks. The figure the window benchmarks
// give for "the window goes on answering while the work runs"; the tests show only
// that the work runs off the window thread, which holds on any machine.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace qv::bench {

class WindowPause : public QObject {
 public:
  WindowPause() {
    timer_.setInterval(2);
    connect(&timer_, &QTimer::timeout, this, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    longest_ = last_ = 0;
    clock_.start();
    timer_.start();
  }
  // The longest pause since Start, in milliseconds (the watch goes on).
  double LongestMs() const { return double(longest_) / 1e6; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, longest_ = 0;
};

}  // namespace qv::bench
