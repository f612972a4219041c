// A virtual recorder holding a BIN/CUE image made here from an ISO 9660 volume
// (genisoimage) and tones (sox): its TOC agrees with cd-info's reading of the same
// sheet, READ CD returns the image's sectors in every form, and the export gives the
// image back.
#include <QRegularExpression>
#include <QTextStream>

#include "platform/aspi/discovery.h"
#include "platform/aspi/virtual/sector_synthesis.h"
#include "platform/ecma130/sectorbuilder.h"
#include "platform/text/cp1252.h"
#include "tests/platform/aspi/aspi_test_support.h"
#include "tests/support/cue_file_names.h"
#include "tests/support/program_run.h"

namespace qv::test {
namespace {

using qv::aspi::VirtualRecorder;

// Returns an empty array when the file cannot be opened, so a missing output file shows up as a
// failed comparison further on.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits up to 30000 ms for the program. Output is decoded as UTF-8 only when the caller asks for
// it, and the result is whether the run succeeded.
bool run(const QString& program, const QStringList& args, QString* output = nullptr) {
  const ProgramRun r = runProgram(program, args, 30000);
  if (output) *output = QString::fromUtf8(r.out);
  return r.ok;
}

// A tone as 16-bit stereo little-endian PCM, whole sectors.
QByteArray tone(const QString& dir, const QString& name, int seconds, int hertz) {
  const QString path = dir + name;
  // This produces raw 44100 Hz, two-channel, signed 16-bit little-endian samples, which is 176400
  // bytes or exactly 75 sectors of 2352 bytes per second. So 4 s gives 300 sectors and 2 s gives
  // 150.
  EXPECT_TRUE(run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L", "-t", "raw", path,
                          "synth", QString::number(seconds), "sine", QString::number(hertz)}));
  return readAll(path);
}

// Holds the files and the sector addresses of one generated image. The addresses are LBAs counted
// from the first sector of disc.bin.
struct Image {
  QString cue;
  QString bin;
  QByteArray iso;     // the ISO 9660 volume, 2048-byte sectors
  QByteArray binData;
  int32_t isoSectors = 0;
  // These are the LBAs of track 2 INDEX 01, track 3 INDEX 01 and the first sector past the image.
  int32_t track2 = 0, track3 = 0, leadOut = 0;
};

// Track 1 Mode 1 (the ISO), track 2 audio with a 150-sector INDEX 00 in the file,
// track 3 audio.
Image makeImage() {
  Image im;
  const QString dir = tempDir() + "image/";
  QDir().mkpath(dir + "tree");
  // 32 bytes repeated 300 times makes a 9600-byte file, so the volume holds a file spread over
  // several sectors.
  writeText(dir + "tree/readme.txt", QString("hello from the virtual recorder\n").repeated(300));
  EXPECT_TRUE(run("genisoimage", {"-quiet", "-V", "VRTEST", "-o", dir + "data.iso", dir + "tree"}));
  im.iso = readAll(dir + "data.iso");
  // genisoimage writes whole 2048-byte sectors, so this division leaves no remainder.
  im.isoSectors = static_cast<int32_t>(im.iso.size() / 2048);
  QByteArray bin;
  std::vector<uint8_t> sector(2352);
  for (int32_t i = 0; i < im.isoSectors; ++i) {
    // Each sector is given its own index as its header address, which matches its LBA because
    // track 1 starts at sector 0.
    qv::ecma130::buildMode1(sector.data(), reinterpret_cast<const uint8_t*>(im.iso.constData()) + i * 2048, i);
    bin.append(reinterpret_cast<const char*>(sector.data()), 2352);
  }
  // These are the 150 silent sectors of track 2's INDEX 00 pause, stored in the file itself.
  bin.append(QByteArray(150 * 2352, '\0'));
  bin.append(tone(dir, "a.raw", 4, 440));
  bin.append(tone(dir, "b.raw", 2, 660));
  im.bin = dir + "disc.bin";
  QFile f(im.bin);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bin);
  f.close();
  im.binData = bin;
  // Track 2's INDEX 01 follows the pause, and each later start adds the sector count of the tone
  // before it (300 sectors for 4 s, 150 for 2 s).
  im.track2 = im.isoSectors + 150;
  im.track3 = im.track2 + 300;
  im.leadOut = im.track3 + 150;
  auto time = [](int32_t frames) {
    // Turns a sector count into cue-sheet MM:SS:FF at 75 frames a second and 4500 a minute. For
    // example, 450 gives 00:06:00. No 150 is added, because cue times are offsets into the file.
    return QString::asprintf("%02d:%02d:%02d", frames / 4500, frames / 75 % 60, frames % 75);
  };
  im.cue = dir + "disc.cue";
  // INDEX 00 of track 2 sits at the end of the ISO sectors, where the pause begins.
  writeText(im.cue, QString("FILE \"disc.bin\" BINARY\n"
                            "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                            "  TRACK 02 AUDIO\n    INDEX 00 %1\n    INDEX 01 %2\n"
                            "  TRACK 03 AUDIO\n    INDEX 01 %3\n")
                        .arg(time(im.isoSectors), time(im.track2), time(im.track3)));
  return im;
}

// One row of cd-info's track listing.
struct CdInfoTrack {
  int number;
  int32_t lsn;
  QString type;
};

// The track list cd-info reads from a cue sheet, lead-out as track 170.
std::vector<CdInfoTrack> cdInfo(const QString& cue) {
  QString out;
  EXPECT_TRUE(run("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", cue}, &out)) << out.toStdString();
  std::vector<CdInfoTrack> tracks;
  // Matches lines of the form "N: MM:SS:FF  LSN type". MultilineOption lets ^ match at the start
  // of every line of the output.
  static const QRegularExpression line("^\\s*(\\d+): \\d\\d:\\d\\d:\\d\\d\\s+(\\d+) (\\w+)", QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    tracks.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3)});
  }
  return tracks;
}

std::shared_ptr<VirtualRecorder> recorderWith(const Image& im) {
  // A recorder configured to start with the cue sheet loaded as its disc.
  return makeRecorder("[disc]\nmedium=image\nimage=" + im.cue + "\n");
}

std::vector<uint8_t> readToc(uint8_t format, bool msf, uint8_t from = 0, uint16_t allocation = 1024) {
  // This is a 10-byte READ TOC/PMA/ATIP CDB (0x43). Byte 1 bit 1 asks for MSF addresses, byte 2 is
  // the format, byte 6 is the starting track, bytes 7-8 are the big-endian allocation length and
  // byte 9 is the control byte.
  return {0x43, static_cast<uint8_t>(msf ? 0x02 : 0x00), format, 0, 0, 0, from,
          static_cast<uint8_t>(allocation >> 8), static_cast<uint8_t>(allocation), 0};
}

std::vector<uint8_t> readCd(int32_t lba, uint32_t count, uint8_t select, uint8_t sub = 0, uint8_t expected = 0) {
  // This is a 12-byte READ CD CDB (0xBE). The expected sector type goes in bits 4-2 of byte 1, the
  // LBA is big-endian in bytes 2-5, and the count takes only its low 24 bits. Byte 9 selects the
  // main-channel fields and byte 10 the sub-channel.
  return {0xBE, static_cast<uint8_t>(expected << 2), static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16),
          static_cast<uint8_t>(lba >> 8), static_cast<uint8_t>(lba), static_cast<uint8_t>(count >> 16),
          static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count), select, sub, 0};
}

std::vector<uint8_t> slice(const QByteArray& b, int64_t at, int64_t n) {
  // Copies n bytes from offset at into a vector, so they can be compared directly with an answer's
  // data.
  return std::vector<uint8_t>(b.begin() + at, b.begin() + at + n);
}

TEST(VirtualRecorderImage, FormattedTocAgreesWithCdInfo) {
  const Image im = makeImage();
  auto recorder = recorderWith(im);
  const auto judged = cdInfo(im.cue);
  // The expected four entries are three tracks plus the lead-out, which cd-info lists as track
  // 170.
  ASSERT_EQ(judged.size(), 4u);
  const Answer a = send(readToc(0, false), 1024);
  ASSERT_TRUE(a.good()) << a;
  // The length field counts the bytes after itself: 2 header bytes plus four 8-byte descriptors.
  EXPECT_EQ(be16(a.data, 0), 2u + 4 * 8);
  EXPECT_EQ(a.data[2], 1);
  EXPECT_EQ(a.data[3], 3);
  for (size_t i = 0; i < judged.size(); ++i) {
    SCOPED_TRACE(i);
    const size_t at = 4 + 8 * i;
    // Each descriptor carries its track number at byte 2, and the lead-out uses 0xAA.
    EXPECT_EQ(a.data[at + 2], i < 3 ? judged[i].number : 0xAA);
    EXPECT_EQ(static_cast<int32_t>(be32(a.data, at + 4)), judged[i].lsn);
    const bool data = judged[i].type == "data";
    if (i < 3) {
      // The ADR/control byte is 0x14 for the data track (ADR 1, control 4) and 0x10 for audio.
      EXPECT_EQ(a.data[at + 1], data ? 0x14 : 0x10);
    }
  }
  EXPECT_EQ(judged[0].type, "data");
  EXPECT_EQ(judged[1].lsn, im.track2);
  EXPECT_EQ(judged[3].lsn, im.leadOut);

  // MSF addresses, a start track, a bad start track, the lead-out alone.
  const Answer msf = send(readToc(0, true), 1024);
  // Track 2's descriptor starts at byte 12, and its address is 0, M, S, F, with the 150-sector
  // offset added when LBA becomes MSF.
  EXPECT_EQ((std::vector<uint8_t>(msf.data.begin() + 12 + 4, msf.data.begin() + 12 + 8)),
            (std::vector<uint8_t>{0, static_cast<uint8_t>((im.track2 + 150) / 4500),
                                  static_cast<uint8_t>((im.track2 + 150) / 75 % 60),
                                  static_cast<uint8_t>((im.track2 + 150) % 75)}));
  const Answer from2 = send(readToc(0, false, 2), 1024);
  // Starting at track 2 leaves three descriptors: track 2, track 3 and the lead-out.
  EXPECT_EQ(be16(from2.data, 0), 2u + 3 * 8);
  EXPECT_EQ(from2.data[6], 2);
  // There is no track 4, so the request is refused with ILLEGAL REQUEST, INVALID FIELD IN CDB.
  EXPECT_TRUE(send(readToc(0, false, 4), 1024).sense(0x05, 0x24, 0x00));
  const Answer leadOut = send(readToc(0, false, 0xAA), 1024);
  // Asking for 0xAA returns just the header and one descriptor, 2 + 8 bytes.
  EXPECT_EQ(be16(leadOut.data, 0), 10u);
  EXPECT_EQ(static_cast<int32_t>(be32(leadOut.data, 8)), im.leadOut);
  // Cut to the allocation, the header keeps the whole length.
  const Answer cut = send(readToc(0, false, 0, 12), 12);
  ASSERT_TRUE(cut.good());
  // A 12-byte allocation holds only the header and one descriptor, yet the length still reports 34
  // = 2 + 4 * 8.
  EXPECT_EQ(be16(cut.data, 0), 34u);
}

TEST(VirtualRecorderImage, SessionInfoFullTocAndLegacyForm) {
  const Image im = makeImage();
  auto recorder = recorderWith(im);
  const Answer s = send(readToc(1, false), 1024);
  ASSERT_TRUE(s.good()) << s;
  // Format 1 (session information) returns one descriptor. Byte 3 is the last session, byte 5 is
  // the control of its first track, byte 6 is that track's number and bytes 8-11 are its LBA.
  EXPECT_EQ(be16(s.data, 0), 10u);
  EXPECT_EQ(s.data[3], 1);
  EXPECT_EQ(s.data[5], 0x14);
  EXPECT_EQ(s.data[6], 1);
  EXPECT_EQ(be32(s.data, 8), 0u);

  const Answer full = send(readToc(2, false), 1024);
  // The legacy form: format 2 in bits 7-6 of the control byte, byte 2 zero.
  auto legacyCdb = readToc(0, false);
  // 0x80 puts the value 2 in bits 7-6 of the control byte, which asks for the full TOC through the
  // legacy form.
  legacyCdb[9] = 0x80;
  const Answer legacy = send(legacyCdb, 1024);
  ASSERT_TRUE(full.good()) << full;
  EXPECT_EQ(full.data, legacy.data);
  // There are six 11-byte entries: the A0, A1 and A2 points followed by one entry per track.
  ASSERT_EQ(be16(full.data, 0), 2u + 6 * 11);
  auto entry = [&](int i) { return full.data.data() + 4 + 11 * i; };
  EXPECT_EQ(entry(0)[3], 0xA0);
  EXPECT_EQ(entry(0)[1], 0x14);
  // The A0 entry carries the first track number in PMIN and the disc type in PSEC.
  EXPECT_EQ(entry(0)[8], 1);
  EXPECT_EQ(entry(0)[9], 0x00);  // CD-DA or CD-ROM
  EXPECT_EQ(entry(1)[3], 0xA1);
  EXPECT_EQ(entry(1)[8], 3);
  EXPECT_EQ(entry(2)[3], 0xA2);
  // The A2 entry holds the lead-out as binary M, S, F with the 150-sector offset added.
  const int32_t lo = im.leadOut + 150;
  EXPECT_EQ(entry(2)[8], lo / 4500);
  EXPECT_EQ(entry(2)[9], lo / 75 % 60);
  EXPECT_EQ(entry(2)[10], lo % 75);
  for (int t = 1; t <= 3; ++t) {
    // Track entries follow in order, each in session 1 with its track number as the point.
    EXPECT_EQ(entry(2 + t)[0], 1);
    EXPECT_EQ(entry(2 + t)[3], t);
  }
  const int32_t t3 = im.track3 + 150;
  EXPECT_EQ(entry(5)[8], t3 / 4500);
  EXPECT_EQ(entry(5)[9], t3 / 75 % 60);
  EXPECT_EQ(entry(5)[10], t3 % 75);
}

TEST(VirtualRecorderImage, DiscAndTrackInformation) {
  const Image im = makeImage();
  auto recorder = recorderWith(im);
  const Answer d = send({0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0}, 100);
  ASSERT_TRUE(d.good()) << d;
  // 0x0E combines disc status 2 (complete) with last-session status 3 shifted into bits 3-2.
  EXPECT_EQ(d.data[2], 0x0E);  // complete, last session complete
  EXPECT_EQ(d.data[4], 1);
  EXPECT_EQ(d.data[5], 1);
  EXPECT_EQ(d.data[6], 3);
  // Byte 17 lies in the last session's lead-in start address field, which is expected to be 0xFF
  // here.
  EXPECT_EQ(d.data[17], 0xFF);
  // READ TRACK INFORMATION with address type 1 looks up a track by number, here track 2. Bytes
  // 8-11 return its start and bytes 24-27 its size of 300 sectors.
  const Answer t = send({0x52, 0x01, 0, 0, 0, 2, 0, 0, 100, 0}, 100);
  ASSERT_TRUE(t.good()) << t;
  EXPECT_EQ(t.data[2], 2);
  EXPECT_EQ(t.data[5], 0x00);
  EXPECT_EQ(static_cast<int32_t>(be32(t.data, 8)), im.track2);
  EXPECT_EQ(be32(t.data, 24), 300u);
  // Track number 0xFF asks for the invisible or incomplete track, and bit 0 of byte 7 is the
  // next-writable-address valid flag.
  const Answer next = send({0x52, 0x01, 0, 0, 0, 0xFF, 0, 0, 100, 0}, 100);
  ASSERT_TRUE(next.good());
  EXPECT_EQ(next.data[7] & 0x01, 0);  // no next writable address on a complete disc
  // Opcode 0x54 on the pressed image gets sense 05/30/05.
  EXPECT_TRUE(send({0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}).sense(0x05, 0x30, 0x05));
  // A WRITE(10) of one 2048-byte block at LBA 0x1000 gets LOGICAL BLOCK ADDRESS OUT OF RANGE.
  EXPECT_TRUE(send({0x2A, 0, 0, 0, 0x10, 0, 0, 0, 1, 0}, 0, std::vector<uint8_t>(2048, 0)).sense(0x05, 0x21, 0x00));
}

TEST(VirtualRecorderImage, ReadCdReturnsTheImageSectors) {
  const Image im = makeImage();
  auto recorder = recorderWith(im);
  // Mode 1 user data, the whole raw sector, several sectors at once.
  Answer a = send(readCd(16, 1, 0x10), 2048);
  ASSERT_TRUE(a.good()) << a;
  // Select 0x10 returns the 2048 user-data bytes. Sector 16 is the ISO 9660 volume descriptor,
  // whose identifier begins at byte 1.
  EXPECT_EQ(a.data, slice(im.iso, 16 * 2048, 2048));
  EXPECT_EQ(std::string(a.data.begin() + 1, a.data.begin() + 6), "CD001");
  // Select 0xF8 returns sync, header, user data and EDC/ECC, so the reply matches disc.bin byte
  // for byte because those sectors were built with buildMode1.
  a = send(readCd(16, 3, 0xF8), 3 * 2352);
  ASSERT_TRUE(a.good()) << a;
  EXPECT_EQ(a.data, slice(im.binData, 16 * 2352, 3 * 2352));
  // Audio: 2352 bytes whichever fields are asked for.
  for (uint8_t select : {0x10, 0xF8}) {
    a = send(readCd(im.track2 + 10, 2, select), 2 * 2352);
    ASSERT_TRUE(a.good()) << a;
    EXPECT_EQ(a.data, slice(im.binData, int64_t(im.track2 + 10) * 2352, 2 * 2352));
  }
  // A buffer larger than the transfer is fine; a smaller one is an overrun.
  EXPECT_TRUE(send(readCd(16, 1, 0x10), 65536).good());
  // Two raw sectors need 4704 bytes, but only 2352 are given, so the host status reports a data
  // overrun or underrun.
  EXPECT_EQ(send(readCd(16, 2, 0xF8), 2352).host, HASTAT_DO_DU);
  // Beyond the lead-out, and a sector of another type than expected.
  EXPECT_TRUE(send(readCd(im.leadOut, 1, 0x10), 2352).sense(0x05, 0x21, 0x00));
  // Expected type 1 is CD-DA, but sector 16 is Mode 1, so the read is refused with sense 64/00.
  EXPECT_TRUE(send(readCd(16, 1, 0x10, 0, 1), 2352).sense(0x05, 0x64, 0x00));
  EXPECT_TRUE(send(readCd(im.track2, 1, 0x10, 0, 1), 2352).good());
}

TEST(VirtualRecorderImage, ReadCdSubChannel) {
  const Image im = makeImage();
  auto recorder = recorderWith(im);
  // The last sector of track 2's pause: INDEX 00, one frame before INDEX 01, P set.
  const int32_t lba = im.track2 - 1;
  // Sub-channel selection 2 appends the 16-byte formatted Q after the 2352 main-channel bytes.
  const Answer q = send(readCd(lba, 1, 0x10, 0x02), 2352 + 16);
  ASSERT_TRUE(q.good()) << q;
  const uint8_t* f = q.data.data() + 2352;
  const int32_t abs = lba + 150;
  auto bcd = [](int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); };
  // Q holds ADR 1 with control 0, then track 02 and index 00. The relative time is 00:00:01,
  // counting down to INDEX 01. Byte 6 is zero, followed by the absolute time in BCD with 150
  // added.
  const std::vector<uint8_t> expected = {0x01, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
                                         bcd(abs / 4500), bcd(abs / 75 % 60), bcd(abs % 75)};
  EXPECT_EQ(std::vector<uint8_t>(f, f + 10), expected);
  // The CRC over the Q bytes is stored high byte first in bytes 10 and 11, and byte 15 bit 7
  // carries the P flag of the pause.
  const uint16_t crc = qv::aspi::qCrc(f);
  EXPECT_EQ(f[10], crc >> 8);
  EXPECT_EQ(f[11], crc & 0xFF);
  EXPECT_EQ(f[15], 0x80);

  // Raw P-W of the same sector carries the same Q in bit 6 and P in bit 7.
  const Answer raw = send(readCd(lba, 1, 0x10, 0x01), 2352 + 96);
  ASSERT_TRUE(raw.good()) << raw;
  uint8_t fromRaw[12] = {};
  for (int i = 0; i < 96; ++i) {
    // This rebuilds Q's 96 bits, most significant bit first, into 12 bytes.
    if (raw.data[2352 + i] & 0x40) fromRaw[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    EXPECT_TRUE(raw.data[2352 + i] & 0x80);
    EXPECT_EQ(raw.data[2352 + i] & 0x3F, 0);
  }
  EXPECT_EQ(std::vector<uint8_t>(fromRaw, fromRaw + 12), std::vector<uint8_t>(f, f + 12));

  // In a data track: control 4, INDEX 01, relative time from the track start; no P.
  const Answer data = send(readCd(20, 1, 0x00, 0x02), 16);
  ASSERT_TRUE(data.good()) << data;
  EXPECT_EQ(data.data[0], 0x41);
  EXPECT_EQ(data.data[1], 0x01);
  EXPECT_EQ(data.data[2], 0x01);
  EXPECT_EQ(data.data[5], 0x20);
  EXPECT_EQ(data.data[15], 0x00);
  // Selection 4 (R-W) is refused with INVALID FIELD IN CDB.
  EXPECT_TRUE(send(readCd(20, 1, 0x00, 0x04), 96).sense(0x05, 0x24, 0x00));
}

TEST(VirtualRecorderImage, InjectedReadError) {
  const Image im = makeImage();
  auto recorder = recorderWith(im);
  // Marks LBA 18 as unreadable. Sector 17 alone still reads, but a two-sector read reaching 18
  // fails with MEDIUM ERROR, UNRECOVERED READ ERROR.
  recorder->injectReadError(18);
  EXPECT_TRUE(send(readCd(17, 1, 0x10), 2048).good());
  EXPECT_TRUE(send(readCd(17, 2, 0x10), 4096).sense(0x03, 0x11, 0x00));
  bool journaled = false;
  // Scans every journal line for the recorded fault.
  for (const QString& l : recorder->journalLines()) journaled |= l.contains("\"fault\":\"read error at 18\"");
  EXPECT_TRUE(journaled);
  recorder->clearReadErrors();
  EXPECT_TRUE(send(readCd(17, 2, 0x10), 4096).good());
}

TEST(VirtualRecorderImage, ExportGivesTheImageBack) {
  const Image im = makeImage();
  auto recorder = recorderWith(im);
  QString error;
  // The export writes disc.bin, disc.cue and toc.txt into the recorder's folder.
  ASSERT_TRUE(recorder->exportDisc(&error)) << error.toStdString();
  const QString folder = recorder->folder() + "/";
  EXPECT_EQ(readAll(folder + "disc.bin"), im.binData);
  const auto original = cdInfo(im.cue);
  const auto exported = cdInfo(folder + "disc.cue");
  ASSERT_EQ(original.size(), exported.size());
  for (size_t i = 0; i < original.size(); ++i) {
    // Comparing cd-info's reading of both sheets checks that the exported cue keeps every address
    // and track type.
    EXPECT_EQ(exported[i].lsn, original[i].lsn);
    EXPECT_EQ(exported[i].type, original[i].type);
  }
  EXPECT_TRUE(readAll(folder + "toc.txt").contains("track 02 audio"));
}

TEST(VirtualRecorderImage, DiscSurvivesRestartAndEject) {
  const Image im = makeImage();
  const QString folder = tempDir() + "keep";
  // The recorder starts with no configuration but a fixed folder, so a second recorder on that
  // folder finds what the first one kept.
  auto recorder = makeRecorder(QString(), folder);
  QString error;
  ASSERT_TRUE(recorder->loadImage(im.cue, &error)) << error.toStdString();
  // START STOP UNIT with byte 4 = 0x02 ejects the disc, and 0x03 then loads and starts it again.
  ASSERT_TRUE(send({0x1B, 0, 0, 0, 0x02, 0}).good());
  ASSERT_TRUE(send({0x1B, 0, 0, 0, 0x03, 0}).good());
  recorder.reset();
  recorder = makeRecorder(QString(), folder);
  const Answer a = send(readCd(16, 1, 0x10), 2048);
  ASSERT_TRUE(a.good()) << a;
  EXPECT_EQ(a.data, slice(im.iso, 16 * 2048, 2048));
}

TEST(VirtualRecorderImage, Mode2AndCookedImagesAndPregap) {
  const QString dir = tempDir() + "m2/";
  QDir().mkpath(dir);
  // Mode 2 Form 1 sectors, and a Mode 1 volume kept as 2048-byte sectors.
  QByteArray m2;
  std::vector<uint8_t> s(2352), user(2048);
  // Subheader byte 2 is the submode, here 0x08.
  const uint8_t subHeader[4] = {0, 0, 0x08, 0};
  for (int i = 0; i < 300; ++i) {
    // Filling sector i with the byte i gives each sector a distinct content.
    std::fill(user.begin(), user.end(), static_cast<uint8_t>(i));
    qv::ecma130::buildMode2Form1(s.data(), subHeader, user.data(), i);
    m2.append(reinterpret_cast<const char*>(s.data()), 2352);
  }
  QFile f(dir + "m2.bin");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(m2);
  f.close();
  QByteArray cooked(300 * 2048, '\0');
  // The fill is i + 1, so no ISO sector is all zero like the generated pause.
  for (int i = 0; i < 300; ++i) std::fill(cooked.begin() + i * 2048, cooked.begin() + (i + 1) * 2048, char(i + 1));
  QFile c(dir + "m1.iso");
  ASSERT_TRUE(c.open(QIODevice::WriteOnly));
  c.write(cooked);
  c.close();
  writeText(dir + "disc.cue",
            "FILE \"m2.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
            "FILE \"m1.iso\" BINARY\n  TRACK 02 MODE1/2048\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n");
  auto recorder = makeRecorder("[disc]\nmedium=image\nimage=" + dir + "disc.cue\n");
  // Select 0x58 (subheader, user data, EDC/ECC) of a Mode 2 Form 1 sector is the 2336 bytes after
  // the 16-byte sync and header.
  Answer a = send(readCd(5, 1, 0x58), 2336);
  ASSERT_TRUE(a.good()) << a;
  EXPECT_EQ(a.data, slice(m2, 5 * 2352 + 16, 2336));
  a = send(readCd(5, 1, 0x10, 0, 4), 2048);
  ASSERT_TRUE(a.good()) << a;
  EXPECT_EQ(a.data, slice(m2, 5 * 2352 + 24, 2048));
  EXPECT_TRUE(send(readCd(5, 1, 0x10, 0, 2), 2048).sense(0x05, 0x64, 0x00));
  // The cooked track starts after its generated pause, and reads back raw.
  const Answer toc = send(readToc(0, false), 1024);
  // Bytes 16-19 are the second descriptor's LBA.
  EXPECT_EQ(be32(toc.data, 16), 450u);
  a = send(readCd(450 + 7, 1, 0xF8), 2352);
  ASSERT_TRUE(a.good()) << a;
  // The cooked 2048-byte sector must read back as a Mode 1 sector built at its disc address, 450 +
  // 7.
  qv::ecma130::buildMode1(s.data(), reinterpret_cast<const uint8_t*>(cooked.constData()) + 7 * 2048, 457);
  EXPECT_EQ(a.data, s);
  // LBA 310 lies inside the generated pregap, which reads as zeros.
  a = send(readCd(300 + 10, 1, 0x10), 2048);
  ASSERT_TRUE(a.good()) << a;
  EXPECT_TRUE(std::all_of(a.data.begin(), a.data.end(), [](uint8_t b) { return b == 0; }));
  // Disc type of a disc with a Mode 2 track: CD-ROM XA.
  const Answer full = send(readToc(2, false), 1024);
  // The A0 entry's PSEC, byte 9 of the first full-TOC entry, is 0x20 for CD-ROM XA.
  EXPECT_EQ(full.data[4 + 9], 0x20);
}

TEST(VirtualRecorderImage, BadSheetsAreRefusedWithTheLine) {
  const QString dir = tempDir() + "bad/";
  QDir().mkpath(dir);
  QFile f(dir + "x.bin");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(2352 * 10, '\0'));
  f.close();
  auto recorder = makeRecorder();
  // Each case pairs a cue sheet with a fragment its error message must contain.
  struct Case {
    const char* sheet;
    const char* error;
  } cases[] = {
      {"FILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n", "line 1"},
      {"FILE \"x.bin\" BINARY\n  TRACK 01 CDG\n    INDEX 01 00:00:00\n", "line 2"},
      {"FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n", "INDEX 01"},
      {"FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n", "line 4"},
      {"FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:99\n", "line 3"},
      {"FILE \"x.bin\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n", "BINARY"},
      {"", "no tracks"},
      // What a CD cannot hold or disc.ini cannot keep is refused at the line that asks
      // for it, never kept as a disc the recorder cannot open again.
      {"FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n    INDEX 00 00:00:05\n",
       "line 4: INDEX 00 after INDEX 01"},
      {"FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    PREGAP 999:00:00\n"
       "    INDEX 01 00:00:05\n",
       "line 5: the disc would run past 99:59:74"},
      {"FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    PREGAP 100:00:00\n    INDEX 01 00:00:00\n",
       "line 3: the disc would run past 99:59:74"},
      {"FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n",
       "line 5: INDEX lies past the end of x.bin"},
      {"FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:00:05\n"
       "FILE \"x.bin\" BINARY\n    INDEX 01 00:00:00\n",
       "line 7: an INDEX in a later FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    writeText(dir + "x.cue", c.sheet);
    QString error;
    // The same recorder is reused, so each refusal must leave it able to try the next sheet.
    EXPECT_FALSE(recorder->loadImage(dir + "x.cue", &error));
    EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
  }
  // A refused sheet leaves the blank disc in.
  EXPECT_EQ(recorder->disc()->kind, qv::aspi::VirtualDisc::Kind::Blank);

  // The longest pause a CD holds is taken, and the disc it gives opens again.
  writeText(dir + "x.cue", "FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                           "    PREGAP 99:57:00\n    INDEX 01 00:00:05\n");
  QString error;
  ASSERT_TRUE(recorder->loadImage(dir + "x.cue", &error)) << error.toStdString();
  const QString folder = recorder->folder();
  recorder.reset();
  // Reopening from the folder alone proves that the disc.ini written for that pregap loads again.
  recorder = VirtualRecorder::open(folder, &error);
  ASSERT_TRUE(recorder) << error.toStdString();
  // x.bin's 10 sectors plus the 99:57:00 pregap put the lead-out here, which in MSF with 150 added
  // is 99:59:10.
  EXPECT_EQ(recorder->disc()->leadOut(), 10 + (99 * 60 + 57) * 75);
}

// The file a FILE line names, as written, before any other of a like name; a link named
// exactly that leads nowhere is refused with its name. The layout takes the same files
// (layoutimport_test).
TEST(VirtualRecorderImage, ASheetTakesTheFileItNamesAsWritten) {
  const QString dir = tempDir() + "names/";
  const std::vector<CueFileNameCase> cases = makeCueFileNameCases(dir);
  auto recorder = makeRecorder();
  for (size_t i = 0; i < cases.size(); ++i) {
    const CueFileNameCase& c = cases[i];
    SCOPED_TRACE(c.label);
    QString error;
    const bool loaded = recorder->loadImage(cueSheetFor(dir, i, c), &error);
    // An empty taken name marks a sheet that must be refused, naming the file it could not use.
    if (c.taken.isEmpty()) {
      EXPECT_FALSE(loaded);
      EXPECT_TRUE(error.contains(c.refusedAs + " is a ")) << error.toStdString();
      continue;
    }
    ASSERT_TRUE(loaded) << error.toStdString();
    // The disc's length shows which of the like-named files was taken.
    EXPECT_EQ(recorder->disc()->leadOut(), c.sectors);
  }
}

// disc.ini keeps what the recorder wrote whatever the folder's script, and CD-Text as
// it came, blanks and quotes included; a disc.ini of older recorders, in Windows-1252,
// still opens.
TEST(VirtualRecorderImage, DiscFileKeepsPathsAndValues) {
  // The folder name mixes CJK and accented Latin characters so path encoding in disc.ini is
  // exercised.
  const QString dir = tempDir() + QString::fromUtf8("work/刻录 é/");
  QDir().mkpath(dir);
  QFile f(dir + "x.bin");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(2352 * 300, '\x5A'));
  f.close();
  // The titles and performers carry leading and trailing blanks, quotes and an empty value, which
  // must all come back unchanged.
  writeText(dir + "x.cue", "TITLE \" Padded \"\nPERFORMER \"'quoted'\"\nFILE \"x.bin\" BINARY\n"
                           "  TRACK 01 AUDIO\n    TITLE \"\"\n    PERFORMER \"tail  \"\n    INDEX 01 00:00:00\n");
  const QString folder = dir + QString::fromUtf8("録音機");
  QString error;
  {
    auto recorder = VirtualRecorder::open(folder, &error);
    ASSERT_TRUE(recorder) << error.toStdString();
    ASSERT_TRUE(recorder->loadImage(dir + "x.cue", &error)) << error.toStdString();
  }
  auto recorder = VirtualRecorder::open(folder, &error);
  ASSERT_TRUE(recorder) << error.toStdString();
  const auto disc = recorder->disc();
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->title, " Padded ");
  EXPECT_EQ(disc->performer, "'quoted'");
  ASSERT_EQ(disc->tracks.size(), 1u);
  EXPECT_EQ(disc->tracks[0].performer, "tail  ");
  EXPECT_EQ(disc->source, QFileInfo(dir + "x.cue").absoluteFilePath());
  qv::aspi::SectorReader reader(*disc);
  uint8_t sector[2352];
  // Every byte of x.bin is 0x5A, so any sector read from the right file begins with it.
  ASSERT_TRUE(reader.read(100, sector, &error)) << error.toStdString();
  EXPECT_EQ(sector[0], 0x5A);

  // Written by an older recorder: Windows-1252, values unquoted.
  const QString old = tempDir() + QString::fromUtf8("old é/");
  QDir().mkpath(old);
  QFile::copy(dir + "x.bin", old + "x.bin");
  QFile ini(old + "disc.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // The older format is unquoted and Windows-1252 encoded, so é is stored as a single byte, and it
  // names the absolute path of the bin file.
  ini.write(qv::text::toCp1252(QString("[disc]\nkind=image\nstatus=2\ntitle=Caf\u00e9\nsessions=1\ntracks=1\nextents=1\n"
                                       "[session1]\nlead_out=300\n[track1]\nlength=300\n"
                                       "[extent1]\nlba=0\ncount=300\nfile=%1x.bin\n")
                                   .arg(old)));
  ini.close();
  qv::aspi::VirtualDisc older;
  ASSERT_TRUE(qv::aspi::VirtualDisc::load(old + "disc.ini", older, &error)) << error.toStdString();
  // The path with é must decode back to the same string.
  EXPECT_EQ(older.extents.at(0).file, old + "x.bin");
  qv::aspi::SectorReader oldReader(older);
  EXPECT_TRUE(oldReader.read(5, sector, &error)) << error.toStdString();
}

TEST(VirtualRecorderDiscovery, VirtualRecordersComeFirstInOrder) {
  const QString a = tempDir() + "first", b = tempDir() + "second";
  // The variable lists recorder folders separated by colons.
  qputenv("QUORVANE_VIRTUAL_RECORDER", (a + ":" + b).toUtf8());
  const auto devices = qv::aspi::discoverDevices().devices;
  ASSERT_GE(devices.size(), 2u);
  // The devices must appear in the listed order, ahead of any others.
  EXPECT_EQ(devices[0]->location(), QDir(a).absolutePath().toStdString());
  EXPECT_EQ(devices[1]->location(), QDir(b).absolutePath().toStdString());
  EXPECT_TRUE(std::dynamic_pointer_cast<VirtualRecorder>(devices[1]));
  // Closing and reopening the bus must still reach the virtual recorders, checked by a TEST UNIT
  // READY (0x00).
  qv::aspi::AspiBus::close();
  ASSERT_TRUE(qv::aspi::AspiBus::open());
  EXPECT_TRUE(send({0x00, 0, 0, 0, 0, 0}, 0, {}, 1).good());
  // The variable is removed so later discovery in the process is not affected.
  qunsetenv("QUORVANE_VIRTUAL_RECORDER");
}

}  // namespace
}  // namespace qv::test
