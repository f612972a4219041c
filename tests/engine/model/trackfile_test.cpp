// A track read through its file, or two: a track continued from the FILE before reads
// that file's end (its last partial sector padded) and then its own file, wherever a read
// starts; a file that shrank fails the read, never hands on stale bytes; a pipe put in a
// file's place is refused without being opened.
#include <gtest/gtest.h>

#include <QFile>
#include <vector>

#include "engine/model/trackfile.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/test_env.h"

namespace {

constexpr int S = 2352;

QByteArray pattern(int seed, qsizetype size) {
  QByteArray b(size, '\0');
  for (qsizetype i = 0; i < size; ++i) b[i] = char((i * 31 + seed * 7 + i / S) & 0xff);
  return b;
}

bool write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(TrackFile, AContinuedTrackReadsTheEarlierFileFirst) {
  const QString dir = qv::test::tempDir();
  // r1: 10 sectors of header junk, then the lead: 3 sectors and 100 bytes. r2: 40 bytes of
  // header, then 5 sectors of the track.
  const QByteArray r1 = pattern(1, 13 * S + 100), r2 = pattern(2, 40 + 5 * S);
  ASSERT_TRUE(write(dir + "r1.bin", r1));
  ASSERT_TRUE(write(dir + "r2.bin", r2));
  TTrackImageData t;
  t.BytesPerSector = S;
  t.LeadFileName = dir + "r1.bin";
  t.LeadFileOffset = 10 * S;
  t.LeadBytes = 3 * S + 100;
  t.LeadSectors = 4;
  t.FileName = dir + "r2.bin";
  t.FileOffset = 40;
  t.Bytes = 5 * S;
  t.Sectors = 9;
  QByteArray track = r1.mid(10 * S) + QByteArray(S - 100, '\0') + r2.mid(40);
  ASSERT_EQ(track.size(), 9 * S);

  // Every start, every read size: the same sectors.
  for (int start = 0; start < 9; ++start)
    for (int chunk : {1, 2, 3, 9}) {
      SCOPED_TRACE(testing::Message() << "start " << start << " chunk " << chunk);
      qv::TTrackFile file;
      ASSERT_TRUE(file.Open(t, start)) << file.Error().toStdString();
      QByteArray got;
      for (int at = start; at < 9; at += chunk) {
        std::vector<uint8_t> buffer(size_t(chunk * S), 0xAA);
        ASSERT_TRUE(file.Read(buffer.data(), chunk)) << file.Error().toStdString();
        got += QByteArray(reinterpret_cast<const char*>(buffer.data()), qsizetype(std::min(chunk, 9 - at) * S));
      }
      EXPECT_TRUE(got == track.mid(qsizetype(start) * S));
    }

  // The earlier file cut short: the read fails, naming it, with nothing stale handed on.
  ASSERT_TRUE(QFile::resize(dir + "r1.bin", 12 * S));
  qv::TTrackFile shrunk;
  ASSERT_TRUE(shrunk.Open(t));
  std::vector<uint8_t> buffer(size_t(4 * S), 0xAA);
  EXPECT_FALSE(shrunk.Read(buffer.data(), 4));
  EXPECT_EQ(shrunk.Error(), QString("The file ends %1 bytes before the track does: ").arg(S + 100) + dir + "r1.bin");
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 4 * S);

  // A pipe in place of the later file: refused by what it is, the pipe never opened.
  qv::test::FifoWatch pipe(dir + "pipe.bin");
  ASSERT_TRUE(pipe.Made());
  t.FileName = dir + "pipe.bin";
  qv::TTrackFile piped;
  EXPECT_FALSE(piped.Open(t, 5));
  EXPECT_EQ(piped.Error(), QString("it is a named pipe (FIFO), not a regular file"));
  EXPECT_EQ(piped.FileName(), dir + "pipe.bin");
  EXPECT_EQ(pipe.Opened(), 0);
}

}  // namespace
