// libFuzzer target for the ripper's jitter-correcting reader: the input chooses a small
// disc's audio (kinds and lengths of its parts, where its tracks start), the drive's faults
// in the virtual recorder's model (one-shot stretches, a share of reads shifted at random
// and how, one stretch shifted on every read, sectors that fail a few times or never), the
// track ripped and the block size. The rip is judged as the reader's tests judge it
// (tests/ripper/reader_rip.h): samples that are not the disc's, a call past its bounds or a
// rip that does not end trap, and so does a failure where the faults pass (one-shot
// stretches of up to 64 sectors, a share of at most a fifth, sectors that read within
// kReadTries, a clean drive).
//
// Input:
//   byte 0      bit 0: 26-sector blocks (else 15); bits 1-7: the seed of the audio's details
//   byte 1      the track ripped (modulo the tracks)
//   byte 2      the number of fault records (modulo 5), then the records, 7 bytes each:
//                 kind, a (16 bits), b (16 bits), shift (16 bits, signed, at most 2400 either way)
//               kind % 5: 0 one-shot stretch: sectors a .. a + b % 128 (modulo the disc)
//                         1 random: b % 4 chooses the shifts: 1-8, 300-2400, the fixed shift, -3;
//                           share a % 91 / 100 of drawn shifts, a % 51 / 100 of a fixed one;
//                           seed b / 4
//                         2 one stretch shifted always (the first only): sectors a .. a + b % 1600
//                         3 sectors a .. a + b % 4 fail the first 1 + b / 4 % 7 reads that cover them
//                         4 sector a never reads
//   then parts, 3 bytes each: kind (0xFF starts a new track), length (16 bits, in 16-frame steps)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ripper/overlap_reader.h"
#include "tests/ripper/reader_rip.h"
#include "tests/ripper/simulated_drive.h"

using qv::ripper::OverlapReader;
using namespace qv::test;

namespace {

struct Input {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  int word() {
    const int lo = byte();
    return lo | byte() << 8;
  }
  bool more(size_t n) const { return at + n <= size; }
};

struct FaultRecord {
  int kind, a, b, shift;
};

// The disc: at most 700 sectors, tracks of at least 20, at least 40 sectors in all.
SyntheticDisc readDisc(Input& in, uint32_t seed) {
  SyntheticDisc disc;
  std::mt19937 rng(seed);
  disc.starts.push_back(0);
  while (in.more(3) && disc.frames.size() < size_t(650) * kFramesPerSector) {
    const uint8_t kind = in.byte();
    const int64_t frames = 1 + int64_t(in.word()) % 4096 * 16;
    if (kind == 0xFF) {
      padToSector(disc.frames);
      if (disc.sectors() - disc.starts.back() >= 20) disc.starts.push_back(disc.sectors());
      continue;
    }
    disc.edges.push_back(int64_t(disc.frames.size()));
    appendAudio(disc.frames, Audio(kind % unsigned(Audio::Count)), frames, rng);
  }
  padToSector(disc.frames);
  if (disc.sectors() < 40) disc.frames.resize(size_t(40) * kFramesPerSector, 0u);
  if (disc.sectors() - disc.starts.back() < 20) disc.starts.pop_back();
  if (disc.starts.empty()) disc.starts.push_back(0);
  disc.starts.push_back(disc.sectors());
  return disc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const uint8_t flags = in.byte();
  const int block = flags & 1 ? 26 : 15;
  const uint8_t trackByte = in.byte();
  std::vector<FaultRecord> records(in.byte() % 5);
  for (FaultRecord& r : records) {
    r.kind = in.byte() % 5;
    r.a = in.word();
    r.b = in.word();
    r.shift = int(int16_t(uint16_t(in.word()))) % (OverlapReader::kMaxShift + 1);
    if (r.shift == 0) r.shift = 1;
  }
  const SyntheticDisc disc = readDisc(in, flags >> 1);
  const int32_t sectors = disc.sectors();
  const int track = trackByte % disc.tracks();

  SimulatedDrive drive;
  drive.disc = &disc.frames;
  bool mustPass = true;
  for (const FaultRecord& r : records) {
    const int32_t at = r.a % sectors;
    switch (r.kind) {
      case 0: {
        const int length = 1 + r.b % 128;
        mustPass &= length <= 64;
        for (int32_t s = at; s < std::min(at + length, sectors); ++s) drive.jitter.pending.emplace(s, r.shift);
        break;
      }
      case 1:
        drive.jitter.randomFixed = 0, drive.jitter.randomMin = 1, drive.jitter.randomSamples = 8;
        switch (r.b % 4) {
          case 0: break;
          case 1: drive.jitter.randomMin = 300, drive.jitter.randomSamples = 2400; break;
          case 2: drive.jitter.randomFixed = r.shift; break;
          default: drive.jitter.randomFixed = -3; break;
        }
        // One shift on more than half of the reads shows the disc moved by it, read by a
        // drive that shifts the others back: no reader can tell the two apart.
        drive.jitter.randomShare = (r.a % (drive.jitter.randomFixed ? 51 : 91)) / 100.0;
        drive.jitter.seed = drive.jitter.state = uint64_t(r.b / 4);
        break;
      case 2:
        if (!drive.jitter.always.empty()) break;
        drive.jitter.always.insert(at, std::min(at + r.b % 1600, sectors - 1));
        drive.jitter.alwaysShift = r.shift;
        mustPass = false;
        break;
      case 3:
        drive.failing.lbas.insert(at, std::min(at + r.b % 4, sectors - 1));
        drive.failing.tries = 1 + r.b / 4 % (OverlapReader::kReadTries - 1);
        break;
      default:
        drive.bad.lbas.insert(at);
        mustPass = false;
        break;
    }
  }

  mustPass &= drive.jitter.randomShare <= 0.2;  // the last random record is the drive's

  const int32_t first = disc.starts[size_t(track)], last = disc.starts[size_t(track) + 1] - 1;
  const RipResult r = ripRange(drive, first, last, block);
  if (r.outcome == Outcome::Wrong || r.outcome == Outcome::Unfinished || (mustPass && r.outcome != Outcome::Exact)) {
    // What went wrong, for whoever runs the input again.
    std::fprintf(stderr, "sectors %d-%d of a %d-sector disc, block %d: %s (status %d) after %zu sectors, %d reads %s\n",
                 first, last, sectors, block, outcomeName(r.outcome), int(r.status), r.delivered / 2352, r.reads,
                 r.why.c_str());
    std::abort();
  }
  return 0;
}
