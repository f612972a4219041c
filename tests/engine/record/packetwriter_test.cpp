// The two packet writers against a recorder stand-in: what they send, in which
// order, what they log and how they leave the run flags.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/record/daowrite.h"
#include "engine/record/taowrite.h"
#include "tests/engine/record/ringjob.h"

using namespace std::chrono_literals;
using qv::test::FakeWriterCommands;

namespace {

using qv::test::Names;

Names repeated(const std::string& name, int times, Names tail = {}) {
  Names result(times, name);
  result.insert(result.end(), tail.begin(), tail.end());
  return result;
}

using Writers = qv::test::WriterJob;

TEST_F(Writers, DaoWritesEveryPacketInOrderThenFlushes) {
  makeDao(10 * 27);
  run(10, 27, -150);
  const auto sent = commands->sent();
  ASSERT_EQ(commands->names(), repeated("WRITE10", 10, {"SYNC"}));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(sent[i].lba, -150 + i * 27);
    EXPECT_EQ(sent[i].sectors, 27u);
    EXPECT_EQ(sent[i].size, 27u * 2352);
    EXPECT_TRUE(sent[i].dataMatches) << "packet " << i;
  }
  EXPECT_EQ(static_cast<DAO_Write&>(*writer).WrittenSectors, 270);
  EXPECT_EQ(status.WrittenEnd.load(), -150 + 270);  // the address after the last sector written
  EXPECT_EQ(writerLog(), QStringList({"Thread2: Executing", "Thread2: Synchronizing Cache"}));
  EXPECT_FALSE(status.WriteError.IsSet());
  EXPECT_EQ(status.Progress(qv::JobBar::Total), 100);
  EXPECT_EQ(status.ApplicationTitle(), "Burn [100%]");
  EXPECT_EQ(endHandlerRuns, 1);
  EXPECT_TRUE(writer->Terminated());
}

TEST_F(Writers, TaoCommandsFollowTheJobsChoices) {
  const struct {
    const char* what;
    bool write12, test, close;
    Names expected;
  } cases[] = {
      {"last track", false, false, true, repeated("WRITE10", 4, {"SYNC", "CLOSE"})},
      {"last track with WRITE(12)", true, false, true, repeated("WRITE12", 4, {"SYNC", "CLOSE"})},
      {"not the last track", false, false, false, repeated("WRITE10", 4, {"SYNC"})},
      {"test write of the last track", true, true, true, repeated("WRITE12", 4, {"SYNC"})},
  };
  int closings = 0;  // the log runs on across the cases
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ring.Allocate();
    status.ClearRunFlags();
    ended = std::promise<void>();
    makeTao(4 * 16, 0, 4 * 16, false, c.write12, c.test, c.close);
    run(4, 16);
    EXPECT_EQ(commands->names(), c.expected);
    if (c.close && !c.test) ++closings;
    EXPECT_EQ(writerLog().count("Thread2: Closing Session"), closings);
    EXPECT_FALSE(status.WriteError.IsSet());
    EXPECT_EQ(status.SectorsDone.load(), 64);
  }
}

TEST_F(Writers, DebugModeCountsPacketsButSendsNothing) {
  makeTao(3 * 10, 100, 200, true, false, false, true);
  run(3, 10, 5000);
  EXPECT_TRUE(commands->sent().empty());
  EXPECT_EQ(status.SectorsDone.load(), 130);
  EXPECT_EQ(writerLog(), QStringList({"Thread2: Executing", "Thread2: w  LBA: 5000 to 5010  s:10 b:23520 sw:110",
                                      "Thread2: w  LBA: 5010 to 5020  s:10 b:23520 sw:120",
                                      "Thread2: w  LBA: 5020 to 5030  s:10 b:23520 sw:130"}));

  ring.Allocate();
  ended = std::promise<void>();
  makeDao(2 * 27, true);
  run(2, 27);
  EXPECT_TRUE(commands->sent().empty());
  EXPECT_EQ(static_cast<DAO_Write&>(*writer).WrittenSectors, 54);
}

TEST_F(Writers, WriteErrorOnTheFifthTaoPacket) {
  auto f = fake();
  f->failWriteNumber = 5;
  // Earlier tracks wrote 1000 sectors; this one has 10 packets of 16.
  makeTao(160, 1000, 2000, false, false, false, true, std::move(f));
  run(10, 16, 1000);
  EXPECT_TRUE(status.WriteError.IsSet());
  EXPECT_EQ(status.SectorsDone.load(), 1000 + 4 * 16);
  EXPECT_EQ(commands->names(), repeated("WRITE10", 5, {"SYNC"}));  // no CLOSE SESSION
  const QStringList log = writerLog();
  const int at = log.indexOf("Thread2: Write Error @ Sector 1064");
  ASSERT_GE(at, 0) << log.join('\n').toStdString();
  EXPECT_EQ(log[at + 1], "Thread2: WRITE ERROR ($03/$0C/$00)");
  EXPECT_FALSE(log.contains("Thread2: Closing Session"));
}

TEST_F(Writers, FailedFlushIsAWriteError) {
  auto f = fake();
  f->failSync = true;
  makeDao(54, false, false, std::move(f));
  run(2, 27);
  EXPECT_TRUE(status.WriteError.IsSet());
  EXPECT_TRUE(writerLog().contains("Thread2: Synchronize Cache Error occurred"));

  // On the last TAO track it also keeps the session open.
  ring.Allocate();
  status.ClearRunFlags();
  ended = std::promise<void>();
  f = fake();
  f->failSync = true;
  makeTao(32, 0, 32, false, false, false, true, std::move(f));
  run(2, 16);
  EXPECT_TRUE(status.WriteError.IsSet());
  EXPECT_EQ(commands->names(), repeated("WRITE10", 2, {"SYNC"}));
}

TEST_F(Writers, FailedCloseSessionIsAWriteError) {
  auto f = fake();
  f->failClose = true;
  makeTao(32, 0, 32, false, false, false, true, std::move(f));
  run(2, 16);
  EXPECT_TRUE(status.WriteError.IsSet());
  const QStringList log = writerLog();
  EXPECT_TRUE(log.contains("Thread2: Close Session Error occurred"));
}

TEST_F(Writers, ProgressTitlesRoundHalfToEven) {
  makeDao(8);
  run(8, 1);
  EXPECT_EQ(status.Titles(), QStringList({"Burn [12%]", "Burn [25%]", "Burn [38%]", "Burn [50%]", "Burn [62%]",
                                          "Burn [75%]", "Burn [88%]", "Burn [100%]"}));

  // A TAO track counts against the whole job: the second half of a 16-sector job.
  ring.Allocate();
  ended = std::promise<void>();
  makeTao(8, 8, 16, false, false, true, true);
  run(8, 1);
  EXPECT_EQ(status.Titles().mid(8), QStringList({"Test [56%]", "Test [62%]", "Test [69%]", "Test [75%]",
                                                 "Test [81%]", "Test [88%]", "Test [94%]", "Test [100%]"}));
  EXPECT_EQ(status.Progress(qv::JobBar::Total), 100);
}

TEST_F(Writers, CancelWithPacketsQueuedTakesOneMoreAndStillFlushes) {
  std::vector<uint8_t> data(2352 * 16);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(ring.Put(TPacket{data.data(), 2352u * 16, 16, i * 16}), qv::RingResult::Done);
  status.Cancelled.Set();
  makeTao(5 * 16, 0, 80, false, false, false, true);
  startWriter();
  awaitWriterEnd();
  EXPECT_EQ(commands->names(), Names({"SYNC"}));
  EXPECT_EQ(ring.Count(), 4);
  EXPECT_TRUE(ring.Closed());
  EXPECT_EQ(status.SectorsDone.load(), 0);
  EXPECT_EQ(status.WrittenEnd.load(), qv::JobStatus::kNothingWritten);
  EXPECT_FALSE(status.WriteError.IsSet());
}

TEST_F(Writers, WriteCacheBarFollowsTheRing) {
  // All 20 packets are queued before the writer starts, so the bar falls as it drains.
  std::vector<uint8_t> data(2352);
  for (int i = 0; i < 20; ++i) {
    for (uint32_t b = 0; b < 2352; ++b) data[b] = qv::test::patternByte(i, b);
    ASSERT_EQ(ring.Put(TPacket{data.data(), 2352, 1, i}), qv::RingResult::Done);
  }
  makeDao(20);
  startWriter();
  awaitWriterEnd();
  EXPECT_EQ(status.Progress(qv::JobBar::WriteCache), 0);
  EXPECT_EQ(commands->sent().size(), 21u);
}

}  // namespace
