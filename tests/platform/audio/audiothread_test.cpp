// The chain's locks: an audio thread reads and filters while the main thread seeks,
// re-points the source and edits the bands, as during playback.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/mmaudiofile.h"
#include "platform/audio/mmequalizer.h"
#include <lame/lame.h>

#include <QFile>
#include <cmath>

#include "tests/support/test_env.h"

namespace qv {
namespace {

// A sine tone encoded in this process: a program started from a thread test would leave
// ThreadSanitizer blind to the main thread's locks (its child shares the address space
// until it execs).
QString EncodeTone(const QString& path, int kbps, double seconds) {
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, 44100);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, kbps);
  lame_set_quality(lame, 7);
  if (lame_init_params(lame) < 0) return {};
  const int frames = int(44100 * seconds);
  std::vector<short> left(frames), right(frames);
  for (int i = 0; i < frames; ++i) left[i] = right[i] = short(12000 * std::sin(2 * M_PI * 440 * i / 44100.0));
  std::vector<unsigned char> mp3(frames * 5 / 4 + 7200 + 7200);
  int n = lame_encode_buffer(lame, left.data(), right.data(), frames, mp3.data(), int(mp3.size()));
  n += lame_encode_flush(lame, mp3.data() + n, int(mp3.size()) - n);
  lame_close(lame);
  QFile f(path);
  if (n <= 0 || !f.open(QIODevice::WriteOnly)) return {};
  f.write(reinterpret_cast<const char*>(mp3.data()), n);
  return path;
}

TEST(AudioThreads, ReadingAndFilteringWhileTheMainThreadEdits) {
  const QString dir = test::tempDir();
  const QString a = EncodeTone(dir + "a.mp3", 128, 3.0);
  const QString b = EncodeTone(dir + "b.mp3", 64, 3.0);
  ASSERT_FALSE(a.isEmpty() || b.isEmpty());
  TMMAudioFile source;
  TMMEqualizer eq;
  eq.setFFTLength(256);
  eq.setFilters(TMMEqualizer::StandardBands());
  eq.Open();
  source.setFileName(a);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> frames{0};
  std::thread audio([&] {
    std::vector<float> buf(2 * 1024);
    while (!stop) {
      int got = 0;
      try {
        got = source.read(buf.data(), 1024);
      } catch (const AudioSourceError&) {
      }
      eq.process(buf.data(), got > 0 ? got : 1024, 2, 44100);
      frames += got;
      if (got == 0) std::this_thread::yield();
    }
  });
  for (int i = 0; i < 200; ++i) {
    eq.setGain(i % 16, float(i % 24 - 12));
    if (i % 20 == 0) eq.setFFTLength(i % 40 == 0 ? 512 : 256);
    if (i % 10 == 0) source.setPosition((i * 37) % 2500);
    if (i % 50 == 0) source.setFileName(i % 100 == 0 ? b : a);
    source.setVolume(i * 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  audio.join();
  EXPECT_GT(frames.load(), 0);
}

}  // namespace
}  // namespace qv
