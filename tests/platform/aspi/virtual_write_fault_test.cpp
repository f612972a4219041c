// Write faults of the virtual recorder, from the test API and from recorder.ini: a
// write error at an LBA, SYNCHRONIZE CACHE failing or not ready, an underrun, slow
// writing. Each fires as a drive's would and is written to the journal.
#include <QJsonDocument>
#include <QJsonObject>
#include <future>
#include <thread>

#include "tests/platform/aspi/write_test_support.h"

namespace qv::test {
namespace {

using namespace qv::test::writing;
using namespace std::chrono_literals;
using qv::aspi::RecordingState;
using qv::aspi::VirtualDisc;
using qv::aspi::VirtualRecorder;

// Shared recorder.ini text; later tests append a [faults] section to it, so it has to end with a
// newline.
const QString kFast = "[disc]\nlead_in=99:40:00\n";

// Journal lines of commands whose answer an injected fault decided.
QStringList faultLines(const VirtualRecorder& r) {
  QStringList out;
  for (const QString& l : r.journalLines()) {
    const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
    // Only lines carrying both a cdb and a fault key count, so journal lines without a cdb are
    // left out; each entry is the sense, a space, then the fault text, for example "03/0C/00 write
    // error at 40".
    if (o.contains("cdb") && o.contains("fault")) out << o["sense"].toString() + " " + o["fault"].toString();
  }
  return out;
}

TEST(VirtualWriteFaults, WriteErrorAtAnLba) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  // LBA 40 lies inside the second WRITE (27 to 53), so that whole WRITE is refused with 03/0C/00
  // even though its first 13 blocks are sound.
  recorder->injectWriteError(40);
  ASSERT_TRUE(write10(0, 27, pattern(0, 27, 2352)).good());
  EXPECT_TRUE(write10(27, 27, pattern(27, 27, 2352)).sense(0x03, 0x0C, 0x00));
  EXPECT_EQ(recorder->recording().nextLba, 27);  // nothing of the failed WRITE was recorded
  // 27 + 13 blocks end at LBA 39, just short of the faulty LBA, so this WRITE is accepted.
  EXPECT_TRUE(write10(27, 13, pattern(27, 13, 2352)).good());
  EXPECT_TRUE(write10(40, 1, pattern(40, 1, 2352)).sense(0x03, 0x0C, 0x00));
  recorder->clearWriteErrors();
  EXPECT_TRUE(write10(40, 1, pattern(40, 1, 2352)).good());
  // Both refused WRITEs that reached LBA 40 give a fault line each, while the injection itself is
  // journaled once.
  EXPECT_EQ(faultLines(*recorder), (QStringList{"03/0C/00 write error at 40", "03/0C/00 write error at 40"}));
  EXPECT_EQ(journalCount(*recorder, "fault set: write error at 40"), 1);
}

TEST(VirtualWriteFaults, SynchronizeCacheFailsNTimesThenCloses) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  ASSERT_TRUE(writeAll(0, pattern(0, 300, 2352), 2352));
  // The count runs down: two calls answer 03/0C/00, and the third closes the pending track.
  recorder->injectSyncCacheFailures(2);
  EXPECT_TRUE(synchronizeCache().sense(0x03, 0x0C, 0x00));
  EXPECT_TRUE(synchronizeCache().sense(0x03, 0x0C, 0x00));
  EXPECT_EQ(recorder->recording().kind, RecordingState::Kind::Track);  // still pending
  ASSERT_TRUE(synchronizeCache().good());
  EXPECT_EQ(recorder->disc()->tracks.size(), 1u);
  EXPECT_EQ(faultLines(*recorder).size(), 2);
}

TEST(VirtualWriteFaults, SynchronizeCacheFailsAlways) {
  auto recorder = makeRecorder(kFast + "[faults]\nsync_cache_failures=always\n");
  EXPECT_EQ(recorder->writeFaults().syncCacheFailures, VirtualRecorder::kAlways);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  ASSERT_TRUE(writeAll(0, pattern(0, 300, 2352), 2352));
  // With "always" the count never runs down, so every call fails and the track is never closed.
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(synchronizeCache().sense(0x03, 0x0C, 0x00));
  EXPECT_EQ(recorder->disc()->status, VirtualDisc::Status::Blank);
  EXPECT_EQ(faultLines(*recorder).size(), 12);
  // Setting the count to zero clears the ini's "always", and the next call closes the track.
  recorder->injectSyncCacheFailures(0);
  EXPECT_TRUE(synchronizeCache().good());
  EXPECT_EQ(journalCount(*recorder, "fault from recorder.ini: synchronize cache fails always"), 1);
}

TEST(VirtualWriteFaults, SynchronizeCacheNotReadyWhileWriting) {
  auto recorder = makeRecorder(kFast + "[faults]\nsync_cache_not_ready=2\n");
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  // With no blocks pending this call does not use up the not-ready count, so each of the two
  // tracks below sees two 02/04/08 answers, four fault lines in all.
  EXPECT_TRUE(synchronizeCache().good());  // nothing to write: nothing to wait for
  for (int track = 0; track < 2; ++track) {
    const int32_t nwa = nextWritable();
    ASSERT_TRUE(writeAll(nwa, pattern(nwa, 300, 2352), 2352));
    EXPECT_TRUE(synchronizeCache().sense(0x02, 0x04, 0x08));
    EXPECT_TRUE(synchronizeCache().sense(0x02, 0x04, 0x08));
    EXPECT_TRUE(synchronizeCache().good());
  }
  EXPECT_EQ(recorder->disc()->tracks.size(), 2u);
  EXPECT_EQ(faultLines(*recorder).size(), 4);
}

TEST(VirtualWriteFaults, UnderrunLosesThePendingTrack) {
  auto recorder = makeRecorder(kFast);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  // A 5 ms timeout against the 50 ms pause below leaves a wide margin, so the underrun fires on
  // the next WRITE.
  recorder->setUnderrunTimeout(5ms);
  ASSERT_TRUE(write10(0, 10, pattern(0, 10, 2352)).good());
  // The condition under test is the host's silence, not a synchronisation.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(write10(10, 10, pattern(10, 10, 2352)).sense(0x03, 0x0C, 0x09));
  // The whole pending track is dropped: no recording, the next writable address is back at 0, and
  // SYNCHRONIZE CACHE finds nothing to close.
  EXPECT_EQ(recorder->recording().kind, RecordingState::Kind::None);
  EXPECT_EQ(nextWritable(), 0);
  EXPECT_TRUE(synchronizeCache().good());
  EXPECT_EQ(recorder->disc()->status, VirtualDisc::Status::Blank);
  ASSERT_EQ(faultLines(*recorder).size(), 1);
  EXPECT_TRUE(faultLines(*recorder)[0].startsWith("03/0C/09 underrun")) << faultLines(*recorder)[0].toStdString();
  // The first WRITE of a track has nothing to run dry.
  std::this_thread::sleep_for(20ms);
  // This WRITE opens a new track, so the earlier 20 ms pause is not an underrun.
  EXPECT_TRUE(write10(0, 10, pattern(0, 10, 2352)).good());
}

TEST(VirtualWriteFaults, UnderrunOfASessionAtOnceFromRecorderIni) {
  auto recorder = makeRecorder(kFast + "[faults]\nunderrun_ms=5\n");
  ASSERT_TRUE(selectPage(0x02, 0x00, 0x00).good());
  const std::vector<uint8_t> sheet = {0x01, 0, 0, 0x01, 0, 0, 0, 0, 0x01, 1, 0, 0x01, 0, 0, 0, 0,
                                      0x01, 1, 1, 0x00, 0, 0, 2, 0, 0x01, 0xAA, 1, 0x01, 0, 0, 6, 0};
  ASSERT_TRUE(sendCueSheet(sheet).good());
  // The first WRITE of the session starts at LBA -150, in the pregap.
  ASSERT_TRUE(write10(-150, 160, pattern(0, 10, 2352)).good());
  std::this_thread::sleep_for(50ms);
  // 50 ms of silence is ten times the ini's underrun_ms=5, so the next WRITE gets 03/0C/09.
  EXPECT_TRUE(write10(10, 10, pattern(10, 10, 2352)).sense(0x03, 0x0C, 0x09));
  // The session is lost: WRITEs need a new cue sheet.
  EXPECT_TRUE(write10(10, 10, pattern(10, 10, 2352)).sense(0x05, 0x2C, 0x00));
  EXPECT_EQ(recorder->disc()->status, VirtualDisc::Status::Blank);
}

TEST(VirtualWriteFaults, SlowWritingIsJournaledAndCanBeReleased) {
  auto recorder = makeRecorder(kFast + "[faults]\nslow_write_speed=60\n");
  EXPECT_DOUBLE_EQ(recorder->writeFaults().slowWriteX, 60.0);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  ASSERT_TRUE(write10(0, 45, pattern(0, 45, 2352)).good());  // 45 blocks at 60x: 10 ms
  EXPECT_EQ(journalCount(*recorder, "slow writing at 60x: 10 ms"), 1);

  // At 0.01x one block takes over a minute; turning slow writing off ends the wait.
  recorder->setSlowWriting(0.01);
  // The WRITE blocks while slow writing lasts, so it runs on another thread and the test watches
  // the recorder meanwhile.
  auto writer = std::async(std::launch::async, [] { return write10(45, 1, pattern(45, 1, 2352)); });
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Polls for up to 20 s until the 46th block (45 earlier plus this one) shows in the recording
  // state.
  while (recorder->recording().blocks < 46 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(recorder->recording().blocks, 46);  // the state is there to see meanwhile
  EXPECT_EQ(writer.wait_for(0ms), std::future_status::timeout);
  // A speed of 0 turns slow writing off and ends the wait at once.
  recorder->setSlowWriting(0);
  ASSERT_EQ(writer.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(writer.get().good());
  EXPECT_EQ(journalCount(*recorder, "fault set: slow writing at 0.01x"), 1);
  EXPECT_EQ(journalCount(*recorder, "fault cleared: slow writing"), 1);
}

TEST(VirtualWriteFaults, RecorderIniKeys) {
  auto recorder = makeRecorder(kFast +
                               "[faults]\nwrite_errors=7,100-102\nsync_cache_failures=3\nunderrun_ms=250\n"
                               "sync_cache_not_ready=1\n");
  const auto f = recorder->writeFaults();
  // A single LBA such as 7 is kept as the one-LBA range {7, 7}.
  EXPECT_EQ(f.writeErrors.ranges(), (std::map<int32_t, int32_t>{{7, 7}, {100, 102}}));
  EXPECT_EQ(f.syncCacheFailures, 3);
  EXPECT_EQ(f.syncCacheNotReady, 1);
  EXPECT_EQ(f.underrunMs, 250);
  ASSERT_TRUE(selectPage(0x01, 0x00, 0x00).good());
  // The 8-block WRITE covers LBAs 0 to 7 and so reaches the error at 7.
  EXPECT_TRUE(write10(0, 8, pattern(0, 8, 2352)).sense(0x03, 0x0C, 0x00));
  for (const char* bad : {"write_errors=x", "sync_cache_failures=often", "underrun_ms=-1", "slow_write_speed=fast",
                          "sync_cache_not_ready=?"}) {
    SCOPED_TRACE(bad);
    // A separate folder holds only the bad recorder.ini, so opening it fails on that one key.
    const QString folder = tempDir() + "bad";
    QDir().mkpath(folder);
    writeText(folder + "/recorder.ini", QString("[faults]\n") + bad + "\n");
    QString error;
    EXPECT_FALSE(VirtualRecorder::open(folder, &error));
    // section('=', 0, 0) takes the key name, so the error message has to name the key it rejected.
    EXPECT_TRUE(error.contains(QString(bad).section('=', 0, 0))) << error.toStdString();
  }
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// Fault lists stay ranges: hundreds of wide ranges load at once and answer per LBA.
TEST(VirtualWriteFaults, FaultListsAreKeptAsRanges) {
  QString reads;
  // Builds 341 ranges of 100,000 LBAs each, starting every 200,000, with gaps between them; the
  // last one ends at 340 * 200000 + 99999 = 68,099,999.
  for (int i = 0; i < 341; ++i) reads += QString("%1%2-%3").arg(i ? "," : "").arg(i * 200000).arg(i * 200000 + 99999);
  // In the write errors, 1-3, 4 and 5 touch and make 1-5, 10-20 and 15-30 overlap and make 10-30,
  // and -2--1 is a range below zero.
  auto recorder = makeRecorder(kFast + "[faults]\nread_errors=" + reads + "\nwrite_errors=5,1-3,4,10-20,15-30,-2--1\n");
  ASSERT_TRUE(recorder);
  const auto f = recorder->writeFaults();
  // Touching and overlapping ranges merge.
  EXPECT_EQ(f.writeErrors.ranges(), (std::map<int32_t, int32_t>{{-2, -1}, {1, 5}, {10, 30}}));
  // size() counts LBAs, not ranges: 2 + 5 + 21 = 28.
  EXPECT_EQ(f.writeErrors.size(), 2 + 5 + 21);
  struct {
    int32_t lba;
    int hit;
  } probes[] = {{-3, 0}, {-2, 1}, {0, 0}, {1, 1}, {5, 1}, {6, 0}, {9, 0}, {10, 1}, {30, 1}, {31, 0}};
  for (const auto& p : probes) EXPECT_EQ(f.writeErrors.count(p.lba), p.hit) << p.lba;

  qv::aspi::RecorderConfig config;
  QString error;
  // Loads recorder.ini straight from the folder, since only the config shows the read errors.
  ASSERT_TRUE(qv::aspi::RecorderConfig::load(recorder->folder(), config, &error)) << error.toStdString();
  EXPECT_EQ(config.faults.readErrors.ranges().size(), 341u);
  // 341 * 100,000 = 34,100,000 LBAs are answered from 341 map entries.
  EXPECT_EQ(config.faults.readErrors.size(), int64_t(341) * 100000);
  EXPECT_EQ(config.faults.readErrors.count(340 * 200000 + 99999), 1);
  EXPECT_EQ(config.faults.readErrors.count(340 * 200000 + 100000), 0);
}

}  // namespace
}  // namespace qv::test
