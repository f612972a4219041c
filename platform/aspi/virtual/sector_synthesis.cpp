#include "platform/aspi/virtual/sector_synthesis.h"

#include <cstring>

#include "platform/ecma130/sectorbuilder.h"
#include "platform/ecma130/subcode_crc.h"

namespace qv::aspi {

void synthesizeSector(TrackMode mode, int32_t lba, const uint8_t* user, uint8_t* out) {
  static const uint8_t kZeros[2352] = {};
  const uint8_t* data = user ? user : kZeros;
  switch (mode) {
    case TrackMode::Audio:
      std::memcpy(out, data, 2352);
      return;
    case TrackMode::Mode1:
      qv::ecma130::buildMode1(out, data, lba);
      return;
    case TrackMode::Mode2:
      qv::ecma130::buildMode2(out, data, lba);
      return;
  }
}

uint16_t qCrc(const uint8_t* q10) { return qv::ecma130::subcodeCrc(q10, 10); }

bool subchannelQ(const VirtualDisc& disc, int32_t lba, uint8_t q[12], bool& p) {
  std::memset(q, 0, 12);
  p = false;
  const DiscTrack* t = disc.trackAt(lba);
  if (!t) return false;
  const bool pause = lba < t->start;
  // In the pause before a track the relative time counts down to zero at INDEX 01.
  const int32_t relative = pause ? t->start - lba : lba - t->start;
  q[0] = static_cast<uint8_t>((t->control << 4) | 0x01);
  q[1] = toBcd(t->number);
  q[2] = toBcd(t->indexAt(lba));
  q[3] = toBcd(relative / 4500);
  q[4] = toBcd(relative / 75 % 60);
  q[5] = toBcd(relative % 75);
  uint8_t m, s, f;
  lbaToMsf(lba, m, s, f);
  q[7] = toBcd(m);
  q[8] = toBcd(s);
  q[9] = toBcd(f);
  const uint16_t crc = qCrc(q);
  q[10] = static_cast<uint8_t>(crc >> 8);
  q[11] = static_cast<uint8_t>(crc);
  p = pause;
  return true;
}

void rawSubchannel(const uint8_t q[12], bool p, uint8_t out[96]) {
  for (int i = 0; i < 96; ++i) {
    const bool bit = (q[i / 8] >> (7 - i % 8)) & 1;
    out[i] = static_cast<uint8_t>((p ? 0x80 : 0) | (bit ? 0x40 : 0));
  }
}

}  // namespace qv::aspi
