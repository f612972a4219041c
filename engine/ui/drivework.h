#pragma once
// A short piece of drive work (TEST UNIT READY and a TOC read, Load, Eject, one sector)
// run off the GUI thread: a drive may retry for minutes. The worker never touches a
// window; its end handler runs afterwards on the GUI thread, and not at all once the
// owner is gone. Cancel makes the drive's retry loops give up at their next pause.
//
// A window may close while its drive command runs: a command already sent cannot be
// taken back and may take until its time-out (30 to 60 s) to come back, so the owner
// does not wait for it. The worker is left to end on its own; it holds everything it
// uses, and WaitForAbandoned lets a test (or a shutdown) wait for the stragglers.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TDriveWork {
 public:
  TDriveWork();
  // Cancels the work; the end handler does not run. Returns at once: a worker still in
  // a drive command ends on its own.
  ~TDriveWork();
  TDriveWork(const TDriveWork&) = delete;
  TDriveWork& operator=(const TDriveWork&) = delete;

  // Refused (false) while earlier work has not ended.
  bool Run(std::function<void()> work, std::function<void()> done);
  // True from Run until the end handler has run.
  bool Busy() const { return busy_; }
  void Cancel() { state_->cancelled = true; }
  bool Cancelled() const { return state_->cancelled.load(); }
  // The flag the work itself may poll; it lives as long as the work does, also when
  // the owner has gone.
  const std::atomic<bool>* CancelFlag() const { return &state_->cancelled; }
  // Serves the GUI thread's events until the end handler has run (tests).
  void Wait();

  // Workers whose owner went while they ran and that have not yet ended.
  static int Abandoned();
  // Waits up to `timeoutMs` for them to end; false when some still run.
  static bool WaitForAbandoned(int timeoutMs);

 private:
  // Shared by the owner and its worker; finished and abandoned are guarded by the lock
  // of the abandoned workers' count.
  struct State {
    std::atomic<bool> cancelled{false};
    bool finished = false;   // the worker has done its last step
    bool abandoned = false;  // the owner went first and counted the worker
  };

  std::thread thread_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  bool busy_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
