// The jitter-correcting reader's guarantee, over drives and discs made by a seeded
// generator: whatever the drive does, every sample delivered is the disc's (or, where no
// read can tell, the apparent disc's), and the range ends Done only when all of it was
// delivered. Faults that pass (one-shot stretches of up to 64 sectors, a drive that shifts
// up to a fifth of its reads, sectors that fail a few times) must end Done; faults that
// never pass may end Lost or Error instead, naming the right sector.
//
// QV_READER_DRIVES=<n> runs n drives (default 100; ./test.sh also runs thousands in an
// optimised build); QV_READER_SEED=<s> another series.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ripper/overlap_reader.h"
#include "tests/ripper/reader_rip.h"
#include "tests/ripper/simulated_drive.h"

namespace qv::test {
namespace {

using ripper::OverlapReader;

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// A shift of any size the drive may make: a few samples, up to a sector, up to the largest,
// or a whole number of a square wave's periods.
int drawShift(std::mt19937& rng) {
  static const int kPeriods[] = {294, 588, 1176, 2352};
  int magnitude;
  switch (rng() % 4) {
    case 0: magnitude = 1 + int(rng() % 8); break;
    case 1: magnitude = 9 + int(rng() % 580); break;
    case 2: magnitude = 589 + int(rng() % 1812); break;
    default: magnitude = kPeriods[rng() % std::size(kPeriods)]; break;
  }
  return rng() % 2 ? magnitude : -magnitude;
}

// A sector near where the reader is put to the test: a track's start or end, a change of
// audio, the disc's edges, or anywhere in the track.
int32_t drawPlace(const SyntheticDisc& disc, int track, std::mt19937& rng) {
  const int32_t first = disc.starts[size_t(track)], end = disc.starts[size_t(track) + 1];
  switch (rng() % 6) {
    case 0: return first;
    case 1: return end - 1;
    case 2: return int32_t(disc.edges[rng() % disc.edges.size()] / kFramesPerSector);
    case 3: return 0;
    case 4: return disc.sectors() - 1;
    default: return first + int32_t(rng() % uint32_t(end - first));
  }
}

// Adds a one-shot stretch; says which.
std::string addOneShot(SimulatedDrive& drive, const SyntheticDisc& disc, int track, std::mt19937& rng, int longest) {
  const int length = 1 + int(rng() % uint32_t(longest));
  const int32_t at = std::max(0, drawPlace(disc, track, rng) - int32_t(rng() % uint32_t(length)));
  const int shift = drawShift(rng);
  for (int32_t s = at; s < std::min(at + length, disc.sectors()); ++s) drive.jitter.pending.emplace(s, shift);
  return " " + std::to_string(at) + "-" + std::to_string(at + length - 1) + " by " + std::to_string(shift);
}

struct Case {
  bool mustFinish = true;  // the faults pass: the range must end Done and exact
  std::string what;
};

Case makeFaults(SimulatedDrive& drive, const SyntheticDisc& disc, int track, std::mt19937& rng) {
  Case c;
  drive.jitter.seed = drive.jitter.state = rng();
  switch (rng() % 10) {
    case 0: c.what = "clean"; break;
    case 1:
    case 2: {
      const int n = 1 + int(rng() % 4);
      c.what = "one-shot stretches";
      for (int i = 0; i < n; ++i) c.what += addOneShot(drive, disc, track, rng, 64);
      break;
    }
    case 3:
      c.what = "a one-shot stretch of up to 128 sectors" + addOneShot(drive, disc, track, rng, 128);
      c.mustFinish = false;
      break;
    case 4:
    case 5: {
      drive.jitter.randomShare = 0.01 + (rng() % 20) / 100.0;
      switch (rng() % 3) {
        case 0: drive.jitter.randomSamples = 8; c.what = "by 1-8"; break;
        case 1: drive.jitter.randomFixed = -3; c.what = "by -3"; break;
        default: drive.jitter.randomMin = 300, drive.jitter.randomSamples = 2400; c.what = "by 300-2400"; break;
      }
      c.what = "a share of " + std::to_string(drive.jitter.randomShare) + " of the reads shifted " + c.what + ", seed " +
               std::to_string(drive.jitter.seed);
      if (rng() % 3 == 0) c.what += ", and a one-shot stretch" + addOneShot(drive, disc, track, rng, 64);
      break;
    }
    case 6: {
      // Half the reads by one shift, or more of them by shifts drawn from many: no vote
      // may settle on a place they made.
      const bool fixed = rng() % 2;
      drive.jitter.randomShare = fixed ? 0.5 : 0.5 + (rng() % 40) / 100.0;
      std::string by;
      if (fixed) drive.jitter.randomFixed = drawShift(rng), by = "by " + std::to_string(drive.jitter.randomFixed);
      else if (rng() % 2) drive.jitter.randomMin = 300, drive.jitter.randomSamples = 2400, by = "by 300-2400";
      else drive.jitter.randomSamples = 8, by = "by 1-8";
      c.mustFinish = false;
      c.what = "a share of " + std::to_string(drive.jitter.randomShare) + " of the reads shifted " + by + ", seed " +
               std::to_string(drive.jitter.seed);
      break;
    }
    case 7:
    case 8: {
      const int length = 1 + int(rng() % (rng() % 2 ? 192u : uint32_t(OverlapReader::kLongestStretch)));
      const int32_t at = std::max(0, drawPlace(disc, track, rng) - int32_t(rng() % uint32_t(length)));
      drive.jitter.always.insert(at, at + length - 1);
      drive.jitter.alwaysShift = drawShift(rng);
      c.mustFinish = false;
      c.what = "sectors " + std::to_string(at) + "-" + std::to_string(at + length - 1) + " shifted always by " +
               std::to_string(drive.jitter.alwaysShift);
      if (rng() % 3 == 0) c.what += ", and a one-shot stretch" + addOneShot(drive, disc, track, rng, 64);
      break;
    }
    default: {
      const int32_t s = drawPlace(disc, track, rng);
      if (rng() % 3 == 0) {
        drive.bad.lbas.insert(s);
        c.mustFinish = false;
        c.what = "sector " + std::to_string(s) + " never reads";
      } else {
        drive.failing.lbas.insert(s);
        drive.failing.tries = 1 + int(rng() % (OverlapReader::kReadTries - 1));
        c.what = "sector " + std::to_string(s) + " fails " + std::to_string(drive.failing.tries) + " times";
      }
      if (rng() % 2) {
        drive.jitter.randomShare = 0.1, drive.jitter.randomSamples = 8;
        c.what += ", a tenth of the reads shifted, seed " + std::to_string(drive.jitter.seed);
      }
      break;
    }
  }
  return c;
}

TEST(OverlapReaderProperty, EveryDriveGetsTheDiscsSamplesOrAClearFailure) {
  const int drives = envInt("QV_READER_DRIVES", 100);
  const uint32_t seed = uint32_t(envInt("QV_READER_SEED", 1));
  std::vector<SyntheticDisc> discs;
  for (uint32_t d = 0; d < 8; ++d) discs.push_back(makeSyntheticDisc(seed * 1000 + d));
  std::mt19937 rng(seed);
  int counts[5] = {}, falseFailures = 0;
  long long reads = 0, sectors = 0;
  for (int i = 0; i < drives; ++i) {
    const SyntheticDisc& disc = discs[size_t(i) % discs.size()];
    const int track = int(rng() % uint32_t(disc.tracks()));
    SimulatedDrive drive;
    drive.disc = &disc.frames;
    const Case c = makeFaults(drive, disc, track, rng);
    const int block = rng() % 2 ? 26 : 15;
    const int32_t first = disc.starts[size_t(track)], last = disc.starts[size_t(track) + 1] - 1;
    const RipResult r = ripRange(drive, first, last, block);
    reads += r.reads;
    sectors += last - first + 1;
    ++counts[int(r.outcome)];
    const std::string what = "drive " + std::to_string(i) + " (seed " + std::to_string(seed) + "): track " +
                             std::to_string(track + 1) + " of disc " + std::to_string(i % discs.size()) + ", block " +
                             std::to_string(block) + ", " + c.what + ": " + outcomeName(r.outcome) + " (status " +
                             std::to_string(int(r.status)) + ") after " + std::to_string(r.delivered / 2352) +
                             " sectors " + r.why;
    if (r.outcome == Outcome::Wrong || r.outcome == Outcome::Unfinished) ADD_FAILURE() << what;
    if (r.outcome != Outcome::Exact && c.mustFinish) {
      ++falseFailures;
      ADD_FAILURE() << what;
    }
  }
  std::printf(
      "%d drives: %d exact, %d failed clearly (%d where the faults pass), %d excused, %d wrong, %d unfinished; "
      "%.2f reads a sector\n",
      drives, counts[0], counts[1], falseFailures, counts[2], counts[3], counts[4], double(reads) / double(sectors));
}

}  // namespace
}  // namespace qv::test
