// Track at once on the virtual recorder through the ASPI entry points: tracks written
// from the next writable address, closed by SYNCHRONIZE CACHE with the drive's pregap
// and run-out, read back sector for sector; sessions closed appendable or complete;
// test writes; short tracks; the disc's capacity.
#include <QRegularExpression>

#include "platform/ecma130/sectorbuilder.h"
#include "tests/platform/aspi/write_test_support.h"

namespace qv::test {
namespace {

using namespace qv::test::writing;
using qv::aspi::VirtualDisc;

const QString kFast = "[disc]\nlead_in=99:40:00\n";

TEST(VirtualTao, TrackWrittenClosedAndReadBack) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  ASSERT_EQ(nextWritable(), 0);
  const auto audio = pattern(0, 310, 2352);
  ASSERT_TRUE(writeAll(0, audio, 2352));
  // Nothing is on the disc before the track is closed.
  EXPECT_EQ(recorder->recording().blocks, 310);
  EXPECT_TRUE(readToc(0).sense(0x05, 0x24, 0x00));
  ASSERT_TRUE(synchronizeCache().good());

  for (int32_t lba = 0; lba < 310; lba += 31) {
    const Answer a = readCd(lba, 31, 0x10, 2352);
    ASSERT_TRUE(a.good()) << lba << " " << a;
    EXPECT_TRUE(std::equal(a.data.begin(), a.data.end(), audio.begin() + int64_t(lba) * 2352)) << lba;
  }
  // The drive's pregap is silence; its run-out cannot be read.
  const Answer gap = readCd(-150, 150, 0xF8, 2352);
  ASSERT_TRUE(gap.good()) << gap;
  EXPECT_TRUE(std::all_of(gap.data.begin(), gap.data.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(readCd(310, 1, 0x10, 2352).sense(0x05, 0x63, 0x00));
  EXPECT_TRUE(readCd(311, 1, 0x10, 2352).sense(0x05, 0x63, 0x00));

  // The session stays open: appendable, last session incomplete, track 2 next.
  Answer info = discInformation();
  EXPECT_EQ(info.data[2], 0x04 | 0x01);
  EXPECT_EQ(info.data[6], 2);
  EXPECT_EQ(nextWritable(), 310 + 2 + 150);
  Answer toc = readToc(0);
  ASSERT_TRUE(toc.good()) << toc;
  EXPECT_EQ(toc.data[3], 1);
  EXPECT_EQ(be32(toc.data, 8), 0u);
  EXPECT_EQ(be32(toc.data, 16), 312u);  // the lead-out follows the run-out

  // A Mode 1 track appended at the next writable address with WRITE(12).
  ASSERT_TRUE(selectPage(0x01, 0x04, 0x08).good());
  const int32_t nwa = nextWritable();
  const auto user = pattern(nwa, 300, 2048, 5);
  EXPECT_TRUE(write12(nwa - 1, 300, user).sense(0x05, 0x21, 0x00));
  EXPECT_TRUE(write12(nwa + 1, 300, user).sense(0x05, 0x21, 0x00));
  ASSERT_TRUE(write12(nwa, 300, user).good());
  ASSERT_TRUE(synchronizeCache().good());
  for (int32_t i = 0; i < 300; i += 50) {
    const Answer whole = readCd(nwa + i, 1, 0xF8, 2352);
    ASSERT_TRUE(whole.good()) << whole;
    std::vector<uint8_t> expected(2352);
    qv::ecma130::buildMode1(expected.data(), user.data() + int64_t(i) * 2048, nwa + i);
    EXPECT_EQ(whole.data, expected) << i;
  }
  // Its pregap: empty Mode 1 sectors with their own addresses.
  const Answer pregap = readCd(nwa - 150, 1, 0xF8, 2352);
  ASSERT_TRUE(pregap.good()) << pregap;
  std::vector<uint8_t> empty(2352), zeros(2048, 0);
  qv::ecma130::buildMode1(empty.data(), zeros.data(), nwa - 150);
  EXPECT_EQ(pregap.data, empty);
  toc = readToc(0);
  EXPECT_EQ(toc.data[3], 2);
  EXPECT_EQ(toc.data[4 + 8 + 1], 0x14);
  EXPECT_EQ(static_cast<int32_t>(be32(toc.data, 4 + 8 + 4)), nwa);
  EXPECT_EQ(static_cast<int32_t>(be32(toc.data, 4 + 16 + 4)), nwa + 302);

  // The disc and its sectors outlive a restart.
  const QString folder = recorder->folder();
  recorder.reset();
  recorder = makeRecorder(QString(), folder);
  const Answer again = readCd(100, 1, 0x10, 2352);
  ASSERT_TRUE(again.good()) << again;
  EXPECT_TRUE(std::equal(again.data.begin(), again.data.end(), audio.begin() + 100 * 2352));
  EXPECT_EQ(nextWritable(), nwa + 452);
}

TEST(VirtualTao, BlockTypesOfDataTracks) {
  struct Case {
    uint8_t blockType;
    int size;
  };
  auto recorder = makeRecorder(kFast);
  for (const Case c : {Case{0x09, 2336}, Case{0x0A, 2048}, Case{0x0B, 2056}, Case{0x0C, 2324}, Case{0x0D, 2332}}) {
    SCOPED_TRACE(c.blockType);
    ASSERT_TRUE(selectPage(0x01, 0x04, c.blockType).good());
    const int32_t nwa = nextWritable();
    auto blocks = pattern(nwa, 300, c.size, c.blockType);
    const uint8_t subHeader[4] = {0, 0, static_cast<uint8_t>(c.blockType >= 0x0C ? 0x20 : 0x08), 0};
    for (int b = 0; b < 300 && (c.blockType == 0x0B || c.blockType == 0x0D); ++b)
      for (int k = 0; k < 8; ++k) blocks[size_t(b) * c.size + k] = subHeader[k % 4];
    // A byte count that is not blocks x block size is the adapter's over/under-run.
    const Answer wrong = write10(nwa, 2, std::vector<uint8_t>(blocks.begin(), blocks.begin() + 2 * c.size - 1));
    EXPECT_EQ(wrong.status, SS_ERR);
    EXPECT_EQ(wrong.host, HASTAT_DO_DU);
    ASSERT_TRUE(writeAll(nwa, blocks, c.size, 20));
    ASSERT_TRUE(synchronizeCache().good());
    const Answer whole = readCd(nwa + 7, 1, 0xF8, 2352);
    ASSERT_TRUE(whole.good()) << whole;
    std::vector<uint8_t> expected(2352);
    const uint8_t* block = blocks.data() + 7 * c.size;
    switch (c.blockType) {
      case 0x09: qv::ecma130::buildMode2(expected.data(), block, nwa + 7); break;
      // The page carries the sub-header of 0Ah and 0Ch: zero in the default page.
      case 0x0A: qv::ecma130::buildMode2Form1(expected.data(), std::vector<uint8_t>(4, 0).data(), block, nwa + 7); break;
      case 0x0B: qv::ecma130::buildMode2Form1(expected.data(), block, block + 8, nwa + 7); break;
      case 0x0C: qv::ecma130::buildMode2Form2(expected.data(), std::vector<uint8_t>(4, 0).data(), block, nwa + 7); break;
      case 0x0D: qv::ecma130::buildMode2Form2(expected.data(), block, block + 8, nwa + 7); break;
    }
    EXPECT_EQ(whole.data, expected);
    EXPECT_EQ(recorder->disc()->tracks.back().mode, qv::aspi::TrackMode::Mode2);
  }
}

TEST(VirtualTao, CloseSessionCompleteOrAppendable) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x01, 0xC0, 0x00).good());  // audio, multi-session
  EXPECT_TRUE(closeSession().sense(0x05, 0x2C, 0x00));  // nothing to close yet
  ASSERT_TRUE(writeAll(0, pattern(0, 300, 2352), 2352));
  ASSERT_TRUE(synchronizeCache().good());
  ASSERT_TRUE(closeSession().good());
  EXPECT_TRUE(QFile::exists(recorder->folder() + "/disc.cue"));  // exported
  // Appendable: the second session's lead-in 6750 and its first track 11,400 after
  // the first lead-out.
  Answer info = discInformation();
  EXPECT_EQ(info.data[2], 0x01);
  EXPECT_EQ(info.data[4], 2);
  EXPECT_EQ(info.data[5], 2);
  EXPECT_EQ(qv::aspi::msfToLba(info.data[17], info.data[18], info.data[19]), 302 + 6750);
  int32_t nwa = nextWritable();
  EXPECT_EQ(nwa, 302 + 11400);
  EXPECT_EQ(invisibleTrack().data[3], 2);  // in session 2
  EXPECT_TRUE(closeSession().sense(0x05, 0x2C, 0x00));

  ASSERT_TRUE(writeAll(nwa, pattern(nwa, 300, 2352), 2352));
  ASSERT_TRUE(closeSession().good());  // closes the track, then the session
  const int32_t leadOut2 = nwa + 302;
  EXPECT_EQ(nextWritable(), leadOut2 + 6900);
  info = discInformation();
  EXPECT_EQ(qv::aspi::msfToLba(info.data[17], info.data[18], info.data[19]), leadOut2 + 2250);
  const Answer sessions = readToc(1);
  EXPECT_EQ(sessions.data[3], 2);  // last complete session
  const Answer full = readToc(2);
  ASSERT_TRUE(full.good()) << full;
  EXPECT_EQ(full.data[3], 2);
  EXPECT_TRUE(readFile(recorder->folder() + "/disc.cue").contains("REM SESSION 02"));

  // A third session without multi-session completes the disc. Its track, closed before
  // its session, takes the two-session export away: that no longer describes the disc.
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  nwa = nextWritable();
  ASSERT_TRUE(writeAll(nwa, pattern(nwa, 300, 2352), 2352));
  ASSERT_TRUE(synchronizeCache().good());
  for (const char* name : {"/disc.bin", "/disc.cue", "/toc.txt"})
    EXPECT_FALSE(QFile::exists(recorder->folder() + name)) << name;
  ASSERT_TRUE(closeSession().good());
  info = discInformation();
  EXPECT_EQ(info.data[2], 0x0C | 0x02);
  EXPECT_EQ(invisibleTrack().data[7], 0x00);  // no next writable address
  EXPECT_TRUE(write10(nwa + 452, 1, pattern(0, 1, 2352)).sense(0x05, 0x21, 0x00));
  EXPECT_EQ(recorder->disc()->sessions.size(), 3u);
  // The export holds the three sessions' tracks one after the other.
  const QString folder = recorder->folder() + "/";
  EXPECT_EQ(readFile(folder + "disc.bin").size(), int64_t(3) * (150 + 300 + 2) * 2352);
  QString out;
  EXPECT_TRUE(run("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", folder + "disc.cue"}, &out))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression("\\n\\s*3: 00:16:04\\s+001054 audio"))) << out.toStdString();
}

TEST(VirtualTao, UnclosedSessionStaysReadableAcrossEject) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  ASSERT_TRUE(writeAll(0, pattern(0, 300, 2352), 2352));
  ASSERT_TRUE(synchronizeCache().good());
  ASSERT_TRUE(send({0x1B, 0, 0, 0, 0x02, 0}).good());
  ASSERT_TRUE(send({0x1B, 0, 0, 0, 0x03, 0}).good());
  EXPECT_EQ(discInformation().data[2], 0x05);
  EXPECT_TRUE(readCd(299, 1, 0x10, 2352).good());
  EXPECT_EQ(nextWritable(), 452);
}

TEST(VirtualTao, TestWriteLeavesTheDiscBlank) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x11, 0x00, 0x00).good());
  for (int track = 0; track < 2; ++track) {
    // The address stays where it was, so every track starts at it again.
    ASSERT_EQ(nextWritable(), 0);
    EXPECT_TRUE(write10(5, 1, pattern(5, 1, 2352)).sense(0x05, 0x21, 0x00));  // checked all the same
    ASSERT_TRUE(writeAll(0, pattern(0, 300, 2352), 2352));
    EXPECT_TRUE(recorder->recording().test);
    ASSERT_TRUE(synchronizeCache().good());
  }
  ASSERT_TRUE(closeSession().good());
  EXPECT_EQ(discInformation().data[2], 0x00);
  EXPECT_TRUE(readToc(0).sense(0x05, 0x24, 0x00));
  EXPECT_EQ(recorder->disc()->status, VirtualDisc::Status::Blank);
  EXPECT_FALSE(QFile::exists(recorder->folder() + "/disc.data"));
  EXPECT_FALSE(QFile::exists(recorder->folder() + "/disc.cue"));
  EXPECT_GE(journalCount(*recorder, "test write"), 2 * 12);
}

TEST(VirtualTao, ShortTrackRefusedUntilItIsLongEnough) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  ASSERT_TRUE(writeAll(0, pattern(0, 299, 2352), 2352));
  EXPECT_TRUE(synchronizeCache().sense(0x05, 0x64, 0x00));
  EXPECT_TRUE(closeSession().sense(0x05, 0x64, 0x00));
  EXPECT_EQ(recorder->disc()->status, VirtualDisc::Status::Blank);
  // The track is still open: one more block makes it long enough.
  ASSERT_TRUE(write10(299, 1, pattern(299, 1, 2352)).good());
  EXPECT_TRUE(synchronizeCache().good());
  EXPECT_EQ(recorder->disc()->tracks.size(), 1u);
}

TEST(VirtualTao, WritesStopAtTheLastPossibleLeadOut) {
  auto recorder = makeRecorder(kFast + "last_lead_out=00:10:00\n");  // LBA 600
  EXPECT_EQ(be32(invisibleTrack().data, 16), 600u);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  ASSERT_TRUE(writeAll(0, pattern(0, 300, 2352), 2352));
  ASSERT_TRUE(synchronizeCache().good());
  const int32_t nwa = nextWritable();
  ASSERT_EQ(nwa, 452);
  EXPECT_TRUE(write10(nwa, 149, pattern(nwa, 149, 2352)).sense(0x05, 0x21, 0x00));
  EXPECT_TRUE(write10(nwa, 148, pattern(nwa, 148, 2352)).good());
  EXPECT_TRUE(write10(nwa + 148, 1, pattern(nwa, 1, 2352)).sense(0x05, 0x21, 0x00));
}

TEST(VirtualTao, WriteCommandsNeedAWritableDisc) {
  auto recorder = makeRecorder("[disc]\nmedium=none\n");
  EXPECT_TRUE(write10(0, 1, pattern(0, 1, 2048)).sense(0x02, 0x3A, 0x02));
  EXPECT_TRUE(synchronizeCache().sense(0x02, 0x3A, 0x02));
  recorder->setReaderOnly(true);
  EXPECT_TRUE(closeSession().sense(0x05, 0x20, 0x00));
  EXPECT_TRUE(send({0x5B, 0, 0x03, 0, 0, 0, 0, 0, 0, 0}).sense(0x05, 0x20, 0x00));
  recorder->setReaderOnly(false);
  ASSERT_TRUE(recorder->insertBlank(80));
  EXPECT_TRUE(send({0x5B, 0, 0x03, 0, 0, 0, 0, 0, 0, 0}).sense(0x05, 0x24, 0x00));
  EXPECT_TRUE(write10(0, 0, {}).good());  // no blocks: nothing to do
}

}  // namespace
}  // namespace qv::test
