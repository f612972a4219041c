#pragma once
// Drives made in code for the jitter-correcting reader's property checks (the gtest
// generator and the fuzz target share them): a disc of stereo frames built from kinds of
// audio, and a drive that reads it with one of the faults real drives show. A read of
// sectors [lba, lba+n) returns n*588 contiguous frames of the disc from lba*588 + shift;
// a shift that would reach outside the disc is not applied (the drive reads what is there).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace qv::test {

constexpr int kFramesPerSector = 588;

// ---- audio -------------------------------------------------------------------------------

enum class Audio { Silence, Dither, Dc, Noise, ShortTone, LongTone, Burst, Count };

inline uint32_t frameOf(int left, int right) { return uint32_t(uint16_t(int16_t(left))) | uint32_t(uint16_t(int16_t(right))) << 16; }

// Tones repeat exactly: integer periods that divide a sector, or of 1000 to 2000 frames.
inline void appendTone(std::vector<uint32_t>& out, int64_t frames, int period, double phase, int amplitude) {
  for (int64_t i = 0; i < frames; ++i) {
    const double a = 2 * M_PI * double(i % period) / period + phase;
    out.push_back(frameOf(int(std::lround(amplitude * std::sin(a))), int(std::lround(amplitude * std::cos(a)))));
  }
}

// Appends `frames` of a kind of audio; the period of its tone (0 for none), and in toneAt
// where the tone starts.
inline int appendAudio(std::vector<uint32_t>& out, Audio kind, int64_t frames, std::mt19937& rng,
                       int64_t* toneAt = nullptr) {
  static const int kSectorDivisors[] = {2, 3, 4, 6, 7, 12, 14, 21, 28, 42, 49, 84, 98, 147, 196, 294, 588};
  if (toneAt) *toneAt = int64_t(out.size());
  int period = 0;
  switch (kind) {
    case Audio::Silence: out.insert(out.end(), size_t(frames), 0u); break;
    case Audio::Dither:
      for (int64_t i = 0; i < frames; ++i) out.push_back(frameOf(int(rng() % 3) - 1, int(rng() % 3) - 1));
      break;
    case Audio::Dc: out.insert(out.end(), size_t(frames), frameOf(int(rng() % 20000) + 1, -int(rng() % 20000) - 1)); break;
    case Audio::Noise:
      for (int64_t i = 0; i < frames; ++i) out.push_back(uint32_t(rng()));
      break;
    case Audio::ShortTone:
      period = kSectorDivisors[rng() % std::size(kSectorDivisors)];
      appendTone(out, frames, period, rng() % 628 / 100.0, 3000 + int(rng() % 20000));
      break;
    case Audio::LongTone:
      period = 1000 + int(rng() % 1001);
      appendTone(out, frames, period, rng() % 628 / 100.0, 3000 + int(rng() % 20000));
      break;
    case Audio::Burst: {
      // One to three periods of a tone between noise: a pattern that repeats only just.
      period = 200 + int(rng() % 2201);
      const int64_t tone = std::min<int64_t>(frames, period * (1 + int64_t(rng() % 3)));
      const int64_t before = (frames - tone) / 2;
      appendAudio(out, Audio::Noise, before, rng);
      if (toneAt) *toneAt = int64_t(out.size());
      appendTone(out, tone, period, rng() % 628 / 100.0, 3000 + int(rng() % 20000));
      appendAudio(out, Audio::Noise, frames - tone - before, rng);
      break;
    }
    case Audio::Count: break;
  }
  return period;
}

// A disc of tracks, each a few kinds of audio one after another (its edges).
struct SyntheticDisc {
  std::vector<uint32_t> frames;
  std::vector<int32_t> starts;     // each track's first sector; then the disc's end
  std::vector<int64_t> edges;      // frames where one kind of audio gives way to another
  std::vector<int> periods;        // the period of the tone that starts there (0 for none)

  int32_t sectors() const { return int32_t(frames.size() / kFramesPerSector); }
  int tracks() const { return int(starts.size()) - 1; }
};

inline SyntheticDisc makeSyntheticDisc(uint32_t seed, int tracks = 5) {
  std::mt19937 rng(seed);
  SyntheticDisc d;
  for (int t = 0; t < tracks; ++t) {
    d.starts.push_back(int32_t(d.frames.size() / kFramesPerSector));
    const int parts = 1 + int(rng() % 4);
    for (int p = 0; p < parts; ++p) {
      auto kind = Audio(rng() % unsigned(Audio::Count));
      // Nothing lies before the disc's first frame or after its last to tell where a tone
      // there stands: the disc starts and ends with silence, dither or noise.
      const bool edge = (t == 0 && p == 0) || (t == tracks - 1 && p == parts - 1);
      if (edge && kind != Audio::Silence && kind != Audio::Dither) kind = Audio::Noise;
      // Mostly seconds, sometimes a fraction of a sector or two.
      const int64_t frames = rng() % 4 == 0 ? 100 + int64_t(rng() % 3000) : 44100 / 2 + int64_t(rng() % (44100 * 5));
      int64_t toneAt = 0;
      const int period = appendAudio(d.frames, kind, frames, rng, &toneAt);
      d.edges.push_back(toneAt);
      d.periods.push_back(period);
    }
    // Whole sectors: the last kind goes on to the track's end.
    const int64_t pad = (kFramesPerSector - int64_t(d.frames.size() % kFramesPerSector)) % kFramesPerSector;
    for (int64_t i = 0; i < pad; ++i) d.frames.push_back(d.frames.back());
    // At least four seconds, as on every CD.
    while (int64_t(d.frames.size()) < (int64_t(d.starts.back()) + 300) * kFramesPerSector)
      appendAudio(d.frames, Audio::Noise, kFramesPerSector, rng);
  }
  d.starts.push_back(int32_t(d.frames.size() / kFramesPerSector));
  return d;
}

// ---- drives ------------------------------------------------------------------------------

enum class Fault {
  Clean,
  OneShot,      // each listed sector shifts the first read that covers it, one sector a read
  OneShotAll,   // ... every listed sector a read covers fires on it
  Random,       // a share of the reads, anywhere, by a shift drawn from a list
  Permanent,    // every read that covers the stretch, forever
};

struct SimulatedDrive {
  const std::vector<uint32_t>* disc = nullptr;
  Fault fault = Fault::Clean;
  std::map<int32_t, int> pending;  // one-shot: sector -> shift
  int32_t stretchFirst = 0, stretchLast = -1;
  int stretchShift = 0;            // permanent
  double share = 0;                // random
  std::vector<int> shifts;
  std::mt19937 rng{1};
  int reads = 0;
  int longestRead = 0;  // the most sectors one read asked for

  int32_t sectors() const { return int32_t(disc->size() / kFramesPerSector); }

  int shiftFor(int32_t lba, int count) {
    switch (fault) {
      case Fault::Clean: return 0;
      case Fault::OneShot: {
        auto it = pending.lower_bound(lba);
        if (it == pending.end() || it->first >= lba + count) return 0;
        const int s = it->second;
        pending.erase(it);
        return s;
      }
      case Fault::OneShotAll: {
        int s = 0;
        for (auto it = pending.lower_bound(lba); it != pending.end() && it->first < lba + count;) {
          if (s == 0) s = it->second;
          it = pending.erase(it);
        }
        return s;
      }
      case Fault::Random:
        return std::uniform_real_distribution<double>(0, 1)(rng) < share ? shifts[rng() % shifts.size()] : 0;
      case Fault::Permanent: return lba <= stretchLast && lba + count > stretchFirst ? stretchShift : 0;
    }
    return 0;
  }

  bool read(int32_t lba, int count, uint8_t* out) {
    ++reads;
    longestRead = std::max(longestRead, count);
    if (lba < 0 || count <= 0 || lba + count > sectors()) return false;
    const int shift = shiftFor(lba, count);
    int64_t from = int64_t(lba) * kFramesPerSector + shift;
    const int64_t frames = int64_t(count) * kFramesPerSector;
    if (from < 0 || from + frames > int64_t(disc->size())) from = int64_t(lba) * kFramesPerSector;
    std::memcpy(out, disc->data() + from, size_t(frames) * 4);
    return true;
  }
};

// The disc a clean drive would have to be reading to answer every read exactly as this
// drive does, when it is not the real one; empty when there is none. A stretch shifted by s
// on every read that covers it, forever, is such a case when the disc looks the same shifted
// by s wherever a read covering the stretch reaches outside it: every read then shows the
// samples of an "apparent disc" that holds disc[x+s] in the stretch and the disc elsewhere,
// and no reader can tell the two apart (it sees only its readings). Samples of the apparent
// disc are excused there; anything else that differs from the disc is a wrong sample.
// `longestRead`: the most sectors the reader ever asks for in one read.
inline std::vector<uint32_t> apparentDisc(const SimulatedDrive& drive, int longestRead) {
  const std::vector<uint32_t>& disc = *drive.disc;
  const int64_t size = int64_t(disc.size()), s = drive.stretchShift, f = kFramesPerSector;
  const int32_t sectors = drive.sectors();
  const int32_t a = std::max<int32_t>(drive.stretchFirst, 0), b = std::min(drive.stretchLast, sectors - 1);
  if (drive.fault != Fault::Permanent || s == 0 || a > b) return {};
  // A covering read whose shift would leave the disc is read unshifted and shows the real
  // disc; the others show disc[x+s]. Sector by sector, with the shortest such read:
  // - outside the stretch, a shifted covering read that holds sector k shows disc[x+s]
  //   there, which must be the disc's own;
  // - inside it, an unshifted read that holds sector k shows the disc's own, which must be
  //   what the shifted reads show, disc[x+s] (and frames whose x+s lies off the disc are
  //   only ever read unshifted).
  const auto same = [&](int32_t k) {
    for (int64_t x = k * f; x < (k + 1) * f; ++x)
      if (x + s >= 0 && x + s < size && disc[size_t(x + s)] != disc[size_t(x)]) return false;
    return true;
  };
  for (int32_t k = std::max(0, a - longestRead + 1); k < a; ++k)
    if (k * f + s >= 0 && (a + 1) * f + s <= size && !same(k)) return {};
  for (int32_t k = b + 1; k < std::min(sectors, b + longestRead); ++k)
    if (b * f + s >= 0 && (k + 1) * f + s <= size && !same(k)) return {};
  for (int32_t k = a; k <= b; ++k) {
    const bool unshiftedRead = s > 0 ? k >= sectors - longestRead : k < longestRead;
    if (unshiftedRead && !same(k)) return {};
  }
  std::vector<uint32_t> apparent = disc;
  for (int64_t x = int64_t(a) * f; x < int64_t(b + 1) * f; ++x)
    if (x + s >= 0 && x + s < size) apparent[size_t(x)] = disc[size_t(x + s)];
  return apparent;
}

// Judges a rip of sectors [first, ...) chunk by chunk: every sample must be the disc's, or
// every one the apparent disc's (when there is one).
class SampleJudge {
 public:
  SampleJudge(const SimulatedDrive& drive, int longestRead, int32_t first)
      : apparent_(apparentDisc(drive, longestRead)), offset_(size_t(first) * kFramesPerSector * 4) {
    disc_ = reinterpret_cast<const uint8_t*>(drive.disc->data());
    matchesApparent_ = !apparent_.empty();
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
  // Every sample so far is the disc's (else the apparent disc's: excused).
  bool exact() const { return matchesDisc_; }

 private:
  std::vector<uint32_t> apparent_;
  size_t offset_;
  size_t taken_ = 0;
  const uint8_t* disc_;
  bool matchesDisc_ = true, matchesApparent_ = false;
};

}  // namespace qv::test
