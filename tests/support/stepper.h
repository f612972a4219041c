#pragma once
// Steps a test through windows that run their own event loops.
#include <QObject>
#include <QTimer>
#include <functional>

namespace qv::test {

// Calls `step` every 10 ms from whatever event loop runs (modal windows run their own),
// until it answers true.
class Stepper : public QObject {
 public:
  explicit Stepper(std::function<bool()> step) : step_(std::move(step)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (step_()) timer_.stop();
    });
    timer_.start(10);
  }

 private:
  std::function<bool()> step_;
  QTimer timer_;
};

}  // namespace qv::test
