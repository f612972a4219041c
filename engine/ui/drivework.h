#pragma once
// A short piece of drive work (TEST UNIT READY and a TOC read, Load, Eject, one sector)
// run off the GUI thread: a drive may retry for minutes. The worker never touches a
// window; its end handler runs afterwards on the GUI thread, and not at all once the
// owner is gone. Cancel makes the drive's retry loops give up at their next pause.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TDriveWork {
 public:
  TDriveWork();
  // Cancels the work and joins the worker; the end handler does not run.
  ~TDriveWork();
  TDriveWork(const TDriveWork&) = delete;
  TDriveWork& operator=(const TDriveWork&) = delete;

  // Refused (false) while earlier work has not ended.
  bool Run(std::function<void()> work, std::function<void()> done);
  // True from Run until the end handler has run.
  bool Busy() const { return busy_; }
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_.load(); }
  // The flag the work itself may poll.
  const std::atomic<bool>* CancelFlag() const { return &cancelled_; }
  // Serves the GUI thread's events until the end handler has run (tests).
  void Wait();

 private:
  std::thread thread_;
  std::atomic<bool> cancelled_{false};
  bool busy_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
