#pragma once
// How the virtual recorder reads audio when a fault is set: which reads are shifted, what a
// shifted read shows, and which sectors fail to read. The recorder serves READ CD from it;
// a drive simulated over frames in memory can use the same rules, so that both read alike.
//
// A read of audio sectors [lba, lba+count) returns the disc's samples from its address,
// moved by one shift (in samples of 4 bytes) for the whole read. The drive reads on across
// a track's start or end, so a shifted read there shows the neighbouring track's samples.
// Where it reaches before the disc's first sector (LBA 0: the pre-gap), past its last (the
// lead-out), or into sectors that hold no audio (a data track, an unrecorded area), it
// shows digital silence there. The shift never refuses a read and never spares one: a read
// near an edge is shifted like any other.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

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
//   from ±randomMin..±randomSamples or, when `randomFixed` is set, by that. The draws come from a
//   generator started at `seed` (set `state` to it too), one draw for every read decided.
// Where more than one kind covers a read, once comes before always and always before
// random.
struct JitterFault {
  std::map<int32_t, int> pending;  // once: LBA -> shift in samples
  LbaRanges always;                // always: LBAs shifted by alwaysShift
  int alwaysShift = 0;
  double randomShare = 0;  // random: the probability of a shift; 0 = off
  int randomSamples = 0;   // > 0: drawn from ±randomMin..±randomSamples
  int randomMin = 1;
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

// Sectors that fail as unreadable: each LBA of `lbas` fails the first `tries` read
// commands that cover it and then reads, or never reads when `tries` is 0.
struct ReadErrorFault {
  LbaRanges lbas;
  int tries = 0;
  std::map<int32_t, int> failed;  // LBA -> commands that have covered it, up to tries

  // Counts a read command of [lba, lba+count) against every LBA of `lbas` it covers; the
  // lowest of them that fails this command, if any.
  std::optional<int32_t> failingLba(int32_t lba, uint32_t count);
  // The commands still to fail over an LBA of `lbas` (0: it reads; -1: it never reads).
  int triesLeft(int32_t lba) const;
};

// The 2352 audio bytes of the disc's sector at lba into out; false where the sector holds
// no audio or lies past the disc's last sector (it reads as silence).
using AudioSectorSource = std::function<bool(int32_t lba, uint8_t* out)>;

// Fills out (count * 2352 bytes) with what a read of [lba, lba+count) shifted by `shift`
// samples shows: the samples of the sectors `sector` gives, silence where it gives none
// and before LBA 0. Each sector is asked for at most once.
void readShifted(int32_t lba, uint32_t count, int shift, const AudioSectorSource& sector, uint8_t* out);

}  // namespace qv::aspi
