#pragma once
// A WAV file as a source of the wave output: 16-bit PCM of one or two channels, played
// as stereo float at the file's own rate (mono on both sides).
#include <QFile>
#include <QString>
#include <mutex>

#include "platform/audio/mmaudiofile.h"
#include "platform/audio/wavfile.h"

namespace qv {

class TMMWaveFile : public TMMAudioSource {
 public:
  QString FileName() const;
  // Naming a file closes the open one.
  void setFileName(const QString& name);

  void open() override;
  void close();
  int SampleRate() override;
  int64_t Length() override;
  int64_t Position() override;
  int read(float* stereo, int frames) override;

 private:
  void openLocked();
  mutable std::mutex mutex_;
  QString fileName_;
  QFile file_;
  WavDataChunk wav_;
  bool open_ = false;
  int64_t frame_ = 0;
};

}  // namespace qv
