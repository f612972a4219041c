#include "engine/record/enginethread.h"

#include <QString>
#include <exception>

#include "engine/scsi/scsiexec.h"

namespace qv {

EngineThread::~EngineThread() { Wait(); }

void EngineThread::Wait() {
  if (!thread_.joinable()) return;
  // Without a main loop the end handler runs on the thread itself, and it may drop
  // its owner there; a thread cannot join itself.
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

void EngineThread::Start() {
  if (thread_.joinable()) return;
  end_->handler = OnTerminate;
  thread_ = std::thread([this, end = end_] {
    // The drive's retry loops give up waiting once the user cancels the job.
    const scsi::CancelScope cancel([&status = Status] { return status.Cancelled.IsSet(); });
    // A job whose thread failed unexpectedly must still end through its handler, and
    // the log says why.
    try {
      Execute();
    } catch (const std::exception& e) {
      Status.AddLogLine(QStringLiteral("A critical error has occurred: ") + QString::fromUtf8(e.what()));
      Status.Aborted.Set();
    } catch (...) {
      Status.AddLogLine(QStringLiteral("A critical error has occurred: unknown failure"));
      Status.Aborted.Set();
    }
    Status.Post([end] {
      if (end->handler) end->handler();
      end->ran.store(true, std::memory_order_release);
    });
  });
}

}  // namespace qv
