#pragma once
// Getting a recorder ready for a job, off the main thread: a drive that is loading or
// spinning up can take seconds per command, and the windows must stay alive meanwhile.
// The steps' boxes go through the Dialogs service, which any thread may call.
#include <functional>

#include "engine/record/burnjobcommands.h"
#include "engine/record/enginethread.h"

namespace qv {

// TEST UNIT READY; when it fails, loads the tray and asks again. Without a disc:
// "Test Unit Ready failed - Please make sure CD is in drive", and the tray is opened
// so the user can put one in. True when the disc is ready.
bool MakeDiscReady(BurnCommands& commands);

// Runs one function on a worker thread; its end handler runs on the main thread.
class TDrivePreparation : public EngineThread {
 public:
  TDrivePreparation(JobStatus& status, std::function<void()> work)
      : EngineThread(status), work_(std::move(work)) {}
  ~TDrivePreparation() override { Wait(); }

 protected:
  void Execute() override { work_(); }

 private:
  std::function<void()> work_;
};

}  // namespace qv
