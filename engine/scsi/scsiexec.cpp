#include "engine/scsi/scsiexec.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/dialogs/dialogs.h"

namespace qv::scsi {

namespace {

// A real drive becomes ready within seconds; 3000 pauses of 100 ms (five minutes)
// also cover a long write or a slow spin-up before the user is asked.
constexpr int kMaxTransientRetries = 3000;
constexpr int kRetryPauseMs = 100;

std::mutex& sleepLock() {
  static std::mutex lock;
  return lock;
}

SleepFunction& sleepSlot() {
  static SleepFunction slot;
  return slot;
}

}  // namespace

SleepFunction setSleepFunction(SleepFunction sleep) {
  std::lock_guard g(sleepLock());
  SleepFunction previous = std::move(sleepSlot());
  sleepSlot() = std::move(sleep);
  return previous;
}

void sleepMs(int milliseconds) {
  SleepFunction sleep;
  {
    std::lock_guard g(sleepLock());
    sleep = sleepSlot();
  }
  if (sleep) {
    sleep(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

namespace {
thread_local CancelScope* innermostScope = nullptr;
}  // namespace

CancelScope::CancelScope(std::function<bool()> cancelled)
    : cancelled_(std::move(cancelled)), outer_(innermostScope) {
  innermostScope = this;
}

CancelScope::~CancelScope() { innermostScope = outer_; }

bool cancelRequested() {
  const CancelScope* scope = innermostScope;
  return scope && scope->cancelled_ && scope->cancelled_();
}

namespace {

bool isTransient(const SRB_ExecSCSICmd& r) {
  if (r.hostStatus != HASTAT_OK) return false;
  if (r.targetStatus == STATUS_BUSY) return true;
  if (r.targetStatus != STATUS_CHKCOND) return false;
  const uint8_t key = r.sense[2] & 0x0F;
  const uint8_t asc = r.sense[12];
  return (key == 0x02 && asc == 0x04) || (key == 0x06 && asc == 0x2E);
}

}  // namespace

}  // namespace qv::scsi

bool ExecSCSICommand(SRB_ExecSCSICmd& request) {
  // Each request waits on an event of its own, so requests from several threads
  // never wake each other's waiters; the bus keeps requests to one device apart.
  AspiEvent event;
  request.command = SC_EXEC_SCSI_CMD;
  request.senseLength = 14;
  request.flags |= SRB_EVENT_NOTIFY;
  request.event = &event;
  event.reset();
  if (SendASPI32Command(&request) == SS_PENDING) event.wait();
  request.event = nullptr;
  return request.status != SS_COMP;
}

bool ExecSCSICommandWithRetry(SRB_ExecSCSICmd& request, TSCSIStatus& status) {
  status = TSCSIStatus{};
  int attempt = 1;
  for (;;) {
    if (!ExecSCSICommand(request)) return false;
    if (!qv::scsi::isTransient(request)) break;
    // A cancelled job stops waiting for the drive; the last answer is its failure.
    if (qv::scsi::cancelRequested()) break;
    if (attempt > qv::scsi::kMaxTransientRetries) {
      // Only told, never asked: a worker thread must not wait for the user, or the
      // job could not be torn down while the box is open.
      qv::NotifyDlg(QStringLiteral("Operation has timed out"), qv::MsgType::Error);
      break;
    }
    ++attempt;
    qv::scsi::sleepMs(qv::scsi::kRetryPauseMs);
  }
  status.AspiStatus = request.status;
  status.HostAdapterStatus = request.hostStatus;
  status.TargetStatus = request.targetStatus;
  status.SenseKey = request.sense[2] & 0x0F;
  status.ASC = request.sense[12];
  status.ASCQ = request.sense[13];
  status.TransportError = QString::fromStdString(request.errorText);
  return true;
}
