// The normalizer's queue over MP3s made by lame: copies at 44,100 Hz stereo and 256
// kbit/s with an Info tag, at full scale, decoding (by mpg123 and by our decoder) to as
// many samples as the source; failures and cancels leave no copy.
#include "app/normalizer/normalizequeue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <chrono>
#include <thread>

#include "platform/mp3decode/mp3decoder.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;

struct Source {
  const char* name;
  int rate, channels;
  QStringList lame;
  double seconds = 4.3;
};

// Quiet sources, so that the copies show the gain; lame's default keeps them gapless.
// The long one is long enough for the encoder to make its copy in parts.
const Source kSources[] = {
    {"stereo.mp3", 44100, 2, {"-b", "160"}},
    {"mono22.mp3", 22050, 1, {"-b", "64", "-m", "m"}},
    {"long.mp3", 44100, 2, {"-b", "128"}, 61.7},
};

QString makeMp3(const QString& dir, const Source& s) {
  const QString wav = dir + s.name + QStringLiteral(".wav");
  if (!qv::test::RunTool("sox", {"-n", "-r", QString::number(s.rate), "-c", QString::number(s.channels), "-b", "16",
                                 wav, "synth", QString::number(s.seconds), "sine", "440", "sine", "620", "vol", "0.3"}))
    return {};
  return qv::test::MakeMp3(dir + s.name, wav, s.lame);
}

void runToEnd(qv::NormalizeQueue& queue) {
  queue.Start();
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!queue.Finished() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(queue.Finished());
}

// mpg123's decode of a file as 16-bit samples at its own rate and channel count.
QByteArray mpg123Decode(const QString& mp3) {
  QByteArray out;
  EXPECT_TRUE(qv::test::RunTool("mpg123", {"-q", "-s", mp3}, &out));
  return out;
}

class NormalizeQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = qv::test::tempDir();
    work = dir + "work/";
    QDir().mkpath(work);
  }
  qv::NormalizeEntry entry(const QString& source, int index) {
    return {source, index, qv::NormalizeNames(work, source, taken)};
  }
  QString dir, work;
  QSet<QString> taken;
};

}  // namespace

TEST_F(NormalizeQueueTest, CopiesAreCdRateStereoAtFullScaleAndAsLongAsTheirSource) {
  std::vector<qv::NormalizeEntry> entries;
  for (const Source& s : kSources) {
    const QString mp3 = makeMp3(dir, s);
    ASSERT_FALSE(mp3.isEmpty());
    entries.push_back(entry(mp3, int(entries.size())));
  }
  qv::NormalizeQueue queue(entries);
  runToEnd(queue);
  EXPECT_EQ(queue.Error(), QString());
  EXPECT_FALSE(queue.Cancelled());
  EXPECT_EQ(queue.Completed(), std::vector<bool>(entries.size(), true));
  for (const qv::NormalizeEntry& e : entries) {
    SCOPED_TRACE(e.Source.toStdString());
    EXPECT_FALSE(QFile::exists(e.Names.Wav));
    EXPECT_FALSE(QFile::exists(e.Names.Tmp));
    const qv::test::Mpg123Info info = qv::test::ProbeMp3(e.Names.Mp3);
    ASSERT_TRUE(info.ok) << info.raw.toStdString();
    EXPECT_EQ(info.rate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.bitrate, 256);
    // LAME's Info tag: what lets a decoder drop the encoder's delay and padding.
    EXPECT_TRUE(info.raw.contains("Info") || info.raw.contains("LAME")) << info.raw.toStdString();
    // The copy decodes to as many CD samples as the source does.
    EXPECT_EQ(qv::Mp3Decoder::measure(e.Names.Mp3), qv::Mp3Decoder::measure(e.Source));
    const QByteArray copy = mpg123Decode(e.Names.Mp3);
    EXPECT_EQ(copy.size(), qv::Mp3Decoder::measure(e.Source));
    // Normalized: the loudest sample is at full scale, after the lossy coding within a hair.
    EXPECT_GE(qv::test::PeakOf(copy), 32767 * 97 / 100);
  }
}

// A source that cannot be decoded stops the queue with a message naming it; the entries
// before it keep their copies, the rest are not made.
TEST_F(NormalizeQueueTest, FailureStopsTheQueueWithAMessage) {
  const QString good = makeMp3(dir, kSources[0]);
  ASSERT_FALSE(good.isEmpty());
  const QString bad = dir + "bad.mp3";
  qv::test::WriteAll(bad, QByteArray(20000, 'x'));
  qv::NormalizeQueue queue({entry(good, 0), entry(bad, 1), entry(good, 2)});
  runToEnd(queue);
  EXPECT_TRUE(queue.Error().contains(bad)) << queue.Error().toStdString();
  EXPECT_EQ(queue.Completed(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(QFile::exists(queue.Entries()[0].Names.Mp3));
  for (int i : {1, 2}) {
    EXPECT_FALSE(QFile::exists(queue.Entries()[size_t(i)].Names.Mp3));
    EXPECT_FALSE(QFile::exists(queue.Entries()[size_t(i)].Names.Wav));
  }
}

// A cancel stops the worker within a block; the entry under way leaves nothing behind.
TEST_F(NormalizeQueueTest, CancelLeavesNoPartialCopy) {
  const QString mp3 = makeMp3(dir, kSources[0]);
  ASSERT_FALSE(mp3.isEmpty());
  qv::NormalizeQueue queue({entry(mp3, 0)});
  queue.Start();
  queue.Cancel();
  runToEnd(queue);
  EXPECT_TRUE(queue.Cancelled());
  EXPECT_EQ(queue.Error(), QString());
  EXPECT_EQ(queue.Completed(), std::vector<bool>{false});
  EXPECT_FALSE(QFile::exists(queue.Entries()[0].Names.Mp3));
  EXPECT_FALSE(QFile::exists(queue.Entries()[0].Names.Wav));

  // Destroying a queue that runs cancels and joins it.
  auto running = std::make_unique<qv::NormalizeQueue>(std::vector<qv::NormalizeEntry>{entry(mp3, 0)});
  running->Start();
  running.reset();
}
