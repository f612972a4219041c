/*
 * Turns the latest stereo output into a spectrum for display: feed windows up to FFT-length
 * frames, runs a real FFT through FFTW, and smooths each of the n/2 bins with decay and a held
 * peak, per channel. The FFT is built lazily at the first feed and dropped whenever setFFTLength
 * changes the size. Columns, AxisPosition and GridFrequencies map those bins onto a linear or
 * logarithmic frequency axis, up to half the sample rate divided by FrequencyScale.
 */
#include "platform/audio/spectrumanalyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/fftwlock.h"

namespace qv {

struct SpectrumAnalyzer::Fft {
  int n;
  float* in;
  fftwf_complex* out;
  fftwf_plan plan;
  std::vector<float> window;  // Hann
  explicit Fft(int size) : n(size), window(size_t(size)) {
    in = fftwf_alloc_real(n);
    out = fftwf_alloc_complex(n / 2 + 1);
    // FFTW's planner is not thread-safe, unlike fftwf_execute, so plans are only made and
    // destroyed under the shared lock.
    std::lock_guard lock(fftwPlannerLock());
    plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i) window[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / n));
  }
  ~Fft() {
    {
      std::lock_guard lock(fftwPlannerLock());
      fftwf_destroy_plan(plan);
    }
    fftwf_free(in);
    fftwf_free(out);
  }
};

SpectrumAnalyzer::SpectrumAnalyzer() { clear(); }
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

bool SpectrumAnalyzer::setFFTLength(int n) {
  // The length must be a power of two from 32 to 8192: n & (n - 1) is zero only for powers of two.
  if (n < 32 || n > 8192 || (n & (n - 1)) != 0) return false;
  if (n == n_) return true;
  n_ = n;
  // The old plan is dropped here and rebuilt at the next feed, while clear resizes the bins to n/2
  // at once.
  fft_.reset();
  clear();
  return true;
}

void SpectrumAnalyzer::clear() {
  for (int c = 0; c < 2; ++c) {
    bins_[c].fill(0.f, n_ / 2);
    peaks_[c].fill(0.f, n_ / 2);
    peakAge_[c].fill(0, n_ / 2);
  }
}

void SpectrumAnalyzer::feed(const float* stereo, int frames, int rate) {
  if (!fft_) fft_ = std::make_unique<Fft>(n_);
  rate_ = rate > 0 ? rate : std::max(1, SampleRate);
  bool changed = analyse(stereo, frames, 0);
  // analyse comes first in the or, so the right channel is analysed even when the left one already
  // changed.
  if (Mode == SpectrumMode::Stereo) changed = analyse(stereo, frames, 1) || changed;
  ++readings_;
  if (changed && onChanged) onChanged();
}

bool SpectrumAnalyzer::analyse(const float* stereo, int frames, int channel) {
  // The latest n frames; fewer are padded with silence in front.
  const int have = std::min(frames, n_);
  const int pad = n_ - have;
  // Only the last `have` frames are used: with 3000 frames and n = 2048, reading starts at frame
  // 952. With fewer frames than n, the silence goes in front so the newest samples stay at the end
  // of the window.
  const float* from = stereo + 2 * size_t(frames - have);
  const MeterChannel shown = Mode == SpectrumMode::Stereo ? (channel == 0 ? MeterChannel::Left : MeterChannel::Right) : Channel;
  std::fill(fft_->in, fft_->in + pad, 0.f);
  for (int i = pad; i < n_; ++i) {
    const float l = from[2 * (i - pad)], r = from[2 * (i - pad) + 1];
    const float v = shown == MeterChannel::Left ? l : shown == MeterChannel::Right ? r : (l + r) / 2;
    fft_->in[i] = v * fft_->window[size_t(i)];
  }
  fftwf_execute(fft_->plan);
  const double gain = std::pow(10.0, GainDb / 20.0);
  bool changed = false;
  float* bins = bins_[channel].data();
  float* peaks = peaks_[channel].data();
  int* ages = peakAge_[channel].data();
  for (int k = 0; k < n_ / 2; ++k) {
    // A full-scale sine in the middle of a bin reads 1 (the Hann window halves its amplitude).
    const double mag = std::hypot(fft_->out[k][0], fft_->out[k][1]) * 4.0 / n_ * gain;
    // On the log scale -80 dB (mag 1e-4) and below reads 0 and 0 dB reads 1; a magnitude of 0.1
    // (-20 dB) reads 0.75.
    double v = LogAmp ? (mag <= 1e-4 ? 0 : (20 * std::log10(mag) + 80) / 80) : mag;
    v = std::clamp(v, 0.0, 1.0);
    const float before = bins[k], heldBefore = peaks[k];
    float& bin = bins[k];
    bin = float(Decayed(Decay, DecayAmount, bin, v));
    HoldPeak(bin, peaks[k], ages[k], PeakDelay, PeakSpeed);
    changed = changed || bin != before || peaks[k] != heldBefore;
  }
  return changed;
}

namespace {
// The axis from its lowest shown frequency (one bin on a log axis) to its highest.
struct Axis {
  double low, top;
  bool log;
  double position(double hz) const {
    if (hz < (log ? low : 0) || hz > top) return -1;
    return log ? std::log(hz / low) / std::log(top / low) : hz / top;
  }
  double frequency(double fraction) const { return log ? low * std::pow(top / low, fraction) : top * fraction; }
};

Axis axisOf(int rate, int n, int scale, bool log) {
  const double top = rate / 2.0 / std::max(1, scale);
  const double bin = double(rate) / n;
  // The log axis cannot start at 0 Hz, so it starts at one bin width; at 44100 Hz with n = 2048
  // that is 21.5 Hz up to 22050 Hz. The min with top / 2 keeps low below top even at high
  // FrequencyScale values.
  return Axis{std::min(bin, top / 2), top, log};
}
}  // namespace

int SpectrumAnalyzer::shownRate() const { return rate_ > 0 ? rate_ : std::max(1, SampleRate); }

QVector<float> SpectrumAnalyzer::Columns(int count, int channel, bool peaks) const {
  QVector<float> columns(std::max(0, count), 0.f);
  // channel & 1 folds any channel number onto 0 or 1, so the index always stays within the two bin
  // arrays.
  const QVector<float>& bins = peaks ? peaks_[channel & 1] : bins_[channel & 1];
  const int size = int(bins.size());
  if (count <= 0 || size == 0) return columns;
  const int rate = shownRate();
  const Axis axis = axisOf(rate, n_, FrequencyScale, LogFreq);
  const double binWidth = double(rate) / n_;
  for (int c = 0; c < count; ++c) {
    const double f0 = axis.frequency(double(c) / count), f1 = axis.frequency(double(c + 1) / count);
    // Each column takes the maximum of the bins whose centres fall inside it. For 10 linear
    // columns at 44100 Hz with n = 2048, column 0 covers 0 to 2205 Hz, which is bins 0 to 102.
    int k0 = int(std::ceil(f0 / binWidth)), k1 = int(std::ceil(f1 / binWidth)) - 1;
    // A column narrower than a bin shows the bin it lies in.
    if (k1 < k0) k0 = k1 = int(std::floor((f0 + f1) / 2 / binWidth + 0.5));
    k0 = std::clamp(k0, 0, size - 1);
    k1 = std::clamp(k1, 0, size - 1);
    float v = 0;
    for (int k = k0; k <= k1; ++k) v = std::max(v, bins[k]);
    columns[c] = v;
  }
  return columns;
}

double SpectrumAnalyzer::AxisPosition(double hz) const {
  return axisOf(shownRate(), n_, FrequencyScale, LogFreq).position(hz);
}

QVector<double> SpectrumAnalyzer::GridFrequencies() const {
  QVector<double> lines;
  if (RefFrequency <= 0) return lines;
  const Axis axis = axisOf(shownRate(), n_, FrequencyScale, LogFreq);
  if (LogFreq) {
    double f = RefFrequency;
    while (f / 2 >= axis.low) f /= 2;
    // Both kinds of grid stop at 64 lines, so a small RefFrequency on a linear axis cannot flood
    // the display with lines.
    for (; f <= axis.top && lines.size() < 64; f *= 2) lines << f;
  } else {
    for (double f = RefFrequency; f <= axis.top && lines.size() < 64; f += RefFrequency) lines << f;
  }
  return lines;
}

}  // namespace qv
