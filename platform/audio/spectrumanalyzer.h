#pragma once
// The reading of the spectrum display: magnitudes of the latest FFTLength frames through a
// Hann window, in dB over 0 to half the rate, with decay between readings and a held peak
// per bin. Its look (kind, frequency axis, grid, colour points, dotted bars) is kept here
// too and turned into what each column of the display shows, so the widget only draws.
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
  // False while the display's widget is hidden: no FFT is spent on a spectrum nobody sees.
  bool Shown = true;
  SpectrumKind Kind = SpectrumKind::Bars;
  MeterChannel Channel = MeterChannel::Both;  // in mono: the channel shown, or both mixed
  SpectrumMode Mode = SpectrumMode::Mono;     // stereo: left and right each analysed, shown one above the other
  DecayMode Decay = DecayMode::Exponential;
  int DecayAmount = 10;
  int GainDb = 0;  // 0, 3, 6, 9 or 12
  bool LogAmp = true;
  int SampleRate = 44100;      // the rate the display takes its samples at when not told the stream's
  int PeakDelay = 7;           // readings a bin's peak is held
  int PeakSpeed = 7;           // hundredths of the range a held peak falls per reading after that
  bool LogFreq = false;        // a logarithmic frequency axis
  int FrequencyScale = 1;      // the axis shows 0 to (rate / 2) / FrequencyScale
  int RefFrequency = 1000;     // the grid's vertical lines: at its multiples, or its octaves on a log axis
  bool DrawGrid = false;
  bool DrawInactive = false;   // the unlit part of each bar drawn dim
  bool ActiveDoted = false;    // bars drawn as separate segments
  bool InactiveDoted = false;  // the unlit part drawn as dim segments
  int Point1 = 70, Point2 = 85;  // percent of the range where the colour changes

  // A power of two from 32 to 8192; other values are refused (false).
  bool setFFTLength(int n);
  int FFTLength() const { return n_; }

  // FFTLength / 2 values from 0 to 1, lowest frequency first: the left channel (or the
  // mono mix) and, in stereo, the right one; their held peaks; the rate they were taken at.
  const QVector<float>& Bins() const { return bins_[0]; }
  const QVector<float>& RightBins() const { return bins_[1]; }
  const QVector<float>& Peaks() const { return peaks_[0]; }
  int Rate() const { return rate_; }
  int Readings() const { return readings_; }
  void clear();

  // What `count` columns across the display show of `channel`'s bins (0 left or mono,
  // 1 right) or of their held peaks: each the loudest bin in its frequency range,
  // by the frequency axis (FrequencyScale, LogFreq).
  QVector<float> Columns(int count, int channel = 0, bool peaks = false) const;
  // Where frequency `hz` falls on the axis, as a fraction of the width; negative when
  // it is off the axis.
  double AxisPosition(double hz) const;
  // The grid's frequencies on the shown axis.
  QVector<double> GridFrequencies() const;

  // Called after a reading that changed a bin or a held peak.
  std::function<void()> onChanged;

  bool displayEnabled() const override { return Enabled && Shown; }
  int framesWanted() const override { return n_; }
  // `rate` 0: the display's own SampleRate.
  void feed(const float* stereo, int frames, int rate) override;

 private:
  struct Fft;
  bool analyse(const float* stereo, int frames, int channel);
  // The rate of the readings, or the set one before any came.
  int shownRate() const;
  int n_ = 256;
  int rate_ = 0;
  int readings_ = 0;
  QVector<float> bins_[2], peaks_[2];
  QVector<int> peakAge_[2];
  std::unique_ptr<Fft> fft_;
};

}  // namespace qv
