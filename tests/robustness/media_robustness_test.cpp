// The playlist's MP3 readers on damaged files: frame headers, ID3 tags, the audio
// information and the analysed-MP3 list never read outside what they were given.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <vector>

#include "app/media/audioinfo.h"
#include "app/media/fileerrors.h"
#include "app/media/id3tags.h"
#include "app/media/mpegframehdr.h"
#include "app/media/mpgtools.h"
#include "tests/robustness/corruption.h"
#include "tests/support/test_env.h"

namespace {

// The valid files every case damages: CBR with ID3v2 and ID3v1 tags, VBR with a Xing header.
QList<QByteArray> validMp3s(const QString& dir) {
  QList<QByteArray> out;
  const QStringList options[] = {
      {"-b", "128", "--add-id3v2", "--id3v1-only", "--tt", "Title", "--ta", "Artist", "--tn", "3"},
      {"-V", "4", "--add-id3v2", "--tt", "Vbr"},
      {"-b", "32", "--resample", "16"},
      {"--freeformat", "-b", "200"},
  };
  int n = 0;
  for (const QStringList& o : options) {
    const QString mp3 = qv::test::makeMp3(dir + QString("valid%1.mp3").arg(n++), 44100, 2, 1.0, o);
    if (!mp3.isEmpty()) out << qv::test::readBytes(mp3);
  }
  return out;
}

// Exactly the bytes given, on the heap, so AddressSanitizer sees any read past them.
std::vector<uint8_t> exact(const QByteArray& bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }

TEST(MediaRobustness, FrameHeadersAndTagsStayInsideTheirBuffers) {
  qv::test::Corruptor corrupt(0xF4A3E);
  qv::test::withinTime("3000 header buffers", 60, [&] {
    for (int i = 0; i < 3000; ++i) {
      const int length = corrupt.below(300);
      QByteArray bytes = corrupt.junk(length);
      // Mostly sync-like starts, so the header decoding itself is reached.
      for (int k = 0; k + 1 < length; k += 1 + corrupt.below(40)) {
        bytes[k] = char(0xFF);
        bytes[k + 1] = char(0xE0 | corrupt.below(32));
      }
      if (length >= 3 && corrupt.below(3) == 0) bytes.replace(0, 3, "TAG");
      std::vector<uint8_t> buffer = exact(bytes);
      TMpegFrameHdr hdr;
      const int64_t at = hdr.FindSync(buffer.data(), int64_t(buffer.size()));
      ASSERT_LT(at, int64_t(buffer.size()));
      if (at >= 0) {
        EXPECT_TRUE(hdr.Valid);
        EXPECT_GE(hdr.FrameLength(), 0) << "seed step " << i;
        EXPECT_GT(hdr.SampleRate(), 0);
      }
      hdr.Decode(buffer.data(), int64_t(buffer.size()));
      (void)hdr.VersionName(), (void)hdr.LayerName(), (void)hdr.ModeExtensionName(), (void)hdr.SamplesPerFrame();
      TID3v1Tag tag;
      tag.Load(buffer.data(), int64_t(buffer.size()));
      if (tag.Exists) {
        EXPECT_GE(buffer.size(), size_t(TID3v1Tag::kTagSize));
      }
      (void)tag.GenreName();
    }
  });
}

TEST(MediaRobustness, AudioInfoOfDamagedFiles) {
  const QString dir = qv::test::tempDir();
  const QList<QByteArray> valid = validMp3s(dir);
  ASSERT_EQ(valid.size(), 4) << "sox or lame failed";
  const QString file = dir + "damaged.mp3";
  int n = 0;
  for (const QByteArray& source : valid) {
    qv::test::Corruptor corrupt(0xA0D10 + n++);
    for (int i = 0; i < 200; ++i) {
      const QByteArray bytes = corrupt.mutate(source, 1024);
      qv::test::writeBytes(file, bytes);
      TAudioInfo info;
      qv::test::withinTime(QString("TAudioInfo file %1 mutation %2").arg(n).arg(i), 10, [&] {
        try {
          info.LoadFromFile(file);
        } catch (const qv::EFileError& e) {
          EXPECT_FALSE(e.message().isEmpty());
          return;
        }
        EXPECT_LT(info.FirstFrameOffset(), int64_t(bytes.size()));
        EXPECT_GE(info.Duration, 0);
        EXPECT_EQ(info.FileSize(), bytes.size());
      });
      // The same bytes through a stream whose claimed size is wrong either way.
      QByteArray copy = bytes;
      QBuffer stream(&copy);
      ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
      for (int64_t claimed : {int64_t(-1), int64_t(0), int64_t(bytes.size() / 2), int64_t(bytes.size()) + 1000,
                              int64_t(1) << 40}) {
        stream.seek(std::min<int64_t>(corrupt.below(3) * 100, bytes.size()));
        qv::test::withinTime("TAudioInfo stream", 10, [&] {
          try {
            info.LoadFromStream(stream, claimed);
          } catch (const qv::EFileError&) {
          }
        });
      }
      EXPECT_EQ(copy, bytes) << "a reader wrote into the stream";
    }
  }
}

// ID3 tags whose sizes and markers lie: a leading ID3v2 tag claiming more than the
// file, or exactly all of it, chains of tags, and a trailing "TAG" cut short.
TEST(MediaRobustness, LyingTagSizes) {
  const QString dir = qv::test::tempDir();
  const QList<QByteArray> valid = validMp3s(dir);
  ASSERT_EQ(valid.size(), 4) << "sox or lame failed";
  const QByteArray mp3 = valid[1];  // VBR with an ID3v2 tag in front
  ASSERT_TRUE(mp3.startsWith("ID3"));
  auto syncsafe = [](int64_t v) {
    const char bytes[4] = {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
    return QByteArray(bytes, 4);
  };
  const int64_t size = mp3.size();
  QList<QByteArray> cases;
  for (int64_t body : {int64_t(0), size - 10, size - 9, size, int64_t(0x0FFFFFFF)})
    for (char flags : {char(0x00), char(0x10)}) cases << mp3.left(5) + flags + syncsafe(body) + mp3.mid(10);
  cases << mp3.left(6) + QByteArray("\x80\x80\x80\x80", 4) + mp3.mid(10);  // not syncsafe
  QByteArray chain;
  for (int i = 0; i < 5000; ++i) chain += QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
  cases << chain + mp3 << chain;
  cases << mp3 + "TAG" << mp3 + "TAG" + QByteArray(124, 'x') << QByteArray("TAG") + QByteArray(125, '\xFF');
  const QString file = dir + "tags.mp3";
  TMPEGAudioList list;
  list.ReadErrorRoutine = [](TMPEGAudio&) { return TMPEGAudio::kIgnore; };
  int n = 0;
  for (const QByteArray& bytes : cases) {
    qv::test::writeBytes(file, bytes);
    qv::test::withinTime(QString("tag case %1").arg(n), 10, [&] {
      TAudioInfo info;
      try {
        info.LoadFromFile(file);
        EXPECT_LT(info.FirstFrameOffset(), int64_t(bytes.size())) << "case " << n;
        EXPECT_GE(info.Duration, 0) << "case " << n;
      } catch (const qv::EFileError& e) {
        EXPECT_FALSE(e.message().isEmpty());
      }
      EXPECT_NE(list.AddFile(file), -2);
    });
    EXPECT_EQ(qv::test::readBytes(file), bytes) << "case " << n << ": the file was changed";
    ++n;
  }
}

TEST(MediaRobustness, AnalysedListTakesDamagedFiles) {
  const QString dir = qv::test::tempDir();
  const QList<QByteArray> valid = validMp3s(dir);
  ASSERT_EQ(valid.size(), 4) << "sox or lame failed";
  TMPEGAudioList list;
  int errors = 0;
  list.ReadErrorRoutine = [&](TMPEGAudio&) {
    ++errors;
    return TMPEGAudio::kIgnore;
  };
  qv::test::dialogs().onUnexpected = [](const QString& text) { ADD_FAILURE() << "a box from the list: " << text.toStdString(); };
  int n = 0;
  for (const QByteArray& source : valid) {
    qv::test::Corruptor corrupt(0x7157 + n++);
    for (int i = 0; i < 200; ++i) {
      const QString file = dir + QString("list%1_%2.mp3").arg(n).arg(i);
      const QByteArray bytes = corrupt.mutate(source, 1024);
      qv::test::writeBytes(file, bytes);
      for (int64_t limit : {int64_t(0), int64_t(100)}) {
        list.SearchLimit = limit;
        int index = 0;
        qv::test::withinTime("AddFile " + file, 10, [&] { index = list.AddFile(file); });
        ASSERT_NE(index, -2) << "Ignore was answered, yet the add was cancelled";
        if (index >= 0) {
          const TMPEGAudio* a = list.GetItem(index);
          EXPECT_EQ(a->FileLength, bytes.size());
          EXPECT_LE(a->Title.size(), 30);
          if (a->IsValid()) {
            EXPECT_GT(a->SampleRate, 0);
          }
        }
      }
      EXPECT_EQ(qv::test::readBytes(file), bytes) << "the reader changed the file";
    }
  }
  // Files that are not MP3s at all, and a file that vanished.
  qv::test::Corruptor corrupt(5);
  const QByteArray notMp3[] = {QByteArray(), QByteArray("ID3\x04\x00\x10\x7F\x7F\x7F\x7F", 10), QByteArray(20000, char(0xFF)),
                               corrupt.junk(50000), QByteArray("TAG") + QByteArray(200, '\0')};
  for (const QByteArray& bytes : notMp3) {
    const QString file = dir + "notmp3.mp3";
    qv::test::writeBytes(file, bytes);
    qv::test::withinTime("AddFile not an MP3", 10, [&] { EXPECT_NE(list.AddFile(file), -2); });
  }
  // A large file of headers that each look valid but never lead to a second one: every
  // candidate is checked once, so the search ends in proportion to the file's size.
  {
    const QString file = dir + "false_syncs.mp3";
    QByteArray pattern;
    for (int i = 0; i < (8 << 20) / 4; ++i) pattern += QByteArray("\xFF\xFB\x90\x00", 4);
    qv::test::writeBytes(file, pattern);
    qv::test::withinTime("AddFile of 8 MB of false syncs", 10, [&] { EXPECT_NE(list.AddFile(file), -2); });
  }
  // A file that vanished goes to the error routine, whose Ignore keeps the add going.
  const int before = errors;
  EXPECT_NE(list.AddFile(dir + "vanished.mp3"), -2);
  EXPECT_EQ(errors, before + 1);
  qv::test::dialogs().onUnexpected = nullptr;
}

}  // namespace
