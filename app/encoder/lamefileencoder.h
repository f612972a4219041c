#pragma once
// The track copy's "MP3" output: the CD audio the copy reads, encoded by the LAME
// component into a new file. The engine only knows the encoder seam; the main program
// installs this encoder into it at start.
#include <QFile>
#include <QString>
#include <memory>
#include <vector>

#include "app/encoder/lamecoder.h"
#include "engine/tools/trackcopyencoder.h"

class TLameFileEncoder : public TAudioFileEncoder {
 public:
  // Creates fileName (never replacing a file) and starts the encoder at the component's
  // own settings, with the header frame that gives players the exact length. Null with
  // the reason when either fails.
  static std::unique_ptr<TAudioFileEncoder> Open(const QString& fileName, QString* error);
  ~TLameFileEncoder() override;

  bool Write(const uint8_t* pcm, size_t bytes) override;
  bool Finish() override;

 private:
  TLameFileEncoder() = default;
  bool Encode(const uint8_t* pcm, uint32_t bytes);

  TLameCoder coder_;
  QFile file_;
  std::vector<uint8_t> out_;
  // The start of a chunk the copy's blocks have not completed yet.
  std::vector<uint8_t> pending_;
  size_t pendingBytes_ = 0;
  uint32_t chunkBytes_ = 0;
  bool failed_ = false;
};

// Installs TLameFileEncoder as the track copy's "MP3" encoder.
void InstallTrackCopyMp3Encoder();
