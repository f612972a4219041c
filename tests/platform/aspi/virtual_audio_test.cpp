// The audio side of the virtual recorder: CD-Text and codes from a cue sheet kept in
// disc.ini across restarts, READ TOC format 5 packs, READ SUB-CHANNEL, the play
// commands' refusals, and the jitter fault's settings.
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

TEST(VirtualAudio, JitterSettings) {
  const struct {
    const char* ini;
    bool ok;
  } cases[] = {{"[faults]\njitter=10,20-22\n", true},
               {"[faults]\njitter=10\njitter_samples=-4\n", true},
               {"[faults]\njitter=ten\n", false},
               {"[faults]\njitter=10\njitter_samples=0\n", false},
               {"[faults]\njitter=10\njitter_samples=9999\n", false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    const QString folder = tempDir() + QString("jitter%1").arg(++n);
    QDir().mkpath(folder);
    writeText(folder + "/recorder.ini", c.ini);
    QString error;
    auto r = qv::aspi::VirtualRecorder::open(folder, &error);
    EXPECT_EQ(bool(r), c.ok) << error.toStdString();
    if (!c.ok) {
      EXPECT_TRUE(error.contains("jitter"));
    } else {
      EXPECT_TRUE(r->journalLines().join('\n').contains("jitter at"));
    }
  }
}

}  // namespace
}  // namespace qv::test
