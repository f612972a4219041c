#include "platform/cd/cd_drive.h"

#include <algorithm>

#include "platform/aspi/aspi.h"

namespace qv::cd {

namespace {

void lbaMsf(int32_t lba, uint8_t* out) {
  const int32_t f = lba + 150;
  out[0] = static_cast<uint8_t>(f / 4500);
  out[1] = static_cast<uint8_t>(f / 75 % 60);
  out[2] = static_cast<uint8_t>(f % 75);
}

}  // namespace

bool CdSense::good() const { return status == SS_COMP && target == STATUS_GOOD; }

bool CdDrive::run(const std::vector<uint8_t>& cdb, uint8_t* data, uint32_t length, bool in) {
  SRB_ExecSCSICmd r;
  r.command = SC_EXEC_SCSI_CMD;
  r.adapter = adapter_;
  r.target = target_;
  r.flags = length == 0 ? 0 : in ? SRB_DIR_IN : SRB_DIR_OUT;
  r.dataLength = length;
  r.data = data;
  r.senseLength = 14;
  r.cdbLength = static_cast<uint8_t>(cdb.size());
  std::copy(cdb.begin(), cdb.end(), r.cdb);
  SendASPI32Command(&r);
  sense_ = {};
  sense_.status = r.status;
  sense_.target = r.targetStatus;
  if (r.targetStatus == STATUS_CHKCOND) {
    sense_.key = r.sense[2] & 0x0F;
    sense_.asc = r.sense[12];
    sense_.ascq = r.sense[13];
  }
  return sense_.good() && r.hostStatus == HASTAT_OK;
}

bool CdDrive::testUnitReady() { return run({0x00, 0, 0, 0, 0, 0}, nullptr, 0, false); }

bool CdDrive::inquiry(std::vector<uint8_t>& out) {
  out.assign(36, 0);
  return run({0x12, 0, 0, 0, 36, 0}, out.data(), 36, true);
}

bool CdDrive::readToc(int format, int track, std::vector<uint8_t>& out) {
  // Ask for the header first: CD-Text may be long, and some drives refuse a
  // transfer longer than what they hold.
  uint8_t head[4] = {};
  std::vector<uint8_t> cdb{0x43, 0, uint8_t(format & 0x0F), 0, 0, 0, uint8_t(track), 0, 4, 0};
  if (!run(cdb, head, 4, true)) return false;
  const uint32_t total = std::min<uint32_t>(((uint32_t(head[0]) << 8) | head[1]) + 2, 0xFFFE);
  out.assign(std::max<uint32_t>(total, 4), 0);
  cdb[7] = uint8_t(out.size() >> 8);
  cdb[8] = uint8_t(out.size());
  return run(cdb, out.data(), uint32_t(out.size()), true);
}

bool CdDrive::readAudio(int32_t lba, int count, uint8_t* out) {
  std::vector<uint8_t> cdb(12, 0);
  cdb[0] = 0xBE;
  cdb[1] = 0x04;  // CD-DA sectors only
  for (int i = 0; i < 4; ++i) cdb[size_t(2 + i)] = uint8_t(uint32_t(lba) >> (24 - 8 * i));
  cdb[6] = uint8_t(count >> 16);
  cdb[7] = uint8_t(count >> 8);
  cdb[8] = uint8_t(count);
  cdb[9] = 0x10;
  return run(cdb, out, uint32_t(count) * 2352, true);
}

bool CdDrive::readSubChannel(int format, int track, std::vector<uint8_t>& out) {
  out.assign(48, 0);
  return run({0x42, 0, 0x40, uint8_t(format), 0, 0, uint8_t(track), 0, 48, 0}, out.data(), 48, true);
}

bool CdDrive::playMsf(int32_t startLba, int32_t endLba) {
  std::vector<uint8_t> cdb(10, 0);
  cdb[0] = 0x47;
  lbaMsf(startLba, &cdb[3]);
  lbaMsf(endLba, &cdb[6]);
  return run(cdb, nullptr, 0, false);
}

bool CdDrive::pauseResume(bool resume) {
  return run({0x4B, 0, 0, 0, 0, 0, 0, 0, uint8_t(resume ? 1 : 0), 0}, nullptr, 0, false);
}

bool CdDrive::stopPlay() { return run({0x4E, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr, 0, false); }

bool CdDrive::loadEject(bool load) { return run({0x1B, 0, 0, 0, uint8_t(load ? 0x03 : 0x02), 0}, nullptr, 0, false); }

bool CdDrive::setReadSpeed(uint16_t kbs) {
  return run({0xBB, 0, uint8_t(kbs >> 8), uint8_t(kbs), 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, nullptr, 0, false);
}

bool CdDrive::capabilities(std::vector<uint8_t>& out) {
  out.assign(64, 0);
  return run({0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 64, 0}, out.data(), 64, true) && out.size() >= 8 + 22 &&
         (out[8] & 0x3F) == 0x2A;
}

}  // namespace qv::cd
