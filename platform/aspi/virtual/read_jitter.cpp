#include "platform/aspi/virtual/read_jitter.h"

#include <QDir>
#include <QStringList>
#include <cmath>
#include <cstring>

#include "platform/aspi/virtual/read_cd.h"
#include "platform/aspi/virtual/recorder_config.h"
#include "platform/ini/profileini.h"

namespace qv::aspi {

namespace {

constexpr int kSectorBytes = 2352;
constexpr int kSampleBytes = 4;

void setRange(uint8_t* cdb, int32_t lba, uint32_t count) {
  for (int i = 0; i < 4; ++i) cdb[2 + i] = static_cast<uint8_t>(uint32_t(lba) >> (24 - 8 * i));
  cdb[6] = static_cast<uint8_t>(count >> 16);
  cdb[7] = static_cast<uint8_t>(count >> 8);
  cdb[8] = static_cast<uint8_t>(count);
}

bool audioAt(const VirtualDisc& disc, int64_t lba) {
  if (lba < INT32_MIN || lba > INT32_MAX) return false;
  const DiscTrack* t = disc.trackAt(int32_t(lba));
  return t && t->mode == TrackMode::Audio && !disc.inRunOut(int32_t(lba));
}

// SplitMix64: a generator whose sequence is fixed by its definition, so a seed gives the
// same draws on every build and machine (the standard library's distributions may differ).
uint64_t nextDraw(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A shift in samples: a number from 1 to kMaxJitterSamples either way.
bool parseShift(const QString& text, int& shift) {
  bool ok = false;
  shift = text.trimmed().toInt(&ok);
  return ok && shift != 0 && shift >= -kMaxJitterSamples && shift <= kMaxJitterSamples;
}

}  // namespace

QString JitterFault::summary() const {
  QStringList kinds;
  if (!pending.empty()) kinds << QString("jitter at %1 LBA(s)").arg(pending.size());
  if (!always.empty()) kinds << QString("jitter always at %1 LBA(s) by %2 samples").arg(always.size()).arg(alwaysShift);
  if (randomShare > 0)
    kinds << QString("jitter on %1 of reads by %2 samples, seed %3")
                 .arg(randomShare)
                 .arg(randomFixed ? QString::number(randomFixed) : QString("1..%1 either way").arg(randomSamples))
                 .arg(seed);
  return kinds.join(", ");
}

bool JitterFault::load(const QString& folder, JitterFault& fault, QString* error) {
  const ProfileIni ini(QDir(folder).filePath("recorder.ini"));
  auto fail = [&](const QString& what) {
    if (error) *error = "recorder.ini: bad " + what;
    return false;
  };
  JitterFault f;
  LbaRanges once;
  if (!parseLbaList(ini.ReadString("faults", "jitter", ""), once)) return fail("jitter (LBAs or ranges separated by commas)");
  // Each listed LBA fires once and is kept one by one; a range this long is no jitter
  // test but a typo (jitter_always takes long stretches).
  if (once.size() > 100000) return fail("jitter (more than 100000 LBAs)");
  int shift = 0;
  if (!parseShift(ini.ReadString("faults", "jitter_samples", "3"), shift))
    return fail(QString("jitter_samples (a shift of 1 to %1 samples, negative for earlier)").arg(kMaxJitterSamples));
  if (!parseLbaList(ini.ReadString("faults", "jitter_always", ""), f.always))
    return fail("jitter_always (LBAs or ranges separated by commas)");
  f.alwaysShift = shift;

  bool ok = false;
  f.randomShare = ini.ReadString("faults", "jitter_random", "0").trimmed().toDouble(&ok);
  // Written so that "nan" fails too.
  if (!ok || !(f.randomShare >= 0 && f.randomShare <= 1)) return fail("jitter_random (a share of reads from 0 to 1)");
  const QString samples = ini.ReadString("faults", "jitter_random_samples", "3").trimmed();
  int drawn = 0;
  if (!parseShift(samples, drawn))
    return fail(QString("jitter_random_samples (1 to %1 for a drawn shift, +N or -N for a fixed one)").arg(kMaxJitterSamples));
  if (samples.startsWith('+') || samples.startsWith('-')) f.randomFixed = drawn;
  else f.randomSamples = drawn;
  f.seed = ini.ReadString("faults", "jitter_seed", "1").trimmed().toULongLong(&ok);
  if (!ok) return fail("jitter_seed (a number from 0 to 18446744073709551615)");
  f.state = f.seed;

  for (const auto& [first, last] : once.ranges())
    for (int64_t lba = first; lba <= last; ++lba) f.pending[int32_t(lba)] = shift;
  fault = std::move(f);
  return true;
}

ScsiReply readCdJittered(const uint8_t* cdb, const VirtualDisc& disc, const LbaRanges& readErrors,
                         uint32_t capacity, JitterFault& jitter) {
  const auto lba = static_cast<int32_t>(get32(cdb + 2));
  const uint32_t count = (uint32_t(cdb[6]) << 16) | (uint32_t(cdb[7]) << 8) | cdb[8];
  // Only whole audio sectors without sub-channel can be shifted by samples.
  const bool plainAudio = (cdb[9] == 0x10 || cdb[9] == 0xF8) && (cdb[10] & 0x07) == 0;
  if (!plainAudio || count == 0 || !jitter.any() || !audioAt(disc, lba)) return readCd(cdb, disc, readErrors, capacity);
  const int64_t last = int64_t(lba) + count - 1;

  int shift = 0;
  QString kind;
  int32_t at = lba;
  // The random draw is taken for every audio read, so that the draws stay in step with
  // the reads whichever kind decides this one.
  bool drawnShift = false;
  int randomShift = 0;
  if (jitter.randomShare > 0) {
    const uint64_t v = nextDraw(jitter.state);
    drawnShift = double(v >> 32) < jitter.randomShare * 4294967296.0;
    if (jitter.randomFixed) randomShift = jitter.randomFixed;
    else randomShift = int(1 + ((v & 0xFFFFFFFFu) >> 1) % uint32_t(jitter.randomSamples)) * ((v & 1) ? -1 : 1);
  }
  auto hit = jitter.pending.lower_bound(lba);
  if (hit != jitter.pending.end() && hit->first <= last) {
    shift = hit->second;
    at = hit->first;
    kind = "jitter";
    jitter.pending.erase(hit);
  } else if (jitter.always.overlaps(lba, int32_t(std::min<int64_t>(last, INT32_MAX)))) {
    shift = jitter.alwaysShift;
    kind = "jitter always";
  } else if (drawnShift) {
    shift = randomShift;
    kind = "jitter at random";
  }
  if (shift == 0) return readCd(cdb, disc, readErrors, capacity);

  // Whole sectors more on the side the read slides to.
  const int64_t extra = (int64_t(std::abs(shift)) * kSampleBytes + kSectorBytes - 1) / kSectorBytes;
  const int64_t from = shift < 0 ? int64_t(lba) - extra : lba;
  const int64_t wider = int64_t(count) + extra;
  const int64_t to = from + wider - 1;
  bool fits = wider <= 0xFFFFFF && uint64_t(capacity) + uint64_t(extra) * kSectorBytes <= UINT32_MAX &&
              (shift > 0 || disc.trackAt(int32_t(from)) == disc.trackAt(lba));
  for (int64_t s = from; fits && s < lba; ++s) fits = audioAt(disc, s);
  for (int64_t s = last + 1; fits && s <= to; ++s) fits = audioAt(disc, s);
  if (!fits) return readCd(cdb, disc, readErrors, capacity);
  uint8_t widened[16];
  std::memcpy(widened, cdb, sizeof widened);
  setRange(widened, int32_t(from), uint32_t(wider));
  ScsiReply all = readCd(widened, disc, readErrors, capacity + uint32_t(extra * kSectorBytes));
  if (all.check || all.overrun || all.data.size() != size_t(wider) * kSectorBytes)
    return readCd(cdb, disc, readErrors, capacity);
  const size_t skip = size_t((lba - from) * kSectorBytes + int64_t(shift) * kSampleBytes);
  ScsiReply reply;
  reply.data.assign(all.data.begin() + qsizetype(skip), all.data.begin() + qsizetype(skip + size_t(count) * kSectorBytes));
  reply.fault = QString("%1 at %2: read shifted by %3 samples").arg(kind).arg(at).arg(shift);
  return reply;
}

}  // namespace qv::aspi
