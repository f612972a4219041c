// The player's readers on damaged input: the audio file source decodes damaged MP3 files
// to their end or refuses them, and the equalizer section reader refuses or takes
// damaged sections whole, never leaving the equalizer half-loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/media/eqinifile.h"
#include "platform/audio/mmaudiofile.h"
#include "platform/audio/mmequalizer.h"
#include "tests/robustness/corruption.h"
#include "tests/support/test_env.h"

namespace {

TEST(AudioRobustness, DamagedMp3sPlayToAnEndOrAreRefused) {
  const QString dir = qv::test::tempDir();
  const QString mp3 = qv::test::makeMp3(dir + "valid.mp3", 44100, 2, 1.0, {"-b", "128"});
  ASSERT_FALSE(mp3.isEmpty());
  const QByteArray valid = qv::test::readBytes(mp3);
  // A fixed seed gives the same sequence of 200 damaged files on every run, so a failing input can
  // be reproduced.
  qv::test::Corruptor corrupt(0xA0D10);
  // If the loop runs past 120 seconds, the watchdog ends the whole process, so a hanging decoder
  // fails the run instead of stalling it.
  qv::test::withinTime("200 damaged MP3s through the player's source", 120, [&] {
    // Holds 4096 frames of two interleaved floats, matching the two channels given to makeMp3.
    std::vector<float> buf(2 * 4096);
    for (int i = 0; i < 200; ++i) {
      const QString path = dir + "damaged.mp3";
      qv::test::writeBytes(path, corrupt.mutate(valid));
      qv::TMMAudioFile source;
      source.setFileName(path);
      // A refusal must be an AudioSourceError; gtest reports any other escaping exception as a
      // failure.
      try {
        source.open();
        // Seeking to the middle and back exercises seek on damaged data before the full read from
        // the start.
        source.setPosition(source.Length() / 2);
        source.setPosition(0);
        int64_t frames = 0;
        for (int got; (got = source.read(buf.data(), 4096)) > 0;) {
          frames += got;
          for (int k = 0; k < 2 * got; ++k) ASSERT_TRUE(std::isfinite(buf[k]));
          // The source is one second at 44100 Hz, so passing 60 seconds of frames means the
          // decoder is looping instead of reaching an end.
          ASSERT_LT(frames, 44100 * 60) << "a one-second file decoded to over a minute";
        }
      } catch (const qv::AudioSourceError&) {
      }
    }
  });
}

TEST(AudioRobustness, DamagedEqualizerSectionsLoadWholeOrNotAtAll) {
  const QString dir = qv::test::tempDir();
  // The section has 16 bands; for band 0 the loop below writes f1=20, f2=40, Gain=-8,5 and
  // Enabled=1.
  QByteArray valid = "[EQ.KESTRAVAX]\nFFTLen=512\nSamplerate=44100\nWindow=1\nBands=16\n";
  for (int i = 0; i < 16; ++i)
    valid += QString("Band%1 f1=%2\nBand%1 f2=%3\nBand%1 Gain=%4,5\nBand%1 Enabled=1\n")
                 .arg(i)
                 .arg(20 * (i + 1))
                 .arg(20 * (i + 2))
                 .arg(i - 8)
                 .toLatin1();
  qv::test::Corruptor corrupt(0xE0E0);
  qv::test::withinTime("300 damaged equalizer sections", 120, [&] {
    for (int i = 0; i < 300; ++i) {
      // Eight file names are reused in rotation, so each file is overwritten several times.
      const QString path = dir + QString("p%1.ksq").arg(i % 8);
      // A very-long-line edit appends between 5000 and 5999 characters.
      qv::test::writeBytes(path, corrupt.mutateText(valid, 5000));
      qv::TMMEqualizer eq;
      eq.setFilters(qv::TMMEqualizer::StandardBands());
      // Snapshot taken before loading, so a refused file can be checked to leave the settings
      // untouched.
      const auto before = eq.settings();
      try {
        qv::LoadFromIniFile(eq, path, qv::kEqPresetName);
        // Settings the reader takes must also pass Validate.
        qv::TMMEqualizer::Validate(eq.settings());
      } catch (const qv::EqualizerFileError&) {
        EXPECT_EQ(eq.settings(), before);
      }
      // Whatever it took, the equalizer filters.
      eq.Open();
      // 1024 stereo frames filled with 0.1, enough to run the filters once.
      std::vector<float> block(2 * 1024, 0.1f);
      eq.process(block.data(), 1024, 2, 44100);
    }
  });
}

}  // namespace
