#pragma once
// Drives and discs made in code for the jitter-correcting reader's tests (the property
// test, its rows and the fuzz target share them): a disc of stereo frames built from kinds
// of audio, a drive that reads it with the virtual recorder's faults under the recorder's
// rule, and the judge of what the reader delivered.
//
// The drive is the virtual recorder's (platform/aspi/virtual/drive_model.h): a read of
// sectors [lba, lba+n) returns n*588 frames of the disc from lba*588 + shift, one shift for
// the whole read; past the disc's first or last frame it shows silence; a read whose
// address lies outside the disc is refused.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/aspi/virtual/drive_model.h"

namespace qv::test {

constexpr int kFramesPerSector = 588;

// ---- audio -------------------------------------------------------------------------------

enum class Audio { Silence, Dither, Dc, Noise, Square, SectorTone, LongTone, Bursts, OneChannel, Count };

inline uint32_t frameOf(int left, int right) { return uint32_t(uint16_t(int16_t(left))) | uint32_t(uint16_t(int16_t(right))) << 16; }

// A tone of an integer period: it repeats exactly.
inline void appendTone(std::vector<uint32_t>& out, int64_t frames, int period, double phase, int amplitude) {
  for (int64_t i = 0; i < frames; ++i) {
    const double a = 2 * M_PI * double(i % period) / period + phase;
    out.push_back(frameOf(int(std::lround(amplitude * std::sin(a))), int(std::lround(amplitude * std::cos(a)))));
  }
}

inline void appendSquare(std::vector<uint32_t>& out, int64_t frames, int period, int phase, int amplitude) {
  for (int64_t i = 0; i < frames; ++i) {
    const int v = (i + phase) % period < period / 2 ? amplitude : -amplitude;
    out.push_back(frameOf(v, -v));
  }
}

// Appends `frames` of a kind of audio.
inline void appendAudio(std::vector<uint32_t>& out, Audio kind, int64_t frames, std::mt19937& rng) {
  static const int kSectorDivisors[] = {2, 3, 4, 6, 7, 12, 14, 21, 28, 42, 49, 84, 98, 147, 196, 294, 588};
  static const int kSquares[] = {294, 588, 1176, 2352, 100, 1000};
  const int amplitude = 3000 + int(rng() % 20000);
  switch (kind) {
    case Audio::Silence: out.insert(out.end(), size_t(frames), 0u); break;
    case Audio::Dither:
      for (int64_t i = 0; i < frames; ++i) out.push_back(frameOf(int(rng() % 3) - 1, int(rng() % 3) - 1));
      break;
    case Audio::Dc: out.insert(out.end(), size_t(frames), frameOf(int(rng() % 20000) + 1, -int(rng() % 20000) - 1)); break;
    case Audio::Noise:
      for (int64_t i = 0; i < frames; ++i) out.push_back(uint32_t(rng()));
      break;
    case Audio::Square:
      appendSquare(out, frames, kSquares[rng() % std::size(kSquares)], int(rng() % 2352), amplitude);
      break;
    case Audio::SectorTone:
      appendTone(out, frames, kSectorDivisors[rng() % std::size(kSectorDivisors)], rng() % 628 / 100.0, amplitude);
      break;
    case Audio::LongTone: appendTone(out, frames, 1000 + int(rng() % 1001), rng() % 628 / 100.0, amplitude); break;
    case Audio::Bursts: {
      // Short sounds between silences of every length: from a moment to longer than a read
      // can span.
      const int64_t end = int64_t(out.size()) + frames;
      while (int64_t(out.size()) < end) {
        const int64_t left = end - int64_t(out.size());
        const int64_t silence = std::min<int64_t>(left, rng() % 2 ? int64_t(rng() % 30000) : int64_t(rng() % 300000));
        out.insert(out.end(), size_t(silence), 0u);
        const int64_t burst = std::min<int64_t>(end - int64_t(out.size()), 1 + int64_t(rng() % 5000));
        if (rng() % 2) appendTone(out, burst, 200 + int(rng() % 2201), rng() % 628 / 100.0, amplitude);
        else
          for (int64_t i = 0; i < burst; ++i) out.push_back(uint32_t(rng()));
      }
      break;
    }
    case Audio::OneChannel:
      for (int64_t i = 0; i < frames; ++i) out.push_back(frameOf(int(int16_t(rng())), 0));
      break;
    case Audio::Count: break;
  }
}

// Part lengths: a moment, a fraction of a second, about as long as one read spans (where
// the reader crosses a run or holds the sound after it), and seconds.
inline int64_t drawLength(std::mt19937& rng) {
  switch (rng() % 5) {
    case 0: return 1 + int64_t(rng() % 600);
    case 1: return 600 + int64_t(rng() % 6000);
    case 2: return 8000 + int64_t(rng() % 16000);
    case 3: return 22050 + int64_t(rng() % (44100 * 3));
    default: return 44100 * 3 + int64_t(rng() % (44100 * 5));
  }
}

// A disc of tracks, each a few kinds of audio one after another.
struct SyntheticDisc {
  std::vector<uint32_t> frames;
  std::vector<int32_t> starts;  // each track's first sector; then the disc's end
  std::vector<int64_t> edges;   // frames where one kind of audio gives way to another

  int32_t sectors() const { return int32_t(frames.size() / kFramesPerSector); }
  int tracks() const { return int(starts.size()) - 1; }
};

inline void padToSector(std::vector<uint32_t>& f) {
  const uint32_t last = f.empty() ? 0u : f.back();
  while (f.size() % kFramesPerSector) f.push_back(last);
}

inline SyntheticDisc makeSyntheticDisc(uint32_t seed, int tracks = 4) {
  std::mt19937 rng(seed);
  SyntheticDisc d;
  for (int t = 0; t < tracks; ++t) {
    d.starts.push_back(d.sectors());
    const int parts = 1 + int(rng() % 5);
    for (int p = 0; p < parts; ++p) {
      d.edges.push_back(int64_t(d.frames.size()));
      // One draw after the other: the same disc whichever compiler builds the test.
      const int64_t length = drawLength(rng);
      const Audio kind = Audio(rng() % unsigned(Audio::Count));
      appendAudio(d.frames, kind, length, rng);
    }
    padToSector(d.frames);
    // At least four seconds, as on every CD.
    while (d.frames.size() < (size_t(d.starts.back()) + 300) * kFramesPerSector)
      appendAudio(d.frames, Audio::Noise, kFramesPerSector, rng);
  }
  d.starts.push_back(d.sectors());
  return d;
}

// ---- the drive ---------------------------------------------------------------------------

// The virtual recorder's faults over a disc in memory, by the recorder's own rules.
struct SimulatedDrive {
  const std::vector<uint32_t>* disc = nullptr;
  aspi::JitterFault jitter;
  aspi::ReadErrorFault failing;  // sectors that fail the first few reads (tries > 0)
  aspi::ReadErrorFault bad;      // sectors that never read (tries 0)
  int longestTaken = 1 << 30;  // a drive that refuses longer reads
  int reads = 0, longestRead = 0;

  int32_t sectors() const { return int32_t(disc->size() / kFramesPerSector); }

  bool read(int32_t lba, int count, uint8_t* out) {
    ++reads;
    longestRead = std::max(longestRead, count);
    if (lba < 0 || count <= 0 || lba + count > sectors() || count > longestTaken) return false;
    const int shift = jitter.any() ? jitter.shiftFor(lba, uint32_t(count)) : 0;
    const bool failsForGood = !bad.lbas.empty() && bad.failingLba(lba, uint32_t(count)).has_value();
    const bool failsNow = !failing.lbas.empty() && failing.failingLba(lba, uint32_t(count)).has_value();
    if (failsForGood || failsNow) return false;
    const int32_t last = sectors();
    aspi::readShifted(lba, uint32_t(count), shift, [&](int32_t s, uint8_t* to) {
      if (s < 0 || s >= last) return false;
      std::memcpy(to, disc->data() + size_t(s) * kFramesPerSector, size_t(kFramesPerSector) * 4);
      return true;
    }, out);
    return true;
  }
};

// ---- the judge ---------------------------------------------------------------------------

// Whether samples `got` delivered from frame `from` on, where they are not the disc's, are
// what a reader must take them for: the samples of another disc that a drive with one
// stretch shifted always, a part of this drive's stretch, shows read for read exactly as this
// drive shows this disc (reads of 1 to `longestRead` sectors, at any start, that cover no
// sector that never reads: the drive refuses those on both discs). No reader can
// tell the two apart, and on the other disc these samples are right. Faults that pass
// (one-shot, random) are read right at other times and excuse nothing.
//
// With the other stretch S' inside this one S (or none), a read that covers S' is shifted
// on both discs, one that covers neither is shifted on neither, and one that covers S but
// not S' is shifted on this disc only. So the other disc D holds, frame by frame:
// - this disc's frame, where a read that covers neither shows it (outside S), or where a
//   read covering S' shows it (both shifted alike);
// - this disc's frame s further on, where a read covering S but not S' shows it;
// and anything where no read shows it. A frame that two kinds of read show differently
// rules S' out.
inline bool excusedByAnotherStretch(const SimulatedDrive& drive, int longestRead, int64_t from,
                                    const std::vector<uint32_t>& got) {
  const auto& ranges = drive.jitter.always.ranges();
  if (ranges.empty() || drive.jitter.alwaysShift == 0) return false;
  const std::vector<uint32_t>& disc = *drive.disc;
  const int64_t f = kFramesPerSector, size = int64_t(disc.size()), s = drive.jitter.alwaysShift;
  const int32_t n = drive.sectors(), R = longestRead;
  // One stretch: the hull of what the drive lists.
  const int32_t a = std::max(ranges.begin()->first, 0), b = std::min(std::prev(ranges.end())->second, n - 1);
  int64_t firstWrong = -1, lastWrong = -1;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != disc[size_t(from) + i]) {
      if (firstWrong < 0) firstWrong = from + int64_t(i);
      lastWrong = from + int64_t(i);
    }
  if (firstWrong < 0) return true;
  const int32_t m0 = int32_t(firstWrong / f), m1 = int32_t(lastWrong / f);
  const auto ext = [&](int64_t x) { return x >= 0 && x < size ? disc[size_t(x)] : 0u; };
  // No read covers a sector that never reads: runLo[k]..runHi[k] are the sectors around k
  // that a read holding k may cover.
  std::vector<char> bad(size_t(n), 0);
  std::vector<int32_t> runLo(size_t(n), 0), runHi(size_t(n), n - 1);
  for (int32_t k = 0; k < n; ++k) bad[size_t(k)] = drive.bad.lbas.count(k) > 0;
  for (int32_t k = 1; k < n; ++k) runLo[size_t(k)] = bad[size_t(k) - 1] ? k : runLo[size_t(k) - 1];
  for (int32_t k = n - 2; k >= 0; --k) runHi[size_t(k)] = bad[size_t(k) + 1] ? k : runHi[size_t(k) + 1];
  // Whether a read of at most reach + 1 sectors holds sector k and one of [lo, hi].
  const auto within = [&](int32_t k, int32_t lo, int32_t hi, int32_t reach) {
    if (lo > hi) return false;
    if (k < 0 || k >= n) return k >= lo - reach && k <= hi + reach;
    if (bad[size_t(k)]) return false;
    return std::max({lo, runLo[size_t(k)], k - reach}) <= std::min({hi, runHi[size_t(k)], k + reach});
  };
  // Where the frames look the same s further on (a sector at a time).
  std::vector<int> periodic(size_t(n) + 1, 0);  // prefix counts
  for (int32_t k = 0; k < n; ++k) {
    bool same = true;
    for (int64_t g = k * f; g < (k + 1) * f && same; ++g) same = disc[size_t(g)] == ext(g + s);
    periodic[size_t(k) + 1] = periodic[size_t(k)] + same;
  }
  const auto allPeriodic = [&](int32_t lo, int32_t hi) {
    lo = std::max(lo, 0), hi = std::min(hi, n - 1);
    return lo > hi || periodic[size_t(hi) + 1] - periodic[size_t(lo)] == hi - lo + 1;
  };
  const int32_t margin = R + int32_t((std::abs(s) + f - 1) / f) + 1;
  // Whether the other disc D under stretch [a2, b2] (none when a2 > b2) explains every read.
  // Two kinds of read can show a frame differently only near the ends of S and S'; the
  // delivered samples are compared throughout.
  const auto explains = [&](int32_t a2, int32_t b2) {
    const bool none = a2 > b2;
    std::vector<std::pair<int32_t, int32_t>> zones = {{a - margin, a + margin}, {b - margin, b + margin},
                                                      {int32_t(from / f), int32_t((from + int64_t(got.size()) - 1) / f)}};
    if (!none) zones.insert(zones.end(), {{a2 - margin, a2 + margin}, {b2 - margin, b2 + margin}});
    std::sort(zones.begin(), zones.end());
    int32_t done = -1;
    for (auto [lo, hi] : zones) {
      lo = std::max({lo, 0, done + 1}), hi = std::min(hi, n - 1);
      for (int32_t k = lo; k <= hi; ++k) {
        const bool inS = k >= a && k <= b;
        // A read of at most R sectors holding k, touching S and clear of S'.
        bool shiftedHere;
        if (none) shiftedHere = within(k, a, b, R - 1);
        else if (k < a2) shiftedHere = within(k, a, std::min(b, a2 - 1), R - 1);
        else if (k > b2) shiftedHere = within(k, std::max(a, b2 + 1), b, R - 1);
        else shiftedHere = false;
        for (int64_t g = k * f; g < (k + 1) * f; ++g) {
          const int32_t kc = int32_t((g - s >= 0 ? g - s : g - s - f + 1) / f);
          const bool own = !inS ? !bad[size_t(k)] : !none && within(kc, a2, b2, R - 1);
          if (own && shiftedHere && disc[size_t(g)] != ext(g + s)) return false;
          if (g < from || g >= from + int64_t(got.size()) || (!own && !shiftedHere)) continue;
          if (got[size_t(g - from)] != (own ? disc[size_t(g)] : ext(g + s))) return false;
        }
      }
      done = std::max(done, hi);
    }
    return true;
  };
  if (explains(1, 0)) return true;
  // Where the two kinds of read meet inside S: a quick look at whole sectors there before
  // the frame-by-frame one.
  const int32_t lead = int32_t(s >= 0 ? s / f : -((-s + f - 1) / f));
  for (int32_t k = std::max(a, m1 + 1); k <= b; ++k)
    if (allPeriodic(k - R + 2 + lead, k - 1) && explains(k, b)) return true;
  for (int32_t k = std::max(a, m0 - 1); k >= a; --k)
    if (allPeriodic(k + 1, k + R - 2 + lead + 1) && explains(a, k)) return true;
  return false;
}

}  // namespace qv::test
