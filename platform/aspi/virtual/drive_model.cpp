#include "platform/aspi/virtual/drive_model.h"

#include <algorithm>

namespace qv::aspi {

namespace {

// SplitMix64: a generator whose sequence is fixed by its definition, so a seed gives the
// same draws on every build and machine (the standard library's distributions may differ).
uint64_t nextDraw(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int32_t lastOf(int32_t lba, uint32_t count) { return int32_t(std::min<int64_t>(int64_t(lba) + count - 1, INT32_MAX)); }

}  // namespace

JitterShift JitterFault::decide(int32_t lba, uint32_t count) {
  const int32_t last = lastOf(lba, count);
  bool drawnShift = false;
  int randomShift = 0;
  if (randomShare > 0) {
    const uint64_t v = nextDraw(state);
    drawnShift = double(v >> 32) < randomShare * 4294967296.0;
    if (randomFixed) randomShift = randomFixed;
    else randomShift = int(1 + ((v & 0xFFFFFFFFu) >> 1) % uint32_t(randomSamples)) * ((v & 1) ? -1 : 1);
  }
  auto hit = pending.lower_bound(lba);
  if (hit != pending.end() && hit->first <= last) {
    const JitterShift once{hit->second, JitterShift::Kind::Once, hit->first};
    pending.erase(hit);
    return once;
  }
  if (always.overlaps(lba, last)) return {alwaysShift, JitterShift::Kind::Always, lba};
  if (drawnShift) return {randomShift, JitterShift::Kind::Random, lba};
  return {};
}

}  // namespace qv::aspi
