/*
 * Renders the 16-bit PCM of a WAV file's data chunk through the equalizer into a new WAV file of
 * the same format. Blocks are read, scaled to floats, filtered in place and converted back to
 * 16-bit samples for a WavWriter. The equalizer's delay is handled by dropping its first latency
 * frames of output and feeding the same count of silence after the source, so the output has the
 * source's frame count. Cancellation is checked once per block, and a cancelled render returns
 * without calling Finish.
 */
#include "app/mp3tools/eqrender.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "app/media/fileerrors.h"
#include "platform/audio/wavfile.h"
#include "platform/audio/wavwriter.h"

namespace qv {

namespace {

constexpr int kBlockFrames = 4096;

// The upper clamp stops 1.0 from becoming 32768, which int16_t cannot hold: (1 - 1/32768) * 32768
// = 32767, while -1.0 gives -32768.
int16_t ToSample(float v) { return int16_t(std::lround(std::clamp(v, -1.f, 1.f - 1.f / 32768.f) * 32768.f)); }

}  // namespace

void RenderThroughEqualizer(const QString& source, const QString& dest, const TMMEqualizer::Settings& settings,
                            TMMTrigger::Control& control) {
  QString why;
  const std::optional<WavDataChunk> wav = FindWavData(source, &why);
  // `why` carries the reason FindWavData gives.
  if (!wav) throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(source, why).toStdString());
  // Format tag 1 is PCM.
  if (wav->FormatTag != 1 || wav->BitsPerSample != 16 || wav->Channels < 1 || wav->Channels > 2 || wav->SampleRate == 0)
    throw std::runtime_error(QStringLiteral("The equalizer needs 16-bit PCM of one or two channels: %1").arg(source).toStdString());
  QFile in;
  OpenForReading(in, source);
  // Reading starts at the first sample of the data chunk.
  if (!in.seek(wav->DataOffset)) throw std::runtime_error(QStringLiteral("Read error in %1").arg(source).toStdString());

  const int channels = wav->Channels;
  const int rate = int(wav->SampleRate);
  TMMEqualizer eq;
  eq.assign(settings);
  eq.Open();
  const int latency = eq.latencyFrames();
  WavWriter writer(dest, WaveFormat{wav->SampleRate, uint16_t(channels), 16});

  // An odd trailing byte is dropped: 176400 bytes of stereo give 44100 frames.
  const int64_t totalFrames = wav->DataSize / (2 * channels);
  std::vector<int16_t> pcm(size_t(kBlockFrames) * channels);
  std::vector<float> samples(pcm.size());
  int64_t readFrames = 0;
  int64_t toSkip = latency;           // the filter's delay at the start
  int64_t tail = latency;             // silence that pushes its last samples out
  int64_t toWrite = totalFrames;      // exactly the source's length comes out
  // Example with a latency of 100 and 5000 frames: 4096 read, 100 skipped, 3996 written; 904 read
  // and written; 100 frames of silence push out the last 100.
  while (toWrite > 0) {
    if (control.Cancelled()) return;
    int frames = 0;
    if (readFrames < totalFrames) {
      frames = int(std::min<int64_t>(kBlockFrames, totalFrames - readFrames));
      const int64_t bytes = int64_t(frames) * 2 * channels;
      if (in.read(reinterpret_cast<char*>(pcm.data()), bytes) != bytes)
        throw std::runtime_error(QStringLiteral("Read error in %1").arg(source).toStdString());
      // Converts the file's little-endian samples in place.
      qFromLittleEndian<int16_t>(pcm.data(), frames * channels, pcm.data());
      for (int i = 0; i < frames * channels; ++i) samples[size_t(i)] = pcm[size_t(i)] / 32768.f;
      readFrames += frames;
    } else {
      // With the source and the silence both used up there is nothing left to feed.
      if (tail <= 0) break;
      frames = int(std::min<int64_t>(kBlockFrames, tail));
      std::fill(samples.begin(), samples.begin() + frames * channels, 0.f);
      tail -= frames;
    }
    eq.process(samples.data(), frames, channels, rate);
    const int skip = int(std::min<int64_t>(toSkip, frames));
    toSkip -= skip;
    // Capped by toWrite so the silence adds no frames beyond the source's length.
    const int out = int(std::min<int64_t>(frames - skip, toWrite));
    for (int i = 0; i < out * channels; ++i) pcm[size_t(i)] = ToSample(samples[size_t(skip * channels + i)]);
    qToLittleEndian<int16_t>(pcm.data(), out * channels, pcm.data());
    writer.Write(reinterpret_cast<const char*>(pcm.data()), int64_t(out) * 2 * channels);
    toWrite -= out;
    // The guard avoids dividing by zero for an empty data chunk.
    if (totalFrames > 0) control.SetProgress(int((totalFrames - toWrite) * 100 / totalFrames));
  }
  writer.Finish();
}

}  // namespace qv
