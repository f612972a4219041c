// Jitter correction on a drive made of a function: reads that start a few samples off
// (once, or every time at a place), reads that fail, data that cannot be followed, and
// overlaps that fit several places (digital silence, a repeating pattern).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "ripper/overlap_reader.h"

namespace qv::ripper {
namespace {

constexpr int32_t kSectors = 200;

std::vector<uint8_t> noise() {
  static const std::vector<uint8_t> made = [] {
    std::vector<uint8_t> d(size_t(kSectors) * 2352);
    std::mt19937 rng(7);
    for (auto& b : d) b = uint8_t(rng());
    return d;
  }();
  return made;
}

// Noise with stretches of digital silence and of a pattern that repeats every 100
// samples, in sectors: noise, silence longer than any overlap, noise, a short silence,
// noise, the pattern, noise.
std::vector<uint8_t> withSilence() {
  std::vector<uint8_t> d = noise();
  auto fill = [&](int32_t from, int32_t to, auto value) {
    for (int64_t i = int64_t(from) * 588; i < int64_t(to) * 588; ++i)
      for (int b = 0; b < 4; ++b) d[size_t(i * 4 + b)] = value(i, b);
  };
  fill(40, 90, [](int64_t, int) { return uint8_t(0); });
  fill(130, 134, [](int64_t, int) { return uint8_t(0); });
  fill(150, 180, [](int64_t i, int b) { return uint8_t((i % 100) * 2 + b); });
  return d;
}

struct FakeDrive {
  std::vector<uint8_t> disc = noise();
  // As the virtual recorder's fault: a read that covers one of these sectors starts
  // that many samples away, once per sector, one sector per read.
  std::map<int32_t, int> shiftOnce;
  std::map<int32_t, int> shiftAlways; // lba -> samples, fires every time
  std::set<int32_t> unreadable;
  int reads = 0;

  bool read(int32_t lba, int count, uint8_t* out) {
    ++reads;
    int shift = 0;
    for (int32_t s = lba; s < lba + count; ++s) {
      if (unreadable.count(s)) return false;
      if (auto it = shiftAlways.find(s); it != shiftAlways.end()) shift = it->second;
    }
    if (auto it = shiftOnce.lower_bound(lba); it != shiftOnce.end() && it->first < lba + count) {
      shift = it->second;
      shiftOnce.erase(it);
    }
    const int64_t from = int64_t(lba) * 2352 + shift * 4;
    const int64_t bytes = int64_t(count) * 2352;
    // Outside the disc reads zeros.
    const int64_t lo = std::clamp<int64_t>(-from, 0, bytes);
    const int64_t hi = std::clamp<int64_t>(int64_t(disc.size()) - from, lo, bytes);
    std::fill(out, out + lo, uint8_t(0));
    std::copy(disc.begin() + (from + lo), disc.begin() + (from + hi), out + lo);
    std::fill(out + hi, out + bytes, uint8_t(0));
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
    EXPECT_LT(res.calls, 100000);
    if (res.calls >= 100000) break;
    const size_t before = res.data.size();
    res.last = r.next(res.data);
    EXPECT_LE(res.data.size() - before, size_t(r.maxChunkBytes()));
    if (res.last == OverlapReader::Status::Jitter) ++res.jitters;
    if (res.last != OverlapReader::Status::Data && res.last != OverlapReader::Status::Jitter) break;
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
      // The range's first reading sets the frame the others are placed in: when it was the
      // shifted one, the readings placed after it are the ones reported.
      {"first block", {{3, 5}}, {}, 0},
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
    // Every fault is reported; a reading shifted every time may be met more than once.
    EXPECT_GE(r.jitters, c.jitters);
    EXPECT_TRUE(r.data == slice(d, 0, 180));
  }
}

TEST(OverlapReader, UnreadableAndUnfollowableEndInError) {
  FakeDrive bad;
  bad.unreadable = {100};
  Result r = ripAll(bad, 0, 199);
  EXPECT_EQ(r.last, OverlapReader::Status::Error);
  EXPECT_LT(bad.reads, 80);

  // A shift far beyond any a drive makes, every time: the samples there are never found.
  FakeDrive lost;
  lost.shiftAlways = {{80, 20000}};
  r = ripAll(lost, 0, 199);
  EXPECT_EQ(r.last, OverlapReader::Status::Lost);
  EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), lost.disc.begin()));
}

TEST(OverlapReader, AnErrorNamesTheSectorThatFails) {
  FakeDrive bad;
  bad.unreadable = {117};
  OverlapReader r([&](int32_t lba, int count, uint8_t* out) { return bad.read(lba, count, out); }, 0, 199, 26);
  std::vector<uint8_t> out;
  OverlapReader::Status s;
  while ((s = r.next(out)) == OverlapReader::Status::Data || s == OverlapReader::Status::Jitter) {
  }
  EXPECT_EQ(s, OverlapReader::Status::Error);
  EXPECT_EQ(r.failedSector(), 117);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), bad.disc.begin()));
  EXPECT_LE(out.size(), size_t(117) * 2352);
}

// Reads shifted where the delivered samples are silence or repeat within the search
// range: the samples delivered are the disc's, at both edges of every stretch, for
// shifts either way.
TEST(OverlapReader, SilenceAndRepeatsPlaceNothingShifted) {
  struct Case {
    const char* what;
    std::vector<int32_t> at;
  } places[] = {
      {"sound to long silence", {40, 41, 42}},
      {"inside long silence", {60, 70}},
      {"long silence to sound", {88, 89, 90, 91}},
      {"short silence", {129, 130, 133, 134}},
      {"into the pattern", {150, 151}},
      {"inside the pattern", {165}},
      {"pattern to sound", {179, 180, 181}},
      {"the first block", {0}},
  };
  for (const Case& c : places)
    for (int shift : {3, -3, 1, -1, 40, -250}) {
      SCOPED_TRACE(std::string(c.what) + " by " + std::to_string(shift));
      FakeDrive d;
      d.disc = withSilence();
      for (int32_t lba : c.at) d.shiftOnce[lba] = shift;
      const Result r = ripAll(d, 0, 199);
      EXPECT_EQ(r.last, OverlapReader::Status::Done);
      EXPECT_TRUE(r.data == slice(d, 0, 199));
      EXPECT_LE(r.jitters, int(c.at.size()) * 2);
    }
}

// Runs of reads shifted the same way (every read covering one of many sectors): readings
// that agree are no proof there, so the block is placed from the samples delivered
// before the silence, with one long read.
TEST(OverlapReader, RunsOfShiftedReadsOverSilence) {
  for (int shift : {3, -3})
    for (auto [from, to] : std::vector<std::pair<int32_t, int32_t>>{{60, 89}, {80, 95}, {38, 45}, {125, 140}}) {
      SCOPED_TRACE(std::to_string(from) + "-" + std::to_string(to) + " by " + std::to_string(shift));
      FakeDrive d;
      d.disc = withSilence();
      for (int32_t lba = from; lba <= to; ++lba) d.shiftOnce[lba] = shift;
      const Result r = ripAll(d, 0, 199);
      EXPECT_EQ(r.last, OverlapReader::Status::Done);
      EXPECT_TRUE(r.data == slice(d, 0, 199));
    }
}

// A drive that refuses long reads: after silence longer than a block, two agreeing
// readings place the block.
TEST(OverlapReader, ADriveWithoutLongReadsStillGivesTheDisc) {
  for (int shift : {3, -3}) {
    FakeDrive d;
    d.disc = withSilence();
    d.shiftOnce = {{89, shift}, {90, shift}};
    OverlapReader r([&](int32_t lba, int count, uint8_t* out) { return count <= 26 && d.read(lba, count, out); }, 0,
                    199, 26);
    std::vector<uint8_t> out;
    OverlapReader::Status s;
    int calls = 0;
    while (((s = r.next(out)) == OverlapReader::Status::Data || s == OverlapReader::Status::Jitter) && ++calls < 100000) {
    }
    EXPECT_EQ(s, OverlapReader::Status::Done);
    EXPECT_TRUE(out == slice(d, 0, 199));
  }
}

// A range that starts with 120 sectors of digital silence, and every run of one to three
// reads shifted alike from a block before its first sound to 3 sectors after: the range
// ends with the disc's samples, or as lost at a sector, never with other samples.
TEST(OverlapReader, JitterPatternsAtTheFirstSoundGiveTheDiscOrLost) {
  int lostCount = 0, patterns = 0;
  for (int shift : {1, -1, 3, -3, 40})
    for (int32_t from = 100; from <= 123; ++from)
      for (int run = 1; run <= 3; ++run) {
        FakeDrive d;
        std::fill(d.disc.begin(), d.disc.begin() + 120 * 2352, uint8_t(0));
        for (int32_t lba = from; lba < from + run; ++lba) d.shiftOnce[lba] = shift;
        OverlapReader r([&](int32_t lba, int count, uint8_t* out) { return d.read(lba, count, out); }, 0, 139, 26);
        std::vector<uint8_t> out;
        OverlapReader::Status s;
        int calls = 0;
        while (((s = r.next(out)) == OverlapReader::Status::Data || s == OverlapReader::Status::Jitter) &&
               ++calls < 100000) {
        }
        ++patterns;
        SCOPED_TRACE(std::to_string(from) + "+" + std::to_string(run) + " by " + std::to_string(shift));
        if (s == OverlapReader::Status::Lost) {
          ++lostCount;
          EXPECT_GE(r.failedSector(), 0);
          EXPECT_LT(r.failedSector(), 140);
        } else {
          EXPECT_EQ(s, OverlapReader::Status::Done);
          EXPECT_TRUE(out == slice(d, 0, 139));
        }
      }
  std::printf("%d of %d patterns ended as lost\n", lostCount, patterns);
}

// A drive that shifts every read over the first sound after silence: the readings of
// windows clear of that sector outnumber those over it, so the range ends with the disc's
// samples; had they not, it would end as lost where the sound begins, never shifted.
TEST(OverlapReader, SoundShiftedEveryTimeGivesTheDiscOrIsLostWhereItBegins) {
  for (int shift : {3, -3}) {
    SCOPED_TRACE(shift);
    FakeDrive d;
    std::fill(d.disc.begin(), d.disc.begin() + 120 * 2352, uint8_t(0));
    d.shiftAlways = {{120, shift}};
    OverlapReader r([&](int32_t lba, int count, uint8_t* out) { return d.read(lba, count, out); }, 0, 199, 26);
    std::vector<uint8_t> out;
    OverlapReader::Status s;
    int calls = 0;
    while (((s = r.next(out)) == OverlapReader::Status::Data || s == OverlapReader::Status::Jitter) && ++calls < 100000) {
    }
    EXPECT_TRUE(std::equal(out.begin(), out.end(), d.disc.begin()));
    if (s == OverlapReader::Status::Lost) {
      // Where the proven silence ends: up to twice the largest shift before the sound.
      EXPECT_GE(r.failedSector(), 119 - 2 * OverlapReader::kMaxShift / 588);
      EXPECT_LE(r.failedSector(), 120);
    } else {
      EXPECT_EQ(s, OverlapReader::Status::Done);
      EXPECT_EQ(out.size(), size_t(200) * 2352);
    }
  }
}

// Audio that repeats every 1197 samples (sectors 40-70), then noise: a retry read 640
// samples late puts a copy of the overlap inside the search range, one period from the
// true place. That placement disagrees with the first reading's, so it is no match: the
// samples delivered are the disc's.
TEST(OverlapReader, APeriodicCopyOfTheOverlapPlacesNothing) {
  for (int32_t at : {52, 55, 58}) {
    SCOPED_TRACE(at);
    FakeDrive d;
    for (int64_t i = 40 * 588 + 1197; i < 70 * 588; ++i)
      std::copy_n(d.disc.begin() + (i - 1197) * 4, 4, d.disc.begin() + i * 4);
    // The first read over `at` is 3 samples late, the next one 640.
    d.shiftOnce = {{at, 3}, {at + 1, 640}};
    const Result r = ripAll(d, 0, 120);
    EXPECT_EQ(r.last, OverlapReader::Status::Done);
    EXPECT_TRUE(r.data == slice(d, 0, 120));
  }
}

// Where everything delivered is silence (a track that starts silent), only readings that
// agree place the sound after it; a drive whose readings there keep flipping either way
// ends the range with the disc's samples (windows clear of that sector outvote it) or as
// lost, never with shifted samples.
TEST(OverlapReader, ReadingsThatNeverAgreeGiveTheDiscOrLost) {
  FakeDrive d;
  d.disc = withSilence();
  std::fill(d.disc.begin(), d.disc.begin() + 90 * 2352, uint8_t(0));
  int flip = 0;
  OverlapReader r(
      [&](int32_t lba, int count, uint8_t* out) {
        if (lba <= 89 && lba + count > 89) d.shiftOnce[lba] = (++flip % 2) ? 2 : -2;
        return d.read(lba, count, out);
      },
      0, 199, 26);
  std::vector<uint8_t> out;
  OverlapReader::Status s;
  int calls = 0;
  while (((s = r.next(out)) == OverlapReader::Status::Data || s == OverlapReader::Status::Jitter) && ++calls < 100000) {
  }
  EXPECT_TRUE(std::equal(out.begin(), out.end(), d.disc.begin()));
  if (s == OverlapReader::Status::Lost) EXPECT_LE(out.size(), size_t(90) * 2352);
  else EXPECT_EQ(out.size(), size_t(200) * 2352);
}

}  // namespace
}  // namespace qv::ripper
