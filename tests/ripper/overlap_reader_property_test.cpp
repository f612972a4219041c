// The jitter-correcting reader's property, over drives and discs made by a seeded
// generator: whatever the drive does, every sample delivered is the disc's, and the range
// ends Done only when all of it was delivered. Faults that pass (one-shot stretches, a
// drive that shifts up to a fifth of its reads) must end Done; faults that never pass (a
// stretch shifted forever, half the reads shifted) may end Lost or Error instead.
//
// QV_READER_DRIVES=<n> runs n drives (default 250; ./test.sh also runs 2,000 in an optimised
// build); QV_READER_SEED=<s> another series.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ripper/overlap_reader.h"
#include "tests/ripper/simulated_drive.h"

namespace qv::test {
namespace {

using ripper::OverlapReader;

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// A shift of up to the largest a drive makes; for a tone, sometimes a multiple of its
// period (a reading shifted so lands on a copy of what it should show).
int drawShift(std::mt19937& rng, int period) {
  if (period > 1 && rng() % 2 == 0) {
    const int k = 1 + int(rng() % 3);
    if (k * period <= OverlapReader::kMaxShift) return (rng() % 2 ? 1 : -1) * k * period;
  }
  const int band = int(rng() % 4);
  const int magnitude = band < 2 ? 1 + int(rng() % 8) : band == 2 ? 9 + int(rng() % 580) : 589 + int(rng() % 1812);
  return (rng() % 2 ? 1 : -1) * magnitude;
}

struct Case {
  Fault fault;
  bool mustFinish;  // the fault passes: the range must end Done
  std::string what;
};

// Makes the drive's fault around an edge of the disc: a track's start or end, a change of
// audio, or anywhere.
Case makeFault(SimulatedDrive& drive, const SyntheticDisc& disc, int track, std::mt19937& rng) {
  const int32_t first = disc.starts[size_t(track)], end = disc.starts[size_t(track) + 1];
  int64_t edge = 0;
  int period = 0;
  switch (rng() % 4) {
    case 0: edge = int64_t(first) * kFramesPerSector; break;
    case 1: edge = int64_t(end) * kFramesPerSector; break;
    case 2: {
      const size_t i = rng() % disc.edges.size();
      edge = disc.edges[i];
      period = disc.periods[i];
      break;
    }
    default: edge = (int64_t(first) + int64_t(rng() % uint32_t(end - first))) * kFramesPerSector; break;
  }
  const int32_t at = int32_t(edge / kFramesPerSector);
  const int length = 1 + int(rng() % 64);
  const int32_t from = std::max<int32_t>(0, at - int32_t(rng() % uint32_t(length)));
  const int32_t to = std::min(disc.sectors() - 1, from + length - 1);
  const int kind = int(rng() % 10);
  Case c;
  if (kind < 3) {
    c.fault = kind < 2 ? Fault::OneShot : Fault::OneShotAll;
    const int shift = drawShift(rng, period);
    for (int32_t s = from; s <= to; ++s) drive.pending[s] = shift;
    // Now and then a second stretch elsewhere, shifted another way.
    if (rng() % 3 == 0) {
      const int32_t other = std::max<int32_t>(0, first + int32_t(rng() % uint32_t(end - first)) - 32);
      const int shift2 = -shift + (shift > 0 ? -1 : 1);
      for (int32_t s = other; s < std::min(disc.sectors(), other + 1 + int32_t(rng() % 64)); ++s)
        if (!drive.pending.count(s)) drive.pending[s] = shift2;
    }
    c.mustFinish = true;
    c.what = "one-shot " + std::to_string(from) + "-" + std::to_string(to) + " by " + std::to_string(shift);
  } else if (kind < 6) {
    c.fault = Fault::Random;
    const bool half = kind == 5;
    drive.share = half ? 0.5 : 0.02 + (rng() % 19) / 100.0;
    if (rng() % 2) drive.shifts = {-3};
    else
      for (int s = 1; s <= 8; ++s) drive.shifts.insert(drive.shifts.end(), {s, -s});
    drive.rng.seed(rng());
    c.mustFinish = !half;
    c.what = "random " + std::to_string(drive.share) + (drive.shifts.size() == 1 ? " by -3" : " by 1-8");
  } else if (kind < 8) {
    c.fault = Fault::Permanent;
    drive.stretchFirst = from;
    drive.stretchLast = to;
    drive.stretchShift = drawShift(rng, period);
    c.mustFinish = false;
    c.what = "always " + std::to_string(from) + "-" + std::to_string(to) + " by " + std::to_string(drive.stretchShift);
  } else {
    c.fault = Fault::Clean;
    c.mustFinish = true;
    c.what = "clean";
  }
  return c;
}

// Excused: a stretch shifted forever that no reading can tell from another disc, and that
// disc's samples delivered (see apparentDisc).
enum class Outcome { Exact, Failed, Excused, Wrong, Unfinished };

struct RipResult {
  Outcome outcome;
  OverlapReader::Status status;
  size_t delivered;
};

// Rips the track and judges every sample delivered, chunk by chunk as it comes.
RipResult rip(SimulatedDrive& drive, const SyntheticDisc& disc, int track, int block) {
  const int32_t first = disc.starts[size_t(track)], last = disc.starts[size_t(track) + 1] - 1;
  OverlapReader reader([&](int32_t lba, int n, uint8_t* out) { return drive.read(lba, n, out); }, first, last, block);
  std::vector<uint8_t> out;
  const int longestRead = std::max<int>(OverlapReader::kLongSectors, block + OverlapReader::kLeadSectors);
  SampleJudge judge(drive, longestRead, first);
  const size_t total = size_t(last - first + 1) * 2352;
  OverlapReader::Status s = OverlapReader::Status::Data;
  // Far more calls than any bounded reader needs: more means it does not end.
  for (int calls = 0; calls < 200000; ++calls) {
    out.clear();
    s = reader.next(out);
    if (out.size() > size_t(reader.maxChunkBytes()) || judge.taken() + out.size() > total ||
        drive.longestRead > longestRead || (!out.empty() && !judge.take(out.data(), out.size())))
      return {Outcome::Wrong, s, judge.taken()};
    if (s == OverlapReader::Status::Done)
      return {judge.taken() != total ? Outcome::Wrong : judge.exact() ? Outcome::Exact : Outcome::Excused, s,
              judge.taken()};
    if (s == OverlapReader::Status::Error || s == OverlapReader::Status::Lost) {
      const bool named = reader.failedSector() >= first && reader.failedSector() <= last;
      return {!named ? Outcome::Wrong : judge.exact() ? Outcome::Failed : Outcome::Excused, s, judge.taken()};
    }
  }
  return {Outcome::Unfinished, s, judge.taken()};
}

TEST(OverlapReaderProperty, EveryDriveGetsTheDiscsSamplesOrAClearFailure) {
  const int drives = envInt("QV_READER_DRIVES", 250);
  const uint32_t seed = uint32_t(envInt("QV_READER_SEED", 1));
  std::vector<SyntheticDisc> discs;
  for (uint32_t d = 0; d < 4; ++d) discs.push_back(makeSyntheticDisc(seed * 1000 + d));
  std::mt19937 rng(seed);
  int exact = 0, failed = 0, excused = 0, wrong = 0, unfinished = 0, falseFailures = 0;
  long long reads = 0;
  for (int i = 0; i < drives; ++i) {
    const SyntheticDisc& disc = discs[size_t(i) % discs.size()];
    const int track = int(rng() % uint32_t(disc.tracks()));
    SimulatedDrive drive;
    drive.disc = &disc.frames;
    const Case c = makeFault(drive, disc, track, rng);
    const int block = rng() % 2 ? 26 : 15;
    const RipResult r = rip(drive, disc, track, block);
    reads += drive.reads;
    const std::string what = "drive " + std::to_string(i) + ": track " + std::to_string(track + 1) + ", block " +
                             std::to_string(block) + ", " + c.what;
    switch (r.outcome) {
      case Outcome::Exact: ++exact; break;
      case Outcome::Failed:
        ++failed;
        if (c.mustFinish) {
          ++falseFailures;
          ADD_FAILURE() << what << ": ended " << int(r.status) << " after " << r.delivered / 2352 << " sectors";
        }
        break;
      case Outcome::Excused: ++excused; break;
      case Outcome::Wrong:
        ++wrong;
        ADD_FAILURE() << what << ": WRONG samples after " << r.delivered / 2352 << " sectors, status " << int(r.status);
        break;
      case Outcome::Unfinished:
        ++unfinished;
        ADD_FAILURE() << what << ": does not end";
        break;
    }
  }
  std::printf(
      "%d drives: %d exact, %d failed clearly (%d where the fault passes), %d excused, %d wrong, %d unfinished; %lld "
      "reads\n",
      drives, exact, failed, falseFailures, excused, wrong, unfinished, reads);
}

// A stretch shifted forever next to an edge of the audio, on a disc of one track. Where the
// disc shows other samples just past the stretch, readings that cover it and readings that
// do not disagree there: the reader can tell and must not deliver the shifted samples.
TEST(OverlapReaderProperty, AStretchShiftedForeverThatReadingsCanTellEndsExactOrLost) {
  struct Part {
    Audio kind;
    int64_t frames;
    int period = 0;  // a tone of this period instead
  };
  struct Row {
    const char* what;
    std::vector<Part> parts;
    int32_t first, last;
    int shift;
    int32_t secondTrack = 0;  // where a second track starts, the one ripped (0: one track)
  };
  const Row rows[] = {
      {"silence, noise right after the stretch, DC", {{Audio::Silence, 131 * 588}, {Audio::Noise, 1200}, {Audio::Dc, 13745}},
       120, 130, 1183},
      {"silence, noise right after the stretch", {{Audio::Silence, 131 * 588}, {Audio::Noise, 25 * 588}}, 120, 130, 1183},
      {"DC, noise right after the stretch, silence",
       {{Audio::Dc, 131 * 588}, {Audio::Noise, 600}, {Audio::Silence, 20 * 588}},
       120,
       130,
       -1183},
      // Every read of the disc's first (last) sectors starts late (early) and never shows
      // the frame of sound at the disc's very start (end).
      {"a frame of sound, silence from the disc's second frame",
       {{Audio::Noise, 1}, {Audio::Silence, 50 * 588 - 1}, {Audio::Dc, 7 * 588}},
       4,
       6,
       3},
      {"silence up to the disc's last frame, a frame of sound",
       {{Audio::Noise, 20 * 588}, {Audio::Silence, 40 * 588 - 1}, {Audio::Noise, 1}},
       53,
       55,
       -3},
      // The only change between long runs lies inside the stretch: every reading that can
      // place it is shifted alike, and only a reading reaching on to the next sound, or to
      // the disc's end, shows where it stands.
      {"DC, another DC from inside the stretch, a tone, noise",
       {{Audio::Dc, 16529}, {Audio::Dc, 32785}, {Audio::ShortTone, 43905}, {Audio::Noise, 3137}},
       12,
       30,
       253},
      {"silence, DC from inside the stretch to near the disc's end",
       {{Audio::Silence, 77667}, {Audio::Dc, 13745}},
       120,
       134,
       1183},
      {"DC, a frame of noise, silence, the whole disc shifted",
       {{Audio::Dc, 1121}, {Audio::Noise, 1}, {Audio::Silence, 40 * 588 - 1122}},
       0,
       63,
       1353},
      // The samples after a change inside the stretch repeat a shift away, up to a change
      // further on that only a long reading covering the stretch reaches: it must be made,
      // and before the disc's end read too.
      {"DC, a tone from inside the stretch, another tone, silence",
       {{Audio::Dc, 16385}, {Audio::ShortTone, 49329, 12}, {Audio::ShortTone, 29361, 49}, {Audio::Silence, 37041}},
       16,
       38,
       852},
      {"dither, three tones, the whole disc but its last sectors shifted",
       {{Audio::Dither, 33}, {Audio::ShortTone, 13361}, {Audio::ShortTone, 13361}, {Audio::ShortTone, 17457}},
       0,
       63,
       852},
      // A moment of sound at the disc's start, settled by readings of a window the stretch
      // covers: only a read to the disc's end shows it.
      {"a moment of a tone at the disc's start, silence", {{Audio::ShortTone, 513, 49}, {Audio::Silence, 40962}}, 0, 22, 255},
      {"a moment of silence at the disc's start, DC to near the disc's end", {{Audio::Silence, 49}, {Audio::Dc, 33537}}, 12, 14, 406},
      // Reads that start at the disc's start and cover the stretch show silence from its
      // first frame; only shorter ones, clear of it, show the frame of sound.
      {"a frame of sound, silence past a long read", {{Audio::Noise, 1}, {Audio::Silence, 250 * 588 - 1}}, 4, 6, 3},
      {"dither, a moment of a long tone, silence to the disc's end",
       {{Audio::Dither, 5809}, {Audio::LongTone, 545}, {Audio::Silence, 216 * 588 - 6354}},
       12,
       30,
       2177},
      // Reads early by the stretch's shift that take in the disc's last sector show the
      // tone ending late; only one from the disc's first sector stands where it was asked.
      {"a long tone, silence from the second track on, shifted early",
       {{Audio::LongTone, 28673, 1500}, {Audio::Silence, 147 * 588 - 28673}},
       0,
       63,
       -493,
       49},
      // Every read from the disc's start covers the stretch and shows the silence too soon,
      // and none reaches past it; one that starts in the stretch and reaches the tone shows
      // the tone early.
      {"a moment of sound at the disc's start, silence past a long read, a tone",
       {{Audio::Noise, 625}, {Audio::ShortTone, 449, 7}, {Audio::Silence, 124402}, {Audio::ShortTone, 28673, 7}},
       0,
       51,
       1278},
  };
  for (const Row& row : rows) {
    SyntheticDisc disc;
    std::mt19937 rng(7);
    for (const Part& p : row.parts)
      if (p.period > 0) appendTone(disc.frames, p.frames, p.period, 0.5, 9000);
      else appendAudio(disc.frames, p.kind, p.frames, rng);
    disc.frames.resize((disc.frames.size() + kFramesPerSector - 1) / kFramesPerSector * kFramesPerSector, 0u);
    disc.starts = {0, disc.sectors()};
    if (row.secondTrack > 0) disc.starts.insert(disc.starts.begin() + 1, row.secondTrack);
    for (const int block : {15, 26}) {
      SimulatedDrive drive;
      drive.disc = &disc.frames;
      drive.fault = Fault::Permanent;
      drive.stretchFirst = row.first;
      drive.stretchLast = row.last;
      drive.stretchShift = row.shift;
      const RipResult r = rip(drive, disc, row.secondTrack > 0 ? 1 : 0, block);
      EXPECT_TRUE(r.outcome == Outcome::Exact || (r.outcome == Outcome::Failed && r.status == OverlapReader::Status::Lost))
          << row.what << ", block " << block << ": outcome " << int(r.outcome) << " after " << r.delivered / 2352
          << " sectors";
    }
  }
}

// A tone that runs to a few sectors before the disc's end: the long read back to an anchor
// before the tone reaches past the disc, and is read up to the disc's last sector instead.
TEST(OverlapReaderProperty, AToneEndingJustBeforeTheDiscsEndIsReadExactly) {
  for (const Audio last : {Audio::Silence, Audio::Noise, Audio::Dither}) {
    SyntheticDisc disc;
    std::mt19937 rng(3);
    appendAudio(disc.frames, Audio::Noise, 300 * kFramesPerSector + 200, rng);
    appendTone(disc.frames, 77 * kFramesPerSector, 42, 0.5, 9000);
    appendAudio(disc.frames, last, 5 * kFramesPerSector - 200, rng);
    disc.starts = {0, 200, disc.sectors()};
    for (const int block : {15, 26})
      for (const bool oneShot : {false, true}) {
        SimulatedDrive drive;
        drive.disc = &disc.frames;
        if (oneShot) {
          drive.fault = Fault::OneShot;
          for (int32_t s = 370; s < 382; ++s) drive.pending[s] = 7;
        }
        const RipResult r = rip(drive, disc, 1, block);
        EXPECT_EQ(int(r.outcome), int(Outcome::Exact)) << "ending in " << int(last) << ", block " << block
                                                       << (oneShot ? ", one-shot" : ", clean") << ": status "
                                                       << int(r.status) << " after " << r.delivered / 2352 << " sectors";
      }
  }
}

// A track that starts inside a long silence or DC: the run is proven from before the
// range's start, long enough for readings to continue it.
TEST(OverlapReaderProperty, ATrackStartingInsideALongRunIsReadExactly) {
  for (const Audio run : {Audio::Silence, Audio::Dc}) {
    SyntheticDisc disc;
    std::mt19937 rng(5);
    appendAudio(disc.frames, Audio::Noise, 100 * kFramesPerSector, rng);
    appendAudio(disc.frames, run, 400 * kFramesPerSector + 300, rng);
    appendAudio(disc.frames, Audio::Noise, 100 * kFramesPerSector - 300, rng);
    disc.starts = {0, 300, disc.sectors()};
    for (const int block : {15, 26}) {
      SimulatedDrive drive;
      drive.disc = &disc.frames;
      const RipResult r = rip(drive, disc, 1, block);
      EXPECT_EQ(int(r.outcome), int(Outcome::Exact))
          << "run " << int(run) << ", block " << block << ": status " << int(r.status) << " after "
          << r.delivered / 2352 << " sectors";
    }
  }
}

// Sound at the disc's very start too short to hold an anchor with room for the shift
// before it, then a long silence, DC or tone: nothing lies before the disc to place it, and
// drives whose faults pass must still read it exactly.
TEST(OverlapReaderProperty, ShortSoundAtTheDiscsStartBeforeALongRunIsReadExactly) {
  for (const Audio run : {Audio::Silence, Audio::Dc, Audio::ShortTone})
    for (const int64_t sound : {int64_t(1), int64_t(1066), int64_t(3555)})
      for (const Fault fault : {Fault::Clean, Fault::OneShot, Fault::Random}) {
        SyntheticDisc disc;
        std::mt19937 rng(11);
        appendAudio(disc.frames, Audio::Noise, sound, rng);
        appendAudio(disc.frames, run, 300 * kFramesPerSector - sound, rng);
        appendAudio(disc.frames, Audio::Noise, 100 * kFramesPerSector, rng);
        disc.starts = {0, 300, disc.sectors()};
        for (const int block : {15, 26}) {
          SimulatedDrive drive;
          drive.disc = &disc.frames;
          drive.fault = fault;
          if (fault == Fault::OneShot)
            for (int32_t s = 0; s < 24; ++s) drive.pending[s] = -7;
          drive.share = 0.2;
          drive.shifts = {-3};
          const RipResult r = rip(drive, disc, 0, block);
          EXPECT_EQ(int(r.outcome), int(Outcome::Exact))
              << "run " << int(run) << " after " << sound << " frames, fault " << int(fault) << ", block " << block
              << ": status " << int(r.status) << " after " << r.delivered / 2352 << " sectors";
        }
      }
}

}  // namespace
}  // namespace qv::test
