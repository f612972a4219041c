#pragma once
// The reading of a level meter: the peak of the latest Samples frames of one channel (or
// both), in dB below full scale or as a linear fraction, with the meter's decay between
// readings and a held peak that falls at PeakSpeed once PeakDelay readings have passed.
// The look the meter widget draws it with (colour points, dotted segments) is kept here
// too, so a meter's settings live in one place. The connector feeds it.
#include <algorithm>
#include <functional>

#include "platform/audio/audiodisplay.h"

namespace qv {

enum class MeterChannel { Both = 0, Left, Right };
enum class DecayMode { None = 0, StepUp, Exponential, Uniform };

// A display's fall from `old` toward a lower `value` (`amount` in hundredths); a higher
// value is taken at once. The meters and every spectrum bin fall alike.
inline double Decayed(DecayMode mode, int amount, double old, double value) {
  switch (mode) {
    case DecayMode::None: return value;
    case DecayMode::StepUp:
    case DecayMode::Exponential: return std::max(value, old * (1 - amount / 100.0));
    case DecayMode::Uniform: return std::max(value, old - amount / 100.0);
  }
  return value;
}

// The held peak above a level: it rises with the level at once, and after `delay`
// readings below it falls by `speed` hundredths a reading (at once for speed 0).
template <class T>
void HoldPeak(T level, T& peak, int& age, int delay, int speed) {
  if (level >= peak) {
    peak = level;
    age = 0;
  } else if (++age > delay) {
    peak = speed > 0 ? std::max(level, T(peak - speed / 100.0)) : level;
  }
}

// The colour zone of a reading from 0 to 1, by the display's two points (percent of the
// range): below Point1 the low colour, from Point1 the middle one, from Point2 the high one.
enum class MeterZone { Low = 0, Middle, High };
MeterZone ZoneOf(double fraction, int point1, int point2);

class LevelAnalyzer : public AudioDisplay {
 public:
  bool Enabled = false;
  // False while the meter's widget is hidden: nothing reads the meter then.
  bool Shown = true;
  int Samples = 250;
  MeterChannel Channel = MeterChannel::Both;
  DecayMode Decay = DecayMode::Exponential;
  int DecayAmount = 5;       // steps per reading: percent (exponential) or hundredths of the range (uniform)
  int PeakDelay = 20;        // readings a peak is held
  int PeakSpeed = 1;         // hundredths of the range the held peak falls per reading after that; 0 drops it at once
  bool LogAmp = true;        // show in dB (-60 to 0) instead of linear
  int Sensitivity = 0;       // dB added before display
  int Point1 = 50, Point2 = 85;  // percent of the range where the colour changes
  bool ActiveDoted = false;    // the lit bar drawn as separate segments
  bool InactiveDoted = false;  // the unlit part drawn as dim segments (else left dark)

  // 0 to 1: the bar's length; Peak the held peak.
  double Level() const { return level_; }
  double Peak() const { return peak_; }
  int Readings() const { return readings_; }
  void clear();

  // Called after a reading that changed the level or the peak.
  std::function<void()> onChanged;

  bool displayEnabled() const override { return Enabled && Shown; }
  int framesWanted() const override { return Samples > 0 ? Samples : 1; }
  void feed(const float* stereo, int frames, int rate) override;

 private:
  double level_ = 0, peak_ = 0;
  int peakAge_ = 0;
  int readings_ = 0;
};

}  // namespace qv
