// Jitter correction on a drive made of a function: reads that start a few samples off
// (once, or every time at a place), reads that fail, and data that cannot be followed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>

#include "ripper/overlap_reader.h"

namespace qv::ripper {
namespace {

constexpr int32_t kSectors = 200;

std::vector<uint8_t> noise() {
  std::vector<uint8_t> d(size_t(kSectors) * 2352);
  std::mt19937 rng(7);
  for (auto& b : d) b = uint8_t(rng());
  return d;
}

struct FakeDrive {
  std::vector<uint8_t> disc = noise();
  std::map<int32_t, int> shiftOnce;   // lba -> samples, fires once
  std::map<int32_t, int> shiftAlways; // lba -> samples, fires every time
  std::set<int32_t> unreadable;
  int reads = 0;

  bool read(int32_t lba, int count, uint8_t* out) {
    ++reads;
    int shift = 0;
    for (int32_t s = lba; s < lba + count; ++s) {
      if (unreadable.count(s)) return false;
      if (auto it = shiftOnce.find(s); it != shiftOnce.end()) {
        shift = it->second;
        shiftOnce.erase(it);
      }
      if (auto it = shiftAlways.find(s); it != shiftAlways.end()) shift = it->second;
    }
    const int64_t from = int64_t(lba) * 2352 + shift * 4;
    for (int64_t i = 0; i < int64_t(count) * 2352; ++i) {
      const int64_t at = from + i;
      out[i] = at >= 0 && at < int64_t(disc.size()) ? disc[size_t(at)] : 0;
    }
    return true;
  }
};

struct Result {
  std::vector<uint8_t> data;
  OverlapReader::Status last;
  int jitters = 0;
  int calls = 0;
};

Result ripAll(FakeDrive& drive, int32_t first, int32_t last) {
  OverlapReader r([&](int32_t lba, int count, uint8_t* out) { return drive.read(lba, count, out); }, first, last, 26);
  Result res;
  for (;;) {
    ++res.calls;
    EXPECT_LT(res.calls, 1000);
    if (res.calls >= 1000) break;
    const size_t before = res.data.size();
    res.last = r.next(res.data);
    EXPECT_LE(res.data.size() - before, size_t(r.maxChunkBytes()));
    if (res.last == OverlapReader::Status::Jitter) ++res.jitters;
    if (res.last == OverlapReader::Status::Done || res.last == OverlapReader::Status::Error) break;
  }
  EXPECT_EQ(r.jitterErrors(), res.jitters);
  return res;
}

std::vector<uint8_t> slice(const FakeDrive& d, int32_t first, int32_t last) {
  return {d.disc.begin() + first * 2352, d.disc.begin() + (last + 1) * 2352};
}

TEST(OverlapReader, DeliversTheRangeExactly) {
  for (auto [first, last] : std::vector<std::pair<int32_t, int32_t>>{{0, 199}, {10, 10}, {5, 30}, {17, 120}}) {
    FakeDrive d;
    const Result r = ripAll(d, first, last);
    EXPECT_EQ(r.last, OverlapReader::Status::Done);
    EXPECT_EQ(r.jitters, 0);
    EXPECT_EQ(r.data, slice(d, first, last)) << first << ".." << last;
  }
}

TEST(OverlapReader, CorrectsShiftedReads) {
  struct Case {
    const char* what;
    std::map<int32_t, int> once, always;
    int jitters;
  } cases[] = {
      {"late once", {{60, 3}}, {}, 1},
      {"early once", {{90, -7}}, {}, 1},
      {"two places", {{40, 2}, {150, -2}}, {}, 2},
      {"first block", {{3, 5}}, {}, 1},
      {"late every time", {}, {{70, 4}}, 1},
      {"early every time", {}, {{110, -250}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDrive d;
    d.shiftOnce = c.once;
    d.shiftAlways = c.always;
    const Result r = ripAll(d, 0, 180);
    EXPECT_EQ(r.last, OverlapReader::Status::Done);
    EXPECT_EQ(r.jitters, c.jitters);
    EXPECT_EQ(r.data, slice(d, 0, 180));
  }
}

TEST(OverlapReader, UnreadableAndUnfollowableEndInError) {
  FakeDrive bad;
  bad.unreadable = {100};
  Result r = ripAll(bad, 0, 199);
  EXPECT_EQ(r.last, OverlapReader::Status::Error);
  EXPECT_LT(bad.reads, 40);

  // A shift beyond the search window every time: the samples are never found again.
  FakeDrive lost;
  lost.shiftAlways = {{80, 2000}};
  r = ripAll(lost, 0, 199);
  EXPECT_EQ(r.last, OverlapReader::Status::Error);
}

}  // namespace
}  // namespace qv::ripper
