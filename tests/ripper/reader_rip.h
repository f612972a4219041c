#pragma once
// Rips one range with the jitter-correcting reader from a simulated drive and judges every
// sample as it comes, together with the bounds every call must keep.
#include <algorithm>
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
  std::string why;             // for a Wrong outcome: what broke
};

inline RipResult ripRange(SimulatedDrive& drive, int32_t first, int32_t last, int block) {
  using ripper::OverlapReader;
  OverlapReader reader([&](int32_t lba, int n, uint8_t* out) { return drive.read(lba, n, out); }, first, last, block, 0,
                       drive.sectors());
  SampleJudge judge(drive, OverlapReader::kReadSectors, first);
  const size_t total = size_t(last - first + 1) * 2352;
  RipResult r;
  std::vector<uint8_t> out;
  int barrenFrom = 0;
  const auto wrong = [&](std::string why) {
    r.outcome = Outcome::Wrong;
    r.why = std::move(why);
    r.delivered = judge.taken();
    r.reads = drive.reads;
    return r;
  };
  // Far more calls than a bounded reader needs: more means it does not end.
  for (int calls = 0; calls < 400000; ++calls) {
    out.clear();
    const int before = drive.reads;
    r.status = reader.next(out);
    if (drive.reads - before > OverlapReader::kReadsPerCall) return wrong("a call made too many reads");
    if (out.size() > size_t(reader.maxChunkBytes()) || judge.taken() + out.size() > total)
      return wrong("a call delivered too much");
    if (drive.longestRead > OverlapReader::kReadSectors) return wrong("a read longer than the longest");
    if (!out.empty() && !judge.take(out.data(), out.size())) return wrong("samples that are not the disc's");
    r.mostHeld = std::max(r.mostHeld, reader.heldFrames());
    if (!out.empty()) barrenFrom = drive.reads;
    r.longestBarren = std::max(r.longestBarren, drive.reads - barrenFrom);
    if (r.status == OverlapReader::Status::Done) {
      if (judge.taken() != total) return wrong("Done before the range's end");
      r.outcome = judge.exact() ? Outcome::Exact : Outcome::Excused;
      break;
    }
    if (r.status == OverlapReader::Status::Error) {
      const int32_t s = reader.failedSector();
      if (!drive.bad.lbas.count(s) && !drive.failing.lbas.count(s)) return wrong("an error naming a sector that reads");
      r.outcome = judge.exact() ? Outcome::Failed : Outcome::Excused;
      break;
    }
    if (r.status == OverlapReader::Status::Lost) {
      if (reader.failedSector() != first + int32_t(judge.taken() / 2352))
        return wrong("Lost naming sector " + std::to_string(reader.failedSector()) + ", not where the samples stop");
      r.outcome = judge.exact() ? Outcome::Failed : Outcome::Excused;
      break;
    }
  }
  r.delivered = judge.taken();
  r.reads = drive.reads;
  return r;
}

}  // namespace qv::test
