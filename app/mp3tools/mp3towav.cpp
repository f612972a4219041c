#include "app/mp3tools/mp3towav.h"

#include <algorithm>
#include <vector>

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
    frames += n / format.BlockAlign();
    if (totalFrames > 0) control.SetProgress(int(std::min<int64_t>(100, (frames * 100 + totalFrames / 2) / totalFrames)));
  }
  writer.Finish();
  control.SetProgress(100);
}

}  // namespace qv
