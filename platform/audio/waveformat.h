#pragma once
// A PCM format as the format chooser and the converter name it, and its 18-byte
// record (the WAVE format record with an empty extension) in which the ripper keeps
// the converter's output format.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace qv {

struct WaveFormat {
  uint32_t SampleRate = 44100;
  uint16_t Channels = 2;
  uint16_t BitsPerSample = 16;

  uint16_t BlockAlign() const { return uint16_t(Channels * BitsPerSample / 8); }
  bool operator==(const WaveFormat&) const = default;
  // "44100 Hz, 16 Bit, Stereo"
  QString Text() const;
  QByteArray ToRecord() const;
  // None for a record that is not PCM with a rate and channel count the converter takes.
  static std::optional<WaveFormat> FromRecord(const QByteArray& record);
  bool Valid() const;
};

}  // namespace qv
