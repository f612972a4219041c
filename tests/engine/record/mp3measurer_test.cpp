// The off-thread MP3 measurer: several files at once, each measured as exactly what its
// decode delivers, in whatever order the workers finish; a cancel or the measurer's
// end stops the workers.
#include "engine/record/mp3measurer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <thread>

#include "platform/mp3decode/mp3decoder.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;

QString makeMp3(const QString& dir, int i) {
  const QString wav = dir + QStringLiteral("t%1.wav").arg(i), mp3 = dir + QStringLiteral("t%1.mp3").arg(i);
  const int rate = i % 2 ? 22050 : 44100;
  if (!qv::test::runProgram("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(1 + i % 2), "-b", "16", wav,
                                    "synth", QString::number(1.0 + 0.1 * i), "sine", "440"})
           .ok ||
      !qv::test::runProgram("lame", {"--quiet", "-b", "64", wav, mp3}).ok)
    return {};
  return mp3;
}

void waitFor(const qv::Mp3Measurer& m) {
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!m.Finished() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(m.Finished()) << "the measuring did not end within a minute";
}

}  // namespace

TEST(Mp3Measurer, ManyFilesAtOnceEachExact) {
  const QString dir = qv::test::tempDir();
  QStringList files;
  for (int i = 0; i < 9; ++i) {
    files << makeMp3(dir, i);
    ASSERT_FALSE(files.last().isEmpty());
  }
  const QString bad = dir + "bad.mp3";
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(5000, 'x'));
  f.close();
  files.insert(4, bad);
  files << files[0];  // the same file twice

  qv::Mp3Measurer measurer;
  measurer.Start(files);
  waitFor(measurer);
  ASSERT_TRUE(measurer.Finished());
  EXPECT_EQ(measurer.Measured(), files.size());
  const auto results = measurer.Results();
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    ASSERT_TRUE(results.count(file));
    if (file == bad) {
      EXPECT_FALSE(results.at(file).Bytes);
      EXPECT_FALSE(results.at(file).Error.isEmpty());
    } else {
      ASSERT_TRUE(results.at(file).Bytes);
      EXPECT_EQ(*results.at(file).Bytes, qv::Mp3Decoder::measure(file));
    }
  }
}

TEST(Mp3Measurer, EmptyCancelAndEnd) {
  qv::Mp3Measurer none;
  none.Start({});
  EXPECT_TRUE(none.Finished());

  const QString dir = qv::test::tempDir();
  QStringList files;
  for (int i = 0; i < 4; ++i) files << makeMp3(dir, i);
  QStringList many;
  for (int i = 0; i < 50; ++i) many << files;
  qv::Mp3Measurer cancelled;
  cancelled.Start(many);
  cancelled.Cancel();
  waitFor(cancelled);
  EXPECT_TRUE(cancelled.Finished());
  EXPECT_LT(cancelled.Measured(), many.size());

  // Destroyed while it runs: the workers stop and are joined.
  auto running = std::make_unique<qv::Mp3Measurer>();
  running->Start(many);
  running.reset();
}

// A file that must be decoded to be measured (22,050 Hz) and is long: a cancel stops
// its decode between frames, so the worker ends without a result for it rather than
// after the whole file.
TEST(Mp3Measurer, CancelStopsAFileBeingDecoded) {
  const QString dir = qv::test::tempDir();
  const QString wav = dir + "long.wav", mp3 = dir + "long.mp3";
  ASSERT_TRUE(qv::test::runProgram("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "900", "sine",
                                           "440"})
                  .ok);
  ASSERT_TRUE(qv::test::runProgram("lame", {"--quiet", "-b", "32", wav, mp3}, 120000).ok);
  QFile::remove(wav);
  qv::Mp3Measurer measurer;
  measurer.Start({mp3});
  // Let the worker get into the decode (a whole one takes far longer than this).
  std::this_thread::sleep_for(300ms);
  measurer.Cancel();
  waitFor(measurer);
  ASSERT_TRUE(measurer.Finished());
  EXPECT_EQ(measurer.Measured(), 0);
  EXPECT_TRUE(measurer.Results().empty());
  // A stop already set ends the decode at its first frame.
  std::atomic<bool> stop{true};
  EXPECT_THROW(qv::Mp3Decoder::measure(mp3, &stop), qv::Mp3DecodeError);
}
