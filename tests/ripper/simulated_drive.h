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
      appendAudio(d.frames, Audio(rng() % unsigned(Audio::Count)), drawLength(rng), rng);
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
  int reads = 0, longestRead = 0;

  int32_t sectors() const { return int32_t(disc->size() / kFramesPerSector); }

  bool read(int32_t lba, int count, uint8_t* out) {
    ++reads;
    longestRead = std::max(longestRead, count);
    if (lba < 0 || count <= 0 || lba + count > sectors()) return false;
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

// The disc a clean drive would have to hold to answer every read of 1 to `longestRead`
// sectors exactly as this drive's stretches shifted always do, when that is not the disc
// itself; nothing when there is none. A read that covers a stretch shows disc[x + s] at x,
// one that does not shows disc[x]: where a frame lies in both kinds of read, the disc must
// look the same shifted by s there, or no clean disc explains the drive and the reader must
// give the disc's own samples (or fail). Passing faults (one-shot, random) are read right at
// other times and excuse nothing.
inline std::optional<std::vector<uint32_t>> apparentDisc(const SimulatedDrive& drive, int longestRead) {
  if (drive.jitter.always.empty() || drive.jitter.alwaysShift == 0) return std::nullopt;
  const std::vector<uint32_t>& disc = *drive.disc;
  const int64_t size = int64_t(disc.size()), s = drive.jitter.alwaysShift, f = kFramesPerSector;
  const int32_t sectors = drive.sectors();
  std::vector<char> inStretch(size_t(sectors), 0), covered(size_t(sectors), 0);
  for (const auto& [a, b] : drive.jitter.always.ranges())
    for (int32_t k = std::max(a, 0); k <= std::min(b, sectors - 1); ++k) inStretch[size_t(k)] = 1;
  bool any = false;
  for (int32_t k = 0; k < sectors; ++k) {
    if (!inStretch[size_t(k)]) continue;
    any = true;
    for (int32_t j = std::max(0, k - longestRead + 1); j < std::min(sectors, k + longestRead); ++j) covered[size_t(j)] = 1;
  }
  if (!any) return std::nullopt;
  const auto ext = [&](int64_t x) { return x >= 0 && x < size ? disc[size_t(x)] : 0u; };
  std::vector<uint32_t> apparent = disc;
  for (int32_t k = 0; k < sectors; ++k) {
    if (!covered[size_t(k)]) continue;
    for (int64_t x = k * f; x < (k + 1) * f; ++x) {
      if (!inStretch[size_t(k)] && ext(x + s) != disc[size_t(x)]) return std::nullopt;
      apparent[size_t(x)] = ext(x + s);
    }
  }
  if (apparent == disc) return std::nullopt;
  return apparent;
}

// Judges a rip of sectors [first, ...) chunk by chunk: every sample must be the disc's, or
// every one the apparent disc's.
class SampleJudge {
 public:
  SampleJudge(const SimulatedDrive& drive, int longestRead, int32_t first) : offset_(size_t(first) * kFramesPerSector * 4) {
    disc_ = reinterpret_cast<const uint8_t*>(drive.disc->data());
    if (std::optional<std::vector<uint32_t>> a = apparentDisc(drive, longestRead)) {
      apparent_ = std::move(*a);
      matchesApparent_ = true;
    }
  }
  // The next n bytes delivered; false once they are neither disc's.
  bool take(const uint8_t* chunk, size_t n) {
    const size_t at = offset_ + taken_;
    taken_ += n;
    if (matchesDisc_ && std::memcmp(chunk, disc_ + at, n) != 0) matchesDisc_ = false;
    if (matchesApparent_ && std::memcmp(chunk, reinterpret_cast<const uint8_t*>(apparent_.data()) + at, n) != 0)
      matchesApparent_ = false;
    return matchesDisc_ || matchesApparent_;
  }
  size_t taken() const { return taken_; }
  bool exact() const { return matchesDisc_; }

 private:
  std::vector<uint32_t> apparent_;
  size_t offset_;
  size_t taken_ = 0;
  const uint8_t* disc_;
  bool matchesDisc_ = true, matchesApparent_ = false;
};

}  // namespace qv::test
