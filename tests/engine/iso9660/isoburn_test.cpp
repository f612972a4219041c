// Data discs burned to the virtual recorder through the real ASPI layer: the track is
// read back from the recorder's export by the same judges as an image file; a test
// burn leaves the disc blank; a second burn makes a second session; discs that cannot
// take the track are refused before the first WRITE.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "engine/iso9660/datadiscjob.h"
#include "engine/iso9660/filesystemtree.h"
#include "engine/scsi/mmc.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/engine/iso9660/isofixture.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

// The recorder's answers, with the disc information changed as a test needs.
class DiscOverride : public DriveBurnCommands {
 public:
  using DriveBurnCommands::DriveBurnCommands;
  // Hooks that edit the decoded disc and track information; when unset, the recorder's answers
  // pass through unchanged.
  std::function<void(TDiscInformation&)> disc;
  std::function<void(TTrackInformation&)> track;
  bool ReadDiscInformation(TDiscInformation& info) override {
    // The base call returns true on failure, so the hook runs only on a successful read, and the
    // failure flag is passed on as it came.
    const bool failed = DriveBurnCommands::ReadDiscInformation(info);
    if (!failed && disc) disc(info);
    return failed;
  }
  bool ReadTrackInformation(uint32_t number, TTrackInformation& info) override {
    const bool failed = DriveBurnCommands::ReadTrackInformation(number, info);
    if (!failed && track) track(info);
    return failed;
  }
};

class IsoBurnTest : public testing::Test {
 protected:
  void SetUp() override {
    // The serial is shared by every test in the process, so each test gets a fresh folder and a
    // fresh recorder export, and no disc is left over from an earlier test.
    root = tempDir() + "b" + QString::number(++serial);
    recorder = makeRecorder(root + "/recorder", "[disc]\nlead_in=99:40:00\n");
    ASSERT_TRUE(recorder);
    // Discovery must find exactly this recorder; the drive copied from RecorderList is the one
    // every burn and query below addresses.
    discover({recorder});
    ASSERT_EQ(RecorderList.Count(), 1);
    drive = *RecorderList.Objects(0);
  }
  void TearDown() override {
    // The fixture tree holds a 0444 file, so the permissions are restored before the temporary
    // folder is removed; clearing the bus lets the next test's discovery start empty.
    makeWritable(root);
    aspi::AspiBus::setDevices({});
  }

  // Burns `tree` as the drive chooser does; returns the track's first LBA and sectors.
  std::pair<int32_t, int32_t> burn(TFileSystemTree& tree, bool test, std::shared_ptr<BurnCommands> commands = nullptr,
                                   const QString& cancelAt = QString()) {
    // Each burn gets a new status, so `log` holds only this burn's lines: the second burn of a
    // test is judged without the first one's lines.
    status = std::make_unique<CancellingStatus>();
    status->cancelAt = cancelAt;
    TDataDiscJob job(*status, commands);
    job.HaveDrive = true;
    job.Drive = drive;
    // With imageOnly false the job records to the drive; the image path is filled in but must not
    // be written, as the first test checks.
    fillJob(job, tree, root + "/unused.iso", false);
    job.Options.TestBurn = test;
    // A burn to a drive answers Preparing here, while an image-only job answers Started.
    EXPECT_EQ(job.Start(), TDataDiscJob::StartResult::Preparing);
    EXPECT_TRUE(job.RunWhileBusy(120000));
    log = status->Log();
    // A job that stops before building has no builder; the default layout then gives the caller a
    // start and a size without a crash.
    const iso::TTrackLayout layout = job.Builder() ? job.Builder()->Layout() : iso::TTrackLayout{};
    return {layout.Start, layout.TotalSectors()};
  }
  // The user data of `sectors` sectors of the export's track `number`.
  QByteArray exportedTrack(int number, int32_t sectors) {
    // The recorder exports its disc as a cue sheet and a raw bin file; the cue gives where each
    // track starts.
    QFile cue(root + "/recorder/disc.cue");
    EXPECT_TRUE(cue.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(cue.readAll());
    // The track number is padded to two digits: track 1 is searched as "TRACK 01". An INDEX 00
    // line may come before INDEX 01, and only INDEX 01 is taken as the start.
    const QRegularExpression re(QString("TRACK %1 MODE1/2352\\s+(?:INDEX 00 \\S+\\s+)?INDEX 01 (\\d+):(\\d+):(\\d+)")
                                    .arg(number, 2, 10, QChar('0')));
    const QRegularExpressionMatch m = re.match(text);
    EXPECT_TRUE(m.hasMatch()) << text.toStdString();
    // Minutes, seconds and frames become a frame count at 75 frames per second: 00:02:00 gives
    // (0*60+2)*75+0 = 150.
    const qint64 frame = (m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 75 + m.captured(3).toLongLong();
    QFile bin(root + "/recorder/disc.bin");
    EXPECT_TRUE(bin.open(QIODevice::ReadOnly));
    // Each frame is stored as a 2352-byte raw sector, so the track starts at the frame count times
    // 2352.
    EXPECT_TRUE(bin.seek(frame * 2352));
    QByteArray out;
    // In a raw Mode 1 sector the 2048 user bytes follow 16 bytes of sync and header; reading
    // `sectors` sectors rebuilds the track as an image file would hold it.
    for (int32_t i = 0; i < sectors; ++i) out += bin.read(2352).mid(16, 2048);
    return out;
  }
  // ReadWrite creates a missing file and keeps its other bytes, so two saves at different offsets
  // build one file holding both tracks.
  static bool save(const QString& path, const QByteArray& bytes, qint64 at = 0) {
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
  }
  int commands(uint8_t opcode) const {
    // The opcode becomes two upper-case hex digits after the cdb key, e.g. 0x2A gives
    // "\"cdb\":\"2A "; the journal line is upper-cased too, so its case does not matter.
    const QString key = QStringLiteral("\"cdb\":\"%1 ").arg(int(opcode), 2, 16, QLatin1Char('0')).toUpper();
    int n = 0;
    for (const QString& line : recorder->journalLines()) n += line.toUpper().contains(key) ? 1 : 0;
    return n;
  }
  TDiscInformation discInformation() {
    // The job ejected the disc: load it again.
    StartStopUnit(drive.HostAdapter, drive.Target, "Load");
    TDiscInformation info;
    // ReadDiscInformation also returns true on failure, hence EXPECT_FALSE.
    EXPECT_FALSE(ReadDiscInformation(drive.HostAdapter, drive.Target, info));
    return info;
  }

  static inline int serial = 0;
  QString root;
  std::shared_ptr<aspi::VirtualRecorder> recorder;
  TDriveData drive;
  std::unique_ptr<CancellingStatus> status;
  QStringList log;
};

TEST_F(IsoBurnTest, BurnReadsBackFromTheExportAndLeavesTheDiscAppendable) {
  const QString src = makeFixtureTree(root);
  TFileSystemTree tree;
  // The lower-case twin and the pipe are refused with these messages; each must be announced for
  // the tree to be built.
  dialogs().expect("Duplicate found in tree for CASE.TXT [Aborting]");
  dialogs().expect("\"" + QDir::cleanPath(src + "/pipe") + "\" is a named pipe (FIFO), not a regular file. It was not added.");
  tree.AddFiles({src}, nullptr);
  const auto [start, sectors] = burn(tree, false);
  ASSERT_EQ(log.last(), "Recording complete") << log.join("\n").toStdString();
  // On the blank disc the first track starts at LBA 0.
  EXPECT_EQ(start, 0);
  // The burn keeps no image: the log says what reached the disc, and names no file.
  EXPECT_TRUE(log.contains(QString("File system of %1 sectors written to the disc successfully").arg(sectors)))
      << log.join("\n").toStdString();
  EXPECT_FALSE(log.join("\n").contains(".iso written successfully"));
  EXPECT_TRUE(log.contains("Beginning Multi-session TAO Burn"));
  EXPECT_TRUE(log.contains("Thread2: Closing Session"));
  EXPECT_TRUE(recorder->trayOpen());  // "Eject CD when done"
  EXPECT_EQ(commands(0x5B), 1);
  // At most 16 sectors go out per counted command, so the count is at least the sectors divided by
  // 16, rounded up: 300 sectors need 19.
  EXPECT_GE(commands(0x2A), (sectors + 15) / 16);

  const QString image = root + "/track.iso";
  ASSERT_TRUE(save(image, exportedTrack(1, sectors)));
  const ProgramRun d = runProgram("isoinfo", {"-d", "-i", image});
  EXPECT_TRUE(d.out.contains(QString("Volume size is: %1").arg(sectors).toLatin1())) << d.out.toStdString();
  const ProgramRun tar = runProgram("bsdtar", {"-tf", image});
  EXPECT_TRUE(tar.ok && tar.out.contains("SRC/LEVEL1/LEVEL2/LEVEL3/DEEP.DAT")) << tar.out.toStdString();
  ASSERT_TRUE(makeExpectedTree(src, root + "/expected/SRC"));
  const QString error = extractWithXorriso(image, root + "/extracted");
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(diffTrees(root + "/expected", root + "/extracted").isEmpty());
  // Status 1 leaves the disc open for another session, which the second-session test depends on.
  EXPECT_EQ(discInformation().DiscStatus, 1);
}

TEST_F(IsoBurnTest, TestBurnLeavesTheDiscBlank) {
  writePatternFile(root + "/in/a.bin", 40000, 1);
  TFileSystemTree tree;
  tree.AddFiles({root + "/in"}, nullptr);
  burn(tree, true);
  EXPECT_EQ(log.last(), "Recording complete") << log.join("\n").toStdString();
  EXPECT_TRUE(log.join("\n").contains("(test write: nothing was recorded)")) << log.join("\n").toStdString();
  EXPECT_GT(commands(0x2A), 0);
  EXPECT_EQ(commands(0x5B), 0);
  EXPECT_EQ(discInformation().DiscStatus, 0);
  // For a test burn, bit 0x10 of byte 2 of the write parameters the recorder received must be set.
  EXPECT_TRUE(recorder->writeParameters()[2] & 0x10);
}

TEST_F(IsoBurnTest, SecondBurnMakesASecondSessionReadAtItsStart) {
  writePatternFile(root + "/one/first.txt", 3000, 1);
  writePatternFile(root + "/two/second.txt", 7000, 2);
  writePatternFile(root + "/two/deeper/third.txt", 9000, 3);
  TFileSystemTree first;
  first.AddFiles({root + "/one"}, nullptr);
  const auto [start1, sectors1] = burn(first, false);
  ASSERT_EQ(log.last(), "Recording complete") << log.join("\n").toStdString();
  const QByteArray track1 = exportedTrack(1, sectors1);

  TFileSystemTree second;
  second.AddFiles({root + "/two"}, nullptr);
  // `status` and `log` are replaced here, so the checks below see only the second burn.
  const auto [start2, sectors2] = burn(second, false);  // the tray is loaded again first
  ASSERT_EQ(log.last(), "Recording complete") << log.join("\n").toStdString();
  // After the first session's lead-out, the second's lead-in and its track's pregap.
  EXPECT_EQ(start2, start1 + sectors1 + 2 + 6750 + 4500 + 150);
  EXPECT_TRUE(log.contains(QString("Start LBA is %1").arg(start2))) << log.join("\n").toStdString();
  const TDiscInformation info = discInformation();
  EXPECT_EQ(info.DiscStatus, 1);
  EXPECT_EQ(info.RawData[4], 3);  // two closed sessions and the empty one that may follow

  const QByteArray track2 = exportedTrack(2, sectors2);
  const QString alone = root + "/session2.iso";
  ASSERT_TRUE(save(alone, track2));
  // The lone track's directory records use disc addresses; -N tells isoinfo that the file's first
  // sector is LBA start2, so THIRD.TXT is found and FIRST.TXT, which lies only in the first
  // session, is not.
  const ProgramRun l = runProgram("isoinfo", {"-N", QString::number(start2), "-l", "-i", alone});
  EXPECT_TRUE(l.ok && l.out.contains("THIRD.TXT") && !l.out.contains("FIRST.TXT")) << l.out.toStdString();

  // The disc as a reader sees it, sector for sector: the newest session's volume.
  const QString disc = root + "/disc.img";
  // Each track is placed at its LBA times 2048, so every address a volume records points at the
  // right bytes of this file.
  ASSERT_TRUE(save(disc, track1, qint64(start1) * 2048));
  ASSERT_TRUE(save(disc, track2, qint64(start2) * 2048));
  // The newest volume holds only the second tree, so the expected tree has no ONE folder and the
  // extraction must not show the first session's file.
  writePatternFile(root + "/expected/TWO/SECOND.TXT", 7000, 2);
  writePatternFile(root + "/expected/TWO/DEEPER/THIRD.TXT", 9000, 3);
  const QString error = extractWithXorriso(disc, root + "/extracted", start2);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(diffTrees(root + "/expected", root + "/extracted").isEmpty());
}

TEST_F(IsoBurnTest, WriteErrorEndsTheJobWithoutClosingTheSession) {
  writePatternFile(root + "/in/a.bin", 400000, 1);
  TFileSystemTree tree;
  tree.AddFiles({root + "/in"}, nullptr);
  // Packets of 16 sectors start at 22, 38, 54, 70, 86 and 102; sector 100 lies in the one from 86,
  // which is the sector the log must name.
  recorder->injectWriteError(100);
  burn(tree, false);
  EXPECT_EQ(log.last(), "Recording aborted due to error") << log.join("\n").toStdString();
  // The file area's packets start at LBA 22 (after one sector each of path table and two
  // of directories): the failing sector lies in the packet from 86 on.
  EXPECT_TRUE(log.contains("Thread2: Write Error @ Sector 86")) << log.join("\n").toStdString();
  EXPECT_FALSE(log.join("\n").contains("written successfully"));
  EXPECT_FALSE(log.contains("Thread2: Closing Session"));
  EXPECT_TRUE(log.contains("FSB TAO Track Writer has terminated"));
  // No command with this opcode reached the recorder, so no session was closed.
  EXPECT_EQ(commands(0x5B), 0);
}

TEST_F(IsoBurnTest, CancelStopsTheWriterAndClosesNoSession) {
  writePatternFile(root + "/in/a.bin", 400000, 1);
  TFileSystemTree tree;
  tree.AddFiles({root + "/in"}, nullptr);
  // The cancel fires when the job logs a line starting with this text, before any session is
  // closed.
  burn(tree, false, nullptr, "Creating write tread");
  EXPECT_EQ(log.last(), "Recording cancelled") << log.join("\n").toStdString();
  EXPECT_FALSE(log.join("\n").contains("written successfully"));
  EXPECT_FALSE(log.contains("Thread2: Closing Session"));
  EXPECT_EQ(commands(0x5B), 0);
  // After a cancel the disc must not be closed, whatever else it holds.
  EXPECT_NE(discInformation().DiscStatus, 2);
}

TEST_F(IsoBurnTest, ImageFileOnlyTouchesNoDrive) {
  writePatternFile(root + "/in/a.bin", 4097, 1);
  TFileSystemTree tree;
  tree.AddFiles({root + "/in"}, nullptr);
  recorder->removeDisc();  // no disc is needed either
  // The recorder's journal length is taken before the job; an unchanged length afterwards shows
  // that no command reached the drive.
  const int before = recorder->journalLines().size();
  RecordingJobStatus image;
  TDataDiscJob job(image);
  job.HaveDrive = true;
  job.Drive = drive;
  fillJob(job, tree, root + "/only.iso", true);
  ASSERT_EQ(job.Start(), TDataDiscJob::StartResult::Started);
  ASSERT_TRUE(job.RunWhileBusy(60000));
  EXPECT_EQ(image.Log().last(), "Recording complete");
  EXPECT_EQ(recorder->journalLines().size(), before);
  EXPECT_EQ(job.Builder()->Layout().Start, 0);
  // A 4097-byte file is padded to 300 sectors, the shortest track.
  EXPECT_EQ(QFileInfo(root + "/only.iso").size(), 300 * 2048);
}

struct RefusedDiscCase {
  const char* name;
  std::function<void(DiscOverride&)> change;
  const char* reason;
};
// Lets gtest print the case name instead of the struct's bytes.
void PrintTo(const RefusedDiscCase& c, std::ostream* os) { *os << c.name; }

class RefusedDiscTest : public IsoBurnTest, public testing::WithParamInterface<RefusedDiscCase> {};

TEST_P(RefusedDiscTest, NothingIsWritten) {
  writePatternFile(root + "/in/a.bin", 40000, 1);
  TFileSystemTree tree;
  tree.AddFiles({root + "/in"}, nullptr);
  // The override wraps the real drive and is handed to the job in place of its own commands, so
  // only the answers the case changes differ.
  auto commands = std::make_shared<DiscOverride>(drive);
  GetParam().change(*commands);
  burn(tree, false, commands);
  EXPECT_EQ(log.last(), "Recording aborted due to error") << log.join("\n").toStdString();
  EXPECT_TRUE(log.join("\n").contains(GetParam().reason)) << log.join("\n").toStdString();
  // `this->` is needed because the local `commands` hides the member function.
  EXPECT_EQ(this->commands(0x2A), 0);
  EXPECT_EQ(discInformation().DiscStatus, 0);
}

// The Full case leaves 299 free blocks, one fewer than the 300 sectors the padded track needs, so
// the refusal is checked at the exact boundary.
INSTANTIATE_TEST_SUITE_P(
    Discs, RefusedDiscTest,
    testing::Values(
        RefusedDiscCase{"Closed", [](DiscOverride& c) { c.disc = [](TDiscInformation& i) { i.DiscStatus = 2; }; },
                        "The disc is closed"},
        RefusedDiscCase{"NoWritableAddress",
                        [](DiscOverride& c) { c.track = [](TTrackInformation& i) { i.NWAValid = false; }; },
                        "no valid next writable address"},
        RefusedDiscCase{"Full", [](DiscOverride& c) { c.track = [](TTrackInformation& i) { i.FreeBlocks = 299; }; },
                        "Not enough room on the disc: the track needs 300 sectors, the disc has 299 free"}),
    [](const testing::TestParamInfo<RefusedDiscCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
