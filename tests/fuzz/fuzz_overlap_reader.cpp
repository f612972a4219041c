// libFuzzer target for the ripper's jitter-correcting reader: the input chooses the audio of
// a small disc (kinds and lengths of its parts, where its tracks start), the drive's fault
// (a one-shot stretch, reads shifted at random, a stretch shifted forever; where, how long,
// by how much) and the block size. Whatever it chooses, every sample the reader delivers
// must be the disc's, Done must come only with the whole range, and the reads must stay
// bounded; anything else traps.
//
// Input: [flags] [fault: first, length, shift lo, shift hi, share, seed] then parts of
// three bytes each (kind, length lo, length hi in 16-frame steps); a part of kind 0xFF
// starts a new track.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ripper/overlap_reader.h"
#include "tests/ripper/simulated_drive.h"

using qv::ripper::OverlapReader;
using namespace qv::test;

namespace {

struct Input {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const uint8_t flags = in.byte();
  const int block = flags & 1 ? 26 : 15;
  const int faultKind = (flags >> 1) % 5;
  const int32_t faultFirst = in.byte() * 4;
  const int faultLength = 1 + in.byte() % 64;
  int shift = int16_t(uint16_t(in.byte() | in.byte() << 8)) % (OverlapReader::kMaxShift + 1);
  if (shift == 0) shift = 1;
  const double share = (in.byte() % 51) / 100.0;
  const uint32_t seed = in.byte();

  // The disc: at most 700 sectors, tracks of at least 20.
  SyntheticDisc disc;
  std::mt19937 rng(seed);
  disc.starts.push_back(0);
  while (in.at + 3 <= size && disc.frames.size() < size_t(650) * kFramesPerSector) {
    const uint8_t kind = in.byte();
    const int64_t frames = 1 + (int64_t(in.byte()) | int64_t(in.byte()) << 8) % 4096 * 16;
    if (kind == 0xFF) {
      const int32_t at = int32_t((disc.frames.size() + kFramesPerSector - 1) / kFramesPerSector);
      if (at - disc.starts.back() >= 20) {
        disc.frames.resize(size_t(at) * kFramesPerSector, disc.frames.empty() ? 0u : disc.frames.back());
        disc.starts.push_back(at);
      }
      continue;
    }
    appendAudio(disc.frames, Audio(kind % unsigned(Audio::Count)), std::min<int64_t>(frames, 44100 * 4), rng);
  }
  // Whole sectors, and room for the reader's held samples around its range.
  disc.frames.resize(std::max<size_t>((disc.frames.size() + kFramesPerSector - 1) / kFramesPerSector, 40) *
                         kFramesPerSector,
                     0u);
  if (disc.sectors() - disc.starts.back() < 20) disc.starts.pop_back();
  if (disc.starts.empty()) disc.starts.push_back(0);
  disc.starts.push_back(disc.sectors());
  const int track = int(seed % unsigned(disc.tracks()));

  SimulatedDrive drive;
  drive.disc = &disc.frames;
  drive.rng.seed(seed);
  switch (faultKind) {
    case 0: drive.fault = Fault::Clean; break;
    case 1:
    case 2:
      drive.fault = faultKind == 1 ? Fault::OneShot : Fault::OneShotAll;
      for (int32_t s = faultFirst; s < faultFirst + faultLength; ++s) drive.pending[s] = shift;
      break;
    case 3:
      drive.fault = Fault::Random;
      drive.share = share;
      drive.shifts = {shift, -shift, shift / 2 ? shift / 2 : 1};
      break;
    default:
      drive.fault = Fault::Permanent;
      drive.stretchFirst = faultFirst;
      drive.stretchLast = faultFirst + faultLength - 1;
      drive.stretchShift = shift;
      break;
  }

  const int32_t first = disc.starts[size_t(track)], last = disc.starts[size_t(track) + 1] - 1;
  OverlapReader reader([&](int32_t lba, int n, uint8_t* out) { return drive.read(lba, n, out); }, first, last, block);
  // A stretch shifted forever that no reading can tell from another disc may deliver that
  // disc's samples (see apparentDisc); any other sample that is not the disc's traps.
  const int longestRead = std::max<int>(OverlapReader::kLongSectors, block + OverlapReader::kLeadSectors);
  SampleJudge judge(drive, longestRead, first);
  const size_t total = size_t(last - first + 1) * 2352;
  std::vector<uint8_t> out;
  for (int calls = 0;; ++calls) {
    const size_t before = out.size();
    const OverlapReader::Status s = reader.next(out);
    if (out.size() > total || out.size() - before > size_t(reader.maxChunkBytes())) std::abort();
    if (drive.longestRead > longestRead) std::abort();  // a read the judge does not cover
    if (out.size() > before && !judge.take(out.data() + before, out.size() - before)) std::abort();  // not the disc's
    if (s == OverlapReader::Status::Done) {
      if (out.size() != total) std::abort();  // done with part of the range
      break;
    }
    if (s == OverlapReader::Status::Error || s == OverlapReader::Status::Lost) {
      if (reader.failedSector() < first || reader.failedSector() > last) std::abort();
      break;
    }
    // Bounded: far more reads than the reader allows itself.
    if (drive.reads > 2000 + 80 * (last - first + 1) || calls > 1000000) std::abort();
  }
  return 0;
}
