// The trigger runs its work on a worker, reports on the owner's thread, and can always
// be released: Cancel ends a work that checks it, Close waits for it.
#include "platform/audio/mmtrigger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <stdexcept>
#include <thread>

using qv::TMMTrigger;

namespace {

struct Watch {
  int stops = 0;
  int buffers = 0;
  TMMTrigger::Ending ending = TMMTrigger::Ending::Finished;
  QString error;
  explicit Watch(TMMTrigger& t) {
    QObject::connect(&t, &TMMTrigger::OnBufferReady, [this] { ++buffers; });
    QObject::connect(&t, &TMMTrigger::OnStop, [this](TMMTrigger::Ending e, const QString& text) {
      ++stops;
      ending = e;
      error = text;
    });
  }
  bool waitStop(int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (stops == 0 && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return stops == 1;
  }
};

// Runs until cancelled, counting.
void Spin(TMMTrigger::Control& c) {
  while (!c.Cancelled()) {
    c.AddCount(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

TEST(MMTrigger, EndsFinishedFailedOrCancelled) {
  TMMTrigger t;
  t.setInterval(5);
  Watch w(t);
  ASSERT_TRUE(t.Start([](TMMTrigger::Control& c) {
    c.AddCount(7);
    c.SetProgress(100);
  }));
  ASSERT_TRUE(w.waitStop());
  EXPECT_EQ(w.ending, TMMTrigger::Ending::Finished);
  EXPECT_EQ(t.Count(), 7);
  EXPECT_EQ(t.Progress(), 100);
  EXPECT_FALSE(t.Running());

  w.stops = 0;
  ASSERT_TRUE(t.Start([](TMMTrigger::Control&) { throw std::runtime_error("disk full"); }));
  ASSERT_TRUE(w.waitStop());
  EXPECT_EQ(w.ending, TMMTrigger::Ending::Failed);
  EXPECT_EQ(w.error, "disk full");

  w.stops = 0;
  ASSERT_TRUE(t.Start(Spin));
  EXPECT_FALSE(t.Start(Spin)) << "one work at a time";
  // The work runs until cancelled: the interval reports it meanwhile.
  while (w.buffers == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  t.Cancel();
  ASSERT_TRUE(w.waitStop());
  EXPECT_EQ(w.ending, TMMTrigger::Ending::Cancelled);
}

TEST(MMTrigger, CloseAndDestructionReleaseTheWorker) {
  {
    TMMTrigger t;
    Watch w(t);
    ASSERT_TRUE(t.Start(Spin));
    t.Close();
    EXPECT_FALSE(t.Running());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.stops, 0) << "a closed work raises no end";
    ASSERT_TRUE(t.Start(Spin));
  }  // the destructor cancels and joins
}
