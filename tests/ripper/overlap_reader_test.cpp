// The jitter-correcting reader on shapes of disc and drive that once went wrong: each row
// is a disc made of kinds of audio, a drive with the virtual recorder's faults, and what
// the range must end with. Every sample is judged as it comes (reader_rip.h): a row that
// may fail may never deliver a sample that is not the disc's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ripper/overlap_reader.h"
#include "tests/ripper/reader_rip.h"
#include "tests/ripper/simulated_drive.h"

namespace qv::test {
namespace {

using ripper::OverlapReader;

constexpr int64_t kSecond = 44100;

// ---- discs -------------------------------------------------------------------------------

enum class Kind { Silence, Dc, Music, Square, Tone };

struct Part {
  Kind kind;
  int64_t frames;
  int period = 0;  // a square's or a tone's
};

// A disc of tracks, each parts one after another; music is noise (it places every read).
SyntheticDisc discOf(const std::vector<std::vector<Part>>& tracks) {
  std::mt19937 rng(5);
  SyntheticDisc d;
  for (const std::vector<Part>& track : tracks) {
    d.starts.push_back(d.sectors());
    for (const Part& p : track) {
      d.edges.push_back(int64_t(d.frames.size()));
      switch (p.kind) {
        case Kind::Silence: appendAudio(d.frames, Audio::Silence, p.frames, rng); break;
        case Kind::Dc: appendAudio(d.frames, Audio::Dc, p.frames, rng); break;
        case Kind::Music: appendAudio(d.frames, Audio::Noise, p.frames, rng); break;
        case Kind::Square: appendSquare(d.frames, p.frames, p.period, 0, 12000); break;
        case Kind::Tone: appendTone(d.frames, p.frames, p.period, 0.5, 12000); break;
      }
    }
    padToSector(d.frames);
  }
  d.starts.push_back(d.sectors());
  return d;
}

Part silence(double seconds) { return {Kind::Silence, int64_t(seconds * kSecond)}; }
Part dc(double seconds) { return {Kind::Dc, int64_t(seconds * kSecond)}; }
Part music(double seconds) { return {Kind::Music, int64_t(seconds * kSecond)}; }
Part square(double seconds, int period) { return {Kind::Square, int64_t(seconds * kSecond), period}; }
Part tone(double seconds, int period) { return {Kind::Tone, int64_t(seconds * kSecond), period}; }

// ---- rows --------------------------------------------------------------------------------

enum class Expect {
  Exact,     // the faults pass: Done, every sample the disc's
  NotWrong,  // Done and exact, or a clear failure; no sample that is not the disc's
  Error,     // Error naming the drive's one sector that never reads (see ripRange)
};

struct Row {
  std::string what;
  std::vector<std::vector<Part>> tracks;
  int track;  // the range: this track of the disc
  int block;
  std::function<void(SimulatedDrive&, const SyntheticDisc&)> faults;
  Expect expect = Expect::Exact;
  uint32_t generated = 0;  // when set, the disc is the property test's disc of this seed
};

void check(const Row& row) {
  SCOPED_TRACE(row.what + ", block " + std::to_string(row.block));
  const SyntheticDisc disc = row.generated ? makeSyntheticDisc(row.generated) : discOf(row.tracks);
  SimulatedDrive drive;
  drive.disc = &disc.frames;
  if (row.faults) row.faults(drive, disc);
  const int32_t first = disc.starts[size_t(row.track)], last = disc.starts[size_t(row.track) + 1] - 1;
  const RipResult r = ripRange(drive, first, last, row.block);
  const int32_t sectors = last - first + 1;
  EXPECT_NE(r.outcome, Outcome::Wrong) << r.why;
  EXPECT_NE(r.outcome, Outcome::Unfinished);
  switch (row.expect) {
    case Expect::Exact: EXPECT_EQ(r.outcome, Outcome::Exact) << "status " << int(r.status); break;
    case Expect::NotWrong: break;
    case Expect::Error:
      EXPECT_EQ(r.status, OverlapReader::Status::Error);
      EXPECT_EQ(r.outcome, Outcome::Failed);
      break;
  }
  // Samples come as they are read: nothing waits for the range's end, and not the whole
  // track is held. The reads stay within a few times the sectors (a read per sector is
  // what a long read at each one would cost).
  if (row.expect == Expect::Exact && !row.faults) {
    EXPECT_LE(r.longestBarren, 400);
    EXPECT_LE(r.reads, 3 * sectors + 2 * OverlapReader::kSettleSectors);
  }
  EXPECT_LE(r.mostHeld, int64_t(4 * OverlapReader::kSettleSectors) * kFramesPerSector);
}

// Sectors [from, to] shifted by `shift` the first time a read takes each (one-shot).
std::function<void(SimulatedDrive&, const SyntheticDisc&)> oneShot(int32_t from, int32_t to, int shift) {
  return [=](SimulatedDrive& d, const SyntheticDisc&) {
    for (int32_t s = from; s <= to; ++s) d.jitter.pending.emplace(s, shift);
  };
}

// The first `n` sectors of the range shifted one-shot.
std::function<void(SimulatedDrive&, const SyntheticDisc&)> oneShotAtStart(int track, int n, int shift) {
  return [=](SimulatedDrive& d, const SyntheticDisc& disc) {
    const int32_t first = disc.starts[size_t(track)];
    for (int32_t s = first; s < first + n; ++s) d.jitter.pending.emplace(s, shift);
  };
}

std::function<void(SimulatedDrive&, const SyntheticDisc&)> always(int32_t from, int32_t to, int shift) {
  return [=](SimulatedDrive& d, const SyntheticDisc&) {
    d.jitter.always.insert(from, to);
    d.jitter.alwaysShift = shift;
  };
}

std::function<void(SimulatedDrive&, const SyntheticDisc&)> randomShare(double share, int fixed, int from, int to,
                                                                      uint64_t seed) {
  return [=](SimulatedDrive& d, const SyntheticDisc&) {
    d.jitter.randomShare = share;
    d.jitter.randomFixed = fixed;
    d.jitter.randomMin = from;
    d.jitter.randomSamples = to;
    d.jitter.seed = d.jitter.state = seed;
  };
}

// A sector of the range (counted from its first) that fails `tries` times and then reads,
// or never reads (tries 0).
std::function<void(SimulatedDrive&, const SyntheticDisc&)> failing(int track, int32_t at, int tries) {
  return [=](SimulatedDrive& d, const SyntheticDisc& disc) {
    const int32_t s = disc.starts[size_t(track)] + at;
    if (tries == 0) {
      d.bad.lbas.insert(s);
    } else {
      d.failing.lbas.insert(s);
      d.failing.tries = tries;
    }
  };
}

std::function<void(SimulatedDrive&, const SyntheticDisc&)> both(std::function<void(SimulatedDrive&, const SyntheticDisc&)> a,
                                                                std::function<void(SimulatedDrive&, const SyntheticDisc&)> b) {
  return [=](SimulatedDrive& d, const SyntheticDisc& disc) { a(d, disc), b(d, disc); };
}

// A track opening with a short sound and seconds of silence (a count-in), between music.
const std::vector<std::vector<Part>> kCountIn = {{music(5)}, {music(0.2), silence(5), music(20)}, {music(5)}};
// One ending with silence and a short sound.
const std::vector<std::vector<Part>> kCountOut = {{music(5)}, {music(20), silence(5), music(0.2)}, {music(5)}};

std::vector<Row> cleanRows() {
  std::vector<Row> rows = {
      {"a short sound and 5 s of silence opening the track", kCountIn, 1, 26, nullptr},
      {"a short sound and 5 s of silence opening the track", kCountIn, 1, 15, nullptr},
      {"5 s of silence and a short sound ending the track", kCountOut, 1, 26, nullptr},
      {"a tone of period 1500 to the disc's last sector", {{music(5)}, {music(3), tone(10, 1500)}}, 1, 26, nullptr},
      {"a tone of period 147 to the disc's last sector", {{music(5)}, {music(3), tone(10, 147)}}, 1, 15, nullptr},
      {"a square of period 2352 to the disc's last sector", {{music(5)}, {music(3), square(10, 2352)}}, 1, 26, nullptr},
      {"a track that starts inside a tone of period 1500",
       {{music(5), tone(20, 1500)}, {tone(10, 1500), music(5)}, {music(3)}}, 1, 26, nullptr},
      {"a square whose last flat stretch is longer than its half period, then music",
       {{music(3)}, {music(3), square(2, 1000), {Kind::Silence, 2000}, music(3)}, {music(3)}}, 1, 26, nullptr},
      {"a tone of period 1999 between music", {{music(3)}, {music(3), tone(10, 1999), music(3)}, {music(3)}}, 1, 15,
       nullptr},
  };
  for (const int period : {294, 588, 1176, 2352})
    rows.push_back({"a square of period " + std::to_string(period) + " between music",
                    {{music(3)}, {music(3), square(10, period), music(3)}, {music(3)}}, 1, 26, nullptr});
  return rows;
}

TEST(OverlapReader, CleanDrivesGiveEveryShapeOfAudioExactly) {
  for (const Row& row : cleanRows()) check(row);
}

// Faults that pass: the range ends Done and exact.
TEST(OverlapReader, FaultsThatPassEndExact) {
  const std::vector<Row> rows = {
      {"a one-shot stretch of 64 sectors at the track's start, 1176 late", kCountIn, 1, 26, oneShotAtStart(1, 64, 1176)},
      {"a one-shot stretch of 64 sectors at the track's start, 7 early", kCountIn, 1, 15, oneShotAtStart(1, 64, -7)},
      {"a one-shot stretch of 20 sectors at the track's start, 2400 late", kCountIn, 1, 26, oneShotAtStart(1, 20, 2400)},
      {"one-shot stretches over the silence's end and in the music", kCountIn, 1, 26,
       both(oneShot(740, 800, -2352), oneShot(1200, 1263, 5))},
      {"a one-shot stretch of 63 sectors read in blocks of 64", kCountIn, 1, 64, oneShotAtStart(1, 63, 300)},
      {"a fifth of the reads shifted by -3", kCountIn, 1, 26, randomShare(0.2, -3, 1, 0, 11)},
      {"a fifth of the reads shifted by 300-2400", kCountIn, 1, 15, randomShare(0.2, 0, 300, 2400, 12)},
      {"a fifth of the reads shifted by 1-8", kCountOut, 1, 26, randomShare(0.2, 0, 1, 8, 13)},
      {"a sector that fails twice", kCountIn, 1, 15, failing(1, 40, 2)},
      {"a sector that fails seven times", kCountIn, 1, 26, failing(1, 3, OverlapReader::kReadTries - 1)},
      {"a drive that takes no read longer than 24 sectors", kCountIn, 1, 26,
       [](SimulatedDrive& d, const SyntheticDisc&) { d.longestTaken = 24; }},
      // The first read comes four sectors late; the track's end runs into a tone shorter
      // than a read, which a read from the segment's own frame would start before.
      {"the range's first read four sectors late, before a short tone", {{music(5)}, {music(3.534)},
       {tone(0.5, 1696), music(1)}}, 1, 15, oneShotAtStart(1, 40, 2352)},
      // Reads to the disc's end come early and show a short tone there as if it ran on to
      // the end (a generated disc: noise, then two short tones and silence).
      {"a one-shot stretch over the disc's last sectors, after a short tone", {}, 3, 15,
       oneShot(2209, 2270, -656), Expect::Exact, 73001},
      // Votes over a square that runs to the disc's end cannot tell places a period apart;
      // only the few reads that reach the disc's end can, and the shifted reads elsewhere
      // held the lead down (a generated disc: tones and squares to the disc's end).
      {"a fifth of the reads shifted by 300-2400, and a square of period 2352 to the disc's end", {}, 1, 26,
       both(randomShare(0.2, 0, 300, 2400, 901960889), oneShot(588, 621, 211)), Expect::Exact, 53001},
  };
  for (const Row& row : rows) check(row);
}

// Faults that may not pass: a clear failure, or the disc's samples; never others.
TEST(OverlapReader, FaultsThatMayNotPassNeverGiveOtherSamples) {
  // The first sound of a track that starts at sector 2400 after a silent gap.
  const std::vector<std::vector<Part>> afterGap = {{music(20), silence(12)}, {music(20), silence(2), music(10)}};
  const std::vector<Row> rows = {
      {"sectors 2400-3000 shifted by 5 on every read", afterGap, 1, 26, always(2400, 3000, 5), Expect::NotWrong},
      {"sectors 2400-3000 shifted by 5 on every read", afterGap, 1, 15, always(2400, 3000, 5), Expect::NotWrong},
      // The stretch begins 28 sectors after DC follows silence at a sector's start, and
      // covers a short sound further on and the start of the music after it.
      {"four sectors late on every read from 28 sectors into DC after silence", {{music(5), silence(10)},
       {dc(3), music(1), silence(3), music(10)}}, 1, 26, [](SimulatedDrive& d, const SyntheticDisc& disc) {
         d.jitter.always.insert(disc.starts[1] + 28, disc.starts[1] + 600);
         d.jitter.alwaysShift = 2352;
       }, Expect::NotWrong},
      // A short sound between silences longer than a read, all of it inside the stretch;
      // the stretch ends in the silence after it, near enough to the next sound to show.
      {"a short sound inside a stretch that ends just before the next sound", {{music(5), silence(10)},
       {music(0.8), silence(1.2), music(10)}}, 1, 26, [](SimulatedDrive& d, const SyntheticDisc& disc) {
         d.jitter.always.insert(disc.starts[1] - 100, disc.starts[1] + 100);
         d.jitter.alwaysShift = -465;
       }, Expect::NotWrong},
      {"sectors 1-100 near the disc's start shifted by 698 on every read", {{silence(0.5), music(10)}, {music(5)}}, 0,
       26, always(1, 100, 698), Expect::NotWrong},
      {"a one-shot stretch of 128 sectors at the track's start", kCountIn, 1, 26, oneShotAtStart(1, 128, 588),
       Expect::NotWrong},
      {"half of the reads shifted by -3", kCountIn, 1, 26, randomShare(0.5, -3, 1, 0, 21), Expect::NotWrong},
      // The disc opens with DC and then silence: reads of its first sectors look the same
      // from the true place and from one four sectors off (a generated disc).
      {"half of the reads four sectors late, on a disc that opens in DC", {}, 0, 26,
       randomShare(0.5, 2352, 1, 0, 3261136509), Expect::NotWrong, 42002},
      // A read of the disc's first sectors late by whole periods of the tone it opens with
      // shows what one in place shows; only the tone's end tells the two places apart.
      {"half of the reads four sectors late, on a disc that opens with a square of 588",
       {{square(0.4, 588), silence(6), music(3)}, {music(5)}}, 0, 15, randomShare(0.5, 2352, 1, 0, 3), Expect::NotWrong},
      {"half of the reads two sectors late, on a disc that opens with a tone of 1176",
       {{tone(0.4, 1176), dc(6), music(3)}, {music(5)}}, 0, 26, randomShare(0.5, 1176, 1, 0, 4), Expect::NotWrong},
      // Reads of the disc's first two sectors alone show the truth more often than not, and
      // now and then, shifted by the stretch's own amount, the stretch's place.
      {"sectors 2 on shifted by 7 on every read, and more than half of the reads by 1-8",
       {{music(1.0 / kSecond), square(0.3, 2352), silence(0.3)}}, 0, 15,
       both(always(2, 39, 7), randomShare(0.56, 0, 1, 8, 16346)), Expect::NotWrong},
      // Only the disc's first frame tells: a read that comes late shows silence there.
      {"sectors 2 on shifted by -1695 on every read, and 48 in 100 reads by 1784",
       {{music(1.0 / kSecond), silence(0.4), music(0.5), silence(0.8)}}, 0, 15,
       both(always(2, 126, -1695), randomShare(0.48, 1784, 1, 0, 260)), Expect::NotWrong},
      {"nine in ten reads shifted by 300-2400 from the disc's start", {{music(10)}, {music(5)}}, 0, 26,
       randomShare(0.9, 0, 300, 2400, 22), Expect::NotWrong},
      // Reading cannot begin before the range's first sector, and a read there that shows
      // only silence proves it only from the largest shift on.
      {"the sector before a range that opens in silence never reads", {{music(5)}, {silence(3), music(10)}, {music(5)}},
       1, 15, failing(1, -1, 0), Expect::NotWrong},
      // No read crosses the sector where the stretch begins: nothing shows the range
      // anywhere but moved.
      {"a sector before the range that never reads, where a stretch over the range begins",
       {{music(2.9)}, {silence(0.743), music(0.35)}}, 1, 15,
       both(both(failing(0, 18, 0), always(18, 300, 380)), randomShare(0.1, -3, 1, 0, 16383)), Expect::NotWrong},
      {"a sector that never reads", kCountIn, 1, 26, failing(1, 500, 0), Expect::Error},
      {"a sector that never reads, after one-shot stretches", kCountIn, 1, 15,
       both(failing(1, 500, 0), both(oneShot(740, 800, 1176), oneShot(380, 430, -40))), Expect::Error},
  };
  for (const Row& row : rows) check(row);
}

// A stretch over the range's first sectors is reported where the drive put it.
TEST(OverlapReader, ReportsWhereTheFirstReadsCameOff) {
  const SyntheticDisc disc = discOf(kCountIn);
  SimulatedDrive drive;
  drive.disc = &disc.frames;
  const int32_t first = disc.starts[1], last = disc.starts[2] - 1;
  oneShotAtStart(1, 10, 700)(drive, disc);
  const RipResult r = ripRange(drive, first, last, 26);
  EXPECT_EQ(r.outcome, Outcome::Exact);
  EXPECT_GE(r.jitters, 1);
  EXPECT_GE(r.lastJitterSector, uint32_t(first - 10));
  EXPECT_LT(r.lastJitterSector, uint32_t(first + 10 + OverlapReader::kReadSectors));
}

}  // namespace
}  // namespace qv::test
