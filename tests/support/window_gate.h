#pragma once
// Shows that a work runs off the window thread by its structure, not by how long the
// window thread stood still: the work waits at a gate that only the window thread
// opens, from its event loop. Run on the window thread, the work would wait for itself;
// the wait then ends after kGateLimit and the gate says so, instead of the test hanging.
#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qv::test {

// Far beyond any work's ordinary wait, even on a busy machine: only a work that waits
// for itself reaches it.
inline constexpr std::chrono::seconds kGateLimit{60};

class WindowGate {
 public:
  // On the work's thread: the first call waits until Open() (at most kGateLimit); the
  // later ones pass.
  void WaitOnce() {
    std::unique_lock guard(lock_);
    if (reached_) return;
    reached_ = true;
    onWindowThread_ = onWindowThread();
    changed_.notify_all();
    if (!changed_.wait_for(guard, kGateLimit, [this] { return open_; })) ranOut_ = true;
  }
  // On the window thread, from its event loop.
  void Open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  // A work is waiting at the gate (or has passed it).
  bool Reached() const {
    std::lock_guard guard(lock_);
    return reached_;
  }
  // Empty when the work reached the gate off the window thread and the window thread let
  // it go; else what went wrong.
  QString Fault() const {
    std::lock_guard guard(lock_);
    if (!reached_) return QStringLiteral("the work never reached the gate");
    if (onWindowThread_) return QStringLiteral("the work ran on the window thread");
    if (ranOut_) return QStringLiteral("the work waited in vain for the window thread to let it go");
    return {};
  }

 private:
  static bool onWindowThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  }

  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool reached_ = false, open_ = false, ranOut_ = false, onWindowThread_ = false;
};

}  // namespace qv::test
