/*
 * Computes one meter reading on each feed: the peak of the fed frames on the chosen channel,
 * scaled by Sensitivity, mapped to the range 0 to 1, then decayed and peak-held. ZoneOf picks the
 * colour zone of such a fraction.
 */
#include "platform/audio/levelanalyzer.h"

#include <algorithm>
#include <cmath>

namespace qv {

MeterZone ZoneOf(double fraction, int point1, int point2) {
  const double percent = fraction * 100;
  if (percent >= point2) return MeterZone::High;
  if (percent >= point1) return MeterZone::Middle;
  return MeterZone::Low;
}

void LevelAnalyzer::clear() {
  level_ = peak_ = 0;
  peakAge_ = 0;
}

void LevelAnalyzer::feed(const float* stereo, int frames, int rate) {
  float peak = 0;
  for (int i = 0; i < frames; ++i) {
    const float l = std::fabs(stereo[2 * i]), r = std::fabs(stereo[2 * i + 1]);
    switch (Channel) {
      case MeterChannel::Left: peak = std::max(peak, l); break;
      case MeterChannel::Right: peak = std::max(peak, r); break;
      case MeterChannel::Both: peak = std::max({peak, l, r}); break;
    }
  }
  double value = peak * std::pow(10.0, Sensitivity / 20.0);
  // With LogAmp, 0.001 (-60 dB) and anything below it read as 0, and full scale reads as 1. A peak
  // of 0.1 (-20 dB) gives (-20 + 60) / 60 ≈ 0.67.
  if (LogAmp) value = value <= 0.001 ? 0 : (20 * std::log10(value) + 60) / 60;  // -60 dB .. 0 dB
  value = std::clamp(value, 0.0, 1.0);
  const double level = level_, held = peak_;
  level_ = Decayed(Decay, DecayAmount, level_, value);
  HoldPeak(level_, peak_, peakAge_, PeakDelay, PeakSpeed);
  ++readings_;
  // The old values are kept so that onChanged fires only when the decay or the held peak really
  // moved.
  if (onChanged && (level_ != level || peak_ != held)) onChanged();
}

}  // namespace qv
