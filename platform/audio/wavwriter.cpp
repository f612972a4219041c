#include "platform/audio/wavwriter.h"

#include <QtEndian>
#include <cerrno>
#include <cstdio>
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

WavWriter::WavWriter(const QString& fileName, const WaveFormat& format)
    : fileName_(fileName), format_(format), part_(fileName + QStringLiteral(".part")) {
  if (format.Channels < 1 || format.SampleRate == 0 || (format.BitsPerSample != 8 && format.BitsPerSample != 16))
    throw WavWriteError(QStringLiteral("Cannot write %1: unsupported format %2").arg(fileName, format.Text()));
  if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw WavWriteError(QStringLiteral("Cannot create file \"%1\". %2").arg(part_.fileName(), part_.errorString()));
  if (part_.write(Header(format_, 0)) != kHeaderSize) fail(part_.errorString());
}

WavWriter::~WavWriter() {
  if (finished_) return;
  part_.close();
  part_.remove();
}

void WavWriter::fail(const QString& what) {
  throw WavWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName_, what));
}

void WavWriter::Write(const char* data, int64_t bytes) {
  if (bytes <= 0) return;
  if (dataSize_ + bytes > kMaxData) fail(QStringLiteral("The audio is too long for a WAV file."));
  if (part_.write(data, bytes) != bytes) fail(part_.errorString());
  dataSize_ += bytes;
}

void WavWriter::Finish() {
  if (finished_) return;
  if (dataSize_ & 1) {
    if (part_.write("\0", 1) != 1) fail(part_.errorString());
  }
  if (!part_.seek(0) || part_.write(Header(format_, dataSize_)) != kHeaderSize || !part_.flush())
    fail(part_.errorString());
  part_.close();
  if (part_.error() != QFileDevice::NoError) fail(part_.errorString());
  // rename() puts the new file in place in one step: there is never no target at all.
  if (::rename(QFile::encodeName(part_.fileName()).constData(), QFile::encodeName(fileName_).constData()) != 0)
    fail(QString::fromLocal8Bit(std::strerror(errno)));
  finished_ = true;
}

}  // namespace qv
