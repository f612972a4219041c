// MP3 to WAV: judged against mpg123's own WAV of the same file, read by sox.
#include "app/mp3tools/mp3towav.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "tests/app/media/media_fixtures.h"
#include "tests/app/mp3tools/mp3tools_fixture.h"
#include "tests/support/test_env.h"

using namespace qv::test;

// Three encodings cover CBR stereo at 44100 Hz, VBR mono at 22050 Hz, and joint stereo at 32000
// Hz. Each is decoded by mpg123 and by DecodeMp3ToWav. The two WAVs must agree in rate, channels
// and sample count, and in every sample byte as sox reads them.
TEST(Mp3ToWav, SameAudioAsMpg123InTheFilesOwnFormat) {
  struct Case {
    const char* name;
    int rate, channels;
    QStringList lame;
  } cases[] = {
      {"stereo44", 44100, 2, {"--cbr", "-b", "128"}},
      {"mono22vbr", 22050, 1, {"-V", "5", "-m", "m"}},
      {"joint32", 32000, 2, {"-b", "96", "-m", "j"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString mp3 = MakeToneMp3(c.name, c.rate, c.channels, 1.3, c.lame);
    ASSERT_FALSE(mp3.isEmpty());
    const QString ours = tempDir() + c.name + "-ours.wav", theirs = tempDir() + c.name + "-mpg123.wav";
    ASSERT_TRUE(RunTool("mpg123", {"-q", "-w", theirs, mp3}));
    const TriggerRun run = RunOnTrigger([&](qv::TMMTrigger::Control& control) { qv::DecodeMp3ToWav(mp3, ours, control); });
    ASSERT_TRUE(run.ended);
    ASSERT_EQ(run.ending, qv::TMMTrigger::Ending::Finished) << run.error.toStdString();
    const SoxInfo a = Soxi(ours), b = Soxi(theirs);
    EXPECT_EQ(a.rate, c.rate);
    EXPECT_EQ(a.channels, c.channels);
    EXPECT_EQ(a.bits, 16);
    EXPECT_EQ(a.rate, b.rate);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_TRUE(SoxSamples(ours) == SoxSamples(theirs)) << "the samples differ from mpg123's";
    // A finished decode leaves no ".part" file beside the WAV it wrote.
    EXPECT_FALSE(QFileInfo::exists(ours + ".part"));
  }
}

TEST(Mp3ToWav, FailureOrCancelLeavesTheTargetAsItWas) {
  const QString mp3 = MakeToneMp3("tone", 44100, 2, 20.0, {"--cbr", "-b", "128"});
  ASSERT_FALSE(mp3.isEmpty());
  const QString notMp3 = tempDir() + "text.mp3";
  // 5000 'x' bytes contain no MPEG frames, so the decode must fail, and its message must name the
  // input path.
  WriteAll(notMp3, QByteArray(5000, 'x'));
  const QString target = tempDir() + "kept.wav";
  WriteAll(target, "what was there");

  TriggerRun failed = RunOnTrigger([&](qv::TMMTrigger::Control& c) { qv::DecodeMp3ToWav(notMp3, target, c); });
  EXPECT_EQ(failed.ending, qv::TMMTrigger::Ending::Failed);
  EXPECT_TRUE(failed.error.contains(notMp3)) << failed.error.toStdString();

  // The long 20-second source means the work is still running when the cancel arrives right after
  // the start.
  TriggerRun cancelled = RunOnTrigger([&](qv::TMMTrigger::Control& c) { qv::DecodeMp3ToWav(mp3, target, c); }, true);
  EXPECT_EQ(cancelled.ending, qv::TMMTrigger::Ending::Cancelled);
  // After both the failed run and the cancelled run, the target still holds its earlier bytes and
  // no ".part" file remains.
  EXPECT_EQ(ReadAll(target), QByteArray("what was there"));
  EXPECT_FALSE(QFileInfo::exists(target + ".part"));
}
