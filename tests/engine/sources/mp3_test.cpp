// MP3 tracks as the producers read them: measured size, the decoded bytes, conversion of
// mono and other sample rates to CD audio, and failures that surface as errors.
#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <vector>

#include "engine/sources/getmp3decodeddata.h"
#include "tests/engine/sources/mp3_fixture.h"
#include "tests/support/test_env.h"

using namespace qv::test;

namespace {

constexpr int64_t kSector = 2352;

// Reads the whole track the way a producer does: whole-sector packets, the last one short.
QByteArray readAll(const QString& file, int64_t size, int64_t packet = 27 * kSector) {
  TGetMP3DecodedData reader(file);
  QByteArray all(size, '\x55');
  for (int64_t at = 0; at < size; at += packet) reader.Read(all.data() + at, std::min(packet, size - at));
  return all;
}

struct Stats {
  bool channelsEqual = true;
  double zeroCrossingsPerSecond = 0;
};

// Zero crossings of the first channel tell the pitch.
Stats analyse(const QByteArray& pcm, int channels = 2, int rate = 44100) {
  Stats s;
  const auto* p = reinterpret_cast<const int16_t*>(pcm.constData());
  const int64_t frames = pcm.size() / (2 * channels);
  int64_t crossings = 0;
  for (int64_t i = 0; i < frames; ++i) {
    if (channels == 2 && p[2 * i] != p[2 * i + 1]) s.channelsEqual = false;
    if (i > 0 && (p[channels * (i - 1)] < 0) != (p[channels * i] < 0)) ++crossings;
  }
  s.zeroCrossingsPerSecond = double(crossings) / (double(frames) / rate);
  return s;
}

}  // namespace

// At 44,100 Hz stereo the decoder adds nothing of its own: the bytes are those of mpg123,
// with its default gapless handling (encoder delay and padding removed).
struct NativeCase {
  const char* name;
  QStringList lameArgs;
};

void PrintTo(const NativeCase& c, std::ostream* os) { *os << c.name; }

class NativeMp3 : public ::testing::TestWithParam<NativeCase> {};

TEST_P(NativeMp3, SizeAndBytesMatchMpg123) {
  withinTime(90, [] {
    const QString mp3 = makeMp3(tempDir(), QString(GetParam().name) + ".mp3", 44100, 2, 3.3, GetParam().lameArgs);
    const QByteArray expected = mpg123Raw(mp3);
    ASSERT_GT(expected.size(), 44100 * 4 * 3);
    const int64_t size = GetMP3DecodedSize(mp3);
    EXPECT_EQ(size, expected.size());
    // Packets of the track-at-once producer, then a read beyond the end that must be silence.
    TGetMP3DecodedData reader(mp3);
    QByteArray got(size + 5000, '\x55');
    int64_t at = 0;
    for (; at < size + 5000; at += 13 * kSector) reader.Read(got.data() + at, std::min<int64_t>(13 * kSector, size + 5000 - at));
    EXPECT_TRUE(got.left(size) == expected) << "decoded bytes differ from mpg123 -s";
    EXPECT_EQ(got.mid(size), QByteArray(5000, '\0'));
  });
}

INSTANTIATE_TEST_SUITE_P(Lame, NativeMp3,
                         ::testing::Values(NativeCase{"cbr128", {"-b", "128"}}, NativeCase{"vbr", {"-V", "4"}},
                                           NativeCase{"joint_cbr320", {"-b", "320", "-m", "j"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Mono is doubled, other rates converted: the tone keeps its pitch and the length is
// the source's duration at 44,100 Hz.
struct ConvertCase {
  const char* name;
  int rate;
  int channels;
  QStringList lameArgs;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class ConvertedMp3 : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertedMp3, BecomesCdAudio) {
  withinTime(90, [] {
    const ConvertCase& c = GetParam();
    const QString mp3 = makeMp3(tempDir(), QString(c.name) + ".mp3", c.rate, c.channels, 3.0, c.lameArgs);
    const QByteArray native = mpg123Raw(mp3);
    const double seconds = double(native.size()) / (2.0 * c.channels * c.rate);
    const int64_t size = GetMP3DecodedSize(mp3);
    EXPECT_EQ(size % 4, 0);
    EXPECT_NEAR(double(size) / 4.0, seconds * 44100.0, 64.0);
    const QByteArray pcm = readAll(mp3, size);
    // The measure is exact: the next byte is padding.
    TGetMP3DecodedData reader(mp3);
    QByteArray all(size + 4, '\x55');
    reader.Read(all.data(), size + 4);
    EXPECT_TRUE(all.left(size) == pcm);
    EXPECT_EQ(all.mid(size), QByteArray(4, '\0'));
    // Decoding twice gives the same bytes.
    EXPECT_TRUE(readAll(mp3, size, 1000) == pcm);
    const Stats s = analyse(pcm);
    if (c.channels == 1) {
      EXPECT_TRUE(s.channelsEqual);
    }
    // The pitch is that of mpg123's decode at the file's own rate.
    const double nativePitch = analyse(native, c.channels, c.rate).zeroCrossingsPerSecond;
    EXPECT_NEAR(s.zeroCrossingsPerSecond, nativePitch, nativePitch * 0.01);
  });
}

INSTANTIATE_TEST_SUITE_P(Lame, ConvertedMp3,
                         ::testing::Values(ConvertCase{"stereo48k", 48000, 2, {"-b", "160"}},
                                           ConvertCase{"mono22k", 22050, 1, {"-m", "m", "-b", "48"}},
                                           ConvertCase{"mono44k", 44100, 1, {"-m", "m", "-b", "96"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mp3Source, LargeId3v2TagIsSkipped) {
  withinTime(90, [] {
    const QString plain = makeMp3(tempDir(), "plain.mp3", 44100, 2, 2.0, {"-b", "128"});
    QFile in(plain);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray audio = in.readAll();
    // ID3v2.3 header with a 300,000-byte (sync-safe) body of padding, beyond any resync window.
    const uint32_t body = 300000;
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0}) tag.append(char((body >> shift) & 0x7f));
    tag.append(QByteArray(body, '\0'));
    const QString tagged = tempDir() + "/tagged.mp3";
    QFile out(tagged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(tag + audio);
    out.close();
    const QByteArray expected = mpg123Raw(plain);
    EXPECT_EQ(GetMP3DecodedSize(tagged), expected.size());
    EXPECT_TRUE(readAll(tagged, expected.size()) == expected);
  });
}

TEST(Mp3Source, TruncatedFileDecodesWhatItHolds) {
  withinTime(90, [] {
    const QString whole = makeMp3(tempDir(), "whole.mp3", 44100, 2, 3.0, {"-b", "128"});
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString cut = tempDir() + "/cut.mp3";
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() * 6 / 10 + 77));  // ends inside a frame
    out.close();
    const int64_t size = GetMP3DecodedSize(cut);
    EXPECT_GT(size, 0);
    EXPECT_LT(size, GetMP3DecodedSize(whole));
    EXPECT_EQ(size, mpg123Raw(cut).size());
    TGetMP3DecodedData reader(cut);
    QByteArray got(size + kSector, '\x55');
    reader.Read(got.data(), got.size());
    EXPECT_EQ(got.mid(size), QByteArray(kSector, '\0'));
  });
}

// Files that are no MP3 at all are errors that name the file, never a 0-sector track.
TEST(Mp3Source, UndecodableFilesAreErrors) {
  withinTime(60, [] {
    const QString text = tempDir() + "/notes.mp3";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 2000; ++i) f.write("This is a shopping list, not MPEG audio.\n");
    f.close();
    const QString empty = tempDir() + "/empty.mp3";
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    const QString missing = tempDir() + "/missing.mp3";
    for (const QString& file : {text, empty, missing}) {
      SCOPED_TRACE(file.toStdString());
      try {
        GetMP3DecodedSize(file);
        ADD_FAILURE() << "measured without an error";
      } catch (const qv::Mp3DecodeError& err) {
        EXPECT_TRUE(err.message().contains(file)) << err.message().toStdString();
      }
      try {
        TGetMP3DecodedData reader(file);
        QByteArray buf(kSector, '\x55');
        reader.Read(buf.data(), buf.size());
        ADD_FAILURE() << "read without an error";
      } catch (const qv::Mp3DecodeError& err) {
        EXPECT_TRUE(err.message().contains(file)) << err.message().toStdString();
      }
    }
  });
}

TEST(Mp3Source, PiecesJoinSeamlessly) {
  withinTime(60, [] {
    const QString mp3 = makeMp3(tempDir(), "pieces.mp3", 44100, 2, 1.0, {"-b", "128"});
    TGetMP3DecodedData one(mp3), two(mp3);
    QByteArray a(2000, '\0'), b(2000, '\0');
    one.Read(a.data(), 1000);
    one.Read(a.data(), 0);  // nothing read, nothing lost
    one.Read(a.data() + 1000, 1000);
    two.Read(b.data(), 2000);
    EXPECT_TRUE(a == b);
    // Odd piece sizes over frame boundaries, against one big read.
    const int64_t size = GetMP3DecodedSize(mp3);
    EXPECT_TRUE(readAll(mp3, size, 4097) == readAll(mp3, size, size));
  });
}

// Junk beyond the decoder's resync window in the middle of the stream: the decoder fails
// there. Both the measure and a reader stop with an error instead of looping.
TEST(Mp3Source, DecoderFailureMidStreamIsAnError) {
  withinTime(60, [] {
    const QString good = makeMp3(tempDir(), "good.mp3", 44100, 2, 3.0, {"-b", "128"});
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString broken = tempDir() + "/broken.mp3";
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 2) + QByteArray("garbage text ").repeated(5000) + bytes.mid(bytes.size() / 2));
    out.close();
    EXPECT_THROW(GetMP3DecodedSize(broken), qv::Mp3DecodeError);
    TGetMP3DecodedData reader(broken);
    QByteArray buf(27 * kSector, '\0');
    int64_t delivered = 0;
    try {
      for (int i = 0; i < 200; ++i, delivered += buf.size()) reader.Read(buf.data(), buf.size());
      ADD_FAILURE() << "no error";
    } catch (const qv::Mp3DecodeError& err) {
      EXPECT_TRUE(err.message().contains(broken)) << err.message().toStdString();
      EXPECT_GT(delivered, 0);  // the first half was audio
    }
  });
}

// The measure must always be the number of bytes the decoder delivers, on every kind of
// file a layout may hold (a frame scan's sample count is not: libmpg123's scan of a cut
// file counts more than its decode delivers). The measure takes the scan where decoding
// the last frames confirms it and decodes elsewhere (a change of rate, a broken stream),
// so the table holds files of both kinds.
TEST(Mp3Source, MeasureIsWhatTheDecoderDelivers) {
  withinTime(120, [] {
    const QString dir = tempDir();
    auto concat = [&dir](const QString& name, const QList<QByteArray>& parts) {
      const QString path = dir + "/" + name;
      QFile out(path);
      if (!out.open(QIODevice::WriteOnly)) return QString();
      for (const QByteArray& p : parts) out.write(p);
      return path;
    };
    auto bytesOf = [](const QString& path) {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString cbr = makeMp3(dir, "cbr.mp3", 44100, 2, 2.0, {"-b", "128"});
    const QString at48 = makeMp3(dir, "at48.mp3", 48000, 2, 1.0, {"-b", "128"});
    const QString vbr = makeMp3(dir, "vbr.mp3", 44100, 2, 2.0, {"-V", "2"});
    const QString untagged = makeMp3(dir, "cbrnotag.mp3", 44100, 2, 2.0, {"-b", "128", "-t"});
    const QByteArray cbrBytes = bytesOf(cbr);
    const QByteArray vbrBytes = bytesOf(vbr);
    const QByteArray untaggedBytes = bytesOf(untagged);
    const QString vbrUntagged = makeMp3(dir, "vbrnotag.mp3", 44100, 2, 2.0, {"-V", "2", "-t"});
    const struct {
      const char* name;
      QString file;
    } cases[] = {
        {"cbr", cbr},
        {"vbr with Xing", vbr},
        {"vbr without Xing", vbrUntagged},
        {"id3v2", makeMp3(dir, "id3.mp3", 44100, 2, 2.0, {"-b", "96", "--id3v2-only", "--tt", "Title"})},
        {"truncated", concat("cut.mp3", {cbrBytes.left(cbrBytes.size() / 2 + 33)})},
        {"48 kHz", at48},
        {"22.05 kHz mono", makeMp3(dir, "mono22.mp3", 22050, 1, 2.0, {"-m", "m", "-b", "32"})},
        {"MPEG-2.5", makeMp3(dir, "mpeg25.mp3", 8000, 1, 2.0, {"-m", "m", "-b", "16"})},
        {"44.1 kHz then 48 kHz", concat("mixed.mp3", {cbrBytes, bytesOf(at48)})},
        {"untagged 44.1 kHz then 48 kHz", concat("mixednotag.mp3", {untaggedBytes, bytesOf(at48)})},
        {"vbr truncated", concat("vbrcut.mp3", {vbrBytes.left(vbrBytes.size() / 2 + 10)})},
        {"vbr truncated without Xing", concat("vbrnotagcut.mp3", {bytesOf(vbrUntagged).left(bytesOf(vbrUntagged).size() / 2 + 33)})},
        {"untagged truncated", concat("notagcut.mp3", {untaggedBytes.left(untaggedBytes.size() / 2 + 33)})},
        {"one file twice", concat("twice.mp3", {cbrBytes, cbrBytes})},
        {"text after the audio", concat("tail.mp3", {cbrBytes, QByteArray("not audio ").repeated(40)})},
        {"44.1 kHz mono", makeMp3(dir, "mono44.mp3", 44100, 1, 2.1, {"-m", "m", "-b", "96"})},
        {"24 kHz", makeMp3(dir, "at24.mp3", 24000, 2, 1.3, {"-b", "64"})},
        {"12 kHz mono", makeMp3(dir, "mono12.mp3", 12000, 1, 1.7, {"-m", "m", "-b", "16"})},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_FALSE(c.file.isEmpty());
      const int64_t measured = GetMP3DecodedSize(c.file);
      qv::Mp3Decoder decoder(c.file);
      std::vector<uint8_t> buffer(64 * 1024);
      int64_t delivered = 0;
      for (int64_t got; (got = decoder.read(buffer.data(), int64_t(buffer.size()))) > 0;) delivered += got;
      EXPECT_GT(delivered, 0);
      EXPECT_EQ(measured, delivered);
    }
  });
}
