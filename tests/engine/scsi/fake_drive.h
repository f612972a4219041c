#pragma once
// A scripted CD drive for the SCSI tests: it records every request it gets and
// answers from a script, then from its standing behaviour.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/aspi/aspi.h"

namespace qv::test {

struct Answer {
  uint8_t status = SS_COMP;
  uint8_t host = HASTAT_OK;
  uint8_t target = STATUS_GOOD;
  uint8_t key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
};

inline Answer ok() { return {}; }
inline Answer checkCondition(uint8_t key, uint8_t asc, uint8_t ascq = 0) {
  return {SS_ERR, HASTAT_OK, STATUS_CHKCOND, key, asc, ascq};
}
inline Answer busy() { return {SS_ERR, HASTAT_OK, STATUS_BUSY, 0, 0, 0}; }

struct SentRequest {
  std::vector<uint8_t> cdb;  // cdbLength bytes
  uint8_t cdbLength = 0;
  uint8_t flags = 0;
  uint32_t dataLength = 0;
  std::vector<uint8_t> out;  // the data of an outgoing request
  uint8_t op() const { return cdb.empty() ? 0xFF : cdb[0]; }
};

class FakeDrive : public aspi::AspiDevice {
 public:
  // Answers for the next requests, in order.
  std::deque<Answer> script;
  // The answer once the script is used up; success when unset.
  std::optional<Answer> standing;
  // Full control: when set, decides every answer after the script (it may fill data).
  std::function<Answer(SRB_ExecSCSICmd&)> respond;
  // The data a successful incoming request of this opcode receives.
  std::map<uint8_t, std::vector<uint8_t>> replies;

  void execute(SRB_ExecSCSICmd& r) override {
    const int inFlight = ++inFlight_;
    if (inFlight > 1) overlapped_ = true;
    {
      std::lock_guard g(lock_);
      SentRequest s;
      s.cdb.assign(r.cdb, r.cdb + std::min<size_t>(r.cdbLength, sizeof r.cdb));
      s.cdbLength = r.cdbLength;
      s.flags = r.flags;
      s.dataLength = r.dataLength;
      if ((r.flags & SRB_DIR_OUT) && r.data) s.out.assign(r.data, r.data + r.dataLength);
      sent_.push_back(std::move(s));
    }
    Answer a;
    if (!script.empty()) {
      a = script.front();
      script.pop_front();
    } else if (respond) {
      a = respond(r);
    } else if (standing) {
      a = *standing;
    }
    if (a.status == SS_COMP && (r.flags & SRB_DIR_IN) && r.data) {
      auto it = replies.find(r.cdb[0]);
      if (it != replies.end()) {
        std::memcpy(r.data, it->second.data(), std::min<size_t>(it->second.size(), r.dataLength));
      }
    }
    apply(r, a);
    --inFlight_;
  }

  std::string location() const override { return "fake"; }
  // What a failure the drive itself did not report reads like (the transport's words).
  std::string errorText;
  std::string lastErrorText() const override { return errorText; }

  static void apply(SRB_ExecSCSICmd& r, const Answer& a) {
    r.status = a.status;
    r.hostStatus = a.host;
    r.targetStatus = a.target;
    if (a.target == STATUS_CHKCOND) {
      r.sense[0] = 0x70;
      r.sense[2] = a.key;
      r.sense[7] = 0x0A;
      r.sense[12] = a.asc;
      r.sense[13] = a.ascq;
    }
  }

  std::vector<SentRequest> sent() const {
    std::lock_guard g(lock_);
    return sent_;
  }
  size_t sentCount() const {
    std::lock_guard g(lock_);
    return sent_.size();
  }
  void clearSent() {
    std::lock_guard g(lock_);
    sent_.clear();
  }
  bool overlapped() const { return overlapped_; }

 private:
  mutable std::mutex lock_;
  std::vector<SentRequest> sent_;
  std::atomic<int> inFlight_{0};
  std::atomic<bool> overlapped_{false};
};

}  // namespace qv::test
