#include "platform/aspi/virtual/read_cd.h"

#include <algorithm>
#include <cstring>

#include "platform/aspi/virtual/sector_synthesis.h"

namespace qv::aspi {

namespace {

enum class SectorForm { Audio, Mode1, Mode2Formless, Mode2Form1, Mode2Form2 };

SectorForm formOf(TrackMode mode, const uint8_t* s) {
  if (mode == TrackMode::Audio) return SectorForm::Audio;
  if (mode == TrackMode::Mode1) return SectorForm::Mode1;
  // CD-ROM XA sectors carry their sub-header twice; without that the sector is formless.
  if (std::memcmp(s + 16, s + 20, 4) != 0) return SectorForm::Mode2Formless;
  return (s[18] & 0x20) ? SectorForm::Mode2Form2 : SectorForm::Mode2Form1;
}

bool expectedTypeMatches(int expected, SectorForm form) {
  switch (expected) {
    case 0: return true;
    case 1: return form == SectorForm::Audio;
    case 2: return form == SectorForm::Mode1;
    case 3: return form == SectorForm::Mode2Formless;
    case 4: return form == SectorForm::Mode2Form1;
    case 5: return form == SectorForm::Mode2Form2;
    default: return false;
  }
}

// Appends the fields of one sector selected by byte 9.
void appendMain(std::vector<uint8_t>& out, const uint8_t* s, SectorForm form, uint8_t select) {
  auto take = [&](int from, int to) { out.insert(out.end(), s + from, s + to); };
  if (form == SectorForm::Audio) {
    if (select & 0xF8) take(0, 2352);
  } else {
    const int headers = (select >> 5) & 0x03;
    if (select & 0x80) take(0, 12);
    if (headers == 1 || headers == 3) take(12, 16);
    switch (form) {
      case SectorForm::Mode1:
        if (select & 0x10) take(16, 2064);
        if (select & 0x08) take(2064, 2352);
        break;
      case SectorForm::Mode2Formless:
        if (select & 0x10) take(16, 2352);
        break;
      case SectorForm::Mode2Form1:
        if (headers >= 2) take(16, 24);
        if (select & 0x10) take(24, 2072);
        if (select & 0x08) take(2072, 2352);
        break;
      case SectorForm::Mode2Form2:
        if (headers >= 2) take(16, 24);
        if (select & 0x10) take(24, 2348);
        if (select & 0x08) take(2348, 2352);
        break;
      default:
        break;
    }
  }
  // C2 error pointers: none of our sectors has an error.
  const int c2 = (select >> 1) & 0x03;
  if (c2 == 1) out.insert(out.end(), 294, 0);
  if (c2 == 2) out.insert(out.end(), 296, 0);
}

}  // namespace

ScsiReply readCd(const uint8_t* cdb, const VirtualDisc& disc, ReadErrorFault& readErrors,
                 uint32_t capacity) {
  const int expected = (cdb[1] >> 2) & 0x07;
  const auto lba = static_cast<int32_t>(get32(cdb + 2));
  const uint32_t count = (uint32_t(cdb[6]) << 16) | (uint32_t(cdb[7]) << 8) | cdb[8];
  const uint8_t select = cdb[9];
  const uint8_t sub = cdb[10] & 0x07;
  if (expected > 5 || (sub != 0 && sub != 1 && sub != 2)) return invalidField();
  if (disc.tracks.empty()) return lbaOutOfRange();
  const std::optional<int32_t> unreadable = readErrors.failingLba(lba, count);

  ScsiReply reply;
  // Long audio reads are the ripper's bread and butter: one allocation per command.
  reply.data.reserve(std::min<size_t>(capacity, size_t(count) * (2352 + 96)));
  SectorReader reader(disc);
  uint8_t sector[2352];
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t at = lba + static_cast<int32_t>(i);
    if (disc.inRunOut(at)) {
      ScsiReply r = ScsiReply::sense(0x05, 0x63, 0x00);
      r.note = QString("run-out block %1").arg(at);
      return r;
    }
    const DiscTrack* track = disc.trackAt(at);
    QString error;
    if (!track || !reader.read(at, sector, &error)) {
      if (!error.isEmpty()) {
        ScsiReply r = ScsiReply::sense(0x03, 0x11, 0x00);
        r.note = error;
        return r;
      }
      return lbaOutOfRange();
    }
    if (at == unreadable) {
      ScsiReply r = ScsiReply::sense(0x03, 0x11, 0x00);
      const int left = readErrors.triesLeft(at);
      r.fault = QString("read error at %1").arg(at);
      if (left >= 0) r.fault += QString(" (failure %1 of %2)").arg(readErrors.tries - left).arg(readErrors.tries);
      return r;
    }
    const SectorForm form = formOf(track->mode, sector);
    if (!expectedTypeMatches(expected, form)) return ScsiReply::sense(0x05, 0x64, 0x00);
    appendMain(reply.data, sector, form, select);
    if (sub != 0) {
      uint8_t q[12];
      bool p = false;
      subchannelQ(disc, at, q, p);
      if (sub == 1) {
        uint8_t raw[96];
        rawSubchannel(q, p, raw);
        reply.data.insert(reply.data.end(), raw, raw + 96);
      } else {
        reply.data.insert(reply.data.end(), q, q + 12);
        const uint8_t tail[4] = {0, 0, 0, static_cast<uint8_t>(p ? 0x80 : 0x00)};
        reply.data.insert(reply.data.end(), tail, tail + 4);
      }
    }
    if (reply.data.size() > capacity) {
      ScsiReply r;
      r.overrun = true;
      return r;
    }
  }
  return reply;
}

}  // namespace qv::aspi
