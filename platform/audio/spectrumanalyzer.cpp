#include "platform/audio/spectrumanalyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/fftwlock.h"

namespace qv {

struct SpectrumAnalyzer::Fft {
  int n;
  float* in;
  fftwf_complex* out;
  fftwf_plan plan;
  explicit Fft(int size) : n(size) {
    in = fftwf_alloc_real(n);
    out = fftwf_alloc_complex(n / 2 + 1);
    std::lock_guard lock(fftwPlannerLock());
    plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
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

SpectrumAnalyzer::SpectrumAnalyzer() { bins_.fill(0.f, n_ / 2); }
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

bool SpectrumAnalyzer::setFFTLength(int n) {
  if (n < 32 || n > 8192 || (n & (n - 1)) != 0) return false;
  if (n == n_) return true;
  n_ = n;
  fft_.reset();
  bins_.fill(0.f, n_ / 2);
  return true;
}

void SpectrumAnalyzer::clear() { bins_.fill(0.f, n_ / 2); }

void SpectrumAnalyzer::feed(const float* stereo, int frames, int rate) {
  if (!fft_) fft_ = std::make_unique<Fft>(n_);
  rate_ = rate;
  // The latest n frames; fewer are padded with silence in front.
  const int have = std::min(frames, n_);
  const int pad = n_ - have;
  const float* from = stereo + 2 * size_t(frames - have);
  for (int i = 0; i < n_; ++i) {
    float v = 0;
    if (i >= pad) {
      const float l = from[2 * (i - pad)], r = from[2 * (i - pad) + 1];
      v = Channel == MeterChannel::Left ? l : Channel == MeterChannel::Right ? r : (l + r) / 2;
    }
    fft_->in[i] = v * float(0.5 - 0.5 * std::cos(2 * M_PI * i / n_));
  }
  fftwf_execute(fft_->plan);
  const double gain = std::pow(10.0, GainDb / 20.0);
  for (int k = 0; k < n_ / 2; ++k) {
    // A full-scale sine in the middle of a bin reads 1 (the Hann window halves its amplitude).
    const double mag = std::hypot(fft_->out[k][0], fft_->out[k][1]) * 4.0 / n_ * gain;
    double v = LogAmp ? (mag <= 1e-4 ? 0 : (20 * std::log10(mag) + 80) / 80) : mag;
    v = std::clamp(v, 0.0, 1.0);
    float& bin = bins_[k];
    switch (Decay) {
      case DecayMode::None: bin = float(v); break;
      case DecayMode::StepUp:
      case DecayMode::Exponential: bin = float(std::max(v, bin * (1 - DecayAmount / 100.0))); break;
      case DecayMode::Uniform: bin = float(std::max(v, bin - DecayAmount / 100.0)); break;
    }
  }
  ++readings_;
  if (onChanged) onChanged();
}

}  // namespace qv
