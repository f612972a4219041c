#pragma once
// The reading of the spectrum display: magnitudes of the latest FFTLength frames through a
// Hann window, in dB over 0 to half the stream's rate, with decay between readings.
#include <QVector>
#include <functional>
#include <memory>

#include "platform/audio/audiodisplay.h"
#include "platform/audio/levelanalyzer.h"

namespace qv {

// The display's kinds, numbered as the settings name them.
enum class SpectrumKind { Dots = 0, Lines, VLines, Bars, Peaks, Scroll };
enum class SpectrumMode { Mono = 0, Stereo };

class SpectrumAnalyzer : public AudioDisplay {
 public:
  SpectrumAnalyzer();
  ~SpectrumAnalyzer() override;

  bool Enabled = false;
  SpectrumKind Kind = SpectrumKind::Bars;
  MeterChannel Channel = MeterChannel::Both;
  SpectrumMode Mode = SpectrumMode::Mono;
  DecayMode Decay = DecayMode::Exponential;
  int DecayAmount = 10;
  int GainDb = 0;  // 0, 3, 6, 9 or 12
  bool LogAmp = true;

  // A power of two from 32 to 8192; other values are refused (false).
  bool setFFTLength(int n);
  int FFTLength() const { return n_; }

  // FFTLength / 2 values from 0 to 1, lowest frequency first; the rate they were taken at.
  const QVector<float>& Bins() const { return bins_; }
  int Rate() const { return rate_; }
  int Readings() const { return readings_; }
  void clear();

  std::function<void()> onChanged;

  bool displayEnabled() const override { return Enabled; }
  int framesWanted() const override { return n_; }
  void feed(const float* stereo, int frames, int rate) override;

 private:
  struct Fft;
  int n_ = 256;
  int rate_ = 0;
  int readings_ = 0;
  QVector<float> bins_;
  std::unique_ptr<Fft> fft_;
};

}  // namespace qv
