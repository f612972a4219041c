// Worker threads and their end handlers, the job status without a window, and the
// engine's percentage rounding.
#include "engine/record/enginethread.h"

#include <gtest/gtest.h>

#include <QThread>
#include <stdexcept>

#include "engine/record/percent.h"
#include "tests/engine/record/ringjob.h"

namespace {

class Worker : public qv::EngineThread {
 public:
  Worker(qv::JobStatus& status, std::function<void()> body) : EngineThread(status), body_(std::move(body)) {}
  ~Worker() override { Wait(); }

 protected:
  void Execute() override { body_(); }

 private:
  std::function<void()> body_;
};

TEST(EngineThread, EndHandlerRunsOnceOnTheMainThreadAfterExecute) {
  qv::RecordingJobStatus status;
  std::atomic<bool> executed{false};
  int runs = 0;
  bool onMain = false;
  std::promise<void> ended;
  Worker worker(status, [&] {
    status.AddLogLine("Thread1: Executing");
    executed = true;
  });
  worker.OnTerminate = [&] {
    ++runs;
    onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    EXPECT_TRUE(executed.load());
    ended.set_value();
  };
  worker.Start();
  auto done = ended.get_future();
  ASSERT_TRUE(qv::test::waitPumping(done, qv::test::kJobLimit));
  // Later events must not run it again.
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(worker.Terminated());
  EXPECT_EQ(status.Log(), QStringList("Thread1: Executing"));
}

TEST(EngineThread, OwnerMayDropTheThreadBeforeItsEndHandlerRan) {
  qv::RecordingJobStatus status;
  int runs = 0;
  std::promise<void> ended;
  {
    Worker worker(status, [] {});
    worker.OnTerminate = [&] {
      ++runs;
      ended.set_value();
    };
    worker.Start();
  }  // joined here; the handler is still queued
  auto done = ended.get_future();
  ASSERT_TRUE(qv::test::waitPumping(done, qv::test::kJobLimit));
  EXPECT_EQ(runs, 1);
}

TEST(EngineThread, ManyWorkersEndingTogetherEachGetTheirHandlerOnce) {
  qv::RecordingJobStatus status;
  constexpr int kWorkers = 8;
  std::vector<int> runs(kWorkers, 0);
  int ended = 0;
  std::promise<void> allEnded;
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.push_back(std::make_unique<Worker>(status, [&status, i] {
      status.AddLogLine(QStringLiteral("Thread%1: Executing").arg(i));
    }));
    workers.back()->OnTerminate = [&, i] {
      ++runs[i];
      if (++ended == kWorkers) allEnded.set_value();
    };
  }
  for (auto& w : workers) w->Start();
  auto done = allEnded.get_future();
  ASSERT_TRUE(qv::test::waitPumping(done, qv::test::kJobLimit));
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, std::vector<int>(kWorkers, 1));
  EXPECT_EQ(status.Log().size(), kWorkers);
}

TEST(EngineThread, ThreadThatThrowsAbortsTheJobAndStillEnds) {
  qv::RecordingJobStatus status;
  std::promise<void> ended;
  Worker worker(status, [] { throw std::runtime_error("disc image vanished"); });
  worker.OnTerminate = [&] { ended.set_value(); };
  worker.Start();
  auto done = ended.get_future();
  ASSERT_TRUE(qv::test::waitPumping(done, qv::test::kJobLimit));
  EXPECT_TRUE(status.Aborted.IsSet());
  // The log says why.
  EXPECT_EQ(status.Log(), QStringList{"A critical error has occurred: disc image vanished"});
}

TEST(JobStatus, ClearingResetsTheFiveFlagsAndWhatWasWrittenOnly) {
  qv::RecordingJobStatus status;
  for (qv::RunFlag* f : {&status.CanClose, &status.WriterFinished, &status.Cancelled, &status.Aborted,
                         &status.WriteError, &status.HideCacheGauge})
    f->Set();
  status.SectorsDone = 1234;
  status.WrittenEnd = 5678;
  status.ClearRunFlags();
  for (qv::RunFlag* f :
       {&status.CanClose, &status.WriterFinished, &status.Cancelled, &status.Aborted, &status.WriteError})
    EXPECT_FALSE(f->IsSet());
  EXPECT_EQ(status.SectorsDone.load(), 0);
  EXPECT_EQ(status.WrittenEnd.load(), qv::JobStatus::kNothingWritten);
  EXPECT_TRUE(status.HideCacheGauge.IsSet());  // the job starter's, reset when the window closes
}

// A job cut short shows on the track bar what of the area reached the disc.
TEST(JobStatus, WrittenShareOfTheArea) {
  const struct {
    const char* what;
    int32_t writtenEnd;
    int percent;
  } cases[] = {
      {"nothing written", qv::JobStatus::kNothingWritten, 0},
      {"written up to an earlier area", 900, 0},
      {"written up to the area's start", 1000, 0},
      {"a quarter of it", 1050, 25},
      {"all of it", 1200, 100},
      {"written into a later area", 1500, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qv::RecordingJobStatus status;
    status.SetProgress(qv::JobBar::Track, 77);  // what was read ahead
    status.WrittenEnd = c.writtenEnd;
    status.ShowWrittenShare(1000, 200);
    EXPECT_EQ(status.Progress(qv::JobBar::Track), c.percent);
  }
}

TEST(JobStatus, RecordsWhatTheJobReports) {
  qv::RecordingJobStatus status;
  status.SetCaption(qv::JobCaption::Operation, "[Burning]");
  status.SetCaption(qv::JobCaption::TrackProgress, "Saving Track 2 Image");
  status.SetProgress(qv::JobBar::Track, 40);
  status.SetApplicationTitle("Copy [10%]");
  status.AllowClose();
  // The ended job's captions say how it ended, after what it was doing.
  EXPECT_EQ(status.CaptionHistory(qv::JobCaption::Operation), QStringList({"[Burning]", "[Done]"}));
  EXPECT_EQ(status.CaptionHistory(qv::JobCaption::TrackProgress),
            QStringList({"Saving Track 2 Image", "Track Progress"}));
  EXPECT_EQ(status.Progress(qv::JobBar::Track), 40);
  EXPECT_EQ(status.Progress(qv::JobBar::Total), 0);
  EXPECT_EQ(status.ApplicationTitle(), "Copy [10%]");
  EXPECT_TRUE(status.CanClose.IsSet());
}

TEST(RoundedPercent, RoundsHalfToEven) {
  const struct {
    int64_t part, whole;
    int percent;
  } cases[] = {{1, 128, 1},  {16, 128, 12}, {48, 128, 38}, {64, 128, 50}, {1, 8, 12},       {5, 8, 62},
               {7, 8, 88},   {1, 200, 0},   {3, 200, 2},   {0, 5, 0},     {5, 5, 100},      {7, 0, 0},
               {1, 3, 33},   {2, 3, 67},    {359849, 359849, 100}, {449999, 450000, 100}};
  for (const auto& c : cases) EXPECT_EQ(qv::RoundedPercent(c.part, c.whole), c.percent) << c.part << "/" << c.whole;
}

}  // namespace
