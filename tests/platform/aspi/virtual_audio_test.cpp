// The audio side of the virtual recorder: CD-Text and codes from a cue sheet kept in
// disc.ini across restarts, READ TOC format 5 packs, READ SUB-CHANNEL, the play
// commands' refusals, and the faults of audio reads: jitter, read errors that pass and
// slow reading.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <set>
#include <thread>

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

// Discs whose every audio sample holds one more than its place on the disc (both channels
// as one 32-bit count, so that none is silence): a read tells exactly where it started and
// where it shows silence. Data sectors hold bytes no sample of the disc holds.
struct Layout {
  const char* name;
  std::vector<std::pair<const char*, int>> tracks;  // mode in the cue sheet, sectors
};
const Layout kTwoAudioTracks{"counted", {{"AUDIO", 200}, {"AUDIO", 200}}};
const Layout kAudioBetweenData{"mixed", {{"MODE1/2352", 100}, {"AUDIO", 200}, {"MODE1/2352", 100}}};
constexpr int kSamplesPerSector = 588;

QString layoutImage(const Layout& layout) {
  const QString dir = tempDir() + layout.name + "image/";
  if (QFile::exists(dir + "d.cue")) return dir + "d.cue";
  QDir().mkpath(dir);
  QByteArray bin;
  QString cue = "FILE \"d.bin\" BINARY\n";
  int track = 0;
  for (const auto& [mode, sectors] : layout.tracks) {
    const int at = int(bin.size() / 2352);
    cue += QString::asprintf("  TRACK %02d %s\n    INDEX 01 %02d:%02d:%02d\n", ++track, mode, at / 4500, at / 75 % 60, at % 75);
    if (QByteArray(mode) != "AUDIO") {
      bin.append(QByteArray(sectors * 2352, '\xA5'));
      continue;
    }
    for (uint32_t i = uint32_t(at * kSamplesPerSector); i < uint32_t((at + sectors) * kSamplesPerSector); ++i) {
      const uint32_t v = i + 1;
      bin.append(reinterpret_cast<const char*>(&v), 4);
    }
  }
  QFile f(dir + "d.bin");
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bin);
  f.close();
  writeText(dir + "d.cue", cue);
  return dir + "d.cue";
}

// The sample at place p as the disc holds it: silence before the disc, past its end and in
// data sectors.
uint32_t sampleOf(const Layout& layout, int64_t p) {
  int64_t start = 0;
  for (const auto& [mode, sectors] : layout.tracks) {
    const int64_t end = start + int64_t(sectors) * kSamplesPerSector;
    if (p >= start && p < end) return QByteArray(mode) == "AUDIO" ? uint32_t(p + 1) : 0;
    start = end;
  }
  return 0;
}

Answer readAudio(int32_t lba, int count) {
  return send({0xBE, 0x04, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, 0, uint8_t(count),
               0x10, 0, 0},
              uint32_t(count * 2352));
}

// The answer to an audio READ CD of count sectors at lba shows the disc from `shift`
// samples away.
::testing::AssertionResult shows(const Layout& layout, const Answer& a, int32_t lba, int count, int shift) {
  if (!a.good()) return ::testing::AssertionFailure() << a;
  for (int k = 0; k < count * kSamplesPerSector; ++k) {
    uint32_t v = 0;
    std::memcpy(&v, a.data.data() + k * 4, 4);
    const uint32_t want = sampleOf(layout, int64_t(lba) * kSamplesPerSector + shift + k);
    if (v != want) return ::testing::AssertionFailure() << "sample " << k << " is " << v << ", not " << want;
  }
  return ::testing::AssertionSuccess();
}

// Where an audio READ CD of count sectors at lba, away from the disc's ends, started, in
// samples from where it was asked to.
int shiftOf(int32_t lba, int count = 1) {
  const Answer a = readAudio(lba, count);
  EXPECT_TRUE(a.good()) << a;
  if (!a.good()) return INT32_MIN;
  uint32_t first = 0;
  std::memcpy(&first, a.data.data(), 4);
  const int shift = int(int64_t(first) - 1 - int64_t(lba) * kSamplesPerSector);
  EXPECT_TRUE(shows(kTwoAudioTracks, a, lba, count, shift)) << "read of " << count << " at " << lba;
  return shift;
}

std::shared_ptr<qv::aspi::VirtualRecorder> layoutRecorder(const Layout& layout, const QString& faults,
                                                          const QString& folder = QString()) {
  return makeRecorder("[disc]\nmedium=image\nimage=" + layoutImage(layout) + "\n[faults]\n" + faults, folder);
}

std::shared_ptr<qv::aspi::VirtualRecorder> countedRecorder(const QString& faults, const QString& folder = QString()) {
  return layoutRecorder(kTwoAudioTracks, faults, folder);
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
               {"jitter_random=0.2\njitter_random_samples=300-2400\n", nullptr},
               {"jitter_random=0.2\njitter_random_samples=5-5\n", nullptr},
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
               {"jitter_random=0.2\njitter_random_samples=2400-300\n", "jitter_random_samples"},
               {"jitter_random=0.2\njitter_random_samples=0-5\n", "jitter_random_samples"},
               {"jitter_random=0.2\njitter_random_samples=5-2401\n", "jitter_random_samples"},
               {"jitter_random=0.2\njitter_random_samples=5-\n", "jitter_random_samples"},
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
// than a sector come whole. A shifted read shows the neighbouring track across a track's
// start or end, and silence before the disc, past its end and over data sectors; a read
// whose own sectors lie outside the disc is refused, whatever its shift.
TEST(VirtualAudio, JitterShiftsTheReadsItCovers) {
  constexpr int kRefused = INT32_MIN;
  struct Read {
    int32_t lba;
    int count;
    int shift;  // expected; kRefused: 05h/21h/00h
  };
  const struct {
    const char* what;
    const Layout& disc;
    const char* faults;
    std::vector<Read> reads;
  } cases[] = {
      {"once, the lowest LBA a read covers first",
       kTwoAudioTracks,
       "jitter=100,102\njitter_samples=5\n",
       {{99, 4, 5}, {99, 4, 5}, {99, 4, 0}, {100, 1, 0}, {102, 1, 0}}},
      {"once, more than a sector early",
       kTwoAudioTracks,
       "jitter=150\njitter_samples=-700\n",
       {{150, 2, -700}, {150, 2, 0}}},
      {"once, the largest shifts",
       kTwoAudioTracks,
       "jitter=150,250\njitter_samples=2400\n",
       {{150, 3, 2400}, {250, 1, 2400}, {150, 3, 0}}},
      {"always, every read covering the stretch",
       kTwoAudioTracks,
       "jitter_always=100-101\njitter_samples=-1300\n",
       {{100, 1, -1300}, {100, 1, -1300}, {99, 2, -1300}, {101, 5, -1300}, {98, 2, 0}, {102, 3, 0}, {100, 1, -1300}}},
      {"once before always",
       kTwoAudioTracks,
       "jitter=50\njitter_always=50\njitter_samples=-2\n",
       {{50, 1, -2}, {50, 1, -2}}},
      {"random for no read",
       kTwoAudioTracks,
       "jitter_random=0\njitter=10\n",
       {{10, 1, 3}, {10, 1, 0}, {11, 1, 0}}},
      {"earlier across a track's start: the track before",
       kTwoAudioTracks,
       "jitter=200,202\njitter_samples=-1300\n",
       {{200, 1, -1300}, {202, 26, -1300}, {200, 1, 0}}},
      {"always, earlier across a track's start",
       kTwoAudioTracks,
       "jitter_always=200\njitter_samples=-5\n",
       {{200, 1, -5}, {200, 26, -5}, {190, 11, -5}}},
      {"later across a track's end: the track after",
       kTwoAudioTracks,
       "jitter_always=199\njitter_samples=700\n",
       {{199, 1, 700}, {180, 20, 700}}},
      {"earlier from the disc's first sector: silence before it",
       kTwoAudioTracks,
       "jitter_always=0-3\njitter_samples=-1200\n",
       {{0, 1, -1200}, {2, 1, -1200}, {3, 1, -1200}, {0, 26, -1200}}},
      {"later to the disc's last sector: silence past it",
       kTwoAudioTracks,
       "jitter_always=390-399\njitter_samples=2400\n",
       {{399, 1, 2400}, {394, 1, 2400}, {395, 5, 2400}, {374, 26, 2400}}},
      {"random, fixed, at both ends of the disc",
       kTwoAudioTracks,
       "jitter_random=1\njitter_random_samples=-2400\n",
       {{100, 1, -2400}, {300, 26, -2400}, {5, 1, -2400}, {4, 1, -2400}, {0, 1, -2400}}},
      {"earlier into a data track: silence there",
       kAudioBetweenData,
       "jitter=100,103\njitter_samples=-600\n",
       {{100, 2, -600}, {103, 1, -600}, {100, 1, 0}}},
      {"later into a data track: silence there",
       kAudioBetweenData,
       "jitter_always=299\njitter_samples=3\n",
       {{299, 1, 3}, {290, 10, 3}}},
      {"a sector the shift reaches that fails to read: its samples",
       kTwoAudioTracks,
       "read_errors=121\njitter=120\njitter_samples=600\n",
       {{120, 1, 600}}},
      {"outside the disc: refused, however shifted",
       kTwoAudioTracks,
       "jitter_always=395-405\njitter_samples=-5\njitter_random=1\njitter_random_samples=+5\n",
       {{400, 1, kRefused}, {398, 3, kRefused}, {399, 1, -5}, {-1, 1, kRefused}, {-1, 2, kRefused}, {0, 1, 5}}},
      {"a data sector's address: refused",
       kAudioBetweenData,
       "jitter_random=1\njitter_random_samples=+5\n",
       {{99, 1, kRefused}, {299, 2, kRefused}, {100, 1, 5}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = layoutRecorder(c.disc, c.faults, tempDir() + QString("shifts%1").arg(++n));
    ASSERT_TRUE(r);
    for (const Read& read : c.reads) {
      if (read.shift == kRefused) {
        const Answer a = readAudio(read.lba, read.count);
        EXPECT_TRUE(a.sense(0x05, 0x21, 0x00) || a.sense(0x05, 0x64, 0x00)) << a << ": read of " << read.count << " at "
                                                                            << read.lba;
      } else {
        EXPECT_TRUE(shows(c.disc, readAudio(read.lba, read.count), read.lba, read.count, read.shift))
            << "read of " << read.count << " at " << read.lba;
      }
    }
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
    // Away from the disc's ends, so that the first sample of each read tells its shift.
    for (int i = 0; i < 1000; ++i) shifts.push_back(shiftOf(10 + i % 380));
    r.reset();
    qv::aspi::AspiBus::setDevices({});
    return shifts;
  };
  const QString drawn = "jitter_random=0.3\njitter_random_samples=8\njitter_seed=%1\n";
  const std::vector<int> first = run(drawn.arg(42));
  ASSERT_EQ(first.size(), 1000u);
  // The draws follow from the seed by the generator's definition: a folder's faults fall on
  // the same reads with every build.
  EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 40),
            (std::vector<int>{0, -2, 2, 0, 2, 0, -7, 0, 0, 0, -8, 0, 0, 0, 0, 2, -3, 0, -4, 0,
                              0, -5, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 3}));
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

// read_error_tries: each listed sector fails the first N READ CDs that cover it, whether
// the command fails there or at another listed sector, and then reads what the disc holds;
// without it the sectors never read.
TEST(VirtualAudio, ReadErrorsThatPass) {
  struct Read {
    int32_t lba;
    int count;
    bool fails;
  };
  const struct {
    const char* faults;
    std::vector<Read> reads;
    std::vector<const char*> journal;
  } cases[] = {
      {"read_errors=50\nread_error_tries=2\n",
       {{48, 5, true}, {40, 10, false}, {50, 1, true}, {48, 5, false}, {50, 1, false}},
       {"read errors at 1 LBA(s), each for the first 2 reads that cover it", "\"fault\":\"read error at 50 (failure 1 of 2)\"",
        "\"fault\":\"read error at 50 (failure 2 of 2)\""}},
      {"read_errors=50-51\nread_error_tries=1\n", {{50, 2, true}, {51, 1, false}, {50, 2, false}}, {}},
      {"read_errors=50,60\nread_error_tries=1\n", {{55, 10, true}, {60, 1, false}, {45, 10, true}, {45, 20, false}}, {}},
      {"read_errors=50\nread_error_tries=0\n", {{50, 1, true}, {50, 1, true}, {50, 1, true}}, {"\"fault\":\"read error at 50\""}},
      {"read_errors=50\n", {{50, 1, true}, {50, 1, true}, {50, 1, true}}, {"read errors at 1 LBA(s)\""}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    auto r = countedRecorder(c.faults, tempDir() + QString("readerrors%1").arg(++n));
    ASSERT_TRUE(r);
    for (const Read& read : c.reads) {
      const Answer a = readAudio(read.lba, read.count);
      if (read.fails) EXPECT_TRUE(a.sense(0x03, 0x11, 0x00)) << a << ": read of " << read.count << " at " << read.lba;
      else EXPECT_TRUE(shows(kTwoAudioTracks, a, read.lba, read.count, 0)) << "read of " << read.count << " at " << read.lba;
    }
    const QString lines = r->journalLines().join('\n');
    for (const char* line : c.journal) EXPECT_TRUE(lines.contains(line)) << line;
  }
  for (const char* bad : {"-1", "x", "2.5"}) {
    const QString folder = tempDir() + "badtries";
    QDir().mkpath(folder);
    writeText(folder + "/recorder.ini", QString("[faults]\nread_errors=50\nread_error_tries=") + bad + "\n");
    QString error;
    EXPECT_FALSE(qv::aspi::VirtualRecorder::open(folder, &error)) << bad;
    EXPECT_TRUE(error.contains("read_error_tries")) << error.toStdString();
  }
}

// slow_read_speed=X: a READ CD that delivers sectors takes as long as at X (the journal
// says how long it waited), lets go of the recorder meanwhile and ends early when slow
// reading is turned off; a refused one is not slowed. A speed that is no speed is refused.
TEST(VirtualAudio, SlowReadingIsJournaledAndCanBeReleased) {
  using namespace std::chrono_literals;
  auto r = countedRecorder("slow_read_speed=60\n");
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->slowReading(), 60.0);
  const QString lines = r->journalLines().join('\n');
  EXPECT_TRUE(lines.contains("fault from recorder.ini: slow reading at 60x")) << lines.toStdString();
  const Answer a = readAudio(0, 45);  // 45 sectors at 60x: 10 ms
  EXPECT_TRUE(shows(kTwoAudioTracks, a, 0, 45, 0));
  EXPECT_EQ(journalCount(*r, "slow reading at 60x: 10 ms"), 1);
  EXPECT_TRUE(readAudio(399, 5).sense(0x05, 0x21, 0x00));  // past the disc: refused, not slowed
  EXPECT_EQ(journalCount(*r, "slow reading"), 2);          // the start's line and the read's

  // At 0.01x 100 sectors take over two minutes: the read is journaled and waits until slow
  // reading is turned off.
  r->setSlowReading(0.01);
  auto reader = std::async(std::launch::async, [] { return readAudio(45, 100); });
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (journalCount(*r, "slow reading at 0.01x: 133333 ms") == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(journalCount(*r, "slow reading at 0.01x: 133333 ms"), 1);
  EXPECT_EQ(reader.wait_for(0ms), std::future_status::timeout);
  r->setSlowReading(0);
  ASSERT_EQ(reader.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(shows(kTwoAudioTracks, reader.get(), 45, 100, 0));
  EXPECT_EQ(journalCount(*r, "fault set: slow reading at 0.01x"), 1);
  EXPECT_EQ(journalCount(*r, "fault cleared: slow reading"), 1);
  EXPECT_DOUBLE_EQ(r->slowReading(), 0.0);

  for (const char* bad : {"fast", "-1", "0.001", "2x"}) {
    SCOPED_TRACE(bad);
    const QString folder = tempDir() + "badslowread";
    QDir().mkpath(folder);
    writeText(folder + "/recorder.ini", QString("[faults]\nslow_read_speed=") + bad + "\n");
    QString error;
    EXPECT_FALSE(qv::aspi::VirtualRecorder::open(folder, &error));
    EXPECT_TRUE(error.contains("slow_read_speed")) << error.toStdString();
  }
}

}  // namespace
}  // namespace qv::test
