#include "engine/sources/windowswav.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

void BuildWavHeader(int32_t sampleRate, uint16_t bitsPerSample, int32_t dataSize, TWavHeader& header) {
  std::memcpy(header.RiffId, "RIFF", 4);
  header.RiffSize = qToLittleEndian(uint32_t(dataSize) + 36u);
  std::memcpy(header.WaveId, "WAVE", 4);
  std::memcpy(header.FmtId, "fmt ", 4);
  header.FmtSize = qToLittleEndian(uint32_t(16));
  header.FormatTag = qToLittleEndian(uint16_t(1));
  header.Channels = qToLittleEndian(uint16_t(2));
  header.SampleRate = qToLittleEndian(uint32_t(sampleRate));
  header.ByteRate = qToLittleEndian(uint32_t(std::lround(2.0 * sampleRate * bitsPerSample / 8.0)));
  header.BlockAlign = qToLittleEndian(uint16_t(std::lround(2.0 * bitsPerSample / 8.0)));
  header.BitsPerSample = qToLittleEndian(bitsPerSample);
  std::memcpy(header.DataId, "data", 4);
  header.DataSize = qToLittleEndian(uint32_t(dataSize));
}

TWavHeader CdAudioWavHeader(int64_t dataSize) {
  TWavHeader header{};
  BuildWavHeader(44100, 16, int32_t(std::min<int64_t>(dataSize, std::numeric_limits<int32_t>::max() - 36)), header);
  return header;
}

int64_t WriteWavHeader(QIODevice& stream, const TWavHeader& header) {
  if (!stream.seek(0)) return 0;
  if (stream.write(reinterpret_cast<const char*>(&header), sizeof header) != qint64(sizeof header)) return 0;
  return stream.pos();
}
