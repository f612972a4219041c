#pragma once
// A recorder stand-in for burn-job tests: it answers the job's commands from a few
// settings, records every command by name, and keeps every WRITE (address, sectors,
// bytes) so a test can read back exactly what reached the disc. Writes must follow
// each other without a gap, as a session-at-once recorder requires.
#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/record/burnjobcommands.h"

namespace qv::test {

struct WrittenPacket {
  int32_t lba = 0;
  uint32_t sectors = 0;
  std::vector<uint8_t> bytes;
};

class MemoryRecorder : public BurnCommands, public std::enable_shared_from_this<MemoryRecorder> {
 public:
  // Settings.
  bool noDisc = false;
  uint8_t discStatus = 0;
  int failWriteNumber = 0;                 // 1-based; 0 never
  std::function<void(int)> onWrite;        // runs inside each WRITE
  bool failSetWriteParams = false;
  int32_t leadInStart = 0;                 // READ DISC INFORMATION's next lead-in

  QString refuseClaim;                     // why Claim fails; empty: it succeeds

  QString Claim() override {
    std::lock_guard lock(lock_);
    if (refuseClaim.isEmpty()) ++claims_;
    return refuseClaim;
  }
  void Release() override {
    std::lock_guard lock(lock_);
    if (claims_ > 0) --claims_;
    commandsAtRelease_ = commands_.size();
  }
  // Claims not yet released, and how many commands had been sent at the last release.
  int claims() const {
    std::lock_guard lock(lock_);
    return claims_;
  }
  size_t commandsAtRelease() const {
    std::lock_guard lock(lock_);
    return commandsAtRelease_;
  }

  bool TestUnitReady() override { return log("TUR"), noDisc; }
  bool StartStopUnit(const QString& action) override { return log("START STOP " + action.toStdString()), false; }
  bool AllowMediumRemoval() override { return log("ALLOW"), false; }
  bool SetCDSpeed(uint16_t readSpeed, uint16_t writeSpeed, TSCSIStatus&) override {
    log("SPEED " + std::to_string(readSpeed) + " " + std::to_string(writeSpeed));
    return false;
  }
  bool SendOPCInformation(TSCSIStatus&) override { return log("OPC"), false; }
  bool SetWriteParams(int mode, const QString& trackMode, const QString& format, bool testWrite,
                      bool multiSession) override {
    log("PARAMS " + std::to_string(mode) + " " + trackMode.toStdString() + " " + format.toStdString() +
        (testWrite ? " test" : "") + (multiSession ? " multi" : ""));
    return failSetWriteParams;
  }
  bool ReadDiscInformation(TDiscInformation& info) override {
    log("DISC INFO");
    info = TDiscInformation{};
    info.DiscStatus = discStatus;
    info.RawData[2] = discStatus;
    info.RawData[6] = 1;
    info.LeadInStart = leadInStart;
    // A blank 80-minute CD-R: the last possible lead-out starts at 79:59:74.
    info.RawData[21] = 79;
    info.RawData[22] = 59;
    info.RawData[23] = 74;
    info.LastLeadOutStart = (79 * 60 + 59) * 75 + 74 - 150;
    return false;
  }
  bool ReadTrackInformation(uint32_t track, TTrackInformation& info) override {
    log("TRACK INFO " + std::to_string(track));
    info = TTrackInformation{};
    info.NWAValid = discStatus != 2;
    return false;
  }
  bool SendCueSheet(uint8_t* buffer, uint16_t length, TSCSIStatus&) override {
    log("CUE SHEET");
    std::lock_guard lock(lock_);
    cueSheet_.assign(buffer, buffer + length);
    return false;
  }
  std::unique_ptr<WriterCommands> MakeWriterCommands() override {
    return std::make_unique<Writer>(shared_from_this());
  }

  std::vector<std::string> commands() const {
    std::lock_guard lock(lock_);
    return commands_;
  }
  std::vector<WrittenPacket> writes() const {
    std::lock_guard lock(lock_);
    return writes_;
  }
  std::vector<uint8_t> cueSheet() const {
    std::lock_guard lock(lock_);
    return cueSheet_;
  }
  // The bytes of `count` sectors from `lba` on, as written (sector size of the packets).
  std::vector<uint8_t> bytesFrom(int32_t lba, int32_t count) const {
    std::vector<uint8_t> out;
    for (const WrittenPacket& p : writes()) {
      const uint32_t size = p.sectors ? uint32_t(p.bytes.size() / p.sectors) : 0;
      for (uint32_t s = 0; s < p.sectors; ++s) {
        const int32_t at = p.lba + int32_t(s);
        if (at >= lba && at < lba + count)
          out.insert(out.end(), p.bytes.begin() + s * size, p.bytes.begin() + (s + 1) * size);
      }
    }
    return out;
  }

 private:
  class Writer : public WriterCommands {
   public:
    explicit Writer(std::shared_ptr<MemoryRecorder> r) : r_(std::move(r)) {}
    bool Write10(const TPacket& packet, TSCSIStatus& status) override { return r_->write(packet, status); }
    bool Write12(const TPacket& packet, TSCSIStatus& status) override { return r_->write(packet, status); }
    bool SynchronizeCache(TSCSIStatus&) override { return r_->log("SYNC"), false; }
    bool CloseSession(TSCSIStatus&) override { return r_->log("CLOSE"), false; }

   private:
    std::shared_ptr<MemoryRecorder> r_;
  };

  void log(const std::string& name) {
    std::lock_guard lock(lock_);
    commands_.push_back(name);
  }
  bool write(const TPacket& packet, TSCSIStatus& status) {
    int number;
    bool gap;
    {
      std::lock_guard lock(lock_);
      number = ++writeCount_;
      gap = !writes_.empty() && writes_.back().lba + int32_t(writes_.back().sectors) != packet.LBA;
      commands_.push_back("WRITE");
      if (!gap && number != failWriteNumber)
        writes_.push_back({packet.LBA, packet.Sectors, std::vector<uint8_t>(packet.Buffer, packet.Buffer + packet.Size)});
    }
    if (onWrite) onWrite(number);
    status = TSCSIStatus{};
    if (gap || number == failWriteNumber) {
      status.AspiStatus = 0x04;
      status.TargetStatus = 0x02;
      status.SenseKey = gap ? 0x05 : 0x03;
      status.ASC = gap ? 0x21 : 0x0C;
      return true;
    }
    return false;
  }

  mutable std::mutex lock_;
  int claims_ = 0;
  size_t commandsAtRelease_ = 0;
  std::vector<std::string> commands_;
  std::vector<WrittenPacket> writes_;
  std::vector<uint8_t> cueSheet_;
  int writeCount_ = 0;
};

}  // namespace qv::test
