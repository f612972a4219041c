/*
 * Holds the equalizer's settings under one mutex and filters audio with an Engine that process
 * builds only when it is needed. The single-field setters copy the settings, change one field and
 * pass the copy to assign, which validates it before storing it and marks the filter for redesign.
 * process rebuilds the engine when the FFT length or channel count changes, and redesigns its
 * kernel when the settings or the rate change; it then runs the overlap-add convolution. Open and
 * Close drop the engine, so each opening starts from silence.
 */
#include "platform/audio/mmequalizer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "platform/audio/fftwlock.h"

namespace qv {

// FFTW's planner and its plan destruction are not thread-safe, so every plan made or destroyed
// here goes through this one process-wide lock; executing a plan needs no lock.
std::mutex& fftwPlannerLock() {
  static std::mutex lock;
  return lock;
}

namespace {

double windowValue(TMMFFTWindow w, int n, int length) {
  // Periodic windows peaking at the kernel's centre, length / 2.
  const double half = length / 2.0;
  // x runs from -1 at n = 0 to just under 1 at n = length - 1; the Gaussian, Welch and Parzen
  // windows use it, and the cosine windows use phase.
  const double x = (n - half) / half;  // -1 .. 1
  const double phase = 2 * M_PI * n / length;
  switch (w) {
    case TMMFFTWindow::fwRectangular: return 1;
    case TMMFFTWindow::fwHamming: return 0.54 - 0.46 * std::cos(phase);
    case TMMFFTWindow::fwHanning: return 0.5 - 0.5 * std::cos(phase);
    case TMMFFTWindow::fwBlackman: return 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
    case TMMFFTWindow::fwGaussian: return std::exp(-0.5 * (x / 0.4) * (x / 0.4));
    case TMMFFTWindow::fwWelch: return 1 - x * x;
    case TMMFFTWindow::fwParzen: {
      const double a = std::fabs(x);
      return a <= 0.5 ? 1 - 6 * a * a + 6 * a * a * a : 2 * std::pow(1 - a, 3);
    }
  }
  return 1;
}

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

// The filter proper. The kernel is designed by frequency sampling on a grid of
// 2 x FFTLength points and windowed, so the window smears the response by at most
// half a band-resolution bin; it is applied with FFTs of 4 x FFTLength in blocks of
// 2 x FFTLength frames.
struct TMMEqualizer::Engine {
  int n = 0;         // FFTLength
  int channels = 0;
  int rate = 0;
  int block = 0;     // frames per convolution block, 2n
  int fftSize = 0;   // 4n
  float* time = nullptr;
  fftwf_complex* freq = nullptr;
  fftwf_plan forward = nullptr, backward = nullptr;
  std::vector<std::complex<float>> kernel;  // fftSize / 2 + 1 bins, scaled by 1 / fftSize
  // Per channel: input gathered for the next block, the tail carried into the next block,
  // and output ready to hand out.
  std::vector<std::vector<float>> input, overlap, output;
  int inputFill = 0;
  int outputRead = 0, outputFill = 0;

  Engine(int fftLength, int channelCount) : n(fftLength), channels(channelCount) {
    block = 2 * n;
    fftSize = 4 * n;
    time = fftwf_alloc_real(fftSize);
    freq = fftwf_alloc_complex(fftSize / 2 + 1);
    {
      std::lock_guard lock(fftwPlannerLock());
      forward = fftwf_plan_dft_r2c_1d(fftSize, time, freq, FFTW_ESTIMATE);
      backward = fftwf_plan_dft_c2r_1d(fftSize, freq, time, FFTW_ESTIMATE);
    }
    // overlap holds fftSize - block = 2n samples, the most that a 2n-frame block convolved with a
    // 2n-tap kernel can reach past the block.
    input.assign(channels, std::vector<float>(block));
    overlap.assign(channels, std::vector<float>(fftSize - block));
    output.assign(channels, std::vector<float>(block));
    reset();
  }
  ~Engine() {
    {
      std::lock_guard lock(fftwPlannerLock());
      fftwf_destroy_plan(forward);
      fftwf_destroy_plan(backward);
    }
    fftwf_free(time);
    fftwf_free(freq);
  }

  void reset() {
    for (auto& v : overlap) std::fill(v.begin(), v.end(), 0.f);
    for (auto& v : output) std::fill(v.begin(), v.end(), 0.f);
    inputFill = 0;
    // One block of silence is always owed: the output runs one block behind the input.
    outputRead = 0;
    outputFill = block;
  }

  void design(const Settings& s, int streamRate) {
    rate = streamRate;
    const int grid = 2 * n;
    std::vector<float> gains(grid / 2 + 1, 0.f);
    for (int k = 0; k <= grid / 2; ++k) {
      // Frequency of bin k: with n = 256 and a 48000 Hz stream, grid = 512 and the bins lie 93.75
      // Hz apart, so k = 2 is 187.5 Hz.
      const double f = double(k) * rate / grid;
      double db = 0;
      for (const auto& band : s.Filters)
        if (band.Enabled && f >= band.f1 && f <= band.f2) db += band.Gain;
      // The gains of every enabled band that contains f add in dB before conversion: two bands of
      // +6 dB give +12 dB, a factor of about 3.98, while a frequency in no band keeps a factor of
      // 1.
      gains[k] = float(std::pow(10.0, db / 20.0));
    }
    // Zero-phase impulse response of the sampled response, then centred and windowed.
    std::vector<float> h0(grid);
    fftwf_complex* spec = fftwf_alloc_complex(grid / 2 + 1);
    for (int k = 0; k <= grid / 2; ++k) {
      spec[k][0] = gains[k];
      spec[k][1] = 0;
    }
    fftwf_plan plan;
    {
      std::lock_guard lock(fftwPlannerLock());
      plan = fftwf_plan_dft_c2r_1d(grid, spec, h0.data(), FFTW_ESTIMATE);
    }
    fftwf_execute(plan);
    {
      std::lock_guard lock(fftwPlannerLock());
      fftwf_destroy_plan(plan);
    }
    fftwf_free(spec);
    // The kernel fills only the first grid = 2n samples; the rest stays zero, so the forward
    // transform below is already zero-padded to fftSize.
    std::fill(time, time + fftSize, 0.f);
    const auto w = TMMFFTWindow(s.Window);
    // Shifting by n moves the zero-phase response's peak from index 0 to index n, the window's
    // centre; dividing by grid normalises FFTW's unscaled inverse transform.
    for (int i = 0; i < grid; ++i) time[i] = h0[(i - n + grid) % grid] / grid * float(windowValue(w, i, grid));
    fftwf_execute(forward);
    kernel.resize(fftSize / 2 + 1);
    // The 1 / fftSize folded in here normalises the unscaled backward transform in convolveBlock.
    for (int k = 0; k <= fftSize / 2; ++k) kernel[k] = std::complex<float>(freq[k][0], freq[k][1]) / float(fftSize);
  }

  void convolveBlock() {
    for (int c = 0; c < channels; ++c) {
      std::copy(input[c].begin(), input[c].end(), time);
      // Zero-padding the 2n-frame block to 4n makes the circular convolution equal the linear one.
      std::fill(time + block, time + fftSize, 0.f);
      fftwf_execute(forward);
      auto* bins = reinterpret_cast<std::complex<float>*>(freq);
      for (int k = 0; k <= fftSize / 2; ++k) bins[k] *= kernel[k];
      fftwf_execute(backward);
      auto& tail = overlap[c];
      auto& out = output[c];
      // The first block samples are complete once the carry from earlier blocks is added; the
      // samples beyond them become the new carry.
      for (int i = 0; i < block; ++i) out[i] = time[i] + tail[i];
      // What reaches past this block carries into the next ones.
      const int tailLen = fftSize - block;
      for (int i = 0; i < tailLen; ++i) {
        const float carried = i + block < tailLen ? tail[i + block] : 0.f;
        tail[i] = carried + time[block + i];
      }
    }
    outputRead = 0;
    outputFill = block;
  }

  void process(float* samples, int frames) {
    int done = 0;
    while (done < frames) {
      // step stops at whichever comes first: the end of the caller's frames, the end of the input
      // block, or the end of the ready output. inputFill and outputRead both start at 0 and move
      // together, so a block is convolved exactly when its output has all been handed out.
      const int step = std::min({frames - done, block - inputFill, outputFill - outputRead});
      for (int i = 0; i < step; ++i) {
        float* frame = samples + size_t(done + i) * channels;
        for (int c = 0; c < channels; ++c) {
          input[c][inputFill + i] = frame[c];
          // Each input sample is taken before the output overwrites the same frame, which lets one
          // pass work in place.
          frame[c] = output[c][outputRead + i];
        }
      }
      done += step;
      inputFill += step;
      outputRead += step;
      if (inputFill == block) {
        convolveBlock();
        inputFill = 0;
      }
    }
  }
};

TMMEqualizer::TMMEqualizer() = default;
TMMEqualizer::~TMMEqualizer() = default;

// For example, an FFT length of 48 fails as not a power of two, 65536 fails as above
// kMaxFFTLength, and a window outside fwRectangular to fwParzen fails as unknown.
void TMMEqualizer::Validate(const Settings& s) {
  if (!isPowerOfTwo(s.FFTLength) || s.FFTLength < kMinFFTLength || s.FFTLength > kMaxFFTLength)
    throw EqualizerError("FFT length " + std::to_string(s.FFTLength) + " is not a power of two from " +
                         std::to_string(kMinFFTLength) + " to " + std::to_string(kMaxFFTLength));
  if (s.SampleRate <= 0 || s.SampleRate > kMaxSampleRate)
    throw EqualizerError("sample rate " + std::to_string(s.SampleRate) + " is out of range");
  if (s.Window < int(TMMFFTWindow::fwRectangular) || s.Window > int(TMMFFTWindow::fwParzen))
    throw EqualizerError("window " + std::to_string(s.Window) + " is unknown");
  for (const auto& band : s.Filters)
    if (!std::isfinite(band.f1) || !std::isfinite(band.f2) || !std::isfinite(band.Gain))
      throw EqualizerError("a band value is not a finite number");
}

TMMEqualizer::Settings TMMEqualizer::settings() const {
  std::lock_guard lock(mutex_);
  return s_;
}

void TMMEqualizer::assign(const Settings& s) {
  Validate(s);
  std::lock_guard lock(mutex_);
  s_ = s;
  markChanged();
}

void TMMEqualizer::markChanged() { dirty_ = true; }

int TMMEqualizer::FFTLength() const { return settings().FFTLength; }
int TMMEqualizer::SampleRate() const { return settings().SampleRate; }
TMMFFTWindow TMMEqualizer::Window() const { return TMMFFTWindow(settings().Window); }
QString TMMEqualizer::Description() const { return settings().Description; }
std::vector<TMMEQFilter> TMMEqualizer::Filters() const { return settings().Filters; }

QString TMMEqualizer::BandName(int index) const {
  const QString band = QStringLiteral("Band %1").arg(index + 1);
  const std::vector<TMMEQFilter> bands = Filters();
  if (index < 0 || index >= int(bands.size())) return band;
  return band + QStringLiteral(", %1 to %2 Hz").arg(std::lround(bands[size_t(index)].f1)).arg(std::lround(bands[size_t(index)].f2));
}

void TMMEqualizer::setFFTLength(int value) {
  Settings s = settings();
  s.FFTLength = value;
  assign(s);
}
void TMMEqualizer::setSampleRate(int value) {
  Settings s = settings();
  s.SampleRate = value;
  assign(s);
}
void TMMEqualizer::setWindow(int value) {
  Settings s = settings();
  s.Window = value;
  assign(s);
}
void TMMEqualizer::setDescription(const QString& value) {
  std::lock_guard lock(mutex_);
  // The description does not enter the design, so no redesign is marked.
  s_.Description = value;
}
void TMMEqualizer::setFilters(std::vector<TMMEQFilter> filters) {
  Settings s = settings();
  s.Filters = std::move(filters);
  assign(s);
}

int TMMEqualizer::FilterCount() const {
  std::lock_guard lock(mutex_);
  return int(s_.Filters.size());
}

bool TMMEqualizer::setGain(int index, float gain) {
  std::lock_guard lock(mutex_);
  // Checks the index and the gain itself instead of calling Validate, and changes s_ in place
  // under the same lock.
  if (index < 0 || index >= int(s_.Filters.size()) || !std::isfinite(gain)) return false;
  s_.Filters[index].Gain = gain;
  markChanged();
  return true;
}

void TMMEqualizer::Open() {
  std::lock_guard lock(mutex_);
  if (open_) return;
  open_ = true;
  // Dropping the engine makes the next process call build a new one, which starts from silence.
  engine_.reset();
  dirty_ = true;
}

void TMMEqualizer::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
  engine_.reset();
}

bool TMMEqualizer::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void TMMEqualizer::reset() {
  std::lock_guard lock(mutex_);
  if (engine_) engine_->reset();
}

// FFTLength 256 gives 768 frames: 512 for the block and 256 for the kernel's centre.
int TMMEqualizer::latencyFrames() const {
  std::lock_guard lock(mutex_);
  if (!open_) return 0;
  // One block of buffering plus the kernel's centre.
  return 3 * s_.FFTLength;
}

void TMMEqualizer::process(float* samples, int frames, int channels, int rate) {
  // An unusable call returns before taking the lock and changes nothing, not even SampleRate.
  if (frames <= 0 || channels <= 0 || rate <= 0 || rate > kMaxSampleRate) return;
  std::lock_guard lock(mutex_);
  s_.SampleRate = rate;
  if (!open_) return;
  // The lock stays held through all the filtering, so settings edits from the main thread wait
  // until the current call finishes.
  if (!engine_ || engine_->n != s_.FFTLength || engine_->channels != channels) {
    engine_ = std::make_unique<Engine>(s_.FFTLength, channels);
    dirty_ = true;
  }
  // A rate change alone forces a redesign, since the bins' frequencies depend on the rate.
  if (dirty_ || engine_->rate != rate) {
    engine_->design(s_, rate);
    dirty_ = false;
  }
  engine_->process(samples, frames);
}

std::vector<TMMEQFilter> TMMEqualizer::StandardBands() {
  // Band edges at 20 Hz x 2^(10 k / 16): sixteen equal steps on a log scale to 20480 Hz.
  std::vector<TMMEQFilter> bands;
  for (int k = 0; k < 16; ++k) {
    const double lo = 20.0 * std::pow(2.0, 10.0 * k / 16);
    const double hi = 20.0 * std::pow(2.0, 10.0 * (k + 1) / 16);
    // With rounding, k = 0 gives 20 to 31 Hz (from 30.84) and k = 15 ends at 20480 Hz; each band's
    // hi equals the next band's lo before rounding, so neighbouring edges match.
    bands.push_back(TMMEQFilter{float(std::round(lo)), float(std::round(hi)), 0.f, true});
  }
  return bands;
}

}  // namespace qv
