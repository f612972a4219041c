#pragma once
// The player's 16-band equalizer: a linear-phase FFT filter, applied by overlap-add at the
// rate of the stream that passes through it. Each band raises or lowers the frequencies
// from f1 to f2 by its gain in dB; overlapping bands add up. FFTLength sets how finely the
// response follows the bands: it is exact at the centres of bins rate / FFTLength wide,
// so a band two or more bins wide gets its gain in full. The band list is edited on the
// main thread while the audio thread filters; one lock keeps the two apart.
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace qv {

enum class TMMFFTWindow { fwRectangular = 0, fwHamming, fwHanning, fwBlackman, fwGaussian, fwWelch, fwParzen };

struct TMMEQFilter {
  float f1 = 0;
  float f2 = 0;
  float Gain = 0;  // dB
  bool Enabled = true;
  bool operator==(const TMMEQFilter&) const = default;
};

// An equalizer setting that cannot be used (FFT length, rate, window).
class EqualizerError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class TMMEqualizer {
 public:
  static constexpr int kMinFFTLength = 32;
  static constexpr int kMaxFFTLength = 32768;
  static constexpr int kMaxSampleRate = 384000;

  // Everything a file stores, taken or set as one piece.
  struct Settings {
    int FFTLength = 256;
    int SampleRate = 4000;
    int Window = int(TMMFFTWindow::fwHamming);
    QString Description;
    std::vector<TMMEQFilter> Filters;
    bool operator==(const Settings&) const = default;
  };

  TMMEqualizer();
  ~TMMEqualizer();
  TMMEqualizer(const TMMEqualizer&) = delete;
  TMMEqualizer& operator=(const TMMEqualizer&) = delete;

  // Throws EqualizerError for a value that cannot be used and then changes nothing.
  static void Validate(const Settings& s);
  Settings settings() const;
  void assign(const Settings& s);

  int FFTLength() const;
  void setFFTLength(int value);
  int SampleRate() const;
  void setSampleRate(int value);
  TMMFFTWindow Window() const;
  void setWindow(int value);
  QString Description() const;
  void setDescription(const QString& value);
  std::vector<TMMEQFilter> Filters() const;
  void setFilters(std::vector<TMMEQFilter> filters);
  int FilterCount() const;
  // False when there is no band `index`; nothing changes then.
  bool setGain(int index, float gain);

  // Open: the filter works on the audio. Closed: the audio passes untouched.
  void Open();
  void Close();
  bool isOpen() const;

  // Forgets the audio in flight, for a new file or a seek.
  void reset();
  // Frames by which the output lags the input while open.
  int latencyFrames() const;

  // Filters interleaved frames in place. `rate` is the stream's; it becomes SampleRate.
  void process(float* samples, int frames, int channels, int rate);

  // A sixteen-band layout covering 20 Hz to 20 kHz in steps of about two thirds of an
  // octave, every gain 0 dB: what the sliders work on when no file supplied bands.
  static std::vector<TMMEQFilter> StandardBands();

  // Band `index` (from 0) as people name it: "Band 1, 20 to 31 Hz"; "Band 1" alone when
  // there is no such band.
  QString BandName(int index) const;

 private:
  struct Engine;
  void markChanged();  // with mutex_ held
  mutable std::mutex mutex_;
  Settings s_;
  bool open_ = false;
  bool dirty_ = true;
  std::unique_ptr<Engine> engine_;
};

}  // namespace qv
