// Session at once on the virtual recorder through the ASPI entry points: a cue sheet
// of audio and Mode 1 tracks (user data the drive encodes, whole sectors, blocks the
// drive generates), written from -150 to the lead-out, completed by SYNCHRONIZE CACHE;
// the TOC follows the sheet and the export is judged by bchunk and cd-info. Every
// refusal a drive gives a session at once.
#include <QRegularExpression>

#include "platform/aspi/virtual/sector_synthesis.h"
#include "platform/ecma130/sectorbuilder.h"
#include "tests/platform/aspi/write_test_support.h"

namespace qv::test {
namespace {

using namespace qv::test::writing;
using qv::aspi::VirtualDisc;

const QString kFast = "[disc]\nlead_in=99:40:00\n";

struct Entry {
  uint8_t ctlAdr, tno, index, form;
  int32_t lba;
};

std::vector<uint8_t> sheetOf(const std::vector<Entry>& entries) {
  std::vector<uint8_t> out;
  for (const Entry& e : entries) {
    const int32_t v = e.lba + 150;
    out.insert(out.end(), {e.ctlAdr, e.tno, e.index, e.form, 0, static_cast<uint8_t>(v / 4500),
                           static_cast<uint8_t>(v / 75 % 60), static_cast<uint8_t>(v % 75)});
  }
  return out;
}

int bytesOf(uint8_t form) {
  switch (form) {
    case 0x00: case 0x11: case 0x21: return 2352;
    case 0x10: return 2048;
    case 0x20: return 2336;
    default: return 0;
  }
}

// What the host sends for each block from -150 to the lead-out, by the entry covering it.
struct Session {
  std::vector<Entry> entries;  // lead-in first, lead-out last
  std::vector<std::vector<uint8_t>> blocks;  // per LBA from -150
  int32_t leadOut() const { return entries.back().lba; }
  const Entry& entryAt(int32_t lba) const {
    const Entry* found = &entries[1];
    for (size_t i = 1; i + 1 < entries.size(); ++i)
      if (entries[i].lba <= lba) found = &entries[i];
    return *found;
  }
};

// Writes the session in WRITE(10)s of `per` blocks, each sized by its entries.
bool writeSession(const Session& s, int per = 26) {
  for (int32_t lba = -150; lba < s.leadOut(); lba += per) {
    const int32_t n = std::min(per, s.leadOut() - lba);
    std::vector<uint8_t> bytes;
    for (int32_t at = lba; at < lba + n; ++at) {
      const auto& b = s.blocks[size_t(at + 150)];
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    const Answer a = write10(lba, static_cast<uint16_t>(n), bytes);
    if (!a.good()) {
      ADD_FAILURE() << "WRITE at " << lba << ": " << a;
      return false;
    }
  }
  return true;
}

QByteArray tone(const QString& path, int seconds, int hertz) {
  EXPECT_TRUE(run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L", "-t", "raw", path,
                          "synth", QString::number(seconds), "sine", QString::number(hertz)}));
  return readFile(path);
}

struct Disc {
  Session session;
  QByteArray iso, toneA, toneB;
  int32_t track2 = 0, track3 = 0, track4 = 0;
  std::vector<std::vector<uint8_t>> rawTrack2;  // whole sectors of track 2, INDEX 01 on
};

// Track 1 Mode 1 from 2048-byte user data (the ISO) after a pregap the drive makes;
// track 2 Mode 1 from whole sectors; track 3 audio after a pregap of silence the drive
// makes; track 4 audio straight after it.
Disc makeDisc() {
  Disc d;
  const QString dir = tempDir() + "sao/";
  QDir().mkpath(dir + "tree");
  writeText(dir + "tree/readme.txt", QString("written at once\n").repeated(2000));
  EXPECT_TRUE(run("genisoimage", {"-quiet", "-V", "SAOTEST", "-o", dir + "data.iso", dir + "tree"}));
  d.iso = readFile(dir + "data.iso");
  d.toneA = tone(dir + "a.raw", 4, 440);
  d.toneB = tone(dir + "b.raw", 5, 550);
  const auto isoSectors = static_cast<int32_t>(d.iso.size() / 2048);
  d.track2 = isoSectors + 150;
  d.track3 = d.track2 + 300 + 150;
  d.track4 = d.track3 + d.toneA.size() / 2352;
  const int32_t leadOut = d.track4 + static_cast<int32_t>(d.toneB.size() / 2352);
  d.session.entries = {{0x41, 0x00, 0, 0x14, -150},      {0x41, 1, 0, 0x14, -150},
                       {0x41, 1, 1, 0x10, 0},            {0x41, 2, 0, 0x11, isoSectors},
                       {0x41, 2, 1, 0x11, d.track2},     {0x01, 3, 0, 0x01, d.track2 + 300},
                       {0x01, 3, 1, 0x00, d.track3},     {0x01, 4, 1, 0x00, d.track4},
                       {0x01, 0xAA, 1, 0x01, leadOut}};
  auto& blocks = d.session.blocks;
  for (int32_t lba = -150; lba < leadOut; ++lba) {
    const uint8_t form = d.session.entryAt(lba).form;
    std::vector<uint8_t> b(bytesOf(form));
    if (form == 0x10) {
      std::copy_n(d.iso.constData() + int64_t(lba) * 2048, 2048, b.begin());
    } else if (form == 0x11) {
      std::vector<uint8_t> user(2048);
      for (int i = 0; i < 2048; ++i) user[i] = static_cast<uint8_t>(lba * 3 + i);
      qv::ecma130::buildMode1(b.data(), user.data(), lba);
      if (lba >= d.track2) d.rawTrack2.push_back(b);
    } else if (form == 0x00) {
      const QByteArray& t = lba < d.track4 ? d.toneA : d.toneB;
      const int32_t at = lba - (lba < d.track4 ? d.track3 : d.track4);
      std::copy_n(t.constData() + int64_t(at) * 2352, 2352, b.begin());
    }
    blocks.push_back(b);
  }
  return d;
}

struct CdInfoTrack {
  int number;
  int32_t lsn;
  QString type;
};

std::vector<CdInfoTrack> cdInfo(const QString& cue, QString* output) {
  EXPECT_TRUE(run("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", cue}, output)) << output->toStdString();
  std::vector<CdInfoTrack> tracks;
  static const QRegularExpression line("^\\s*(\\d+): \\d\\d:\\d\\d:\\d\\d\\s+(\\d+) (\\w+)",
                                       QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(*output); it.hasNext();) {
    const auto m = it.next();
    tracks.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3)});
  }
  return tracks;
}

TEST(VirtualSao, AudioAndMode1SessionWrittenAndJudged) {
  const Disc d = makeDisc();
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x02, 0x00, 0x00).good());
  ASSERT_TRUE(sendCueSheet(sheetOf(d.session.entries)).good());
  EXPECT_EQ(recorder->recording().nextLba, -150);
  ASSERT_TRUE(writeSession(d.session));
  ASSERT_TRUE(synchronizeCache().good());

  // The TOC is the sheet's.
  const Answer toc = readToc(0);
  ASSERT_TRUE(toc.good()) << toc;
  ASSERT_EQ(be16(toc.data, 0), 2u + 5 * 8);
  const int32_t starts[] = {0, d.track2, d.track3, d.track4, d.session.leadOut()};
  const uint8_t controls[] = {0x14, 0x14, 0x10, 0x10, 0x10};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(toc.data[4 + 8 * i + 1], controls[i]);
    EXPECT_EQ(toc.data[4 + 8 * i + 2], i < 4 ? i + 1 : 0xAA);
    EXPECT_EQ(static_cast<int32_t>(be32(toc.data, 4 + 8 * i + 4)), starts[i]);
  }
  const Answer full = readToc(2);
  ASSERT_TRUE(full.good());
  EXPECT_EQ(full.data[4 + 3], 0xA0);
  EXPECT_EQ(full.data[4 + 8], 1);
  EXPECT_EQ(full.data[4 + 11 + 8], 4);
  EXPECT_EQ(discInformation().data[2], 0x0E);  // complete
  EXPECT_TRUE(write10(d.session.leadOut(), 1, pattern(0, 1, 2352)).sense(0x05, 0x21, 0x00));

  // Read back: the cooked ISO sectors as the drive encodes them, the whole sectors
  // and audio as sent, the generated pregaps.
  Answer a = readCd(5, 1, 0xF8, 2352);
  std::vector<uint8_t> expected(2352);
  qv::ecma130::buildMode1(expected.data(), reinterpret_cast<const uint8_t*>(d.iso.constData()) + 5 * 2048, 5);
  EXPECT_EQ(a.data, expected);
  EXPECT_EQ(readCd(d.track2 + 3, 1, 0xF8, 2352).data, d.rawTrack2[3]);
  a = readCd(d.track3 + 10, 1, 0x10, 2352);
  EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(a.data.data()), 2352) == d.toneA.mid(10 * 2352, 2352));
  a = readCd(d.track3 - 1, 1, 0x10, 2352);
  EXPECT_TRUE(std::all_of(a.data.begin(), a.data.end(), [](uint8_t b) { return b == 0; }));
  std::vector<uint8_t> zeros(2048, 0);
  qv::ecma130::buildMode1(expected.data(), zeros.data(), -100);
  EXPECT_EQ(readCd(-100, 1, 0xF8, 2352).data, expected);

  // The export, made when the session was completed, as independent tools read it.
  const QString folder = recorder->folder() + "/";
  const QString cue = QString::fromUtf8(readFile(folder + "disc.cue"));
  EXPECT_TRUE(cue.contains("TRACK 01 MODE1/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00")) << cue.toStdString();
  EXPECT_TRUE(cue.contains("TRACK 03 AUDIO")) << cue.toStdString();
  EXPECT_EQ(readFile(folder + "disc.bin").size(), int64_t(d.session.leadOut() + 150) * 2352);
  EXPECT_TRUE(readFile(folder + "toc.txt").contains("disc complete"));
  QString out;
  const auto judged = cdInfo(folder + "disc.cue", &out);
  ASSERT_EQ(judged.size(), 5u) << out.toStdString();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(judged[size_t(i)].number, i + 1);
    EXPECT_EQ(judged[size_t(i)].type, i < 2 ? "data" : "audio") << out.toStdString();
    // cd-info counts from the start of the file, where the first pregap begins.
    EXPECT_EQ(judged[size_t(i)].lsn, starts[i] + 150) << out.toStdString();
  }
  const QString split = tempDir() + "bchunk/";
  QDir().mkpath(split);
  ASSERT_TRUE(run("bchunk", {folder + "disc.bin", folder + "disc.cue", split + "t"}, &out)) << out.toStdString();
  const QByteArray iso = readFile(split + "t01.iso");
  ASSERT_GE(iso.size(), d.iso.size()) << out.toStdString();
  EXPECT_TRUE(iso.left(d.iso.size()) == d.iso);
  const QByteArray audio = readFile(split + "t03.cdr");
  ASSERT_GE(audio.size(), d.toneA.size()) << out.toStdString();
  EXPECT_TRUE(audio.left(d.toneA.size()) == d.toneA);
  EXPECT_TRUE(readFile(split + "t04.cdr") == d.toneB);
}

// Audio: INDEX 00 the drive fills with silence, 300 blocks of INDEX 01.
std::vector<Entry> smallSheet() {
  return {{0x01, 0x00, 0, 0x01, -150}, {0x01, 1, 0, 0x01, -150}, {0x01, 1, 1, 0x00, 0}, {0x01, 0xAA, 1, 0x01, 300}};
}

TEST(VirtualSao, CueSheetRefusals) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"no lead-in first", {{0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x00, 0}, {0x01, 0xAA, 1, 0x01, 300}}},
      {"lead-in not at 00:00:00", {{0x01, 0, 0, 0x01, -149}, {0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x00, 0}, {0x01, 0xAA, 1, 0x01, 300}}},
      {"no lead-out", {{0x01, 0, 0, 0x01, -150}, {0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x00, 0}}},
      {"descending", {{0x01, 0, 0, 0x01, -150}, {0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x00, 300}, {0x01, 2, 1, 0x00, 200}, {0x01, 0xAA, 1, 0x01, 900}}},
      {"track skipped", {{0x01, 0, 0, 0x01, -150}, {0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x00, 0}, {0x01, 3, 1, 0x00, 300}, {0x01, 0xAA, 1, 0x01, 600}}},
      {"unknown data form", {{0x01, 0, 0, 0x01, -150}, {0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x30, 0}, {0x01, 0xAA, 1, 0x01, 300}}},
      {"audio control, data form", {{0x01, 0, 0, 0x01, -150}, {0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x10, 0}, {0x01, 0xAA, 1, 0x01, 300}}},
      {"data control, audio form", {{0x41, 0, 0, 0x14, -150}, {0x41, 1, 0, 0x14, -150}, {0x41, 1, 1, 0x00, 0}, {0x41, 0xAA, 1, 0x14, 300}}},
      {"first track after 00:00:00", {{0x01, 0, 0, 0x01, -150}, {0x01, 1, 1, 0x00, 0}, {0x01, 0xAA, 1, 0x01, 300}}},
      {"track 1 without pregap", {{0x01, 0, 0, 0x01, -150}, {0x01, 1, 1, 0x00, -150}, {0x01, 0xAA, 1, 0x01, 300}}},
      {"ADR 0", {{0x00, 0, 0, 0x01, -150}, {0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x00, 0}, {0x01, 0xAA, 1, 0x01, 300}}},
      {"track without INDEX 01", {{0x01, 0, 0, 0x01, -150}, {0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x00, 0}, {0x01, 2, 0, 0x00, 300}, {0x01, 3, 1, 0x00, 450}, {0x01, 0xAA, 1, 0x01, 900}}},
      {"entry after the lead-out", {{0x01, 0, 0, 0x01, -150}, {0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x00, 0}, {0x01, 0xAA, 1, 0x01, 300}, {0x01, 2, 1, 0x00, 400}}},
      {"indexes skip", {{0x01, 0, 0, 0x01, -150}, {0x01, 1, 0, 0x00, -150}, {0x01, 1, 1, 0x00, 0}, {0x01, 1, 3, 0x00, 100}, {0x01, 0xAA, 1, 0x01, 300}}},
  };
  auto recorder = makeRecorder(kFast);
  // A cue sheet needs the session-at-once page, and a WRITE needs a cue sheet.
  EXPECT_TRUE(sendCueSheet(sheetOf(smallSheet())).sense(0x05, 0x2C, 0x00));
  ASSERT_TRUE(selectPage(0x02, 0x00, 0x00).good());
  EXPECT_TRUE(write10(-150, 1, pattern(-150, 1, 2352)).sense(0x05, 0x2C, 0x00));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sendCueSheet(sheetOf(c.entries)).sense(0x05, 0x26, 0x00));
  }
  auto ragged = sheetOf(smallSheet());
  ragged.pop_back();
  EXPECT_TRUE(sendCueSheet(ragged).sense(0x05, 0x26, 0x00));
  auto notBinary = sheetOf(smallSheet());
  notBinary[8 * 2 + 7] = 75;
  EXPECT_TRUE(sendCueSheet(notBinary).sense(0x05, 0x26, 0x00));
  EXPECT_EQ(journalCount(*recorder, "\"sense\":\"05/26/00\""), int(cases.size()) + 2);
  // Catalog number entries (ADR 2) are no reason to refuse.
  auto withCatalog = sheetOf(smallSheet());
  const uint8_t catalog[8] = {0x02, '1', '2', '3', '4', '5', '6', '7'};
  withCatalog.insert(withCatalog.begin(), catalog, catalog + 8);
  withCatalog.insert(withCatalog.begin() + 8, catalog, catalog + 8);
  EXPECT_TRUE(sendCueSheet(withCatalog).good());
  EXPECT_EQ(recorder->disc()->status, VirtualDisc::Status::Blank);
}

TEST(VirtualSao, WritesFollowTheSheet) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x02, 0x00, 0x00).good());
  ASSERT_TRUE(sendCueSheet(sheetOf(smallSheet())).good());
  EXPECT_TRUE(synchronizeCache().sense(0x05, 0x2C, 0x00));  // nothing written yet
  EXPECT_TRUE(write10(0, 1, pattern(0, 1, 2352)).sense(0x05, 0x21, 0x00));
  // The drive makes the 150 blocks of INDEX 00: a WRITE across them carries only the
  // blocks of INDEX 01.
  const Answer wrong = write10(-150, 160, pattern(0, 160, 2352));
  EXPECT_EQ(wrong.host, HASTAT_DO_DU);
  ASSERT_TRUE(write10(-150, 160, pattern(0, 10, 2352)).good());
  ASSERT_TRUE(writeAll(10, pattern(10, 280, 2352), 2352));
  EXPECT_TRUE(sendCueSheet(sheetOf(smallSheet())).sense(0x05, 0x2C, 0x00));  // under way
  EXPECT_TRUE(synchronizeCache().sense(0x05, 0x2C, 0x00));                   // 10 blocks short
  EXPECT_TRUE(write10(290, 11, pattern(290, 11, 2352)).sense(0x05, 0x21, 0x00));  // past the lead-out
  ASSERT_TRUE(write10(290, 10, pattern(290, 10, 2352)).good());
  ASSERT_TRUE(synchronizeCache().good());
  EXPECT_EQ(recorder->disc()->status, VirtualDisc::Status::Complete);
  const Answer a = readCd(0, 1, 0x10, 2352);
  EXPECT_EQ(a.data, pattern(0, 1, 2352));
}

TEST(VirtualSao, RefusedOnADiscThatIsNotBlank) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  ASSERT_TRUE(writeAll(0, pattern(0, 300, 2352), 2352));
  ASSERT_TRUE(synchronizeCache().good());
  ASSERT_TRUE(selectPage(0x02, 0x00, 0x00).good());
  EXPECT_TRUE(sendCueSheet(sheetOf(smallSheet())).sense(0x05, 0x26, 0x00));
}

TEST(VirtualSao, TestWriteLeavesTheDiscBlank) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x12, 0x00, 0x00).good());
  ASSERT_TRUE(sendCueSheet(sheetOf(smallSheet())).good());
  ASSERT_TRUE(write10(-150, 150, {}).good());  // all drive-generated: no bytes
  ASSERT_TRUE(writeAll(0, pattern(0, 300, 2352), 2352));
  ASSERT_TRUE(synchronizeCache().good());
  EXPECT_EQ(discInformation().data[2], 0x00);
  EXPECT_TRUE(readToc(0).sense(0x05, 0x24, 0x00));
  EXPECT_FALSE(QFile::exists(recorder->folder() + "/disc.bin"));
  // The next cue sheet starts over.
  EXPECT_TRUE(sendCueSheet(sheetOf(smallSheet())).good());
}

TEST(VirtualSao, Mode2TrackFromUserDataAfterAGeneratedPregap) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x02, 0x00, 0x00, 0x20).good());  // CD-ROM XA session
  ASSERT_TRUE(sendCueSheet(sheetOf({{0x41, 0x00, 0, 0x24, -150},
                                    {0x41, 1, 0, 0x24, -150},
                                    {0x41, 1, 1, 0x20, 0},
                                    {0x41, 2, 1, 0x21, 300},
                                    {0x41, 0xAA, 1, 0x24, 600}}))
                  .good());
  ASSERT_TRUE(write10(-150, 150, {}).good());
  const auto user = pattern(0, 300, 2336, 3);
  ASSERT_TRUE(writeAll(0, user, 2336));
  std::vector<uint8_t> whole;
  for (int32_t lba = 300; lba < 600; ++lba) {
    std::vector<uint8_t> sector(2352);
    qv::ecma130::buildMode2(sector.data(), pattern(lba, 1, 2336, 4).data(), lba);
    whole.insert(whole.end(), sector.begin(), sector.end());
  }
  ASSERT_TRUE(writeAll(300, whole, 2352));
  ASSERT_TRUE(synchronizeCache().good());
  std::vector<uint8_t> expected(2352);
  qv::ecma130::buildMode2(expected.data(), user.data() + 9 * 2336, 9);
  EXPECT_EQ(readCd(9, 1, 0xF8, 2352).data, expected);
  EXPECT_EQ(readCd(450, 1, 0xF8, 2352).data, std::vector<uint8_t>(whole.begin() + 150 * 2352, whole.begin() + 151 * 2352));
  qv::ecma130::buildMode2(expected.data(), std::vector<uint8_t>(2336, 0).data(), -1);
  EXPECT_EQ(readCd(-1, 1, 0xF8, 2352).data, expected);
  const Answer full = readToc(2);
  EXPECT_EQ(full.data[4 + 9], 0x20);  // A0h: the disc type of the session format
  EXPECT_TRUE(readFile(recorder->folder() + "/disc.cue").contains("TRACK 02 MODE2/2352"));
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// Every index the sheet sends is kept: in the TOC the disc keeps (disc.ini), in the
// export (disc.cue, toc.txt) and in the Q sub-channel. A disc.ini written before indexes
// were kept still loads.
TEST(VirtualSao, EveryIndexOfTheSheetIsKept) {
  const QString folder = tempDir() + "indexes";
  auto recorder = makeRecorder(kFast, folder);
  ASSERT_TRUE(selectPage(0x02, 0x00, 0x00).good());
  const std::vector<Entry> entries = {{0x01, 0x00, 0, 0x01, -150}, {0x01, 1, 0, 0x01, -150}, {0x01, 1, 1, 0x00, 0},
                                      {0x01, 1, 2, 0x00, 100},     {0x01, 1, 3, 0x00, 200},  {0x01, 2, 1, 0x00, 400},
                                      {0x01, 2, 2, 0x00, 500},     {0x01, 0xAA, 1, 0x01, 700}};
  ASSERT_TRUE(sendCueSheet(sheetOf(entries)).good());
  ASSERT_TRUE(write10(-150, 150, {}).good());
  ASSERT_TRUE(writeAll(0, pattern(0, 700, 2352), 2352));
  ASSERT_TRUE(synchronizeCache().good());
  const auto disc = recorder->disc();
  ASSERT_EQ(disc->tracks.size(), 2u);
  EXPECT_EQ(disc->tracks[0].indexes, (std::vector<int32_t>{100, 200}));
  EXPECT_EQ(disc->tracks[1].indexes, (std::vector<int32_t>{500}));
  // The Q sub-channel of each block carries its index.
  for (auto [lba, index] : {std::pair{-1, 0}, {0, 1}, {99, 1}, {100, 2}, {250, 3}, {400, 1}, {650, 2}}) {
    uint8_t subq[12];
    bool p = false;
    ASSERT_TRUE(qv::aspi::subchannelQ(*disc, lba, subq, p));
    EXPECT_EQ(subq[2], qv::aspi::toBcd(index)) << "LBA " << lba;
  }

  QString error;
  ASSERT_TRUE(recorder->exportDisc(&error)) << error.toStdString();
  const QString cue = QString::fromUtf8(readFile(folder + "/disc.cue"));
  EXPECT_TRUE(cue.contains("INDEX 01 00:02:00\n    INDEX 02 00:03:25\n    INDEX 03 00:04:50\n")) << cue.toStdString();
  EXPECT_TRUE(cue.contains("TRACK 02 AUDIO\n    INDEX 01 00:07:25\n    INDEX 02 00:08:50")) << cue.toStdString();
  const QString toc = QString::fromUtf8(readFile(folder + "/toc.txt"));
  EXPECT_TRUE(toc.contains(" index 02 100 index 03 200")) << toc.toStdString();

  // Opened again from its folder, the recorder has the same indexes.
  recorder.reset();
  recorder = makeRecorder(QString(), folder);
  ASSERT_TRUE(recorder);
  EXPECT_EQ(recorder->disc()->tracks[0].indexes, (std::vector<int32_t>{100, 200}));

  // A disc.ini from before indexes were kept loads with INDEX 01 alone.
  recorder.reset();
  QString ini = QString::fromUtf8(readFile(folder + "/disc.ini"));
  ini.remove(QRegularExpression("indexes=[^\\n]*\\n"));
  writeText(folder + "/disc.ini", ini);
  recorder = makeRecorder(QString(), folder);
  ASSERT_TRUE(recorder);
  EXPECT_TRUE(recorder->disc()->tracks[0].indexes.empty());
  EXPECT_EQ(recorder->disc()->tracks[1].start, 400);
}

}  // namespace
}  // namespace qv::test
