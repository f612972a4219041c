/*
 * Sizes and times for the scan window: ScannedBytes predicts from the frame headers how much PCM a
 * decode yields, DecodeWithoutOutput measures that by decoding, and MMTimeText formats how long it
 * took.
 */
#include "app/mp3tools/mpegscan.h"

#include <algorithm>
#include <vector>

#include "platform/audio/mpegfile.h"
#include "platform/mp3decode/mp3decoder.h"

namespace qv {

namespace {
constexpr int kBufferBytes = 100000;
}

int64_t ScannedBytes(int version, int channels, int64_t frames) {
  // MPEG-1 stereo with 1000 frames gives 2 x 1000 x 2304 = 4,608,000 bytes.
  return int64_t(channels) * frames * (version == 1 ? 2304 : 1152);
}

int64_t ScannedBytes(const TMPEGFile& file) { return ScannedBytes(file.Version(), file.Channels(), file.Frames()); }

void DecodeWithoutOutput(const QString& mp3, TMMTrigger::Control& control) {
  TMPEGFile info;
  const int64_t total = info.SetFileName(mp3) ? info.Samples() : 0;
  Mp3Decoder decoder(mp3, Mp3Output::Native);
  const int frameBytes = 2 * decoder.sourceChannels();
  std::vector<uint8_t> buffer(kBufferBytes);
  int64_t decoded = 0;
  while (!control.Cancelled()) {
    const int64_t n = decoder.read(buffer.data(), kBufferBytes);
    if (n <= 0) break;
    control.AddCount(n);
    // Dividing by frameBytes turns bytes into sample frames: stereo uses 4 bytes each, so 400,000
    // bytes against 1,000,000 samples shows 10%.
    decoded += n;
    // A file whose length is unknown shows no progress rather than dividing by zero.
    if (total > 0) control.SetProgress(int(std::min<int64_t>(100, decoded / frameBytes * 100 / total)));
  }
}

QString MMTimeText(int64_t ms) {
  if (ms < 0) ms = 0;
  const int millis = int(ms % 1000), seconds = int(ms / 1000 % 60), minutes = int(ms / 60000 % 60);
  // 3725004 ms gives "1:02:05.004", 65432 ms gives "1:05.432", and a negative time shows as
  // "0:00.000".
  if (ms < 3600000) return QString::asprintf("%d:%2.2d.%3.3d", int(ms / 60000), seconds, millis);
  return QString::asprintf("%lld:%2.2d:%2.2d.%3.3d", static_cast<long long>(ms / 3600000), minutes, seconds, millis);
}

}  // namespace qv
