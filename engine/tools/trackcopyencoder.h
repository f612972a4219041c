#pragma once
// Where the track copy's "MP3" output gets its encoder. The engine knows no encoder; the
// main program installs one at start. Without one, the "MP3" choice is refused.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Takes CD audio (44,100 Hz, 16-bit stereo, little-endian) and writes the encoded file.
class TAudioFileEncoder {
 public:
  virtual ~TAudioFileEncoder() = default;
  virtual bool Write(const uint8_t* pcm, size_t bytes) = 0;
  // Flushes and closes the file; false when that failed.
  virtual bool Finish() = 0;
};

// Opens an encoder writing to fileName; null (with the reason) when it cannot.
using TAudioFileEncoderFactory = std::function<std::unique_ptr<TAudioFileEncoder>(const QString& fileName, QString* error)>;

void SetTrackCopyMp3Encoder(TAudioFileEncoderFactory factory);
TAudioFileEncoderFactory TrackCopyMp3Encoder();
