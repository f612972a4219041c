// The scan window's measures: the predicted size, the decoded size, the time text.
#include "app/mp3tools/mpegscan.h"

#include <gtest/gtest.h>

#include "platform/audio/mpegfile.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/app/mp3tools/mp3tools_fixture.h"
#include "tests/support/test_env.h"

using namespace qv::test;

// Worked cases: a version 1 stereo file of 1000 frames is 1000 × 1152 samples × 2 channels × 2
// bytes = 4,608,000. Version 2 mono is 1000 × 576 × 1 × 2 = 1,152,000, and version 25 stereo is 10
// × 576 × 2 × 2 = 23,040. In each case DigitalClean is a ninth of the scanned bytes, and zero
// frames give zero for both.
TEST(MpegScan, ScannedBytesAndDigitalClean) {
  struct Case {
    int version, channels;
    int64_t frames, scanned, clean;
  } cases[] = {
      {1, 2, 1000, 4608000, 512000},
      {2, 1, 1000, 1152000, 128000},
      {25, 2, 10, 23040, 2560},
      {1, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::ScannedBytes(c.version, c.channels, c.frames), c.scanned);
    EXPECT_EQ(qv::DigitalClean(c.scanned), c.clean);
  }
}

// Milliseconds become m:ss.mmm, with an hour field only from 3,600,000 ms. For example, 3,661,001
// ms becomes 1:01:01.001.
TEST(MpegScan, TimeText) {
  EXPECT_EQ(qv::MMTimeText(75500), "1:15.500");
  EXPECT_EQ(qv::MMTimeText(0), "0:00.000");
  EXPECT_EQ(qv::MMTimeText(3599999), "59:59.999");
  EXPECT_EQ(qv::MMTimeText(3600000 + 61001), "1:01:01.001");
}

TEST(MpegScan, DecodeCountsWhatMpg123Decodes) {
  struct Case {
    const char* name;
    int rate, channels;
    QStringList lame;
  } cases[] = {
      {"s44", 44100, 2, {"--cbr", "-b", "160"}},
      {"m22", 22050, 1, {"-V", "6", "-m", "m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString mp3 = MakeToneMp3(c.name, c.rate, c.channels, 2.0, c.lame);
    ASSERT_FALSE(mp3.isEmpty());
    const QString wav = tempDir() + c.name + ".mpg123.wav";
    ASSERT_TRUE(RunTool("mpg123", {"-q", "-w", wav, mp3}));
    const SoxInfo judge = Soxi(wav);
    const TriggerRun run = RunOnTrigger([&](qv::TMMTrigger::Control& control) { qv::DecodeWithoutOutput(mp3, control); });
    ASSERT_EQ(run.ending, qv::TMMTrigger::Ending::Finished) << run.error.toStdString();
    // Count is decoded bytes: soxi's per-channel sample count × channels × 2 bytes per 16-bit
    // sample.
    EXPECT_EQ(run.count, judge.samples * judge.channels * 2);
    // The frame scan predicts whole frames: at least what the decode gives.
    TMPEGFile file;
    ASSERT_TRUE(file.SetFileName(mp3));
    EXPECT_GE(qv::ScannedBytes(file), run.count);
    // The file overload must equal the three-argument form, fed with the file's own version and
    // frame count and the case's channel count.
    EXPECT_EQ(qv::ScannedBytes(file), qv::ScannedBytes(file.Version(), c.channels, file.Frames()));
  }
}
