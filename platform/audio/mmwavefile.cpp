/*
 * Plays a WAV file's data chunk under one mutex. Opening validates the header that FindWavData
 * finds, reopens the file as a regular file and rewinds. Each read seeks to the current frame and
 * converts little-endian 16-bit samples to stereo floats. Length and Position return 0 until an
 * open succeeds, and SampleRate opens the file first, so it can throw.
 */
#include "platform/audio/mmwavefile.h"

#include <QtEndian>
#include <algorithm>
#include <vector>

#include "platform/paths/regularfile.h"

namespace qv {

QString TMMWaveFile::FileName() const {
  std::lock_guard lock(mutex_);
  return fileName_;
}

void TMMWaveFile::setFileName(const QString& name) {
  std::lock_guard lock(mutex_);
  // Naming the same file again keeps the open file and its position.
  if (name == fileName_) return;
  file_.close();
  open_ = false;
  fileName_ = name;
}

void TMMWaveFile::open() {
  std::lock_guard lock(mutex_);
  openLocked();
}

void TMMWaveFile::openLocked() {
  if (open_) {
    // Each start plays from the beginning.
    frame_ = 0;
    return;
  }
  QString why;
  const std::optional<WavDataChunk> wav = FindWavData(fileName_, &why);
  if (!wav) throw AudioSourceError(QStringLiteral("Cannot play %1: %2").arg(fileName_, why));
  // A rejected header throws before wav_, frame_ or open_ change.
  if (wav->FormatTag != 1 || wav->BitsPerSample != 16 || wav->Channels < 1 || wav->Channels > 2 || wav->SampleRate == 0)
    throw AudioSourceError(QStringLiteral("Cannot play %1: not 16-bit PCM with one or two channels").arg(fileName_));
  // The frame size the header names must be the one its channels and bits make: a block
  // align of 0 (or any other) would leave lengths and positions without a measure.
  if (wav->BlockAlign != wav->Channels * 2)
    throw AudioSourceError(QStringLiteral("Cannot play %1: its header gives a block align of %2 bytes, where %3 channel(s) "
                                          "of 16 bits take %4")
                               .arg(fileName_)
                               .arg(wav->BlockAlign)
                               .arg(wav->Channels)
                               .arg(wav->Channels * 2));
  // Opened again for playing: only while it is still a regular file.
  if (!OpenRegularFile(file_, fileName_, &why)) throw AudioSourceError(QStringLiteral("Cannot play %1: it %2").arg(fileName_, why));
  wav_ = *wav;
  frame_ = 0;
  open_ = true;
}

void TMMWaveFile::close() {
  std::lock_guard lock(mutex_);
  file_.close();
  open_ = false;
}

int TMMWaveFile::SampleRate() {
  std::lock_guard lock(mutex_);
  openLocked();
  return int(wav_.SampleRate);
}

int64_t TMMWaveFile::Length() {
  std::lock_guard lock(mutex_);
  if (!open_) return 0;
  // Whole frames times 1000 over the rate: 176400 bytes of 16-bit stereo at 44100 Hz are 44100
  // frames, or 1000 ms.
  return wav_.DataSize / wav_.BlockAlign * 1000 / wav_.SampleRate;
}

int64_t TMMWaveFile::Position() {
  std::lock_guard lock(mutex_);
  return open_ ? frame_ * 1000 / wav_.SampleRate : 0;
}

int TMMWaveFile::read(float* stereo, int frames) {
  std::lock_guard lock(mutex_);
  if (!open_ || frames <= 0) return 0;
  const int channels = wav_.Channels;
  const int64_t total = wav_.DataSize / (2 * channels);
  // Frames left before the end of the data: a request past it gets fewer frames, and 0 at the end.
  const int n = int(std::min<int64_t>(frames, total - frame_));
  if (n <= 0) return 0;
  std::vector<int16_t> pcm(size_t(n) * channels);
  const int64_t bytes = int64_t(n) * 2 * channels;
  // On a failed seek or a short read, frame_ stays where it was, so the next call tries the same
  // frames again.
  if (!file_.seek(wav_.DataOffset + frame_ * 2 * channels) || file_.read(reinterpret_cast<char*>(pcm.data()), bytes) != bytes)
    return 0;
  qFromLittleEndian<int16_t>(pcm.data(), pcm.size(), pcm.data());
  for (int i = 0; i < n; ++i) {
    // Dividing by 32768 maps -32768..32767 to the range from -1 to just under 1; a mono sample
    // goes to both sides.
    const float left = pcm[size_t(i * channels)] / 32768.f;
    stereo[2 * i] = left;
    stereo[2 * i + 1] = channels == 2 ? pcm[size_t(i * 2 + 1)] / 32768.f : left;
  }
  frame_ += n;
  return n;
}

}  // namespace qv
