#pragma once
// MP3 tracks reach the disc as CD audio decoded while the burn runs. Each reader owns its
// decoder, so measuring and reading may happen on any thread and at the same time.
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/mp3decode/mp3decoder.h"

// The number of CD audio bytes (44,100 Hz, 16-bit stereo) that TGetMP3DecodedData delivers
// for the file before its zero padding. Throws qv::Mp3DecodeError (naming the file) when
// the file cannot be opened or holds no decodable audio, or once `stop` is set.
int64_t GetMP3DecodedSize(const QString& fileName, const std::atomic<bool>* stop = nullptr);

class TGetMP3DecodedData {
 public:
  // Throws qv::Mp3DecodeError when the file cannot be opened as MP3.
  explicit TGetMP3DecodedData(const QString& fileName);
  ~TGetMP3DecodedData();

  // Fills exactly count bytes, continuing where the previous call stopped; past the end
  // of the audio the rest is silence. Throws qv::Mp3DecodeError on a decoder failure.
  void Read(void* buffer, int64_t count);

 private:
  std::unique_ptr<qv::Mp3Decoder> decoder_;
};
