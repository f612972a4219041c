// A disc of two sessions burned track at once on the virtual recorder through the
// engine's own MMC commands: the TOC grabber's rows against the recorder's own table of
// contents (toc.txt) and cd-info, each session's last track ending at its own lead-out
// in the CD explorer's sizes, and the second session's tracks copied back equal (cmp).
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "engine/model/packet.h"
#include "engine/scsi/mmc.h"
#include "engine/tools/explorertracks.h"
#include "engine/tools/tocgrab.h"
#include "engine/tools/trackripper.h"
#include "tests/engine/burn/burntracks.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/engine/sources/mp3_fixture.h"
#include "tests/engine/tools/raw_image_fixture.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

struct WrittenTrack {
  const char* Mode;
  int BlockSize;  // 2352 audio, 2048 Mode 1 user data
  int Sectors;
  bool MoreSessions;
  QByteArray Blocks;
};

// One track at the disc's next writable address in WRITE(10)s of 27 blocks; the drive
// adds the pregap, the sync and headers, and the run-out.
void writeTrack(const TDriveData& d, WrittenTrack& t) {
  ASSERT_FALSE(SetWriteParams(d, 3, t.Mode, "CD-DA or CD-ROM", false, t.MoreSessions));
  TTrackInformation next;
  ASSERT_FALSE(ReadTrackInformation(d.HostAdapter, d.Target, 255, next));
  ASSERT_TRUE(next.NWAValid);
  for (int done = 0; done < t.Sectors; done += 27) {
    const int n = std::min(27, t.Sectors - done);
    TSCSIStatus status;
    const TPacket packet{reinterpret_cast<uint8_t*>(t.Blocks.data()) + qsizetype(done) * t.BlockSize,
                         uint32_t(n * t.BlockSize), uint32_t(n), int32_t(next.NextWritableAddress) + done};
    ASSERT_FALSE(Write10(d.HostAdapter, d.Target, packet, status)) << ASPIErrorText(status).toStdString();
  }
  TSCSIStatus status;
  ASSERT_FALSE(SynchronizeCache(d.HostAdapter, d.Target, status)) << ASPIErrorText(status).toStdString();
}

// "session point start audio|data" per track, and "session 170 lead-out leadout" after
// each session's tracks.
struct TocRow {
  int Session, Point;
  int32_t Start;
  QString Kind;
  QString Text() const { return QStringLiteral("%1 %2 %3 %4").arg(Session).arg(Point).arg(Start).arg(Kind); }
};

// The rows of the recorder's own toc.txt.
std::vector<TocRow> recorderRows(const QString& tocText) {
  static const QRegularExpression session("^session (\\d+) \\w+ lead-in .* lead-out \\S+ \\((-?\\d+)\\)");
  static const QRegularExpression track("^  track (\\d+) (\\w+)\\s+control \\d+ pregap \\d+ start (-?\\d+)");
  std::vector<TocRow> rows;
  TocRow leadOut{0, 0, 0, {}};
  for (const QString& line : tocText.split('\n')) {
    if (const auto m = session.match(line); m.hasMatch()) {
      if (leadOut.Session) rows.push_back(leadOut);
      leadOut = {m.captured(1).toInt(), 170, m.captured(2).toInt(), QStringLiteral("leadout")};
    } else if (const auto t = track.match(line); t.hasMatch()) {
      rows.push_back({leadOut.Session, t.captured(1).toInt(), t.captured(3).toInt(),
                      t.captured(2) == "audio" ? QStringLiteral("audio") : QStringLiteral("data")});
    }
  }
  if (leadOut.Session) rows.push_back(leadOut);
  return rows;
}

QStringList texts(const std::vector<TocRow>& rows) {
  QStringList out;
  for (const TocRow& r : rows) out << r.Text();
  return out;
}

class TwoSessionDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = tempDir() + "twosessions/";
    recorder = makeRecorder(folder, "[disc]\nlead_in=99:40:00\n");
    ASSERT_TRUE(recorder);
    discover({recorder});
    ASSERT_EQ(RecorderList.Count(), 1);
    drive = *RecorderList.Objects(0);
    // Session 1: audio and Mode 1, left open for more; session 2: Mode 1 and audio, the
    // disc closed.
    tracks = {{"Audio", 2352, 300, true, patternBytes(1, 300 * 2352)},
              {"Mode1", 2048, 320, true, patternBytes(2, 320 * 2048)},
              {"Mode1", 2048, 300, false, patternBytes(3, 300 * 2048)},
              {"Audio", 2352, 310, false, patternBytes(4, 310 * 2352)}};
    for (size_t i = 0; i < tracks.size(); ++i) {
      ASSERT_NO_FATAL_FAILURE(writeTrack(drive, tracks[i]));
      if (i == 1 || i == 3) {
        TSCSIStatus status;
        ASSERT_FALSE(CloseSession(drive.HostAdapter, drive.Target, status)) << ASPIErrorText(status).toStdString();
      }
    }
  }
  void TearDown() override { aspi::AspiBus::setDevices({}); }

  TTocGrab grab() {
    TTocGrab g;
    EXPECT_EQ(GrabTOC(drive, TTocMethod::Full, true, false, nullptr, g), TGrabFailure::None);
    return g;
  }

  QString folder;
  std::shared_ptr<aspi::VirtualRecorder> recorder;
  TDriveData drive;
  std::vector<WrittenTrack> tracks;
};

TEST_F(TwoSessionDisc, GrabberRowsEqualTheRecordersTocAndCdInfosFirstSession) {
  const QString toc = QString::fromUtf8(readAll(folder + "toc.txt"));
  ASSERT_TRUE(toc.startsWith("disc complete, 2 session(s)")) << toc.toStdString();
  const std::vector<TocRow> expected = recorderRows(toc);
  ASSERT_EQ(expected.size(), 6u) << toc.toStdString();

  const TTocGrab g = grab();
  EXPECT_EQ(g.SessionCount, 2);
  std::vector<TocRow> rows;
  for (size_t i = 0; i < g.Tracks.size(); ++i) {
    const TTrackData& t = g.Tracks[i];
    rows.push_back({t.Session, t.Point, t.StartLBA, t.Mode == "Audio" ? QStringLiteral("audio") : QStringLiteral("data")});
    // The grabber leaves each row its own session's lead-out.
    if (i + 1 == g.Tracks.size() || g.Tracks[i + 1].Session != t.Session)
      rows.push_back({t.Session, 170, t.Length, QStringLiteral("leadout")});
  }
  EXPECT_EQ(texts(rows).join('\n').toStdString(), texts(expected).join('\n').toStdString());
  QStringList modes;
  for (const TTrackData& t : g.Tracks) modes << t.Mode;
  EXPECT_EQ(modes, QStringList({"Audio", "Mode1", "Mode1", "Audio"}));
  EXPECT_EQ(g.LeadOutLBA, expected.back().Start);

  // cd-info reads the exported cue sheet, which knows no addresses but file positions:
  // the first session's tracks lie at their LBA + 150 (the first pregap starts the file),
  // and the later sessions follow without the gap between them, so cd-info cannot show
  // the second session where it is. Its track list agrees in kinds and in the first
  // session's places; toc.txt above judges the rest.
  QByteArray out;
  ASSERT_TRUE(runTool("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", folder + "disc.cue"}, &out));
  static const QRegularExpression line("^\\s*(\\d+): \\d\\d:\\d\\d:\\d\\d\\s+(\\d+) (\\w+)",
                                       QRegularExpression::MultilineOption);
  QStringList cdInfo, kinds;
  for (auto it = line.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
    const auto m = it.next();
    cdInfo << QStringLiteral("%1 %2 %3").arg(m.captured(1).toInt()).arg(m.captured(2).toInt() - 150).arg(m.captured(3));
    kinds << m.captured(3);
  }
  EXPECT_EQ(kinds, QStringList({"audio", "data", "data", "audio", "leadout"})) << out.toStdString();
  ASSERT_GE(cdInfo.size(), 2);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(cdInfo[qsizetype(i)], QStringLiteral("%1 %2 %3").arg(rows[i].Point).arg(rows[i].Start).arg(rows[i].Kind));
}

TEST_F(TwoSessionDisc, EachSessionsLastTrackEndsAtItsLeadOut) {
  std::vector<TTrackData> rows = grab().Tracks;
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<TocRow> toc = recorderRows(QString::fromUtf8(readAll(folder + "toc.txt")));
  ASSERT_EQ(toc.size(), 6u);
  const int32_t leadOut1 = toc[2].Start, leadOut2 = toc[5].Start;
  UpdateExplorerTrackSizes(rows);
  // Audio then data, and data then audio: the later track's pregap is its own.
  EXPECT_EQ(rows[0].Length, rows[1].StartLBA - 150 - rows[0].StartLBA);
  EXPECT_EQ(rows[1].Length, leadOut1 - rows[1].StartLBA);  // not up to session 2's first track
  EXPECT_EQ(rows[2].Length, rows[3].StartLBA - 150 - rows[2].StartLBA);
  EXPECT_EQ(rows[3].Length, leadOut2 - rows[3].StartLBA);
  EXPECT_LT(leadOut1, rows[2].StartLBA);
  EXPECT_EQ(rows[1].Bytes, uint32_t(rows[1].Length) * 2048);
  EXPECT_EQ(rows[3].Bytes, uint32_t(rows[3].Length) * 2352);
}

TEST_F(TwoSessionDisc, SecondSessionTracksCopyBackEqual) {
  std::vector<TTrackData> rows = grab().Tracks;
  ASSERT_EQ(rows.size(), 4u);
  UpdateExplorerTrackSizes(rows);
  const QString dir = tempDir();
  TRipOptions options;
  options.AudioFormat = TRipAudioFormat::Pcm;
  options.FileName = dir + "Disc.iso";
  ToolLog log;
  ASSERT_EQ(RipTracks(drive, {{rows[2], 3}, {rows[3], 4}}, options, log.Run()), TToolOutcome::Done)
      << log.Lines.join('\n').toStdString();
  // Each track ends in the drive's two run-out blocks, which answer end-of-user-area:
  // the copy stops there and holds exactly what was written.
  EXPECT_EQ(log.Lines.filter("EOT detected").size(), 2);
  EXPECT_TRUE(log.Lines.contains("2 sectors from LBA " + QString::number(rows[3].StartLBA + 310) +
                                 " to the end of the track were not read"));
  struct Copy {
    const WrittenTrack& Written;
    QString Name;
  };
  for (const Copy& c : {Copy{tracks[2], "Disc T03 Mode1 2048.iso"}, Copy{tracks[3], "Disc T04 Audio 2352.pcm"}}) {
    SCOPED_TRACE(c.Name.toStdString());
    const QString written = dir + "written.bin";
    ASSERT_TRUE(writeFile(written, c.Written.Blocks));
    EXPECT_TRUE(runTool("cmp", {written, dir + c.Name}));
  }
}

}  // namespace
}  // namespace qv::test
