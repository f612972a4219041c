#include "platform/aspi/virtual/read_jitter.h"

#include <QDir>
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

bool audioAt(const VirtualDisc& disc, int32_t lba) {
  const DiscTrack* t = disc.trackAt(lba);
  return t && t->mode == TrackMode::Audio && !disc.inRunOut(lba);
}

}  // namespace

bool JitterFault::load(const QString& folder, JitterFault& fault, QString* error) {
  const ProfileIni ini(QDir(folder).filePath("recorder.ini"));
  LbaRanges lbas;
  if (!parseLbaList(ini.ReadString("faults", "jitter", ""), lbas)) {
    if (error) *error = "recorder.ini: bad jitter";
    return false;
  }
  bool ok = true;
  const QString text = ini.ReadString("faults", "jitter_samples", "3");
  const int shift = text.toInt(&ok);
  if (!ok || shift == 0 || shift < -588 || shift > 588) {
    if (error) *error = "recorder.ini: bad jitter_samples";
    return false;
  }
  // Each listed LBA fires once; a range this long is no jitter test but a typo.
  if (lbas.size() > 100000) {
    if (error) *error = "recorder.ini: bad jitter";
    return false;
  }
  fault.pending.clear();
  for (const auto& [first, last] : lbas.ranges())
    for (int64_t lba = first; lba <= last; ++lba) fault.pending[int32_t(lba)] = shift;
  return true;
}

ScsiReply readCdJittered(const uint8_t* cdb, const VirtualDisc& disc, const LbaRanges& readErrors,
                         uint32_t capacity, JitterFault& jitter) {
  const auto lba = static_cast<int32_t>(get32(cdb + 2));
  const uint32_t count = (uint32_t(cdb[6]) << 16) | (uint32_t(cdb[7]) << 8) | cdb[8];
  // Only whole audio sectors without sub-channel can be shifted by samples.
  const bool plainAudio = (cdb[9] == 0x10 || cdb[9] == 0xF8) && (cdb[10] & 0x07) == 0;
  auto hit = jitter.pending.end();
  if (plainAudio && count > 0 && !jitter.pending.empty()) hit = jitter.pending.lower_bound(lba);
  if (hit == jitter.pending.end() || hit->first >= lba + int32_t(count))
    return readCd(cdb, disc, readErrors, capacity);

  const int shift = hit->second;
  const int32_t fault = hit->first;
  jitter.pending.erase(hit);
  // One sector more on the side the read slides to.
  const int32_t from = shift < 0 ? lba - 1 : lba;
  const uint32_t wider = count + 1;
  if (!audioAt(disc, from) || !audioAt(disc, from + int32_t(wider) - 1) || disc.trackAt(from) != disc.trackAt(lba))
    return readCd(cdb, disc, readErrors, capacity);
  uint8_t widened[16];
  std::memcpy(widened, cdb, sizeof widened);
  setRange(widened, from, wider);
  ScsiReply all = readCd(widened, disc, readErrors, capacity + kSectorBytes);
  if (all.check || all.overrun) return readCd(cdb, disc, readErrors, capacity);
  const size_t skip = size_t((lba - from) * kSectorBytes + shift * kSampleBytes);
  ScsiReply reply;
  reply.data.assign(all.data.begin() + qsizetype(skip), all.data.begin() + qsizetype(skip + size_t(count) * kSectorBytes));
  reply.fault = QString("jitter at %1: read shifted by %2 samples").arg(fault).arg(shift);
  return reply;
}

}  // namespace qv::aspi
