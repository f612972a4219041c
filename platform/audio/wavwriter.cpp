#include "platform/audio/wavwriter.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace qv {

QByteArray WavWriter::Header(const WaveFormat& format, int64_t dataBytes) {
  const uint32_t size = uint32_t(std::clamp<int64_t>(dataBytes, 0, 0xFFFFFFFFll - 36));
  QByteArray h(44, '\0');
  auto put32 = [&](int at, uint32_t v) { qToLittleEndian<uint32_t>(v, h.data() + at); };
  auto put16 = [&](int at, uint16_t v) { qToLittleEndian<uint16_t>(v, h.data() + at); };
  std::memcpy(h.data(), "RIFF", 4);
  put32(4, size + 36 + (size & 1));  // the pad byte of an odd data chunk counts
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, format.Channels);
  put32(24, format.SampleRate);
  put32(28, format.SampleRate * format.BlockAlign());
  put16(32, format.BlockAlign());
  put16(34, format.BitsPerSample);
  std::memcpy(h.data() + 36, "data", 4);
  put32(40, size);
  return h;
}

bool WavWriter::Open(const QString& fileName, const WaveFormat& format) {
  Close();
  format_ = format;
  data_ = 0;
  file_.setFileName(fileName);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  if (file_.write(Header(format_, 0)) == 44) return true;
  file_.close();
  return false;
}

bool WavWriter::Write(const char* data, qint64 bytes) {
  if (!file_.isOpen()) return false;
  const qint64 written = file_.write(data, bytes);
  if (written > 0) data_ += written;
  return written == bytes;
}

bool WavWriter::Close() {
  if (!file_.isOpen()) return true;
  // An odd-sized data chunk is padded to keep the RIFF chunks word-aligned.
  bool ok = (data_ % 2 == 0 || file_.write("\0", 1) == 1) && file_.flush();
  ok = ok && file_.seek(0) && file_.write(Header(format_, data_)) == 44 && file_.flush();
  file_.close();
  return ok;
}

}  // namespace qv
