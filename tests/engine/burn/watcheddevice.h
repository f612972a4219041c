#pragma once
// A device on the bus that hands every request to a virtual recorder and records what
// went through: claims and releases, and each command's opcode with the thread it was
// sent from. A test may hold commands of one opcode back until it lets them go, as a
// slow tray or a drive retrying for its whole time-out would.
#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/virtual_recorder.h"

namespace qv::test {

class WatchedDevice : public aspi::AspiDevice {
 public:
  struct Event {
    std::string what;  // "claim", "release", or the opcode as two hex digits ("1B")
    bool onMainThread = false;
  };

  explicit WatchedDevice(std::shared_ptr<aspi::VirtualRecorder> recorder) : recorder_(std::move(recorder)) {}
  ~WatchedDevice() override { Release(); }

  void execute(SRB_ExecSCSICmd& request) override {
    char opcode[3];
    std::snprintf(opcode, sizeof opcode, "%02X", request.cdb[0]);
    std::unique_lock guard(lock_);
    events_.push_back({opcode, onMainThread()});
    if (holding_ && request.cdb[0] == heldOpcode_) {
      ++waiting_;
      changed_.notify_all();
      // Never for ever: a test that forgets to let go fails instead of hanging.
      changed_.wait_for(guard, std::chrono::seconds(60), [this] { return !holding_; });
      --waiting_;
      changed_.notify_all();
    }
    guard.unlock();
    recorder_->execute(request);
  }
  std::string location() const override { return recorder_->location(); }
  std::string claim() override {
    std::lock_guard guard(lock_);
    events_.push_back({"claim", onMainThread()});
    return refusal_;
  }
  void release() override {
    std::lock_guard guard(lock_);
    events_.push_back({"release", onMainThread()});
  }

  // claim() answers this (empty: the device is held).
  void RefuseClaims(const std::string& why) {
    std::lock_guard guard(lock_);
    refusal_ = why;
  }
  // Commands with this opcode wait in execute() until Release().
  void Hold(uint8_t opcode) {
    std::lock_guard guard(lock_);
    heldOpcode_ = opcode;
    holding_ = true;
  }
  void Release() {
    std::lock_guard guard(lock_);
    holding_ = false;
    changed_.notify_all();
  }
  // Commands waiting in execute() now.
  int Waiting() const {
    std::lock_guard guard(lock_);
    return waiting_;
  }
  std::vector<Event> Events() const {
    std::lock_guard guard(lock_);
    return events_;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Event& e : Events()) names.push_back(e.what);
    return names;
  }

 private:
  static bool onMainThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  }

  std::shared_ptr<aspi::VirtualRecorder> recorder_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::string refusal_;
  uint8_t heldOpcode_ = 0;
  bool holding_ = false;
  int waiting_ = 0;
};

}  // namespace qv::test
