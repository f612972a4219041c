// A WAV file as the wave output's source: its own rate, every frame, mono on both sides.
#include "platform/audio/mmwavefile.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

TEST(WaveFileSource, PlaysEveryFrameAsStereo) {
  const QString wav = qv::test::MakeWav(qv::test::tempDir() + "mono.wav", 22050, 1, 0.5);
  ASSERT_FALSE(wav.isEmpty());
  qv::TMMWaveFile source;
  source.setFileName(wav);
  EXPECT_EQ(source.SampleRate(), 22050);
  EXPECT_EQ(source.Length(), 500);
  std::vector<float> buffer(2 * 4000);
  int64_t frames = 0;
  bool sidesEqual = true;
  for (int n; (n = source.read(buffer.data(), 4000)) > 0;) {
    frames += n;
    for (int i = 0; i < n; ++i) sidesEqual = sidesEqual && buffer[size_t(2 * i)] == buffer[size_t(2 * i + 1)];
  }
  EXPECT_EQ(frames, 11025);
  EXPECT_TRUE(sidesEqual);
  EXPECT_EQ(source.Position(), 500);
  source.open();  // a new start plays from the beginning
  EXPECT_EQ(source.Position(), 0);

  const QString eight = qv::test::tempDir() + "eight.wav";
  ASSERT_TRUE(qv::test::RunTool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "8", eight, "synth", "0.1", "sine", "300"}));
  source.setFileName(eight);
  EXPECT_THROW(source.open(), qv::AudioSourceError);
  source.setFileName(qv::test::tempDir() + "missing.wav");
  EXPECT_THROW(source.open(), qv::AudioSourceError);
}

// A PCM header whose block align does not fit its channels is refused with a message
// that names it, before anything divides by it.
TEST(WaveFileSource, RefusesABlockAlignThatDoesNotFit) {
  const QString good = qv::test::MakeWav(qv::test::tempDir() + "align.wav", 44100, 2, 0.1);
  ASSERT_FALSE(good.isEmpty());
  QByteArray bytes = qv::test::ReadAll(good);
  for (const uint16_t align : {uint16_t(0), uint16_t(2), uint16_t(6)}) {
    const QString bad = qv::test::tempDir() + QStringLiteral("align%1.wav").arg(align);
    bytes[32] = char(align & 0xFF);
    bytes[33] = char(align >> 8);
    qv::test::WriteAll(bad, bytes);
    qv::TMMWaveFile source;
    source.setFileName(bad);
    try {
      source.open();
      ADD_FAILURE() << "opened with block align " << align;
    } catch (const qv::AudioSourceError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("block align of %1 bytes").arg(align))) << e.message().toStdString();
    }
    EXPECT_EQ(source.Length(), 0);
    EXPECT_EQ(source.Position(), 0);
    std::vector<float> buffer(64);
    EXPECT_EQ(source.read(buffer.data(), 32), 0);
    EXPECT_THROW(source.SampleRate(), qv::AudioSourceError);
  }
}
