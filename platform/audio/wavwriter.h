#pragma once
// Writes 16-bit (or 8-bit) PCM as a RIFF/WAVE file. The audio goes to a temporary file
// beside the target (TSaveFile), which takes the target's name only when Finish completes
// it, so a failed or cancelled write leaves whatever the target was before, and a failure
// names the system's reason ("No space left on device").
#include <QString>
#include <cstdint>
#include <stdexcept>

#include "platform/audio/waveformat.h"
#include "platform/paths/savefile.h"

namespace qv {

class WavWriteError : public std::runtime_error {
 public:
  explicit WavWriteError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

class WavWriter {
 public:
  // Throws WavWriteError when the file cannot be created.
  WavWriter(const QString& fileName, const WaveFormat& format);
  // Without Finish, the temporary file is removed.
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Appends audio bytes. Throws WavWriteError when the disk refuses them or the data
  // would pass what a RIFF size field can count.
  void Write(const char* data, int64_t bytes);
  // Completes the header and puts the file in place (replacing an existing one).
  void Finish();

  // The 44-byte header for `dataSize` bytes of audio, for writers that stream their own file.
  static QByteArray Header(const WaveFormat& format, int64_t dataSize);

  int64_t DataSize() const { return dataSize_; }
  const WaveFormat& Format() const { return format_; }

 private:
  [[noreturn]] void fail(const QString& what);
  QString fileName_;
  WaveFormat format_;
  TSaveFile file_;
  int64_t dataSize_ = 0;
  bool finished_ = false;
};

}  // namespace qv
