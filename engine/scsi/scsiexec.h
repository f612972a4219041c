#pragma once
// Sending one SCSI request to a CD device and waiting out the drive's transient states.
#include <functional>

#include "engine/scsi/aspierror.h"
#include "platform/aspi/aspi.h"

// Executes the request once; True when it failed (request status other than SS_COMP).
bool ExecSCSICommand(SRB_ExecSCSICmd& request);
// Executes the request, resending it while the drive is busy or becoming ready
// (up to 3001 sends, 100 ms apart); True when it failed, with the last status in `status`.
bool ExecSCSICommandWithRetry(SRB_ExecSCSICmd& request, TSCSIStatus& status);

namespace qv::scsi {

// The pauses between tries. Tests install one that only counts, so the five-minute
// retry loop runs at once; the default sleeps the calling thread.
using SleepFunction = std::function<void(int milliseconds)>;
// Installs `sleep` (an empty function restores the real sleep); returns the one before.
SleepFunction setSleepFunction(SleepFunction sleep);
void sleepMs(int milliseconds);

// The cancel flag of the job a thread works for. While a scope is alive, the retry
// and wait loops of that thread stop at their next pause once `cancelled` answers
// true, and the request fails with the status of its last try. Scopes nest; the
// innermost one counts.
class CancelScope {
 public:
  explicit CancelScope(std::function<bool()> cancelled);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  friend bool cancelRequested();
  std::function<bool()> cancelled_;
  CancelScope* outer_;
};
// True when the calling thread's job has been cancelled.
bool cancelRequested();

}  // namespace qv::scsi
