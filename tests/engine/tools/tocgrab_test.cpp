// The TOC grabber: its rows against cd-info for fixture discs in the virtual recorder
// (through the real ASPI layer), and its parsers against replies no fixture disc gives
// (two sessions, copy-permitted audio, entries out of order, cut-short replies).
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <array>
#include <climits>

#include "engine/model/calculations.h"
#include "engine/sector/edc_ecc.h"
#include "engine/tools/tocgrab.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/engine/sources/mp3_fixture.h"
#include "tests/engine/tools/raw_image_fixture.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

// "number MSF LSN type" per track and the lead-out (number 170), as cd-info lists them.
QStringList cdInfoRows(const QString& cue) {
  QByteArray out;
  // --no-device-info and --no-cddb keep the output to the table itself, read straight from the cue
  // file.
  EXPECT_TRUE(runTool("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", cue}, &out));
  // Captures track number, MSF, LSN and type; any type other than audio or leadout becomes "data",
  // so cd-info's finer mode names compare against the grabber's two-way split.
  static const QRegularExpression line("^\\s*(\\d+): (\\d\\d:\\d\\d:\\d\\d)\\s+(\\d+) (\\w+)",
                                       QRegularExpression::MultilineOption);
  QStringList rows;
  for (auto it = line.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
    const auto m = it.next();
    rows << QStringLiteral("%1 %2 %3 %4").arg(m.captured(1).toInt()).arg(m.captured(2)).arg(m.captured(3).toInt())
                .arg(m.captured(4) == "audio" ? "audio" : m.captured(4) == "leadout" ? "leadout" : "data");
  }
  return rows;
}

// The lead-out gets its MSF from LBAToMSF, while track rows use the P-fields the grabber stored.
QString msf(int32_t lba) {
  uint8_t m, s, f;
  LBAToMSF(lba, m, s, f);
  return QString::asprintf("%02d:%02d:%02d", m, s, f);
}

// Full-TOC rows are keyed by POINT and plain-TOC rows by track number; a "170" lead-out row is
// added to match cd-info's listing.
QStringList grabRows(const TTocGrab& grab, bool full) {
  QStringList rows;
  for (const TTrackData& t : grab.Tracks)
    rows << QStringLiteral("%1 %2 %3 %4")
                .arg(full ? t.Point : t.TrackNumber)
                .arg(QString::asprintf("%02d:%02d:%02d", t.PMin, t.PSec, t.PFrame))
                .arg(t.StartLBA)
                .arg(t.Mode == "Audio" ? "audio" : "data");
  rows << QStringLiteral("170 %1 %2 leadout").arg(msf(grab.LeadOutLBA)).arg(grab.LeadOutLBA);
  return rows;
}

class TocGrabOnVirtualRecorder : public ::testing::Test {
 protected:
  // Clears the ASPI bus so a recorder from this test is not discovered by the next.
  void TearDown() override { aspi::AspiBus::setDevices({}); }
  TDriveData load(const QString& cue) {
    // makeRecorder puts a virtual recorder in a folder under the temp directory, configured by the
    // given disc settings text.
    recorder = makeRecorder(tempDir() + "reader", "[disc]\nlead_in=99:40:00\n");
    EXPECT_TRUE(recorder);
    QString error;
    EXPECT_TRUE(recorder->loadImage(cue, &error)) << error.toStdString();
    // discover registers only this recorder, so exactly one drive must appear and its data is
    // copied out for GrabTOC.
    discover({recorder});
    EXPECT_EQ(RecorderList.Count(), 1);
    return *RecorderList.Objects(0);
  }
  std::shared_ptr<aspi::VirtualRecorder> recorder;
};

TEST_F(TocGrabOnVirtualRecorder, RowsEqualCdInfo) {
  struct Disc {
    const char* name;
    std::vector<RawTrackSpec> tracks;
    QStringList modes;
    const char* discType;  // from the "TOC" method
  };
  const std::vector<Disc> discs = {
      {"audio", {{RawKind::Audio, 300}, {RawKind::Audio, 320}}, {"Audio", "Audio"}, "Disc Type: CD-DA or CD-ROM"},
      {"mode1", {{RawKind::Mode1, 400}, {RawKind::Audio, 300}}, {"Mode1", "Audio"}, "Disc Type: CD-DA or CD-ROM"},
      {"xa", {{RawKind::Mode2Form1, 350}, {RawKind::Audio, 300}}, {"Mode2", "Audio"}, "Disc Type: CD-ROM XA"},
  };
  for (const Disc& d : discs) {
    SCOPED_TRACE(d.name);
    const RawImage image = makeRawImage(tempDir(), d.name, d.tracks);
    const QStringList expected = cdInfoRows(image.Cue);
    ASSERT_EQ(expected.size(), int(d.tracks.size()) + 1);
    const TDriveData drive = load(image.Cue);
    for (bool full : {true, false}) {
      for (bool useMsf : {true, false}) {
        // The full TOC is only read as MSF, so the full/LBA pair is skipped and three variants run
        // per disc.
        if (full && !useMsf) continue;  // the full TOC is always read as MSF
        SCOPED_TRACE(full ? "TOC Full" : useMsf ? "TOC MSF" : "TOC LBA");
        TTocGrab grab;
        ASSERT_EQ(GrabTOC(drive, full ? TTocMethod::Full : TTocMethod::Toc, useMsf, false, nullptr, grab),
                  TGrabFailure::None);
        EXPECT_EQ(grabRows(grab, full).join('\n').toStdString(), expected.join('\n').toStdString());
        QStringList modes;
        for (const TTrackData& t : grab.Tracks) modes << t.Mode;
        EXPECT_EQ(modes, d.modes);
        for (const TTrackData& t : grab.Tracks) EXPECT_EQ(t.Session, 1);
        if (!full) {
          EXPECT_EQ(grab.DiscType, d.discType);
          // Only the last row knows the lead-out before the explorer's pass.
          EXPECT_EQ(grab.Tracks.front().Length, 0);
          // In a plain TOC only the last track's Length is set, to the lead-out LBA; the earlier
          // tracks keep 0.
          EXPECT_EQ(grab.Tracks.back().Length, grab.LeadOutLBA);
        } else {
          EXPECT_EQ(grab.SessionCount, 1);
          // In a full TOC every track's Length carries its session's lead-out LBA.
          for (const TTrackData& t : grab.Tracks) EXPECT_EQ(t.Length, grab.LeadOutLBA);
        }
      }
    }
    // Each disc loads a fresh recorder, so the bus is emptied between discs.
    aspi::AspiBus::setDevices({});
  }
}

TEST_F(TocGrabOnVirtualRecorder, UnreadableFirstSectorAndNoDisc) {
  const RawImage image = makeRawImage(tempDir(), "bad", {{RawKind::Mode1, 300}});
  const TDriveData drive = load(image.Cue);
  // Reading LBA 0 now fails: the TOC still parses, but the data track's mode cannot be read from
  // its header.
  recorder->injectReadError(0);
  TTocGrab grab;
  ASSERT_EQ(GrabTOC(drive, TTocMethod::Full, true, false, nullptr, grab), TGrabFailure::None);
  ASSERT_EQ(grab.Tracks.size(), 1u);
  EXPECT_EQ(grab.Tracks[0].Mode, "Data (ID Error)");

  recorder->removeDisc();
  TTocGrab none;
  // With no disc the grab fails as NotReady and leaves Tracks empty.
  EXPECT_EQ(GrabTOC(drive, TTocMethod::Toc, true, false, nullptr, none), TGrabFailure::NotReady);
  EXPECT_TRUE(none.Tracks.empty());
}

// A recorder another program holds (here a process of its own, as quorvane-fsb burning
// to the folder would be) is refused with the system's words, naming that process, not
// taken for a drive without a disc.
TEST_F(TocGrabOnVirtualRecorder, ADriveAnotherProgramHoldsIsNamed) {
  const RawImage image = makeRawImage(tempDir(), "held", {{RawKind::Mode1, 300}});
  const TDriveData drive = load(image.Cue);
  QProcess holder;
  holder.start(QStringLiteral(QV_RECORDER_PROGRAM_PATH), {recorder->folder(), "hold"});
  ASSERT_TRUE(holder.waitForStarted());
  // The holder's first output is awaited so that it already holds the device before the grab.
  ASSERT_TRUE(holder.waitForReadyRead(60000));
  TTocGrab grab;
  EXPECT_EQ(GrabTOC(drive, TTocMethod::Full, true, false, nullptr, grab), TGrabFailure::NotReady);
  EXPECT_EQ(grab.Refusal, QString("%1: in use by another program (process %2).").arg(recorder->folder()).arg(holder.processId()));
  // Closing its input lets the holder exit; once it has finished, the same drive grabs normally.
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(60000));
  TTocGrab after;
  EXPECT_EQ(GrabTOC(drive, TTocMethod::Full, true, false, nullptr, after), TGrabFailure::None);
  EXPECT_EQ(after.Tracks.size(), 1u);
}

// An 11-byte full TOC entry.
void entry(std::vector<uint8_t>& r, uint8_t session, uint8_t adrCtl, uint8_t point, uint8_t pm, uint8_t ps, uint8_t pf) {
  // Layout: session, ADR/control, TNO 0, POINT, three zero address bytes, a zero byte, then PMIN,
  // PSEC, PFRAME.
  r.insert(r.end(), {session, adrCtl, 0, point, 0, 0, 0, 0, pm, ps, pf});
}
void finish(std::vector<uint8_t>& r, uint8_t first, uint8_t last) {
  // The length field counts the bytes after itself; header 4 plus 13 entries of 11 is 147 bytes,
  // so it holds 145.
  const size_t length = r.size() - 2;
  r[0] = uint8_t(length >> 8), r[1] = uint8_t(length), r[2] = first, r[3] = last;
}

TEST(TocParsers, FullTocOfTwoSessionsByPoint) {
  std::vector<uint8_t> r(4);
  // Session 1 listed out of order; its B0h and C0h entries; a mode-5 entry with a small POINT.
  entry(r, 1, 0x10, 0x02, 0, 10, 0);   // audio, pre-emphasis
  // Session 1's lead-out at 00:20:00; listing it before POINT 01 checks that rows are sorted by
  // POINT.
  entry(r, 1, 0x14, 0xA2, 0, 20, 0);
  entry(r, 1, 0x12, 0x01, 0, 2, 0);    // audio, copy permitted
  // A0 carries the first track in PMIN and the disc type in PSEC; 0x20 is the XA type that
  // DiscType must report.
  entry(r, 1, 0x10, 0xA0, 1, 0x20, 0);
  entry(r, 1, 0x10, 0xA1, 2, 0, 0);
  entry(r, 1, 0x54, 0xB0, 0, 0, 0);
  // An ADR-5 entry with POINT 01 must not become a second track 1: only three tracks result.
  entry(r, 1, 0x50, 0x01, 9, 9, 9);
  entry(r, 1, 0x54, 0xC0, 0, 0, 0);
  entry(r, 2, 0x14, 0xA0, 3, 0x20, 0);
  entry(r, 2, 0x14, 0xA1, 3, 0, 0);
  entry(r, 2, 0x14, 0xA2, 1, 0, 0);
  // Track 3 is the only data track, so it is the only sector read for its mode.
  entry(r, 2, 0x14, 0x03, 0, 52, 0);
  entry(r, 2, 0x54, 0xB0, 0, 0, 0);
  finish(r, 1, 2);
  // Zero padding past the length field must be ignored.
  r.resize(1024);
  int reads = 0;
  const TRawSectorReader reader = [&reads](int32_t lba, uint8_t* sector) {
    ++reads;
    EXPECT_EQ(lba, MSFToLBA(0, 52, 0));
    std::copy(SyncPattern.begin(), SyncPattern.end(), sector);
    // Mode byte 2 plus matching form-1 sub-headers makes the mode read back as "Mode2".
    sector[15] = 2;
    sector[18] = sector[22] = 0x08;  // form 1 sub-header, both copies
    // Returning false reports a successful read, since the failing readers below return true.
    return false;
  };
  TTocGrab grab;
  ParseFullTOC(r.data(), r.size(), reader, grab);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(grab.SessionCount, 2);
  ASSERT_EQ(grab.Tracks.size(), 3u);
  const int32_t leadOut1 = MSFToLBA(0, 20, 0), leadOut2 = MSFToLBA(1, 0, 0);
  struct Row { uint8_t session, point; const char* mode; int32_t start, length; };
  // MSFToLBA subtracts 150, so 00:02:00 is LBA 0 and 00:10:00 is 600; each Length equals its
  // session's lead-out.
  const Row rows[] = {{1, 1, "Audio", 0, leadOut1}, {1, 2, "Audio", MSFToLBA(0, 10, 0), leadOut1},
                      {2, 3, "Mode2", MSFToLBA(0, 52, 0), leadOut2}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(grab.Tracks[i].Session, rows[i].session) << i;
    EXPECT_EQ(grab.Tracks[i].Point, rows[i].point) << i;
    EXPECT_EQ(grab.Tracks[i].Mode, rows[i].mode) << i;
    EXPECT_EQ(grab.Tracks[i].StartLBA, rows[i].start) << i;
    EXPECT_EQ(grab.Tracks[i].Length, rows[i].length) << i;
  }
  EXPECT_EQ(grab.LeadOutLBA, leadOut2);
  EXPECT_EQ(grab.DiscType, "Disc Type: CD-ROM XA");
}

TEST(TocParsers, RepliesAreReadOnlyAsFarAsTheyGo) {
  // A full TOC whose length field claims more than the buffer holds, cut inside an entry.
  std::vector<uint8_t> full(4);
  entry(full, 1, 0x10, 0xA0, 1, 0, 0);
  entry(full, 1, 0x10, 0xA1, 2, 0, 0);
  entry(full, 1, 0x10, 0xA2, 5, 0, 0);
  entry(full, 1, 0x10, 0x01, 0, 2, 0);
  entry(full, 1, 0x10, 0x02, 1, 0, 0);
  finish(full, 1, 1);
  // The length field is overwritten to claim 65535 bytes, far more than the buffer holds.
  full[0] = 0xFF, full[1] = 0xFF;
  TTocGrab grab;
  // Dropping 5 bytes cuts the POINT 02 entry, so only track 1 survives even though A2 gave a
  // lead-out.
  ParseFullTOC(full.data(), full.size() - 5, {}, grab);  // the last entry is cut
  ASSERT_EQ(grab.Tracks.size(), 1u);
  EXPECT_EQ(grab.Tracks[0].Point, 1);

  // A plain TOC whose header names 99 tracks but whose length holds two and no lead-out.
  std::vector<uint8_t> toc = {0, 2 + 16, 1, 99, 0, 0x10, 1, 0, 0, 0, 0, 0, 0, 0x10, 2, 0, 0, 0, 1, 0};
  toc.resize(1024, 0xEE);
  TTocGrab plain;
  ParseTOC(1, toc.data(), toc.size(), false, {}, plain);
  ASSERT_EQ(plain.Tracks.size(), 2u);
  EXPECT_EQ(plain.Tracks[1].StartLBA, 256);
  EXPECT_EQ(plain.Tracks[0].PSec, 2);  // LBA 0 is 00:02.00
  EXPECT_EQ(plain.Tracks[1].Length, 0);
  // No 0xAA descriptor lies inside the length, so LeadOutLBA stays 0 and the last track's Length
  // is 0.
  EXPECT_EQ(plain.LeadOutLBA, 0);

  TTocGrab empty;
  // Buffers of 3 bytes (full) and 2 bytes (plain) are shorter than a header and must produce no
  // tracks.
  ParseFullTOC(full.data(), 3, {}, empty);
  ParseTOC(1, toc.data(), 2, true, {}, empty);
  EXPECT_TRUE(empty.Tracks.empty());
}

// Addresses no CD has are refused whole, with the reason, whichever form carries them.
TEST(TocParsers, AddressesBeyondAnyDiscRefuseTheToc) {
  struct Case {
    const char* name;
    bool full, msf;
    std::array<uint8_t, 4> address;  // LBA big-endian, or 0 m s f
    bool leadOut;                    // the bad address is the lead-out's
  };
  // The lba_past_99_59_74 case works out as 99:59:74, which is 99*4500 + 59*75 + 74 = 449999
  // frames; minus 150 this is LBA 449849, the last valid address, so 449850 is the first invalid
  // one.
  const Case cases[] = {
      {"lba_near_int_max", false, false, {0x7F, 0xFF, 0xFF, 0xF0}, false},
      {"lba_int_max_lead_out", false, false, {0x7F, 0xFF, 0xFF, 0xFF}, true},
      {"lba_int_min", false, false, {0x80, 0x00, 0x00, 0x00}, false},
      {"lba_past_99_59_74", false, false, {0x00, 0x06, 0xDD, 0xDA}, false},  // 449,850
      {"msf_minute_255", false, true, {0, 255, 59, 74}, false},
      {"msf_frame_200", false, true, {0, 10, 0, 200}, true},
      {"full_toc_track", true, true, {0, 200, 0, 0}, false},
      {"full_toc_lead_out", true, true, {0, 255, 255, 255}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTocGrab grab;
    int reads = 0;
    // The reader counts reads and reports failure; only the refusal is checked, not the number of
    // reads.
    const TRawSectorReader reader = [&reads](int32_t, uint8_t*) { return ++reads, true; };
    // The valid addresses are 00:02:00 (LBA 0) for track 1 and 00:20:00 or LBA 1500 (0x05DC) for
    // the lead-out.
    const std::array<uint8_t, 4> good = c.msf ? std::array<uint8_t, 4>{0, 0, 2, 0} : std::array<uint8_t, 4>{0, 0, 0, 0};
    const std::array<uint8_t, 4> good2 = c.msf ? std::array<uint8_t, 4>{0, 20, 0, 0} : std::array<uint8_t, 4>{0, 0, 0x05, 0xDC};
    // The bad address goes either into track 2 or into the lead-out, so the Refusal text can be
    // checked to name the right one.
    const auto& track2 = c.leadOut ? good : c.address;
    const auto& leadOut = c.leadOut ? c.address : good2;
    if (c.full) {
      std::vector<uint8_t> r(4);
      entry(r, 1, 0x14, 0xA0, 1, 0, 0);
      entry(r, 1, 0x14, 0xA1, 2, 0, 0);
      entry(r, 1, 0x14, 0xA2, leadOut[1], leadOut[2], leadOut[3]);
      entry(r, 1, 0x14, 0x01, 0, 2, 0);
      entry(r, 1, 0x14, 0x02, track2[1], track2[2], track2[3]);
      finish(r, 1, 1);
      ParseFullTOC(r.data(), r.size(), reader, grab);
    } else {
      std::vector<uint8_t> r = {0, 0, 1, 2};
      // 0xAA is the plain TOC's lead-out track number.
      for (const auto& [number, a] : {std::pair<uint8_t, std::array<uint8_t, 4>>{1, good}, {2, track2}, {0xAA, leadOut}}) {
        const uint8_t e[8] = {0, 0x14, number, 0, a[0], a[1], a[2], a[3]};
        r.insert(r.end(), e, e + 8);
      }
      // Header 4 plus three 8-byte descriptors is 28 bytes, so the length field holds 26.
      r[1] = uint8_t(r.size() - 2);
      ParseTOC(1, r.data(), r.size(), c.msf, reader, grab);
    }
    // A refused table keeps no tracks at all and no lead-out, rather than a partial list.
    EXPECT_TRUE(grab.Tracks.empty());
    EXPECT_EQ(grab.LeadOutLBA, 0);
    EXPECT_TRUE(grab.Refusal.contains("which no CD has; the table of contents cannot be used")) << grab.Refusal.toStdString();
    EXPECT_TRUE(grab.Refusal.contains(c.leadOut ? "lead-out" : "track 2")) << grab.Refusal.toStdString();
  }
}

TEST(Calculations, LBAToMSFHasNoOverflowAtThe32BitLimits) {
  uint8_t m = 0, s = 0, f = 0;
  // INT32_MAX - 149 is the largest value where adding 150 would overflow, and INT32_MIN the
  // lowest, so conversion must not wrap at either end.
  for (int32_t lba : {INT32_MAX, INT32_MAX - 149, INT32_MIN, INT32_MIN + 1}) {
    LBAToMSF(lba, m, s, f);  // UBSan would stop here on a signed overflow
    EXPECT_FALSE(IsAddressableLBA(lba)) << lba;
  }
  // Valid addresses run from -45150 to 449849 inclusive.
  EXPECT_TRUE(IsAddressableLBA(449849));
  EXPECT_TRUE(IsAddressableLBA(-45150));
  EXPECT_FALSE(IsAddressableLBA(449850));
  EXPECT_FALSE(IsAddressableLBA(-45151));
}

TEST(TocParsers, DataExactlyWhenControlBit2IsSet) {
  const TRawSectorReader fails = [](int32_t, uint8_t*) { return true; };
  // The reader always fails, so a data track shows as "Data (ID Error)"; only control bit 2 (0x4)
  // separates data from audio, whatever bits 0, 1 and 3 hold.
  for (uint8_t ctl : {0x0, 0x1, 0x2, 0x3, 0x8, 0x9, 0xA, 0xB}) EXPECT_EQ(ReadTrackMode(0x10 | ctl, 0, fails), "Audio") << int(ctl);
  for (uint8_t ctl : {0x4, 0x6, 0xC, 0xE}) EXPECT_EQ(ReadTrackMode(0x10 | ctl, 0, fails), "Data (ID Error)") << int(ctl);
}

}  // namespace
}  // namespace qv::test
