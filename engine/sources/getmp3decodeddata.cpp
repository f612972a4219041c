#include "engine/sources/getmp3decodeddata.h"

#include <cstring>

int64_t GetMP3DecodedSize(const QString& fileName, const std::atomic<bool>* stop) {
  return qv::Mp3Decoder::measure(fileName, stop);
}

TGetMP3DecodedData::TGetMP3DecodedData(const QString& fileName)
    : decoder_(std::make_unique<qv::Mp3Decoder>(fileName)) {}

TGetMP3DecodedData::~TGetMP3DecodedData() = default;

void TGetMP3DecodedData::Read(void* buffer, int64_t count) {
  if (count <= 0) return;
  auto* dest = static_cast<uint8_t*>(buffer);
  const int64_t got = decoder_->read(dest, count);
  // A track's size is whole sectors and may exceed the decoded audio: the tail is silence.
  if (got < count) std::memset(dest + got, 0, size_t(count - got));
}
