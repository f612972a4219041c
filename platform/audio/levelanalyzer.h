#pragma once
// The reading of a level meter: the peak of the latest Samples frames of one channel (or
// both), in dB below full scale or as a linear fraction, with the meter's decay between
// readings and a held peak. The meter widget draws it; the connector feeds it.
#include <functional>

#include "platform/audio/audiodisplay.h"

namespace qv {

enum class MeterChannel { Both = 0, Left, Right };
enum class DecayMode { None = 0, StepUp, Exponential, Uniform };

class LevelAnalyzer : public AudioDisplay {
 public:
  bool Enabled = false;
  int Samples = 250;
  MeterChannel Channel = MeterChannel::Both;
  DecayMode Decay = DecayMode::Exponential;
  int DecayAmount = 5;       // steps per reading: percent (exponential) or hundredths of the range (uniform)
  int PeakDelay = 20;        // readings a peak is held
  bool LogAmp = true;        // show in dB (-60 to 0) instead of linear
  int Sensitivity = 0;       // dB added before display

  // 0 to 1: the bar's length; Peak the held peak.
  double Level() const { return level_; }
  double Peak() const { return peak_; }
  int Readings() const { return readings_; }
  void clear();

  std::function<void()> onChanged;

  bool displayEnabled() const override { return Enabled; }
  int framesWanted() const override { return Samples > 0 ? Samples : 1; }
  void feed(const float* stereo, int frames, int rate) override;

 private:
  double level_ = 0, peak_ = 0;
  int peakAge_ = 0;
  int readings_ = 0;
};

}  // namespace qv
