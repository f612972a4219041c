#pragma once
// The wave file writer: PCM of one WaveFormat into a RIFF/WAVE file with a 44-byte
// header whose sizes are filled in when the file is closed.
#include <QFile>
#include <QString>
#include <cstdint>

#include "platform/audio/waveformat.h"

namespace qv {

class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter() { Close(); }

  // Creates (or truncates) the file and writes a header for no data yet.
  bool Open(const QString& fileName, const WaveFormat& format);
  bool IsOpen() const { return file_.isOpen(); }
  // False when not all of it reached the file (a full disk); the file stays open.
  bool Write(const char* data, qint64 bytes);
  // Fills in the sizes and closes; false when the header could not be written.
  bool Close();
  int64_t DataBytes() const { return data_; }
  QString ErrorString() const { return file_.errorString(); }

  // The header for `dataBytes` of audio (capped at what a RIFF size can hold).
  static QByteArray Header(const WaveFormat& format, int64_t dataBytes);

 private:
  QFile file_;
  WaveFormat format_;
  int64_t data_ = 0;
};

}  // namespace qv
