#pragma once
// How the virtual recorder decides which audio reads a jitter fault shifts. The decision
// needs neither the recorder nor Qt, so code that simulates a drive over frames in memory
// can shift the same reads the recorder does.
#include <cstdint>
#include <map>

#include "platform/aspi/virtual/lba_ranges.h"

namespace qv::aspi {

inline constexpr int kAudioSectorBytes = 2352;
inline constexpr int kSampleBytes = 4;
inline constexpr int kSamplesPerSector = kAudioSectorBytes / kSampleBytes;
// The largest shift in samples a fault may ask for: about four sectors, more than a drive
// that loses a whole sector or two slides.
inline constexpr int kMaxJitterSamples = 2400;

// The shift a read meets, and which kind of fault chose it.
struct JitterShift {
  enum class Kind { None, Once, Always, Random };
  int samples = 0;  // negative: the read starts earlier
  Kind kind = Kind::None;
  int32_t at = 0;  // Once: the listed LBA that fired
};

// The jitter faults. Three kinds, which may be combined:
// - once: a read covering one of the `pending` LBAs is shifted by its shift; each LBA fires
//   once (a read takes the lowest pending LBA it covers), so a second read of it is right;
// - always: every read covering any LBA of `always` is shifted by `alwaysShift`;
// - random: each read is shifted with probability `randomShare`, by a shift drawn evenly
//   from ±1..±randomSamples or, when `randomFixed` is set, by that. The draws come from a
//   generator started at `seed` (set `state` to it too), one draw for every read decided.
// Where more than one kind covers a read, once comes before always and always before
// random.
struct JitterFault {
  std::map<int32_t, int> pending;  // once: LBA -> shift in samples
  LbaRanges always;                // always: LBAs shifted by alwaysShift
  int alwaysShift = 0;
  double randomShare = 0;  // random: the probability of a shift; 0 = off
  int randomSamples = 0;   // > 0: drawn from ±1..±randomSamples
  int randomFixed = 0;     // != 0: always this shift
  uint64_t seed = 1;
  uint64_t state = 1;  // the generator; starts at seed

  bool any() const { return !pending.empty() || !always.empty() || randomShare > 0; }
  // The shift of a read of [lba, lba+count), count > 0: uses up the once-LBA that fires
  // and takes the random draw (also when another kind decides, so that the draws stay in
  // step with the reads).
  JitterShift decide(int32_t lba, uint32_t count);
  int shiftFor(int32_t lba, uint32_t count) { return decide(lba, count).samples; }
};

}  // namespace qv::aspi
