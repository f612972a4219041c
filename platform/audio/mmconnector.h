#pragma once
// Feeds the level meters and the spectrum display from the wave output's latest frames,
// all of them on one 25 ms tick of the output's clock, while it is enabled and the
// output plays. With AutoConvert the displays take the samples at the stream's rate;
// without it each takes them at its own rate, as it was set up.
#include <vector>

namespace qv {

class AudioDisplay;
class TMMWaveOut;

class TMMConnector {
 public:
  static constexpr int kTickMs = 25;

  explicit TMMConnector(TMMWaveOut* output);
  ~TMMConnector();
  TMMConnector(const TMMConnector&) = delete;
  TMMConnector& operator=(const TMMConnector&) = delete;

  bool Enabled() const { return enabled_; }
  void setEnabled(bool value);

  AudioDisplay* Level1 = nullptr;
  AudioDisplay* Level2 = nullptr;
  AudioDisplay* Spectrum1 = nullptr;
  bool AutoConvert = true;

  int ticks() const { return ticks_; }

 private:
  void tick();
  TMMWaveOut* output_;
  bool enabled_ = false;
  int ticker_ = 0;
  int ticks_ = 0;
  std::vector<float> frames_;
};

}  // namespace qv
