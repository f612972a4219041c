#include "engine/ui/drivework.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/record/mainthreadqueue.h"
#include "engine/scsi/scsiexec.h"
#include "platform/threads/timedwait.h"

namespace {

// The workers left to end on their own.
struct AbandonedWorkers {
  std::mutex lock;
  std::condition_variable ended;
  int count = 0;
};

AbandonedWorkers& abandoned() {
  static AbandonedWorkers* workers = new AbandonedWorkers;  // outlives every worker, also at exit
  return *workers;
}

}  // namespace

TDriveWork::TDriveWork() { qv::MainThreadQueue::Prepare(); }

TDriveWork::~TDriveWork() {
  state_->cancelled = true;
  if (!thread_.joinable()) return;
  AbandonedWorkers& workers = abandoned();
  {
    std::lock_guard guard(workers.lock);
    if (!state_->finished) {
      // The worker is in a drive command: it ends on its own and counts itself out.
      state_->abandoned = true;
      ++workers.count;
      thread_.detach();
      return;
    }
  }
  thread_.join();  // it has done its last step
}

bool TDriveWork::Run(std::function<void()> work, std::function<void()> done) {
  if (busy_) return false;
  if (thread_.joinable()) thread_.join();  // it has ended: its end handler ran
  // The same state serves every run (the flag a work polls may be taken before Run).
  state_->cancelled = false;
  state_->finished = false;
  busy_ = true;
  std::function<void()> ended = [this, alive = std::weak_ptr<int>(alive_), done = std::move(done)] {
    if (!alive.lock()) return;
    busy_ = false;
    if (done) done();
  };
  // Only shared state is captured: the owner may be gone before the work ends.
  thread_ = std::thread([state = state_, work = std::move(work), ended = std::move(ended)]() mutable {
    {
      const qv::scsi::CancelScope cancel([&state] { return state->cancelled.load(); });
      work();
    }
    work = nullptr;  // what the work held goes now, on this thread
    qv::MainThreadQueue::Post(std::move(ended));
    AbandonedWorkers& workers = abandoned();
    std::lock_guard guard(workers.lock);
    state->finished = true;
    if (state->abandoned && --workers.count == 0) workers.ended.notify_all();
  });
  return true;
}

void TDriveWork::Wait() {
  while (busy_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (busy_) QThread::msleep(1);
  }
}

int TDriveWork::Abandoned() {
  AbandonedWorkers& workers = abandoned();
  std::lock_guard guard(workers.lock);
  return workers.count;
}

bool TDriveWork::WaitForAbandoned(int timeoutMs) {
  AbandonedWorkers& workers = abandoned();
  std::unique_lock guard(workers.lock);
  return qv::waitFor(workers.ended, guard, std::chrono::milliseconds(timeoutMs), [&] { return workers.count == 0; });
}
