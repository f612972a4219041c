// The chain's locks: an audio thread reads and filters while the main thread seeks,
// re-points the source and edits the bands, as during playback.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/mmaudiofile.h"
#include "platform/audio/mmequalizer.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

namespace qv {
namespace {

TEST(AudioThreads, ReadingAndFilteringWhileTheMainThreadEdits) {
  const QString dir = test::tempDir();
  const QString wav = test::MakeWav(dir + "t.wav", 44100, 2, 3.0);
  const QString a = test::MakeMp3(dir + "a.mp3", wav, {"-b", "128"});
  const QString b = test::MakeMp3(dir + "b.mp3", wav, {"-b", "64"});
  ASSERT_FALSE(a.isEmpty() || b.isEmpty());
  // On the heap: the stack here held the fixture makers' locks a moment ago.
  auto sourcePtr = std::make_unique<TMMAudioFile>();
  auto eqPtr = std::make_unique<TMMEqualizer>();
  TMMAudioFile& source = *sourcePtr;
  TMMEqualizer& eq = *eqPtr;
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
