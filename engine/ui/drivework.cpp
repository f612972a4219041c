#include "engine/ui/drivework.h"

#include <QCoreApplication>
#include <QThread>

#include "engine/record/mainthreadqueue.h"
#include "engine/scsi/scsiexec.h"

TDriveWork::TDriveWork() { qv::MainThreadQueue::Prepare(); }

TDriveWork::~TDriveWork() {
  cancelled_ = true;
  if (thread_.joinable()) thread_.join();
}

bool TDriveWork::Run(std::function<void()> work, std::function<void()> done) {
  if (busy_) return false;
  if (thread_.joinable()) thread_.join();
  cancelled_ = false;
  busy_ = true;
  std::function<void()> ended = [this, alive = std::weak_ptr<int>(alive_), done = std::move(done)] {
    if (!alive.lock()) return;
    busy_ = false;
    if (done) done();
  };
  thread_ = std::thread([this, work = std::move(work), ended = std::move(ended)]() mutable {
    {
      const qv::scsi::CancelScope cancel([this] { return cancelled_.load(); });
      work();
    }
    qv::MainThreadQueue::Post(std::move(ended));
  });
  return true;
}

void TDriveWork::Wait() {
  while (busy_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (busy_) QThread::msleep(1);
  }
}
