#pragma once
// Steps every burn job takes alike, whatever it writes: the warning about a small
// recorder cache, speed and OPC before the first WRITE, the job's final log line,
// releasing its threads when the job is torn down early, and the caller's event loop
// while the job runs.
#include <functional>

#include "engine/record/burnjobcommands.h"
#include "engine/record/jobstatus.h"
#include "engine/record/packetlist.h"
#include "engine/scsi/drivedata.h"

namespace qv {

// The warning box for a recorder whose reported buffer is below 512 KB (0: not reported).
void WarnOfSmallCache(const TDriveData& drive);
// SET CD SPEED (fastest read, `writeSpeed` KB/s) and SEND OPC INFORMATION; a refusal
// is logged and the job goes on at the drive's current setting.
void SetSpeedAndOPC(JobStatus& status, BurnCommands& commands, int writeSpeed);
// "Recording aborted due to error", "Recording cancelled" or "Recording complete", by
// the run flags.
void LogJobEnd(JobStatus& status);
// A job torn down while its threads run: cancels it and releases every waiter (a
// producer waiting for room or for its writer's end handler, which would only run
// on the main thread after the job is gone). The caller then joins the threads.
void ReleaseJobThreads(JobStatus& status, TPacketList* ring);
// Runs an event loop while `busy` holds; `quit` is set to a function that wakes it
// (the job calls it when its state changes) and cleared afterwards. False when
// `timeoutMs` (negative: no limit) ran out first.
bool RunEventLoopWhile(const std::function<bool()>& busy, std::function<void()>& quit, int timeoutMs);

}  // namespace qv
