// The export a virtual recorder makes for independent judges (disc.bin, disc.cue):
// right after a session at once, also once the host has ejected the disc; equal,
// sector for sector, to what READ CD returns for every kind of stored sector (whole,
// cooked 2048-byte user data, pregaps and run-out the drive made, several sessions);
// a data file that lost sectors fails with the first missing one, leaving the
// previous export in place; and an export that is the recorder's own file rather than
// a copy never changes once made, while a loaded image is never shared.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/ecma130/sectorbuilder.h"
#include "platform/paths/samefile.h"
#include "tests/platform/aspi/write_test_support.h"

namespace qv::test {
namespace {

using namespace qv::test::writing;
using qv::aspi::TrackMode;
using qv::aspi::VirtualDisc;

const QString kFast = "[disc]\nlead_in=99:40:00\n";

std::vector<uint8_t> cueEntry(uint8_t ctlAdr, uint8_t tno, uint8_t index, uint8_t form, int32_t lba) {
  const int32_t v = lba + 150;
  return {ctlAdr, tno, index, form, 0, static_cast<uint8_t>(v / 4500), static_cast<uint8_t>(v / 75 % 60),
          static_cast<uint8_t>(v % 75)};
}

// Three audio tracks of 300, 400 and 500 blocks at once; the pregap before track 1 is
// sent by the host or made by the drive. Returns what disc.bin must hold.
QByteArray burnThreeTracksAtOnce(bool hostSendsPregap, uint8_t salt = 0) {
  std::vector<uint8_t> sheet;
  for (const auto& e : {cueEntry(0x01, 0x00, 0, 0x01, -150),
                        cueEntry(0x01, 1, 0, hostSendsPregap ? 0x00 : 0x01, -150), cueEntry(0x01, 1, 1, 0x00, 0),
                        cueEntry(0x01, 2, 1, 0x00, 300), cueEntry(0x01, 3, 1, 0x00, 700),
                        cueEntry(0x01, 0xAA, 1, 0x01, 1200)})
    sheet.insert(sheet.end(), e.begin(), e.end());
  EXPECT_TRUE(selectPage(0x02, 0x00, 0x00).good());
  EXPECT_TRUE(sendCueSheet(sheet).good());
  QByteArray expected(150 * 2352, '\0');
  if (hostSendsPregap) {
    const std::vector<uint8_t> pregap(size_t(150) * 2352, 0);
    EXPECT_TRUE(write10(-150, 150, pregap).good());
  } else {
    EXPECT_TRUE(write10(-150, 150, {}).good());
  }
  const std::vector<uint8_t> audio = pattern(0, 1200, 2352, salt);
  expected.append(reinterpret_cast<const char*>(audio.data()), qsizetype(audio.size()));
  // The engine's sizes: full WRITEs of 26 blocks and a short last one.
  EXPECT_TRUE(writeAll(0, audio, 2352, 26));
  return expected;
}

TEST(VirtualExport, SessionAtOnceExportsAfterTheHostEjects) {
  for (const bool hostSendsPregap : {false, true}) {
    SCOPED_TRACE(hostSendsPregap ? "pregap sent" : "pregap made by the drive");
    const QString folder = tempDir() + (hostSendsPregap ? "sent" : "made");
    auto recorder = makeRecorder(kFast, folder);
    const QByteArray expected = burnThreeTracksAtOnce(hostSendsPregap);
    ASSERT_TRUE(synchronizeCache().good());
    const QString cue =
        "FILE \"disc.bin\" BINARY\n"
        "  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n"
        "  TRACK 02 AUDIO\n    INDEX 01 00:06:00\n"
        "  TRACK 03 AUDIO\n    INDEX 01 00:11:25\n";
    // The export the session's completion made.
    EXPECT_TRUE(readFile(folder + "/disc.bin") == expected);
    EXPECT_EQ(QString::fromUtf8(readFile(folder + "/disc.cue")), cue);
    EXPECT_EQ(journalCount(*recorder, "export failed"), 0);

    // The engine's eject, then an export on demand.
    ASSERT_TRUE(send({0x1B, 0, 0, 0, 0x02, 0}).good());
    ASSERT_TRUE(recorder->trayOpen());
    const QString again = tempDir() + (hostSendsPregap ? "sent-again" : "made-again");
    QDir().mkpath(again);
    QString error;
    ASSERT_TRUE(recorder->exportDisc(&error, again)) << error.toStdString();
    EXPECT_TRUE(readFile(again + "/disc.bin") == expected);
    EXPECT_EQ(QString::fromUtf8(readFile(again + "/disc.cue")), cue);
    EXPECT_TRUE(readFile(again + "/toc.txt").contains("disc complete"));
    EXPECT_EQ(QDir(again).entryList(QDir::Files).join(' '), "disc.bin disc.cue toc.txt");
  }
}

// disc.bin as READ CD returns each track from its INDEX 00 on, with the run-out
// blocks (unreadable) as the track's empty sectors.
QByteArray readBack(const VirtualDisc& disc) {
  QByteArray out;
  for (const auto& t : disc.tracks) {
    for (int32_t lba = t.pregapStart(); lba < t.end();) {
      const auto n = static_cast<uint32_t>(std::min(20, t.end() - lba));
      const Answer a = readCd(lba, n, 0xF8, 2352);
      EXPECT_TRUE(a.good()) << "READ CD at " << lba << ": " << a;
      out.append(reinterpret_cast<const char*>(a.data.data()), qsizetype(n) * 2352);
      lba += static_cast<int32_t>(n);
    }
    std::vector<uint8_t> empty(2352, 0);
    const std::vector<uint8_t> zeros(2336, 0);
    for (int32_t lba = t.end(); lba < t.end() + t.runOut; ++lba) {
      if (t.mode == TrackMode::Mode1) qv::ecma130::buildMode1(empty.data(), zeros.data(), lba);
      if (t.mode == TrackMode::Mode2) qv::ecma130::buildMode2(empty.data(), zeros.data(), lba);
      out.append(reinterpret_cast<const char*>(empty.data()), 2352);
    }
  }
  return out;
}

// Two sessions at track at once: audio, Mode 1 from 2048-byte blocks, audio.
void writeTwoSessions() {
  ASSERT_TRUE(selectPage(0x01, 0xC0, 0x00).good());
  ASSERT_TRUE(writeAll(0, pattern(0, 300, 2352), 2352));
  ASSERT_TRUE(synchronizeCache().good());
  ASSERT_TRUE(selectPage(0x01, 0xC4, 0x08).good());
  int32_t nwa = nextWritable();
  ASSERT_TRUE(writeAll(nwa, pattern(nwa, 320, 2048, 5), 2048));
  ASSERT_TRUE(closeSession().good());
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  nwa = nextWritable();
  ASSERT_TRUE(writeAll(nwa, pattern(nwa, 310, 2352, 9), 2352));
  ASSERT_TRUE(closeSession().good());
}

// An image: audio, then Mode 1 stored as 2048-byte user data after a pause the image
// leaves out.
void loadCookedImage(qv::aspi::VirtualRecorder& recorder) {
  const QString dir = tempDir() + "image/";
  QDir().mkpath(dir);
  const std::vector<uint8_t> audio = pattern(0, 300, 2352, 3);
  const std::vector<uint8_t> cooked = pattern(0, 2000, 2048, 7);
  QFile a(dir + "a.bin"), c(dir + "m1.iso");
  ASSERT_TRUE(a.open(QIODevice::WriteOnly) && c.open(QIODevice::WriteOnly));
  a.write(reinterpret_cast<const char*>(audio.data()), qsizetype(audio.size()));
  c.write(reinterpret_cast<const char*>(cooked.data()), qsizetype(cooked.size()));
  a.close();
  c.close();
  writeText(dir + "disc.cue",
            "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "FILE \"m1.iso\" BINARY\n  TRACK 02 MODE1/2048\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n");
  QString error;
  ASSERT_TRUE(recorder.loadImage(dir + "disc.cue", &error)) << error.toStdString();
}

TEST(VirtualExport, ExportHoldsEverySectorAsReadCdReadsIt) {
  struct Case {
    const char* name;
    void (*make)(qv::aspi::VirtualRecorder&);
    const char* cueHas;
  };
  const Case cases[] = {
      {"two sessions at track at once", [](qv::aspi::VirtualRecorder&) { writeTwoSessions(); },
       "  REM SESSION 02\n  TRACK 03 AUDIO\n"},
      {"image with cooked Mode 1", loadCookedImage, "  TRACK 02 MODE1/2352\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = tempDir() + c.name;
    auto recorder = makeRecorder(kFast, folder);
    c.make(*recorder);
    if (::testing::Test::HasFatalFailure()) return;
    QString error;
    ASSERT_TRUE(recorder->exportDisc(&error)) << error.toStdString();
    const QByteArray bin = readFile(folder + "/disc.bin");
    const QByteArray expected = readBack(*recorder->disc());
    ASSERT_EQ(bin.size(), expected.size());
    for (qsizetype at = 0; at < bin.size(); at += 2352)
      ASSERT_TRUE(bin.mid(at, 2352) == expected.mid(at, 2352)) << "sector " << at / 2352 << " of disc.bin";
    EXPECT_TRUE(readFile(folder + "/disc.cue").contains(c.cueHas)) << readFile(folder + "/disc.cue").toStdString();
  }
}

TEST(VirtualExport, ShortDataFileFailsAtItsFirstMissingSector) {
  const QString folder = tempDir() + "short";
  auto recorder = makeRecorder(kFast, folder);
  burnThreeTracksAtOnce(false);
  ASSERT_TRUE(synchronizeCache().good());
  const QString target = tempDir() + "short-export";
  QDir().mkpath(target);
  writeText(target + "/disc.bin", "the previous export");
  // The drive made the pregap, so disc.data holds LBA 0 on; half of LBA 1150 remains.
  const QString data = QDir(folder).absoluteFilePath("disc.data");
  ASSERT_TRUE(QFile::resize(data, 1150 * 2352 + 1000));
  QString error;
  EXPECT_FALSE(recorder->exportDisc(&error, target));
  EXPECT_EQ(error, "cannot read sector 1150 from " + data);
  EXPECT_EQ(readFile(target + "/disc.bin"), QByteArray("the previous export"));
  EXPECT_EQ(QDir(target).entryList(QDir::Files).join(' '), "disc.bin");
}

// What the file system says of a path (st_nlink 0 when it is missing).
struct stat statOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) st.st_nlink = 0;
  return st;
}

void saveFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// An independent judge's word that two files hold the same bytes.
void expectSameBytes(const QString& a, const QString& b) {
  QString out;
  EXPECT_TRUE(run("cmp", {a, b}, &out)) << out.toStdString();
}

// A name a judge keeps for a file it read, as a tool holding it open would.
void holdAs(const QString& path, const QString& held) {
  QFile::remove(held);
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(held).constData()), 0) << held.toStdString();
}

// A session whose every sector the host sent leaves disc.bin equal to the recorder's
// own file of sectors: the export is that file (shared read-only, or a clone), not a
// copy. Whatever the recorder does next, a judge's disc.bin keeps its bytes.
TEST(VirtualExport, SharedExportNeverChangesAfterItWasMade) {
  const QString folder = tempDir() + "shared";
  const QString judge = tempDir() + "shared-judge/";
  QDir().mkpath(judge);
  auto recorder = makeRecorder(kFast, folder);
  const QByteArray first = burnThreeTracksAtOnce(true);
  ASSERT_TRUE(synchronizeCache().good());
  const QString bin = folder + "/disc.bin", data = folder + "/disc.data";
  ASSERT_TRUE(readFile(bin) == first);
  if (SameFile(bin, data)) {
    EXPECT_EQ(statOf(bin).st_mode & 0222, 0u) << "a shared export is read-only";
  }
  saveFile(judge + "first.bin", first);
  holdAs(bin, judge + "held-first.bin");

  // Made again on demand, in the same folder: nothing is left beside it.
  QString error;
  ASSERT_TRUE(recorder->exportDisc(&error)) << error.toStdString();
  EXPECT_EQ(QDir(folder).entryList({"disc.*", "*.part", "toc.txt"}, QDir::Files).join(' ').toStdString(),
            "disc.bin disc.cue disc.data disc.ini toc.txt");
  expectSameBytes(bin, judge + "first.bin");

  // Another disc, burned with other sectors: the first export stays as it was.
  ASSERT_TRUE(recorder->insertBlank(80, &error)) << error.toStdString();
  const QByteArray second = burnThreeTracksAtOnce(true, 0x5A);
  ASSERT_TRUE(synchronizeCache().good());
  ASSERT_FALSE(first == second);
  saveFile(judge + "second.bin", second);
  expectSameBytes(bin, judge + "second.bin");
  expectSameBytes(judge + "held-first.bin", judge + "first.bin");
  EXPECT_EQ(journalCount(*recorder, "export failed"), 0);
}

// Whoever else holds the recorder's file of sectors (an export shared with it, a judge,
// a backup), the recorder writes its next sectors to a file of its own: written while
// its file is open, and after a restart opens it again.
TEST(VirtualExport, RecorderNeverWritesIntoAFileWithAnotherName) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "recorder restarted" : "file kept open");
    const QString folder = tempDir() + (restart ? "unshare-restart" : "unshare-open");
    const QString judge = folder + "-judge/";
    QDir().mkpath(judge);
    auto recorder = makeRecorder(kFast, folder);
    ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
    ASSERT_TRUE(writeAll(0, pattern(0, 300, 2352), 2352));
    ASSERT_TRUE(synchronizeCache().good());
    const QString data = folder + "/disc.data";
    holdAs(data, judge + "held.bin");
    saveFile(judge + "track1.bin", readFile(data));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0444), 0);
    if (restart) recorder = makeRecorder(QString(), folder);
    ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
    const int32_t nwa = nextWritable();
    ASSERT_TRUE(writeAll(nwa, pattern(nwa, 310, 2352, 3), 2352));
    ASSERT_TRUE(synchronizeCache().good());

    expectSameBytes(judge + "held.bin", judge + "track1.bin");
    EXPECT_FALSE(SameFile(data, judge + "held.bin"));
    EXPECT_EQ(statOf(data).st_nlink, 1u);
    EXPECT_NE(statOf(data).st_mode & 0200, 0u);
    // Both tracks read back from the recorder's own file, as the export holds them.
    QString error;
    ASSERT_TRUE(recorder->exportDisc(&error)) << error.toStdString();
    const QByteArray exported = readFile(folder + "/disc.bin");
    EXPECT_TRUE(exported == readBack(*recorder->disc()));
    EXPECT_TRUE(exported.mid(150 * 2352, 300 * 2352) == readFile(judge + "track1.bin"));
  }
}

// An image loaded read-only is exported as a copy even where disc.bin would equal its
// file byte for byte: the image is never a second name of the export, never made
// read-only, and never written, also when a disc is burned after it.
TEST(VirtualExport, LoadedImageIsNeverSharedOrChanged) {
  const QString folder = tempDir() + "image-export";
  const QString dir = tempDir() + "whole-image/";
  QDir().mkpath(dir);
  const std::vector<uint8_t> audio = pattern(0, 300, 2352, 11);
  const QByteArray bytes(reinterpret_cast<const char*>(audio.data()), qsizetype(audio.size()));
  saveFile(dir + "a.bin", bytes);
  saveFile(dir + "kept.bin", bytes);
  writeText(dir + "a.cue", "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  const mode_t mode = statOf(dir + "a.bin").st_mode;
  auto recorder = makeRecorder(kFast, folder);
  QString error;
  ASSERT_TRUE(recorder->loadImage(dir + "a.cue", &error)) << error.toStdString();
  ASSERT_TRUE(recorder->exportDisc(&error)) << error.toStdString();
  expectSameBytes(folder + "/disc.bin", dir + "kept.bin");
  EXPECT_FALSE(SameFile(folder + "/disc.bin", dir + "a.bin"));
  EXPECT_EQ(statOf(dir + "a.bin").st_nlink, 1u);
  EXPECT_EQ(statOf(dir + "a.bin").st_mode, mode);

  ASSERT_TRUE(recorder->insertBlank(80, &error)) << error.toStdString();
  burnThreeTracksAtOnce(true);
  ASSERT_TRUE(synchronizeCache().good());
  expectSameBytes(dir + "a.bin", dir + "kept.bin");
  EXPECT_EQ(statOf(dir + "a.bin").st_nlink, 1u);
}

}  // namespace
}  // namespace qv::test
