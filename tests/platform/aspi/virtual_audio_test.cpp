// The audio side of the virtual recorder: CD-Text and codes from a cue sheet kept in
// disc.ini across restarts, READ TOC format 5 packs, READ SUB-CHANNEL, the play
// commands' refusals, and the jitter fault's settings.
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/ecma130/subcode_crc.h"
#include "tests/platform/aspi/aspi_test_support.h"

namespace qv::test {
namespace {

QString makeImage() {
  const QString dir = tempDir() + "audioimage/";
  QDir().mkpath(dir);
  QFile bin(dir + "a.bin");
  EXPECT_TRUE(bin.open(QIODevice::WriteOnly));
  bin.write(QByteArray(400 * 2352, '\x11'));
  bin.close();
  writeText(dir + "a.cue",
            "CATALOG 4006381333931\nTITLE \"Album\"\nPERFORMER \"Band\"\nFILE \"a.bin\" BINARY\n"
            "  TRACK 01 AUDIO\n    TITLE \"A long title that takes more than one pack\"\n    ISRC GBAYE0000001\n"
            "    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    TITLE \"B\"\n    ISRC not-a-code\n    INDEX 01 00:02:00\n");
  return dir + "a.cue";
}

TEST(VirtualAudio, CdTextPacksAndCodesSurviveARestart) {
  const QString cue = makeImage();
  const QString folder = tempDir() + "audiorec";
  auto r = makeRecorder("[disc]\nmedium=image\nimage=" + cue + "\n", folder);
  ASSERT_TRUE(r);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto d = r->disc();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "Album");
    EXPECT_EQ(d->catalog, "4006381333931");
    EXPECT_EQ(d->tracks[0].isrc, "GBAYE0000001");
    EXPECT_EQ(d->tracks[1].isrc, "");  // a malformed code is left out
    EXPECT_EQ(d->tracks[1].title, "B");

    // READ TOC format 5: header, then 18-byte packs with good CRCs.
    Answer a = send({0x43, 0, 0x05, 0, 0, 0, 0, 0x10, 0x00, 0}, 4096);
    ASSERT_TRUE(a.good()) << a;
    const uint32_t length = be16(a.data, 0) + 2;
    ASSERT_EQ((length - 4) % 18, 0u);
    ASSERT_GT(length, 4u + 18 * 3);
    QByteArray titles;
    for (uint32_t at = 4; at < length; at += 18) {
      const uint8_t* p = a.data.data() + at;
      EXPECT_EQ(qv::ecma130::subcodeCrc(p, 16), (uint16_t(p[16]) << 8) | p[17]);
      EXPECT_EQ(p[2], (at - 4) / 18);  // sequence numbers
      if (p[0] == 0x80) titles.append(reinterpret_cast<const char*>(p + 4), 12);
    }
    EXPECT_TRUE(titles.startsWith(QByteArray("Album\0A long title", 18)));

    // READ SUB-CHANNEL: catalogue number and ISRC.
    a = send({0x42, 0, 0x40, 0x02, 0, 0, 0, 0, 48, 0}, 48);
    ASSERT_TRUE(a.good()) << a;
    EXPECT_EQ(a.data[8] & 0x80, 0x80);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&a.data[9]), 13), "4006381333931");
    a = send({0x42, 0, 0x40, 0x03, 0, 0, 1, 0, 48, 0}, 48);
    ASSERT_TRUE(a.good()) << a;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&a.data[9]), 12), "GBAYE0000001");
    a = send({0x42, 0, 0x40, 0x03, 0, 0, 2, 0, 48, 0}, 48);
    EXPECT_EQ(a.data[8] & 0x80, 0);
    EXPECT_TRUE(send({0x42, 0, 0x40, 0x03, 0, 0, 9, 0, 48, 0}, 48).sense(0x05, 0x24, 0x00));
    EXPECT_TRUE(send({0x42, 0, 0x40, 0x07, 0, 0, 0, 0, 48, 0}, 48).sense(0x05, 0x24, 0x00));
    // Without sub-Q only the header, with the audio status.
    a = send({0x42, 0, 0, 0x01, 0, 0, 0, 0, 48, 0}, 48);
    EXPECT_EQ(be16(a.data, 2), 0u);
    EXPECT_EQ(a.data[1], 0x15);

    r.reset();
    qv::aspi::AspiBus::setDevices({});
    r = makeRecorder(QString(), folder);  // the same folder, recorder.ini unchanged
    ASSERT_TRUE(r);
  }
}

TEST(VirtualAudio, PlayCommandsRefuseWhatADriveRefuses) {
  auto r = makeRecorder("[disc]\nmedium=image\nimage=" + makeImage() + "\n");
  ASSERT_TRUE(r);
  // Start after end, past the lead-out, pause without a play.
  EXPECT_TRUE(send({0x47, 0, 0, 0, 2, 10, 0, 2, 0, 0}).sense(0x05, 0x24, 0x00));
  EXPECT_TRUE(send({0x47, 0, 0, 0, 2, 0, 0, 30, 0, 0}).sense(0x05, 0x21, 0x00));
  EXPECT_TRUE(send({0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0}).sense(0x05, 0x2C, 0x00));
  EXPECT_TRUE(send({0x47, 0, 0, 0, 2, 0, 0, 4, 0, 0}).good());
  Answer a = send({0x42, 0x02, 0x40, 0x01, 0, 0, 0, 0, 48, 0}, 48);
  EXPECT_EQ(a.data[1], 0x11);
  EXPECT_EQ(a.data[6], 1);  // track
  EXPECT_TRUE(send({0x4E, 0, 0, 0, 0, 0, 0, 0, 0, 0}).good());
  a = send({0x42, 0x02, 0x40, 0x01, 0, 0, 0, 0, 48, 0}, 48);
  EXPECT_EQ(a.data[1], 0x15);
  // Eject while playing ends the play; a missing disc answers 02h/3Ah.
  EXPECT_TRUE(send({0x1B, 0, 0, 0, 0x02, 0}).good());
  EXPECT_TRUE(send({0x42, 0, 0x40, 0x01, 0, 0, 0, 0, 48, 0}, 48).sense(0x02, 0x3A, 0x02));
}

// A disc of one audio track whose every sample holds its own number (both channels as one
// 32-bit count), so a read tells exactly where it started.
constexpr int kCountedSectors = 400;

QString countedImage() {
  const QString dir = tempDir() + "countedimage/";
  if (QFile::exists(dir + "c.cue")) return dir + "c.cue";
  QDir().mkpath(dir);
  QByteArray pcm(kCountedSectors * 2352, Qt::Uninitialized);
  for (uint32_t i = 0; i < uint32_t(kCountedSectors * 588); ++i) std::memcpy(pcm.data() + i * 4, &i, 4);
  QFile bin(dir + "c.bin");
  EXPECT_TRUE(bin.open(QIODevice::WriteOnly));
  bin.write(pcm);
  bin.close();
  writeText(dir + "c.cue", "FILE \"c.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  return dir + "c.cue";
}

// Where an audio READ CD of count sectors at lba started, in samples from where it was
// asked to; the reply must be whole consecutive samples of the disc.
int shiftOf(int32_t lba, int count = 1) {
  const Answer a = send({0xBE, 0x04, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, 0,
                         uint8_t(count), 0x10, 0, 0},
                        uint32_t(count * 2352));
  EXPECT_TRUE(a.good()) << a;
  if (!a.good() || a.data.size() != size_t(count) * 2352) return INT32_MIN;
  uint32_t first = 0;
  std::memcpy(&first, a.data.data(), 4);
  for (uint32_t i = 1; i < uint32_t(count * 588); ++i) {
    uint32_t v = 0;
    std::memcpy(&v, a.data.data() + i * 4, 4);
    if (v != first + i) {
      ADD_FAILURE() << "sample " << i << " of the read at " << lba << " is " << v << ", not " << first + i;
      return INT32_MIN;
    }
  }
  return int(int64_t(first) - int64_t(lba) * 588);
}

std::shared_ptr<qv::aspi::VirtualRecorder> countedRecorder(const QString& faults, const QString& folder = QString()) {
  return makeRecorder("[disc]\nmedium=image\nimage=" + countedImage() + "\n[faults]\n" + faults, folder);
}

TEST(VirtualAudio, JitterSettings) {
  const struct {
    const char* faults;
    const char* refused;  // the key the error names; nullptr: accepted
  } cases[] = {{"jitter=10,20-22\n", nullptr},
               {"jitter=10\njitter_samples=-4\n", nullptr},
               {"jitter=10\njitter_samples=2400\n", nullptr},
               {"jitter=10\njitter_samples=-2400\n", nullptr},
               {"jitter_always=10-20,300\n", nullptr},
               {"jitter_random=0.2\njitter_random_samples=8\njitter_seed=7\n", nullptr},
               {"jitter_random=1\njitter_random_samples=-3\n", nullptr},
               {"jitter_random=0\n", nullptr},
               {"jitter_random=0.5\njitter_seed=18446744073709551615\n", nullptr},
               {"jitter=ten\n", "jitter"},
               {"jitter=0-200000\n", "jitter"},
               {"jitter=10\njitter_samples=0\n", "jitter_samples"},
               {"jitter=10\njitter_samples=9999\n", "jitter_samples"},
               {"jitter=10\njitter_samples=2401\n", "jitter_samples"},
               {"jitter=10\njitter_samples=-2401\n", "jitter_samples"},
               {"jitter=10\njitter_samples=3x\n", "jitter_samples"},
               {"jitter_always=5-1\n", "jitter_always"},
               {"jitter_always=a\n", "jitter_always"},
               {"jitter_random=1.5\n", "jitter_random"},
               {"jitter_random=-0.1\n", "jitter_random"},
               {"jitter_random=nan\n", "jitter_random"},
               {"jitter_random=20%\n", "jitter_random"},
               {"jitter_random=0.2\njitter_random_samples=0\n", "jitter_random_samples"},
               {"jitter_random=0.2\njitter_random_samples=+0\n", "jitter_random_samples"},
               {"jitter_random=0.2\njitter_random_samples=2401\n", "jitter_random_samples"},
               {"jitter_random=0.2\njitter_random_samples=1..8\n", "jitter_random_samples"},
               {"jitter_random=0.2\njitter_seed=-1\n", "jitter_seed"},
               {"jitter_random=0.2\njitter_seed=18446744073709551616\n", "jitter_seed"},
               {"jitter_random=0.2\njitter_seed=seven\n", "jitter_seed"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    const QString folder = tempDir() + QString("jitter%1").arg(++n);
    QDir().mkpath(folder);
    writeText(folder + "/recorder.ini", QString("[faults]\n") + c.faults);
    QString error;
    auto r = qv::aspi::VirtualRecorder::open(folder, &error);
    EXPECT_EQ(bool(r), !c.refused) << error.toStdString();
    if (c.refused) {
      EXPECT_TRUE(error.startsWith(QString("recorder.ini: bad %1 (").arg(c.refused))) << error.toStdString();
    } else if (!QString(c.faults).startsWith("jitter_random=0\n")) {
      EXPECT_TRUE(r->journalLines().join('\n').contains("fault from recorder.ini: jitter"));
    }
  }
}

// Each kind shifts the reads it should, by what it should, and no others; shifts of more
// than a sector come whole; a shift is left out where it would leave the audio.
TEST(VirtualAudio, JitterShiftsTheReadsItCovers) {
  struct Read {
    int32_t lba;
    int count;
    int shift;  // expected
  };
  const struct {
    const char* what;
    const char* faults;
    std::vector<Read> reads;
  } cases[] = {
      {"once, the lowest LBA a read covers first",
       "jitter=100,102\njitter_samples=5\n",
       {{99, 4, 5}, {99, 4, 5}, {99, 4, 0}, {100, 1, 0}, {102, 1, 0}}},
      {"once, more than a sector early",
       "jitter=200\njitter_samples=-700\n",
       {{200, 2, -700}, {200, 2, 0}}},
      {"once, the largest shifts",
       "jitter=150,250\njitter_samples=2400\n",
       {{150, 3, 2400}, {250, 1, 2400}, {150, 3, 0}}},
      {"always, every read covering the stretch",
       "jitter_always=100-101\njitter_samples=-1300\n",
       {{100, 1, -1300}, {100, 1, -1300}, {99, 2, -1300}, {101, 5, -1300}, {98, 2, 0}, {102, 3, 0}, {100, 1, -1300}}},
      {"always, but not before the track's first sample",
       "jitter_always=0-3\njitter_samples=-1200\n",
       {{0, 1, 0}, {2, 1, 0}, {3, 1, -1200}}},
      {"always, but not past the disc's last sample",
       "jitter_always=390-399\njitter_samples=2400\n",
       {{399, 1, 0}, {394, 1, 2400}, {395, 1, 0}}},
      {"once before always",
       "jitter=50\njitter_always=50\njitter_samples=-2\n",
       {{50, 1, -2}, {50, 1, -2}}},
      {"random for every read, fixed",
       "jitter_random=1\njitter_random_samples=-2400\n",
       {{100, 1, -2400}, {300, 26, -2400}, {5, 1, -2400}, {4, 1, 0}}},
      {"random for no read",
       "jitter_random=0\njitter=10\n",
       {{10, 1, 3}, {10, 1, 0}, {11, 1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = countedRecorder(c.faults);
    ASSERT_TRUE(r);
    for (const Read& read : c.reads)
      EXPECT_EQ(shiftOf(read.lba, read.count), read.shift) << "read of " << read.count << " at " << read.lba;
  }
  // Each shift is in the journal with its kind.
  auto r = countedRecorder("jitter=7\njitter_always=9\njitter_random=1\njitter_random_samples=+4\n");
  EXPECT_EQ(shiftOf(7), 3);
  EXPECT_EQ(shiftOf(9), 3);
  EXPECT_EQ(shiftOf(11), 4);
  const QString lines = r->journalLines().join('\n');
  for (const char* fired : {"jitter at 7: read shifted by 3 samples", "jitter always at 9: read shifted by 3 samples",
                            "jitter at random at 11: read shifted by 4 samples"})
    EXPECT_TRUE(lines.contains(fired)) << fired;
}

// The reads shifted at random: about the share asked for, by every shift from 1 to N
// either way and no other; the same seed gives the same shifts after the program opens
// the recorder again, another seed others.
TEST(VirtualAudio, RandomJitterIsReproducibleFromItsSeed) {
  const QString folder = tempDir() + "randomjitter";
  auto run = [&](const QString& faults) {
    std::vector<int> shifts;
    auto r = countedRecorder(faults, folder);
    EXPECT_TRUE(r);
    if (!r) return shifts;
    // Away from the disc's ends, so that every drawn shift applies.
    for (int i = 0; i < 1000; ++i) shifts.push_back(shiftOf(10 + i % 380));
    r.reset();
    qv::aspi::AspiBus::setDevices({});
    return shifts;
  };
  const QString drawn = "jitter_random=0.3\njitter_random_samples=8\njitter_seed=%1\n";
  const std::vector<int> first = run(drawn.arg(42));
  ASSERT_EQ(first.size(), 1000u);
  std::set<int> seen;
  int shifted = 0;
  for (int s : first) {
    if (s == 0) continue;
    ++shifted;
    seen.insert(s);
    EXPECT_TRUE(s >= -8 && s <= 8) << s;
  }
  EXPECT_GT(shifted, 220);
  EXPECT_LT(shifted, 380);
  EXPECT_EQ(seen, (std::set<int>{-8, -7, -6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(run(drawn.arg(42)), first);
  EXPECT_NE(run(drawn.arg(43)), first);
  // A fixed shift: the same reads as the drawn one would pick are not promised, only
  // that every shifted read moves by it.
  const std::vector<int> fixed = run("jitter_random=0.5\njitter_random_samples=+700\njitter_seed=42\n");
  const auto moved = std::count(fixed.begin(), fixed.end(), 700);
  EXPECT_EQ(moved + std::count(fixed.begin(), fixed.end(), 0), 1000);
  EXPECT_GT(moved, 400);
  EXPECT_LT(moved, 600);
}

}  // namespace
}  // namespace qv::test
