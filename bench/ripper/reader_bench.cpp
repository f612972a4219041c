// What the jitter-correcting reader costs, against its targets:
//  - a clean track of any audio (3 to 5 minutes) reads at most 1.5 times its sectors (the
//    sum of the lengths of all reads over the track's sectors), at 26- and 15-sector blocks;
//  - a 74-minute track holds at most 64 MB, whatever its audio: the reader's own figure
//    (heldFrames) and the growth of the process's peak resident memory during the rip;
//  - on any drive (clean, one-shot stretches, a share of up to half the reads shifted, a
//    stretch shifted on every read) one next() call makes at most 64 reads;
//  - on a clean drive no run of more than 400 reads delivers nothing;
//  - through the path users take (the rip library's calls over a virtual recorder, and
//    the WAV copy) a clean track also reads at most 1.5 times its sectors, counted in the
//    recorder's journal.
// A clean drive must give every track exact; a rip that is not counts as a miss too.
//
//   bench_reader [work-folder]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/ripper/image_recorder.h"
#include "platform/aspi/virtual/virtual_recorder.h"
#include "platform/cd/cd_drive.h"
#include "ripper/cdrip.h"
#include "ripper/overlap_reader.h"
#include "ripper/wavecopy.h"
#include "tests/ripper/journal_reads.h"
#include "tests/ripper/simulated_drive.h"

namespace {

using qv::ripper::OverlapReader;
using namespace qv::test;

constexpr double kMostSectorsPerSector = 1.5;
constexpr double kMostHeldMb = 64;
constexpr int kMostReadsPerCall = 64;
constexpr int kMostBarrenReads = 400;
constexpr int kBlocks[] = {26, 15};
constexpr int64_t kSecond = 44100;

bool missed = false;

// Prints a figure beside its target; a figure over it fails the run.
void report(const std::string& what, double value, double target, const char* unit = "") {
  const bool miss = value > target;
  missed |= miss;
  std::printf("  %-80s %8.2f%s (target at most %.2f%s)%s\n", what.c_str(), value, unit, target, unit,
              miss ? "  MISSED" : "");
  std::fflush(stdout);
}

void failure(const std::string& what) {
  missed = true;
  std::printf("  %-80s FAILED\n", what.c_str());
  std::fflush(stdout);
}

// ---- audio -------------------------------------------------------------------------------

// Music-like sound: a few partials whose pitch and loudness drift, over a little noise, the
// channels apart. Nothing in it repeats.
void appendMusic(std::vector<uint32_t>& out, int64_t frames, std::mt19937& rng) {
  double phase[3] = {}, pitch[3];
  for (double& p : pitch) p = 80 + rng() % 800;
  const double drift = 1 + (rng() % 100) / 1e7;
  for (int64_t i = 0; i < frames; ++i) {
    double v = 0;
    for (int k = 0; k < 3; ++k) {
      phase[k] += 2 * M_PI * pitch[k] / 44100;
      pitch[k] *= (i / 22050) % 2 ? drift : 1 / drift;
      v += std::sin(phase[k]) * (3000 + 2000 * std::sin(double(i) / (9000 + 4000 * k)));
    }
    const int noise = int(rng() % 401) - 200;
    out.push_back(frameOf(int(v) + noise, int(v * 0.8) - noise));
  }
}

void appendSound(std::vector<uint32_t>& out, int64_t frames, std::mt19937& rng) {
  for (int64_t i = 0; i < frames; ++i) out.push_back(uint32_t(rng()));
}

// A disc whose track under test (3 to 5 minutes) lies first, between two short tracks of
// music, or last, reaching the disc's end.
enum class Place { First, Middle, Last };

struct Shape {
  std::string name;
  Place place;
  std::function<void(std::vector<uint32_t>&, std::mt19937&)> track;
};

struct Disc {
  std::vector<uint32_t> frames;
  int32_t first = 0, last = 0;  // the track under test, inclusive
};

Disc makeDisc(const Shape& shape, uint32_t seed) {
  std::mt19937 rng(seed);
  Disc d;
  const auto closeTrack = [&] { padToSector(d.frames); };
  if (shape.place != Place::First) {
    appendMusic(d.frames, 20 * kSecond, rng);
    closeTrack();
  }
  d.first = int32_t(d.frames.size() / kFramesPerSector);
  shape.track(d.frames, rng);
  closeTrack();
  d.last = int32_t(d.frames.size() / kFramesPerSector) - 1;
  if (shape.place != Place::Last) {
    appendMusic(d.frames, 20 * kSecond, rng);
    closeTrack();
  }
  return d;
}

// A short sound, seconds of digital silence (a count-in), then music for minutes; with
// `tail`, silence and a short sound again at the end.
auto countIn(double silenceSeconds, int64_t minutes, bool tail) {
  return [=](std::vector<uint32_t>& out, std::mt19937& rng) {
    appendSound(out, 300 + rng() % 3000, rng);
    out.insert(out.end(), size_t(silenceSeconds * kSecond), 0u);
    appendMusic(out, minutes * 60 * kSecond, rng);
    if (tail) {
      out.insert(out.end(), size_t(4 * kSecond), 0u);
      appendSound(out, 300 + rng() % 3000, rng);
    }
  };
}

// Music with a square wave of each period between, the last running to the track's end.
void squaresBetweenMusic(std::vector<uint32_t>& out, std::mt19937& rng) {
  for (int period : {294, 588, 1176, 2352}) {
    appendMusic(out, 40 * kSecond, rng);
    appendSquare(out, (period == 2352 ? 40 : 15) * kSecond, period, int(rng() % period), 12000);
  }
}

// Music, then one kind of audio to the track's end.
auto musicThen(Audio kind, int64_t seconds) {
  return [=](std::vector<uint32_t>& out, std::mt19937& rng) {
    appendMusic(out, 30 * kSecond, rng);
    appendAudio(out, kind, seconds * kSecond, rng);
  };
}

auto musicThenSquare(int period, int64_t seconds) {
  return [=](std::vector<uint32_t>& out, std::mt19937& rng) {
    appendMusic(out, 30 * kSecond, rng);
    appendSquare(out, seconds * kSecond, period, 0, 12000);
  };
}

auto whole(Audio kind, int64_t seconds) {
  return [=](std::vector<uint32_t>& out, std::mt19937& rng) { appendAudio(out, kind, seconds * kSecond, rng); };
}

auto tone(int period, int64_t seconds) {
  return [=](std::vector<uint32_t>& out, std::mt19937& rng) {
    appendMusic(out, 30 * kSecond, rng);
    appendTone(out, seconds * kSecond, period, 0.3, 15000);
  };
}

std::vector<Shape> cleanShapes() {
  return {
      {"short sound, 3 s silence, 4 min music (disc start)", Place::First, countIn(3, 4, false)},
      {"short sound, 8 s silence, 4 min music", Place::Middle, countIn(8, 4, false)},
      {"short sound, 5 s silence, 3 min music, silence, short sound", Place::Middle, countIn(5, 3, true)},
      {"short sound, 5 s silence, 3 min music, silence, sound (disc end)", Place::Last, countIn(5, 3, true)},
      {"squares of 294-2352 frames between music, to the disc's end", Place::Last, squaresBetweenMusic},
      {"music, then a tone of 147 frames to the disc's end", Place::Last, tone(147, 150)},
      {"music, then a tone of 1,500 frames to the disc's end", Place::Last, tone(1500, 150)},
      {"music-like sound, 4 min", Place::Middle, [](auto& out, auto& rng) { appendMusic(out, 240 * kSecond, rng); }},
      {"digital silence, 3 min", Place::Middle, whole(Audio::Silence, 180)},
      {"dither, 3 min", Place::Middle, whole(Audio::Dither, 180)},
      {"DC, 3 min", Place::Middle, whole(Audio::Dc, 180)},
      {"one channel silent, 4 min", Place::Middle, whole(Audio::OneChannel, 240)},
      {"short bursts between long silences, 4 min", Place::Middle, whole(Audio::Bursts, 240)},
      {"music, then silence to the disc's end", Place::Last, musicThen(Audio::Silence, 150)},
  };
}

// ---- a rip, measured ---------------------------------------------------------------------

const char* statusName(OverlapReader::Status s) {
  switch (s) {
    case OverlapReader::Status::Done: return "Done";
    case OverlapReader::Status::Error: return "Error";
    case OverlapReader::Status::Lost: return "Lost";
    default: return "unfinished";
  }
}

struct Measure {
  OverlapReader::Status status = OverlapReader::Status::Data;
  bool samplesRight = true;  // every sample delivered is the disc's
  bool exact = false;        // and the range ended Done, whole
  int64_t sectorsRead = 0;
  int reads = 0;
  int mostReadsPerCall = 0;
  int longestBarren = 0;      // reads in a row that delivered nothing
  int64_t mostHeldBytes = 0;  // heldFrames() * 4 at its peak
  int64_t delivered = 0;      // frames

  std::string outcome() const {
    return std::string(statusName(status)) + " after " + std::to_string(delivered / kFramesPerSector) +
           " sectors delivered" + (samplesRight ? "" : ", samples that are not the disc's");
  }
};

// The disc's frames from `from` on, for the judge.
using Truth = std::function<void(int64_t from, int64_t count, uint32_t* out)>;

// `got`, when given, receives every sample delivered.
Measure rip(const OverlapReader::ReadFn& read, int32_t first, int32_t last, int block, int32_t discSectors,
            const Truth& truth, std::vector<uint32_t>* got = nullptr) {
  Measure m;
  const OverlapReader::ReadFn counted = [&](int32_t lba, int n, uint8_t* out) {
    ++m.reads;
    m.sectorsRead += n;
    return read(lba, n, out);
  };
  OverlapReader reader(counted, first, last, block, 0, discSectors);
  std::vector<uint8_t> out;
  std::vector<uint32_t> expected;
  int64_t at = int64_t(first) * kFramesPerSector;
  int barrenFrom = 0;
  // Far more calls than a bounded reader needs: more is a reader that does not end.
  for (int64_t calls = 0; calls < 4000000; ++calls) {
    out.clear();
    const int before = m.reads;
    m.status = reader.next(out);
    m.mostReadsPerCall = std::max(m.mostReadsPerCall, m.reads - before);
    m.mostHeldBytes = std::max(m.mostHeldBytes, reader.heldFrames() * 4);
    if (!out.empty()) {
      const int64_t n = int64_t(out.size() / 4);
      expected.resize(size_t(n));
      truth(at, n, expected.data());
      m.samplesRight &= std::memcmp(expected.data(), out.data(), out.size()) == 0;
      if (got) {
        const auto* frames = reinterpret_cast<const uint32_t*>(out.data());
        got->insert(got->end(), frames, frames + n);
      }
      at += n;
      barrenFrom = m.reads;
    }
    m.longestBarren = std::max(m.longestBarren, m.reads - barrenFrom);
    if (m.status == OverlapReader::Status::Done || m.status == OverlapReader::Status::Error ||
        m.status == OverlapReader::Status::Lost)
      break;
  }
  m.delivered = at - int64_t(first) * kFramesPerSector;
  m.exact = m.samplesRight && m.status == OverlapReader::Status::Done && at == (int64_t(last) + 1) * kFramesPerSector;
  return m;
}

Truth truthOf(const std::vector<uint32_t>& frames) {
  return [&frames](int64_t from, int64_t count, uint32_t* out) {
    std::memcpy(out, frames.data() + from, size_t(count) * 4);
  };
}

// ---- clean tracks ------------------------------------------------------------------------

// The worst over every rip, and where it was met.
struct Worst {
  double value = 0;
  std::string where;
  void note(double v, const std::string& at) {
    if (v > value) value = v, where = at;
  }
};
Worst readsPerCall, cleanBarren;

void cleanTracks() {
  std::printf("Clean tracks: sectors read per sector of the track\n");
  uint32_t seed = 1;
  for (const Shape& shape : cleanShapes()) {
    const Disc disc = makeDisc(shape, seed++);
    SimulatedDrive drive;
    drive.disc = &disc.frames;
    for (int block : kBlocks) {
      const std::string what = shape.name + ", block " + std::to_string(block);
      const Measure m = rip([&](int32_t lba, int n, uint8_t* out) { return drive.read(lba, n, out); }, disc.first,
                            disc.last, block, drive.sectors(), truthOf(disc.frames));
      if (!m.exact) failure(what + ": " + m.outcome());
      report(what, double(m.sectorsRead) / (disc.last - disc.first + 1), kMostSectorsPerSector);
      cleanBarren.note(m.longestBarren, what);
      readsPerCall.note(m.mostReadsPerCall, "clean: " + what);
    }
  }
}

// ---- 74 minutes --------------------------------------------------------------------------

// The process's resident memory (VmRSS) or its peak (VmHWM), in bytes.
int64_t residentBytes(const char* key) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(strlen(key)) + 1).trimmed().split(' ').front().toLongLong() * 1024;
  return -1;
}

// Starts the peak over from the memory held now.
bool resetPeak() {
  QFile refs("/proc/self/clear_refs");
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A 74-minute track made as it is read (so that the disc itself takes no memory): frame i
// of a kind of audio.
uint32_t hashFrame(int64_t i) {
  uint64_t z = uint64_t(i) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  return uint32_t(z ^ (z >> 31));
}

// Music-like sound over 95 s, and a little noise that never repeats over it.
uint32_t musicFrame(int64_t i) {
  static const std::vector<uint32_t> music = [] {
    std::vector<uint32_t> m;
    std::mt19937 rng(74);
    appendMusic(m, int64_t(1) << 22, rng);
    return m;
  }();
  const uint32_t base = music[size_t(i) & (music.size() - 1)];
  const int noise = int(hashFrame(i) % 33) - 16;
  return frameOf(int16_t(base & 0xFFFF) / 2 + noise, int16_t(base >> 16) / 2 - noise);
}

uint32_t toneFrame(int64_t i) {
  static const std::vector<uint32_t> period = [] {
    std::vector<uint32_t> p;
    appendTone(p, 1500, 1500, 0.3, 15000);
    return p;
  }();
  return period[size_t(i % 1500)];
}

struct LongShape {
  std::string name;
  std::function<uint32_t(int64_t)> frame;
};

std::vector<LongShape> longShapes() {
  const int64_t sound = 1500, silenceEnd = sound + 5 * kSecond;
  return {
      {"short sound, 5 s silence, music",
       [=](int64_t i) { return i < sound ? hashFrame(i) : i < silenceEnd ? 0u : musicFrame(i); }},
      {"digital silence", [](int64_t) { return 0u; }},
      {"music, then a tone of 1,500 frames to the disc's end",
       [](int64_t i) { return i < 60 * kSecond ? musicFrame(i) : toneFrame(i); }},
      {"short bursts between 30 s silences", [](int64_t i) { return i % (30 * kSecond) < 2000 ? hashFrame(i) : 0u; }},
  };
}

void longTracks() {
  constexpr int32_t kSectors = 74 * 60 * 75;
  std::printf("74-minute tracks: memory held\n");
  for (const LongShape& shape : longShapes()) {
    const auto fill = [&](int64_t from, int64_t count, uint32_t* out) {
      for (int64_t k = 0; k < count; ++k) out[k] = shape.frame(from + k);
    };
    const auto read = [&](int32_t lba, int n, uint8_t* out) {
      if (lba < 0 || n <= 0 || lba + n > kSectors) return false;
      fill(int64_t(lba) * kFramesPerSector, int64_t(n) * kFramesPerSector, reinterpret_cast<uint32_t*>(out));
      return true;
    };
    const int block = 26;
    const int64_t before = residentBytes("VmRSS:");
    const bool peakReset = resetPeak();
    const Measure m = rip(read, 0, kSectors - 1, block, kSectors, fill);
    const int64_t growth = residentBytes("VmHWM:") - before;
    const std::string what = shape.name + ", block " + std::to_string(block);
    if (!m.exact) failure(what + ": " + m.outcome());
    report(what + ": held by the reader", double(m.mostHeldBytes) / 1e6, kMostHeldMb, " MB");
    if (peakReset && before > 0) report(what + ": peak memory growth", double(growth) / 1e6, kMostHeldMb, " MB");
    else failure(what + ": the process's peak memory cannot be read");
    report(what + ": sectors read per sector", double(m.sectorsRead) / kSectors, kMostSectorsPerSector);
    cleanBarren.note(m.longestBarren, "74 minutes: " + what);
    readsPerCall.note(m.mostReadsPerCall, "74 minutes: " + what);
  }
}

// ---- faulty drives -----------------------------------------------------------------------

struct DriveCase {
  std::string name;
  std::function<void(SimulatedDrive&, const Disc&)> faults;
};

std::vector<DriveCase> faultyDrives() {
  const auto oneShot = [](int count, int length, int shift) {
    return [=](SimulatedDrive& drive, const Disc& disc) {
      const int32_t span = disc.last - disc.first + 1;
      for (int k = 0; k < count; ++k) {
        const int32_t at = disc.first + span * k / count;
        for (int32_t s = at; s < at + length; ++s) drive.jitter.pending.emplace(s, shift);
      }
    };
  };
  const auto random = [](double share, int fixed, int least, int most) {
    return [=](SimulatedDrive& drive, const Disc&) {
      drive.jitter.randomShare = share;
      drive.jitter.randomFixed = fixed;
      drive.jitter.randomMin = least;
      drive.jitter.randomSamples = most;
    };
  };
  const auto always = [](int32_t offset, int length, int shift) {
    return [=](SimulatedDrive& drive, const Disc& disc) {
      drive.jitter.always.insert(disc.first + offset, disc.first + offset + length - 1);
      drive.jitter.alwaysShift = shift;
    };
  };
  return {
      {"clean", [](SimulatedDrive&, const Disc&) {}},
      {"one-shot stretches of 64 sectors by 5", oneShot(3, 64, 5)},
      {"one-shot stretches of 16 sectors by -1,300", oneShot(4, 16, -1300)},
      {"one-shot stretch of 128 sectors by 2,400", oneShot(1, 128, 2400)},
      {"a fifth of the reads shifted by 1-8", random(0.2, 0, 1, 8)},
      {"a fifth of the reads shifted by 300-2,400", random(0.2, 0, 300, 2400)},
      {"half of the reads shifted by -3", random(0.5, -3, 1, 3)},
      {"half of the reads shifted by 1-8", random(0.5, 0, 1, 8)},
      {"sectors 0-600 of the track shifted always by 5", always(0, 600, 5)},
      {"sectors 500-700 of the track shifted always by -588", always(500, 200, -588)},
  };
}

void faultyRips() {
  std::printf("Faulty drives (1-minute tracks): reads in one call\n");
  const std::vector<Shape> shapes = {
      {"short sound, silence, music", Place::Middle, countIn(5, 1, false)},
      {"music, square of 588 frames to the disc's end", Place::Last, musicThenSquare(588, 40)},
      {"short bursts between long silences", Place::Middle, whole(Audio::Bursts, 60)},
  };
  uint32_t seed = 100;
  for (const DriveCase& c : faultyDrives()) {
    int most = 0, exact = 0, failed = 0, excused = 0, wrong = 0;
    for (const Shape& shape : shapes) {
      const Disc disc = makeDisc(shape, seed++);
      for (int block : kBlocks) {
        SimulatedDrive drive;
        drive.disc = &disc.frames;
        drive.jitter.seed = drive.jitter.state = seed;
        c.faults(drive, disc);
        std::vector<uint32_t> got;
        const Measure m = rip([&](int32_t lba, int n, uint8_t* out) { return drive.read(lba, n, out); }, disc.first,
                              disc.last, block, drive.sectors(), truthOf(disc.frames), &got);
        const std::string what = c.name + ": " + shape.name + ", block " + std::to_string(block);
        most = std::max(most, m.mostReadsPerCall);
        readsPerCall.note(m.mostReadsPerCall, what);
        if (c.name == "clean") cleanBarren.note(m.longestBarren, what);
        if (m.exact) ++exact;
        else if (m.samplesRight) ++failed;
        // Samples no read can tell from the disc's (a stretch shifted on every read) are
        // the most a reader can do; others are wrong.
        else if (excusedByAnotherStretch(drive, OverlapReader::kReadSectors, int64_t(disc.first) * kFramesPerSector, got))
          ++excused;
        else {
          ++wrong;
          std::printf("    not the disc's samples: %s (seed %u)\n", what.c_str(), seed);
        }
      }
    }
    report(c.name + " (" + std::to_string(exact) + " exact, " + std::to_string(failed) + " failed, " +
               std::to_string(excused) + " excused, " + std::to_string(wrong) + " wrong)",
           most, kMostReadsPerCall);
  }
}

// ---- through the rip library and the WAV copy, on a virtual recorder ---------------------

bool userPath(const QString& work) {
  std::printf("Through the rip library and the WAV copy (virtual recorder): sectors read per sector\n");
  // Track 1: music; track 2: the count-in shape; track 3: squares to the disc's end.
  std::mt19937 rng(7);
  std::vector<uint32_t> frames;
  std::vector<int32_t> starts;
  const auto track = [&](const std::function<void(std::vector<uint32_t>&, std::mt19937&)>& audio) {
    starts.push_back(int32_t(frames.size() / kFramesPerSector));
    audio(frames, rng);
    padToSector(frames);
  };
  track([](auto& out, auto& r) { appendMusic(out, 20 * kSecond, r); });
  track(countIn(5, 3, true));
  track(squaresBetweenMusic);
  const QByteArray pcm(reinterpret_cast<const char*>(frames.data()), qsizetype(frames.size()) * 4);
  const QString cue = qv::bench::writeAudioImage(work, pcm, starts);
  if (cue.isEmpty()) return false;
  const auto recorder = qv::bench::openImageRecorder(work + "/recorder", cue);
  if (!recorder) return false;
  const int32_t discSectors = int32_t(frames.size() / kFramesPerSector);
  const auto trackBytes = [&](int t) {
    const int32_t end = size_t(t) < starts.size() ? starts[size_t(t)] : discSectors;
    return pcm.mid(qsizetype(starts[size_t(t - 1)]) * 2352, qsizetype(end - starts[size_t(t - 1)]) * 2352);
  };
  const auto sectorsOf = [&](int t) {
    return (size_t(t) < starts.size() ? starts[size_t(t)] : discSectors) - starts[size_t(t - 1)];
  };

  // "Rip Track>>" as zendrel's rip component does it, to WAV (the encoder costs no reads).
  for (int t : {2, 3}) {
    TCDRIP rip;
    rip.WriteWAV = true;
    const int64_t before = readCdSectors(*recorder);
    const QString out = work + "/rip.wav";
    QString error;
    try {
      rip.RipTrack(t, out);
    } catch (const ECDRIPError& e) {
      error = e.message();
    }
    const std::string what = "rip of track " + std::to_string(t) + " (block 26)";
    QFile wav(out);
    if (!error.isEmpty() || !wav.open(QIODevice::ReadOnly) || wav.readAll().mid(44) != trackBytes(t))
      failure(what + ": not exact " + error.toStdString());
    report(what, double(readCdSectors(*recorder) - before) / sectorsOf(t), kMostSectorsPerSector);
  }

  // "Copy Tracks" as its window does it.
  for (int t : {2, 3}) {
    TWaveCopy copy;
    copy.SetDrive(qv::cd::CdDrive(0, 0));
    copy.SetCopyRange(starts[size_t(t - 1)], sectorsOf(t));
    copy.OutputFormat = {44100, 2, 16};
    copy.FileName = work + "/copy.wav";
    QEventLoop loop;
    copy.OnStop = [&] { loop.quit(); };
    const int64_t before = readCdSectors(*recorder);
    copy.Start();
    if (copy.Started()) loop.exec();
    const std::string what = "WAV copy of track " + std::to_string(t) + " (block 15)";
    QFile wav(copy.FileName);
    if (!copy.LastError().isEmpty() || !wav.open(QIODevice::ReadOnly) || wav.readAll().mid(44) != trackBytes(t))
      failure(what + ": not exact " + copy.LastError().toStdString());
    report(what, double(readCdSectors(*recorder) - before) / sectorsOf(t), kMostSectorsPerSector);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString work = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath()) + "/quorvane-bench-reader";
  QDir(work).removeRecursively();
  QDir().mkpath(work);
  QElapsedTimer timer;
  timer.start();

  cleanTracks();
  longTracks();
  faultyRips();
  std::printf("Every drive\n");
  report("most reads in one call (" + readsPerCall.where + ")", readsPerCall.value, kMostReadsPerCall);
  report("clean drives: most reads in a row that delivered nothing (" + cleanBarren.where + ")", cleanBarren.value,
         kMostBarrenReads);
  if (!userPath(work)) failure("the virtual recorder's disc cannot be made");
  QDir(work).removeRecursively();
  std::printf("%.1f s in all; %s\n", double(timer.elapsed()) / 1000, missed ? "TARGETS MISSED" : "every target met");
  return missed ? 1 : 0;
}
