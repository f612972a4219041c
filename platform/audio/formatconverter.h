#pragma once
// The format converter: 16-bit PCM of one rate and channel count into another
// WaveFormat (rate through libsoxr, channels by averaging or doubling, 8 or 16 bits).
// It streams: Convert as often as audio arrives, then Flush once for the
// resampler's tail.
#include <QByteArray>
#include <memory>
#include <vector>
#include <stdexcept>

#include "platform/audio/waveformat.h"

namespace qv {

class FormatConverterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FormatConverter {
 public:
  // Throws FormatConverterError for a format it cannot make.
  FormatConverter(WaveFormat input, WaveFormat output);
  ~FormatConverter();

  // Appends the converted form of `bytes` (whole input frames; a partial frame at the
  // end is kept for the next call) to out.
  void Convert(const char* data, size_t bytes, QByteArray& out);
  void Flush(QByteArray& out);

  const WaveFormat& Input() const { return in_; }
  const WaveFormat& Output() const { return out_; }

 private:
  void Emit(const int16_t* frames, size_t count, QByteArray& out);
  struct Resampler;

  WaveFormat in_, out_;
  std::unique_ptr<Resampler> soxr_;
  QByteArray partial_;
  std::vector<int16_t> mixed_, resampled_;
};

}  // namespace qv
