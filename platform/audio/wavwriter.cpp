#include "platform/audio/wavwriter.h"

#include <QtEndian>
#include <cstring>

namespace qv {

namespace {

constexpr int kHeaderSize = 44;
// The RIFF size counts the 36 header bytes after it and the data; it has 32 bits.
constexpr int64_t kMaxData = int64_t(0xFFFFFFFFu) - 36 - 1;

}  // namespace

QByteArray WavWriter::Header(const WaveFormat& f, int64_t dataSize) {
  QByteArray h(kHeaderSize, '\0');
  char* p = h.data();
  auto put32 = [](char* at, uint32_t v) { qToLittleEndian<uint32_t>(v, at); };
  auto put16 = [](char* at, uint16_t v) { qToLittleEndian<uint16_t>(v, at); };
  std::memcpy(p, "RIFF", 4);
  // An odd data size is followed by a pad byte, which the RIFF size counts.
  put32(p + 4, uint32_t(36 + dataSize + (dataSize & 1)));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  put32(p + 16, 16);
  put16(p + 20, 1);
  put16(p + 22, f.Channels);
  put32(p + 24, f.SampleRate);
  put32(p + 28, f.SampleRate * f.BlockAlign());
  put16(p + 32, f.BlockAlign());
  put16(p + 34, f.BitsPerSample);
  std::memcpy(p + 36, "data", 4);
  put32(p + 40, uint32_t(dataSize));
  return h;
}

WavWriter::WavWriter(const QString& fileName, const WaveFormat& format) : fileName_(fileName), format_(format) {
  if (format.Channels < 1 || format.SampleRate == 0 || (format.BitsPerSample != 8 && format.BitsPerSample != 16))
    throw WavWriteError(QStringLiteral("Cannot write %1: unsupported format %2").arg(fileName, format.Text()));
  if (!file_.Open(fileName))
    throw WavWriteError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file_.ErrorString()));
  if (!file_.Write(Header(format_, 0))) fail(file_.ErrorString());
}

WavWriter::~WavWriter() {
  if (!finished_) file_.Cancel();
}

void WavWriter::fail(const QString& what) {
  file_.Cancel();
  throw WavWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName_, what));
}

void WavWriter::Write(const char* data, int64_t bytes) {
  if (bytes <= 0) return;
  if (dataSize_ + bytes > kMaxData) fail(QStringLiteral("The audio is too long for a WAV file."));
  if (!file_.Write(data, size_t(bytes))) fail(file_.ErrorString());
  dataSize_ += bytes;
}

void WavWriter::Finish() {
  if (finished_) return;
  if ((dataSize_ & 1) && !file_.Write("\0", 1)) fail(file_.ErrorString());
  const QByteArray header = Header(format_, dataSize_);
  if (!file_.WriteAt(0, header.constData(), size_t(header.size()))) fail(file_.ErrorString());
  // The rename puts the new file in place in one step: there is never no target at all.
  if (!file_.Commit()) fail(file_.ErrorString());
  finished_ = true;
}

}  // namespace qv
