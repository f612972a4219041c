// Peak normalizing of WAV files in place, and the work names of the normalized copies.
#include "app/normalizer/normalizewave.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <vector>

#include "app/normalizer/normalizenames.h"
#include "platform/audio/wavfile.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

namespace {

using Outcome = qv::NormalizeWaveResult::Outcome;

QByteArray le32(uint32_t v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray le16(uint16_t v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

// A WAV file with a LIST chunk before the data and a chunk after it, which the
// normalizing must carry over as they are.
QByteArray wavBytes(const QByteArray& data, int channels, int bits, uint16_t format = 1, int64_t claimed = -1) {
  const QByteArray fmt = "fmt " + le32(16) + le16(format) + le16(uint16_t(channels)) + le32(44100) +
                         le32(uint32_t(44100 * channels * bits / 8)) + le16(uint16_t(channels * bits / 8)) +
                         le16(uint16_t(bits));
  const QByteArray list = "LIST" + le32(4) + "INFO";
  const QByteArray after = claimed < 0 ? QByteArray("junk" + le32(2) + "zz") : QByteArray();
  const QByteArray body = "WAVE" + fmt + list + "data" + le32(uint32_t(claimed < 0 ? data.size() : claimed)) + data + after;
  return "RIFF" + le32(uint32_t(body.size())) + body;
}

QByteArray samples16(const std::vector<int>& values) {
  QByteArray b;
  for (int v : values) b += le16(uint16_t(int16_t(v)));
  return b;
}

std::vector<int> read16(const QString& path) {
  const auto wav = qv::FindWavData(path);
  std::vector<int> out;
  if (!wav) return out;
  const QByteArray data = qv::test::ReadAll(path).mid(wav->DataOffset, wav->DataSize);
  for (qsizetype i = 0; i + 1 < data.size(); i += 2) out.push_back(qFromLittleEndian<int16_t>(data.constData() + i));
  return out;
}

QString write(const QString& name, const QByteArray& bytes) {
  const QString path = qv::test::tempDir() + name;
  qv::test::WriteAll(path, bytes);
  return path;
}

}  // namespace

// 16-bit data: the gain is limit / magnitude, results round half to even and clamp;
// a file already at full scale or silent is left as it is.
TEST(NormalizeWave, SixteenBitTable) {
  struct Case {
    const char* name;
    std::vector<int> in;
    Outcome outcome;
    int peak;
    std::vector<int> out;
  };
  const double g = 32767.0 / 16384.0;
  const Case cases[] = {
      {"half", {16384, -8192, 1, 0}, Outcome::Scaled, 16384,
       {32767, int(std::nearbyint(-8192 * g)), int(std::nearbyint(g)), 0}},
      {"negative peak first", {-16384, 16384, 100}, Outcome::Scaled, -16384, {-32767, 32767, int(std::nearbyint(100 * g))}},
      {"at full scale", {32767, -5}, Outcome::Unchanged, 32767, {32767, -5}},
      {"most negative", {5, -32768}, Outcome::Unchanged, -32768, {5, -32768}},
      {"silent", {0, 0, 0, 0}, Outcome::Unchanged, 0, {0, 0, 0, 0}},
      // A peak of -2 gives a gain of 16383.5: 1 becomes 16383.5, rounded to the even 16384.
      {"halves to even", {-2, 1, -1}, Outcome::Scaled, -2, {-32767, 16384, -16384}},
  };
  // Each case also with the peak taken while the data were written, as the queue does.
  for (const Case& c : cases) {
    for (const bool peakKnown : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (peakKnown ? ", peak known" : ""));
      const QByteArray data = samples16(c.in);
      const QString path = write(QStringLiteral("%1%2.wav").arg(c.name).arg(int(peakKnown)), wavBytes(data, 2, 16));
      const QByteArray before = qv::test::ReadAll(path);
      qv::SamplePeak16 known;
      known.Add(data.constData(), data.size());
      const qv::NormalizeWaveResult r =
          peakKnown ? qv::NormalizeWave(path, {}, nullptr, known.Peak) : qv::NormalizeWave(path);
      EXPECT_EQ(r.Result, c.outcome);
      EXPECT_EQ(r.Peak, c.peak);
      EXPECT_EQ(read16(path), c.out);
      if (c.outcome == Outcome::Unchanged) {
        EXPECT_EQ(qv::test::ReadAll(path), before);
      }
      // Everything but the data is carried over, and no copy is left behind.
      const QByteArray after = qv::test::ReadAll(path);
      EXPECT_EQ(after.size(), before.size());
      EXPECT_EQ(after.right(10), before.right(10));
      EXPECT_FALSE(QFile::exists(QString(path).replace(".wav", ".TMP")));
    }
  }
}

TEST(NormalizeWave, EightBitAroundTheMiddle) {
  // Stored bytes 128 + x: the largest excursion (-64 at byte 64) goes to -127.
  const QString path = write("eight.wav", wavBytes(QByteArray::fromHex("80c04090"), 1, 8));
  const qv::NormalizeWaveResult r = qv::NormalizeWave(path);
  EXPECT_EQ(r.Result, Outcome::Scaled);
  EXPECT_EQ(r.Peak, 0xc0);
  const auto wav = qv::FindWavData(path);
  ASSERT_TRUE(wav);
  const QByteArray data = qv::test::ReadAll(path).mid(wav->DataOffset, wav->DataSize);
  const double g = 127.0 / 64.0;
  EXPECT_EQ(uint8_t(data[0]), 128);
  EXPECT_EQ(uint8_t(data[1]), 255);
  EXPECT_EQ(uint8_t(data[2]), uint8_t(std::nearbyint(-64 * g) + 128));
  EXPECT_EQ(uint8_t(data[3]), uint8_t(std::nearbyint(16 * g) + 128));
}

// What is not 8- or 16-bit PCM is refused once and left alone; a data chunk that claims
// more than the file holds ends where the file does.
TEST(NormalizeWave, RefusalsAndShortData) {
  const QString floats = write("float.wav", wavBytes(QByteArray(16, '\x10'), 2, 32, 3));
  const QByteArray before = qv::test::ReadAll(floats);
  EXPECT_EQ(qv::NormalizeWave(floats).Result, Outcome::NotPcm);
  EXPECT_EQ(qv::test::ReadAll(floats), before);
  const QString text = write("text.wav", "not a wave file at all, just text");
  EXPECT_EQ(qv::NormalizeWave(text).Result, Outcome::NotPcm);

  const QString cut = write("cut.wav", wavBytes(samples16({100, -200}), 2, 16, 1, 4000));
  const qv::NormalizeWaveResult r = qv::NormalizeWave(cut);
  EXPECT_EQ(r.Result, Outcome::Scaled);
  EXPECT_EQ(read16(cut), (std::vector<int>{int(std::nearbyint(100 * 32767.0 / 200)), -32767}));
}

TEST(NormalizeWave, CancelLeavesTheFile) {
  const QString path = write("cancel.wav", wavBytes(samples16(std::vector<int>(100000, 1000)), 2, 16));
  const QByteArray before = qv::test::ReadAll(path);
  std::atomic<bool> cancel{false};
  const qv::NormalizeWaveResult r =
      qv::NormalizeWave(path, [&](int, bool scaling) { if (scaling) cancel = true; }, &cancel);
  EXPECT_EQ(r.Result, Outcome::Cancelled);
  EXPECT_EQ(qv::test::ReadAll(path), before);
  EXPECT_FALSE(QFile::exists(QString(path).replace(".wav", ".TMP")));
}

// Work names: the file name without its last extension; two tracks of one name, a name
// already on disk and the source itself each push the name on.
TEST(NormalizeNames, UniqueInTheWorkFolder) {
  const QString work = qv::test::tempDir() + "work/";
  QDir().mkpath(work);
  QSet<QString> taken;
  const qv::NormalizeWorkNames first = qv::NormalizeNames(work, "/music/a.b.mp3", taken);
  EXPECT_EQ(first.Wav, work + "a.b.wav");
  EXPECT_EQ(first.Tmp, work + "a.b.TMP");
  EXPECT_EQ(first.Mp3, work + "a.b.mp3");
  EXPECT_EQ(qv::NormalizeNames(work, "/other/a.b.mp3", taken).Mp3, work + "a.b (2).mp3");
  qv::test::WriteAll(work + "song.mp3", "x");
  EXPECT_EQ(qv::NormalizeNames(work, work + "song.mp3", taken).Mp3, work + "song (2).mp3");
  EXPECT_EQ(qv::NormalizeNames(work, "/music/noext", taken).Mp3, work + "noext.mp3");
}
