#pragma once
// Rips one range with the jitter-correcting reader from a simulated drive and judges every
// sample as it comes, together with the bounds every call must keep.
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "ripper/overlap_reader.h"
#include "tests/ripper/simulated_drive.h"

namespace qv::test {

// Excused: samples of the apparent disc (see apparentDisc), which no read can tell apart.
enum class Outcome { Exact, Failed, Excused, Wrong, Unfinished };

inline const char* outcomeName(Outcome o) {
  switch (o) {
    case Outcome::Exact: return "exact";
    case Outcome::Failed: return "failed clearly";
    case Outcome::Excused: return "excused";
    case Outcome::Wrong: return "WRONG";
    case Outcome::Unfinished: return "unfinished";
  }
  return "?";
}

struct RipResult {
  Outcome outcome = Outcome::Unfinished;
  ripper::OverlapReader::Status status = ripper::OverlapReader::Status::Data;
  size_t delivered = 0;
  int reads = 0;
  int64_t mostHeld = 0;        // the most frames held at once
  int longestBarren = 0;       // the most reads in a row that delivered nothing
  int jitters = 0;             // jitters the reader reported
  uint32_t lastJitterSector = 0;
  std::string why;             // for a Wrong outcome: what broke
};

inline RipResult ripRange(SimulatedDrive& drive, int32_t first, int32_t last, int block) {
  using ripper::OverlapReader;
  OverlapReader reader([&](int32_t lba, int n, uint8_t* out) { return drive.read(lba, n, out); }, first, last, block, 0,
                       drive.sectors());
  const size_t total = size_t(last - first + 1) * 2352;
  RipResult r;
  std::vector<uint8_t> out;
  std::vector<uint32_t> got;  // every sample delivered
  const auto disc = reinterpret_cast<const uint8_t*>(drive.disc->data()) + size_t(first) * 2352;
  bool exact = true;
  // Samples not the disc's: the apparent disc's, or wrong.
  const auto judged = [&](Outcome ok) {
    if (exact) return ok;
    if (excusedByAnotherStretch(drive, OverlapReader::kReadSectors, int64_t(first) * kFramesPerSector, got))
      return Outcome::Excused;
    const int64_t base = int64_t(first) * kFramesPerSector;
    int64_t wrongAt = 0;
    while (got[size_t(wrongAt)] == (*drive.disc)[size_t(base + wrongAt)]) ++wrongAt;
    r.why = "from frame " + std::to_string(base + wrongAt) + " (sector " + std::to_string((base + wrongAt) / 588) + ")";
    return Outcome::Wrong;
  };
  int barrenFrom = 0;
  const auto wrong = [&](std::string why) {
    r.outcome = Outcome::Wrong;
    r.why = std::move(why);
    r.delivered = got.size() * 4;
    r.reads = drive.reads;
    return r;
  };
  // Far more calls than a bounded reader needs: more means it does not end.
  for (int calls = 0; calls < 400000; ++calls) {
    out.clear();
    const int before = drive.reads;
    r.status = reader.next(out);
    if (drive.reads - before > OverlapReader::kReadsPerCall) return wrong("a call made too many reads");
    if (out.size() > size_t(reader.maxChunkBytes()) || got.size() * 4 + out.size() > total)
      return wrong("a call delivered too much");
    if (drive.longestRead > OverlapReader::kReadSectors) return wrong("a read longer than the longest");
    if (!out.empty() && std::memcmp(out.data(), disc + got.size() * 4, out.size()) != 0) exact = false;
    const auto* frames = reinterpret_cast<const uint32_t*>(out.data());
    got.insert(got.end(), frames, frames + out.size() / 4);
    r.mostHeld = std::max(r.mostHeld, reader.heldFrames());
    if (!out.empty()) barrenFrom = drive.reads;
    r.longestBarren = std::max(r.longestBarren, drive.reads - barrenFrom);
    if (r.status == OverlapReader::Status::Done) {
      if (got.size() * 4 != total) return wrong("Done before the range's end");
      r.outcome = judged(Outcome::Exact);
      if (r.outcome == Outcome::Wrong) r.why = "samples that are not the disc's " + r.why;
      break;
    }
    if (r.status == OverlapReader::Status::Error) {
      const int32_t s = reader.failedSector();
      if (!drive.bad.lbas.count(s) && !drive.failing.lbas.count(s)) return wrong("an error naming a sector that reads");
      r.outcome = judged(Outcome::Failed);
      if (r.outcome == Outcome::Wrong) r.why = "samples that are not the disc's before the error " + r.why;
      break;
    }
    if (r.status == OverlapReader::Status::Lost) {
      if (reader.failedSector() != first + int32_t(got.size() / kFramesPerSector))
        return wrong("Lost naming sector " + std::to_string(reader.failedSector()) + ", not where the samples stop");
      r.outcome = judged(Outcome::Failed);
      if (r.outcome == Outcome::Wrong) r.why = "samples that are not the disc's before it was lost " + r.why;
      break;
    }
  }
  r.delivered = got.size() * 4;
  r.reads = drive.reads;
  r.jitters = reader.jitterErrors();
  r.lastJitterSector = reader.lastJitterSector();
  return r;
}

}  // namespace qv::test
