/*
 * Makes a PCM WAV file from an MP3 or from another WAV file, with progress and cancellation.
 * ConvertToWav looks at the first 12 bytes: a WAVE header leads to a byte-for-byte copy of an 8-
 * or 16-bit PCM data chunk under the same format, and anything else goes to DecodeMp3ToWav. That
 * decoder path writes 16-bit output at the source's rate and channels. Both loops work in
 * 32768-byte buffers, check for a cancel each pass and return without calling Finish when
 * cancelled.
 */
#include "app/mp3tools/mp3towav.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "app/media/fileerrors.h"
#include "platform/audio/wavfile.h"

#include "platform/audio/mpegfile.h"
#include "platform/audio/wavwriter.h"
#include "platform/mp3decode/mp3decoder.h"

namespace qv {

namespace {
constexpr int kBufferBytes = 32768;
}

void DecodeMp3ToWav(const QString& mp3, const QString& wav, TMMTrigger::Control& control) {
  // The frame scan gives the exact length the decode will reach, for the progress.
  TMPEGFile info;
  // When the scan fails, totalFrames is 0 and only the final 100 is reported.
  const int64_t totalFrames = info.SetFileName(mp3) ? info.Samples() : 0;
  Mp3Decoder decoder(mp3, Mp3Output::Native);
  const WaveFormat format{uint32_t(decoder.sourceRate()), uint16_t(decoder.sourceChannels()), 16};
  WavWriter writer(wav, format);
  std::vector<uint8_t> buffer(kBufferBytes);
  int64_t frames = 0;
  for (;;) {
    if (control.Cancelled()) return;
    const int64_t n = decoder.read(buffer.data(), kBufferBytes);
    if (n <= 0) break;
    writer.Write(reinterpret_cast<const char*>(buffer.data()), n);
    // A full 16-bit stereo buffer, block align 4, adds 8192 frames.
    frames += n / format.BlockAlign();
    // Rounded to the nearest percent and capped at 100, since the decode can run past the scanned
    // length; 1 of 3 frames gives (100 + 1) / 3 = 33.
    if (totalFrames > 0) control.SetProgress(int(std::min<int64_t>(100, (frames * 100 + totalFrames / 2) / totalFrames)));
  }
  writer.Finish();
  control.SetProgress(100);
}

void ConvertToWav(const QString& audio, const QString& wav, TMMTrigger::Control& control) {
  bool wave = false;
  {
    // A pipe or device in the source's place is named, never waited for.
    QFile probe;
    OpenForReading(probe, audio);
    char head[12] = {};
    // A file shorter than 12 bytes, or one without the header, is taken as an MP3.
    wave = probe.read(head, 12) == 12 && HasWaveHeader(head);
  }
  if (!wave) {
    DecodeMp3ToWav(audio, wav, control);
    return;
  }
  QString why;
  const std::optional<WavDataChunk> source = FindWavData(audio, &why);
  if (!source) throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(audio, why).toStdString());
  const WaveFormat format{source->SampleRate, source->Channels, source->BitsPerSample};
  // The block align must match channels and sample size so the copied bytes fit the header the
  // writer gives them.
  if (source->FormatTag != 1 || (format.BitsPerSample != 8 && format.BitsPerSample != 16) || format.Channels < 1 ||
      format.SampleRate == 0 || source->BlockAlign != format.BlockAlign())
    throw std::runtime_error(QStringLiteral("Cannot convert %1: not 8- or 16-bit PCM").arg(audio).toStdString());
  QFile in;
  OpenForReading(in, audio);
  if (!in.seek(source->DataOffset)) throw std::runtime_error(QStringLiteral("Read error in %1").arg(audio).toStdString());
  WavWriter writer(wav, format);
  std::vector<char> buffer(kBufferBytes);
  int64_t done = 0;
  while (done < source->DataSize) {
    if (control.Cancelled()) return;
    const int64_t n = in.read(buffer.data(), std::min<int64_t>(kBufferBytes, source->DataSize - done));
    // A file shorter than its header's data size ends here as a read error.
    if (n <= 0) throw std::runtime_error(QStringLiteral("Read error in %1").arg(audio).toStdString());
    writer.Write(buffer.data(), n);
    done += n;
    // DataSize is above zero whenever the loop runs, so this division is defined.
    control.SetProgress(int(done * 100 / source->DataSize));
  }
  writer.Finish();
  control.SetProgress(100);
}

}  // namespace qv
