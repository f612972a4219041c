#include "platform/aspi/virtual/read_jitter.h"

#include <QDir>
#include <QStringList>

#include "platform/aspi/virtual/read_cd.h"
#include "platform/aspi/virtual/recorder_config.h"
#include "platform/ini/profileini.h"

namespace qv::aspi {

namespace {

bool audioAt(const VirtualDisc& disc, int64_t lba) {
  if (lba < INT32_MIN || lba > INT32_MAX) return false;
  const DiscTrack* t = disc.trackAt(int32_t(lba));
  return t && t->mode == TrackMode::Audio && !disc.inRunOut(int32_t(lba));
}

QString kindName(JitterShift::Kind kind) {
  switch (kind) {
    case JitterShift::Kind::Once: return "jitter";
    case JitterShift::Kind::Always: return "jitter always";
    case JitterShift::Kind::Random: return "jitter at random";
    case JitterShift::Kind::None: break;
  }
  return QString();
}

// A shift in samples: a number from 1 to kMaxJitterSamples either way.
bool parseShift(const QString& text, int& shift) {
  bool ok = false;
  shift = text.trimmed().toInt(&ok);
  return ok && shift != 0 && shift >= -kMaxJitterSamples && shift <= kMaxJitterSamples;
}

}  // namespace

QString jitterSummary(const JitterFault& fault) {
  QStringList kinds;
  if (!fault.pending.empty()) kinds << QString("jitter at %1 LBA(s)").arg(fault.pending.size());
  if (!fault.always.empty())
    kinds << QString("jitter always at %1 LBA(s) by %2 samples").arg(fault.always.size()).arg(fault.alwaysShift);
  if (fault.randomShare > 0)
    kinds << QString("jitter on %1 of reads by %2 samples, seed %3")
                 .arg(fault.randomShare)
                 .arg(fault.randomFixed ? QString::number(fault.randomFixed)
                                        : QString("%1..%2 either way").arg(fault.randomMin).arg(fault.randomSamples))
                 .arg(fault.seed);
  return kinds.join(", ");
}

bool loadJitterFault(const QString& folder, JitterFault& fault, QString* error) {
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
  int drawn = 0, least = 1;
  // "M-N": magnitudes from M to N; a sign: that shift always; else from 1 to N.
  const qsizetype dash = samples.indexOf('-', 1);
  const bool ranged = dash > 0 && !samples.startsWith('+');
  if (ranged ? !parseShift(samples.left(dash), least) || !parseShift(samples.mid(dash + 1), drawn) || least < 1 ||
                   drawn < least
             : !parseShift(samples, drawn))
    return fail(QString("jitter_random_samples (1 to %1 for a drawn shift, M-N for one drawn from M to N, +N or -N "
                        "for a fixed one)")
                    .arg(kMaxJitterSamples));
  if (!ranged && (samples.startsWith('+') || samples.startsWith('-'))) {
    f.randomFixed = drawn;
  } else {
    f.randomSamples = drawn;
    f.randomMin = least;
  }
  f.seed = ini.ReadString("faults", "jitter_seed", "1").trimmed().toULongLong(&ok);
  if (!ok) return fail("jitter_seed (a number from 0 to 18446744073709551615)");
  f.state = f.seed;

  for (const auto& [first, last] : once.ranges())
    for (int64_t lba = first; lba <= last; ++lba) f.pending[int32_t(lba)] = shift;
  fault = std::move(f);
  return true;
}

ScsiReply readCdJittered(const uint8_t* cdb, const VirtualDisc& disc, ReadErrorFault& readErrors,
                         uint32_t capacity, JitterFault& jitter) {
  const auto lba = static_cast<int32_t>(get32(cdb + 2));
  const uint32_t count = (uint32_t(cdb[6]) << 16) | (uint32_t(cdb[7]) << 8) | cdb[8];
  // Only whole audio sectors without sub-channel can be shifted by samples.
  const bool plainAudio = (cdb[9] == 0x10 || cdb[9] == 0xF8) && (cdb[10] & 0x07) == 0;
  if (!plainAudio || count == 0 || !jitter.any() || !audioAt(disc, lba)) return readCd(cdb, disc, readErrors, capacity);
  const JitterShift shift = jitter.decide(lba, count);
  // The read is refused, or fails, for its own sectors as it would unshifted.
  ScsiReply reply = readCd(cdb, disc, readErrors, capacity);
  if (shift.samples == 0 || reply.check || reply.overrun || reply.data.size() != size_t(count) * kAudioSectorBytes)
    return reply;
  // A read that takes in data sectors returns them whole: it is no read of samples.
  for (int64_t s = lba; s < int64_t(lba) + count; ++s)
    if (!audioAt(disc, s)) return reply;
  SectorReader reader(disc);
  // The sectors the shift reaches show what the disc holds there, an injected read error
  // included: the read did not ask for them, so it never fails for them. One whose file
  // cannot be read shows silence.
  readShifted(
      lba, count, shift.samples, [&](int32_t at, uint8_t* out) { return audioAt(disc, at) && reader.read(at, out); },
      reply.data.data());
  reply.fault = QString("%1 at %2: read shifted by %3 samples").arg(kindName(shift.kind)).arg(shift.at).arg(shift.samples);
  return reply;
}

}  // namespace qv::aspi
