/*
 * Decides the read faults of the virtual drive. A jitter shift for each read comes from a
 * scheduled one-time shift, an always-shifted range, or a random draw from a seeded generator.
 * Read errors come at listed LBAs, optionally only a limited number of times each. readShifted
 * serves audio displaced by whole samples across sector boundaries.
 */
#include "platform/aspi/virtual/drive_model.h"

#include <algorithm>
#include <cstring>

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

// Last LBA of a read, capped at INT32_MAX: lba INT32_MAX−1 with count 5 gives INT32_MAX. A count
// of 0 gives lba−1.
int32_t lastOf(int32_t lba, uint32_t count) { return int32_t(std::min<int64_t>(int64_t(lba) + count - 1, INT32_MAX)); }

// Calls visit for every LBA of `set` within first..last, ascending.
template <typename Visit>
void forEachIn(const LbaRanges& set, int32_t first, int32_t last, Visit visit) {
  const auto& ranges = set.ranges();
  // Ranges are keyed by their first LBA. Stepping back from upper_bound finds a range that starts
  // before first but may still cover it.
  auto it = ranges.upper_bound(first);
  if (it != ranges.begin()) --it;
  for (; it != ranges.end() && it->first <= last; ++it)
    for (int64_t at = std::max(it->first, first); at <= std::min(it->second, last); ++at) visit(int32_t(at));
}

}  // namespace

// With randomShare above 0, a draw is taken on every call, even when a scheduled or always shift
// wins. The sequence therefore depends only on the number of calls. Priority is the earliest
// scheduled LBA in the read (consumed), then the always ranges, then the random draw.
JitterShift JitterFault::decide(int32_t lba, uint32_t count) {
  const int32_t last = lastOf(lba, count);
  bool drawnShift = false;
  int randomShift = 0;
  if (randomShare > 0) {
    const uint64_t v = nextDraw(state);
    // The high 32 bits decide whether to shift: a share of 0.25 shifts when they are below 2^30.
    // Bits 1–31 pick a magnitude from randomMin to randomSamples, and bit 0 picks the sign.
    drawnShift = double(v >> 32) < randomShare * 4294967296.0;
    if (randomFixed) randomShift = randomFixed;
    else
      randomShift = int(randomMin + ((v & 0xFFFFFFFFu) >> 1) % uint32_t(randomSamples - randomMin + 1)) * ((v & 1) ? -1 : 1);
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

// Returns the first listed LBA in the read that still fails. With tries above 0, every listed LBA
// in the read uses up one try, including those after the first failure. With tries at 0 they fail
// every time.
std::optional<int32_t> ReadErrorFault::failingLba(int32_t lba, uint32_t count) {
  if (count == 0) return std::nullopt;
  std::optional<int32_t> fails;
  forEachIn(lbas, lba, lastOf(lba, count), [&](int32_t at) {
    if (tries > 0) {
      int& done = failed[at];
      if (done >= tries) return;
      ++done;
    }
    if (!fails) fails = at;
  });
  return fails;
}

// Returns 0 for an unlisted LBA and −1 when failures are unlimited.
int ReadErrorFault::triesLeft(int32_t lba) const {
  if (!lbas.count(lba)) return 0;
  if (tries == 0) return -1;
  const auto it = failed.find(lba);
  return tries - (it == failed.end() ? 0 : it->second);
}

// The window starts shift samples away from lba's sector, and its bytes are gathered from the
// sectors they overlap. Parts outside 0..INT32_MAX, or in sectors the source does not supply,
// become zeros.
void readShifted(int32_t lba, uint32_t count, int shift, const AudioSectorSource& sector, uint8_t* out) {
  const int64_t size = int64_t(count) * kAudioSectorBytes;
  const int64_t start = int64_t(lba) * kAudioSectorBytes + int64_t(shift) * kSampleBytes;
  // The sectors the shifted bytes fall in, each taken once.
  const auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const int64_t first = floorDiv(start, kAudioSectorBytes);
  const int64_t last = floorDiv(start + size - 1, kAudioSectorBytes);
  uint8_t buffer[kAudioSectorBytes];
  for (int64_t s = first; s <= last; ++s) {
    const int64_t from = std::max(start, s * kAudioSectorBytes);
    const int64_t to = std::min(start + size, (s + 1) * kAudioSectorBytes);
    uint8_t* into = out + (from - start);
    const bool audio = s >= 0 && s <= INT32_MAX && sector(int32_t(s), buffer);
    if (audio) std::memcpy(into, buffer + (from - s * kAudioSectorBytes), size_t(to - from));
    else std::memset(into, 0, size_t(to - from));
  }
}

}  // namespace qv::aspi
