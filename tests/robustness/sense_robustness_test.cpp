// Sense data comes from the drive: damaged descriptor and fixed sense, and sense
// counts the kernel should never report, are converted without reading past what
// the drive sent or the buffer holds.
#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "platform/aspi/sg_device.h"
#include "tests/robustness/corruption.h"

namespace qv::test {
namespace {

QByteArray descriptorSense() {
  // Key 03h, ASC 11h, ASCQ 05h, an information descriptor and a vendor one.
  const uint8_t bytes[] = {0x72, 0x03, 0x11, 0x05, 0, 0, 0, 16,   0x00, 0x0A, 0x80, 0, 0, 0,
                           0,    0,    0x12, 0x34, 0x56, 0x78, 0x80, 0x02, 0xAA, 0xBB};
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

QByteArray fixedSense() {
  const uint8_t bytes[18] = {0xF0, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x3A, 0x01};
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(SenseRobustness, DamagedSenseIsConvertedWithinItsBytes) {
  Corruptor corrupt(14);
  for (const QByteArray& valid : {descriptorSense(), fixedSense()}) {
    for (int i = 0; i < 2000; ++i) {
      const QByteArray damaged = corrupt.mutate(valid, 32);
      // Exactly the bytes the drive sent, so any read past them is caught.
      std::vector<uint8_t> sense(damaged.begin(), damaged.end());
      uint8_t fixed[18];
      aspi::toFixedSense(sense.data(), int(sense.size()), fixed);
      if (!sense.empty() && (sense[0] & 0x7E) == 0x72) {
        EXPECT_LE(fixed[2], 0x0F);
      }

      // A count larger than the buffer the request offered is not believed.
      std::vector<uint8_t> buffer(64, 0);
      std::copy_n(sense.begin(), std::min(sense.size(), buffer.size()), buffer.begin());
      sg_io_hdr_t h{};
      h.status = 0x02;
      h.mx_sb_len = uint8_t(buffer.size());
      h.sb_len_wr = uint8_t(corrupt.below(256));
      SRB_ExecSCSICmd r;
      aspi::mapSgResult(h, buffer.data(), r);
      EXPECT_EQ(r.targetStatus, STATUS_CHKCOND);
    }
  }
}

}  // namespace
}  // namespace qv::test
