// Programs sharing one recorder folder, as quorvane and quorvane-fsb do when both are
// started on it: the folder is one drive. This test is one program; recorder_program
// and vrdisc, run as processes of their own, are the others. Every session any of them
// burns stays on the disc, each sees the disc as it is before it acts, and while one
// holds the drive for a job the others are refused it, naming the process.
#include <QCoreApplication>
#include <QProcess>

#include "tests/platform/aspi/write_test_support.h"

namespace qv::test {
namespace {

using namespace qv::test::writing;

const QString kFast = "[disc]\nlead_in=99:40:00\n";

struct Outcome {
  int code = -1;
  QString out;
};

Outcome other(const QString& program, const QStringList& args) {
  const ProgramRun run = runProgram(program, args, 60000, QString(), true);
  EXPECT_TRUE(run.finished) << run.failure.toStdString();
  return {run.exitCode, QString::fromUtf8(run.out)};
}
Outcome secondProgram(const QString& folder, const char* what) {
  return other(QStringLiteral(QV_RECORDER_PROGRAM_PATH), {folder, what});
}
Outcome vrdisc(const QStringList& args) { return other(QStringLiteral(QV_VRDISC_PATH), args); }

// One Mode 1 track of 300 blocks at the next writable address, its session left open
// for more: what a multi-session data disc job records.
void burnSession(uint8_t salt) {
  ASSERT_TRUE(selectPage(0x01, 0xC4, 0x08).good());
  const int32_t nwa = nextWritable();
  ASSERT_TRUE(writeAll(nwa, pattern(nwa, 300, 2048, salt), 2048));
  ASSERT_TRUE(synchronizeCache().good());
  ASSERT_TRUE(closeSession().good());
}

int sessionsOnTheDisc() {
  const Answer toc = readToc(1, 12);
  EXPECT_TRUE(toc.good()) << toc << " " << toc.error;
  return toc.good() ? toc.data[3] : -1;
}

QString inUseBy(qint64 pid) { return QString("in use by another program (process %1)").arg(pid); }

TEST(SharedRecorderFolder, EverySessionStaysAndEachProgramSeesTheDiscAsItIs) {
  const QString folder = tempDir() + "shared";
  auto recorder = makeRecorder(kFast, folder);
  burnSession(1);
  ASSERT_EQ(sessionsOnTheDisc(), 1);

  // The other program burns while this one has the recorder open; a [disc] changed
  // meanwhile waits until a program opens the recorder alone.
  writeText(folder + "/recorder.ini", "[disc]\nmedium=blank\nlead_in=99:40:00\nblank_minutes=74\n");
  Outcome result = secondProgram(folder, "burn");
  ASSERT_EQ(result.code, 0) << result.out.toStdString();
  EXPECT_EQ(result.out.trimmed(), "sessions 2");
  // "Grab Table of Contents" here sees its session, and "Load Media" keeps it.
  EXPECT_EQ(sessionsOnTheDisc(), 2);
  ASSERT_TRUE(send({0x1B, 0, 0, 0, 0x03, 0}).good());
  EXPECT_EQ(secondProgram(folder, "toc").out.trimmed(), "sessions 2");
  EXPECT_TRUE(readFile(folder + "/disc.cue").contains("REM SESSION 02"));
  EXPECT_TRUE(readFile(folder + "/toc.txt").contains("session 2 "));
  // Its sectors read back here as it wrote them.
  const int32_t second = static_cast<int32_t>(be32(readToc(0).data, 4 + 8 + 4));
  const Answer sector = readCd(second, 1, 0x10, 2048);
  ASSERT_TRUE(sector.good()) << sector;
  EXPECT_EQ(sector.data[0], static_cast<uint8_t>(second));

  // While a job here holds the drive, the other program is refused it, by name; a look
  // with the tool is not, and the tool changes no disc under the job.
  ASSERT_EQ(qv::aspi::AspiBus::claim(0, 0), "");
  const QString byThis = inUseBy(QCoreApplication::applicationPid());
  for (const char* what : {"toc", "burn"}) {
    result = secondProgram(folder, what);
    EXPECT_EQ(result.code, 1) << what;
    EXPECT_TRUE(result.out.contains(folder + ": " + byThis)) << result.out.toStdString();
  }
  result = vrdisc({"toc", folder});
  EXPECT_EQ(result.code, 0);
  EXPECT_TRUE(result.out.contains("2 session(s)")) << result.out.toStdString();
  result = vrdisc({"create", folder});
  EXPECT_EQ(result.code, 1);
  EXPECT_TRUE(result.out.contains(QString("(process %1)").arg(QCoreApplication::applicationPid()))) << result.out.toStdString();
  burnSession(3);
  qv::aspi::AspiBus::release(0, 0);
  EXPECT_EQ(secondProgram(folder, "toc").out.trimmed(), "sessions 3");
  EXPECT_EQ(sessionsOnTheDisc(), 3);
  recorder.reset();
  qv::aspi::AspiBus::close();
  EXPECT_EQ(secondProgram(folder, "toc").out.trimmed(), "blank");
}

// The other way round: while the other program holds the drive, this one's commands and
// its job's claim are refused with the words the engine shows; when it lets go, this
// program goes on with the disc as the other left it.
TEST(SharedRecorderFolder, ADriveHeldByAnotherProgramIsRefusedUntilItLetsGo) {
  const QString folder = tempDir() + "held";
  auto recorder = makeRecorder(kFast, folder);
  burnSession(1);
  QProcess holder;
  holder.start(QStringLiteral(QV_RECORDER_PROGRAM_PATH), {folder, "hold"});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(holder.waitForReadyRead(60000));
  ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "held");
  const QString byHolder = folder + ": " + inUseBy(holder.processId()) + ".";

  const Answer toc = readToc(1, 12);
  EXPECT_EQ(toc.status, SS_ERR);
  EXPECT_EQ(QString::fromStdString(toc.error), byHolder);
  EXPECT_EQ(QString::fromStdString(qv::aspi::AspiBus::claim(0, 0)), byHolder);
  // What the drive is stays known, so it is still listed.
  EXPECT_TRUE(send({0x12, 0, 0, 0, 36, 0}, 36).good());

  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(60000));
  EXPECT_EQ(holder.exitCode(), 0);
  EXPECT_EQ(sessionsOnTheDisc(), 1);
  ASSERT_EQ(qv::aspi::AspiBus::claim(0, 0), "");
  burnSession(2);
  qv::aspi::AspiBus::release(0, 0);
  EXPECT_EQ(secondProgram(folder, "toc").out.trimmed(), "sessions 2");
}

// A recording under way holds the drive even without a job's claim: another program
// cannot write between its WRITEs, nor read a disc about to change.
TEST(SharedRecorderFolder, ARecordingUnderWayHoldsTheDrive) {
  const QString folder = tempDir() + "recording";
  auto recorder = makeRecorder(kFast, folder);
  ASSERT_TRUE(selectPage(0x01, 0xC4, 0x08).good());
  ASSERT_TRUE(writeAll(0, pattern(0, 300, 2048), 2048));
  Outcome result = secondProgram(folder, "burn");
  EXPECT_EQ(result.code, 1);
  EXPECT_TRUE(result.out.contains(inUseBy(QCoreApplication::applicationPid()))) << result.out.toStdString();
  ASSERT_TRUE(synchronizeCache().good());
  ASSERT_TRUE(closeSession().good());
  result = secondProgram(folder, "burn");
  EXPECT_EQ(result.code, 0) << result.out.toStdString();
  EXPECT_EQ(result.out.trimmed(), "sessions 2");

  // A job that lets go with its track unfinished (cancelled) leaves the drive to others.
  ASSERT_EQ(qv::aspi::AspiBus::claim(0, 0), "");
  ASSERT_TRUE(selectPage(0x01, 0xC4, 0x08).good());
  const int32_t nwa = nextWritable();
  ASSERT_TRUE(writeAll(nwa, pattern(nwa, 100, 2048), 2048));
  qv::aspi::AspiBus::release(0, 0);
  result = secondProgram(folder, "burn");
  EXPECT_EQ(result.code, 0) << result.out.toStdString();
  EXPECT_EQ(result.out.trimmed(), "sessions 3");
  EXPECT_EQ(sessionsOnTheDisc(), 3);
}

}  // namespace
}  // namespace qv::test
