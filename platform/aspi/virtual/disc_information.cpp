#include "platform/aspi/virtual/disc_information.h"

#include "platform/aspi/virtual/cd_text_packs.h"

namespace qv::aspi {

namespace {

void putMsf(std::vector<uint8_t>& b, size_t at, int32_t lba) {
  uint8_t m, s, f;
  lbaToMsf(lba, m, s, f);
  b[at] = m;
  b[at + 1] = s;
  b[at + 2] = f;
}

// A TOC address: binary MSF (byte 0 reserved) or big-endian LBA.
void putAddress(std::vector<uint8_t>& b, size_t at, int32_t lba, bool msf) {
  if (msf) {
    b[at] = 0;
    putMsf(b, at + 1, lba);
  } else {
    put32(b, at, static_cast<uint32_t>(lba));
  }
}

int sessionCount(const VirtualDisc& d) { return d.sessions.empty() ? 1 : static_cast<int>(d.sessions.size()); }

// Sessions whose lead-in and lead-out were written.
int completeSessions(const VirtualDisc& d) {
  int n = 0;
  for (const auto& s : d.sessions) n += s.closed ? 1 : 0;
  return n;
}

const DiscTrack* firstTrackOf(const VirtualDisc& d, int session) {
  for (const auto& t : d.tracks)
    if (t.session == session) return &t;
  return nullptr;
}

const DiscTrack* lastTrackOf(const VirtualDisc& d, int session) {
  const DiscTrack* last = nullptr;
  for (const auto& t : d.tracks)
    if (t.session == session) last = &t;
  return last;
}

ScsiReply trackInfo(const VirtualDisc& d, const DiscTrack* t, bool invisible, const WriteParametersPage& page) {
  std::vector<uint8_t> r(36, 0);
  put16(r, 0, 0x22);
  if (invisible) {
    const int number = d.lastTrackNumber() + 1;
    r[2] = static_cast<uint8_t>(number);
    const bool newSession = d.sessions.empty() || d.sessions.back().closed;
    r[3] = static_cast<uint8_t>(d.sessions.size() + (newSession ? 1 : 0));
    r[5] = page[3] & 0x0F;
    r[6] = 0x4F;  // blank, data mode unknown
    r[7] = 0x01;  // next writable address valid
    const int32_t free = d.lastLeadOut - d.nextWritable;
    put32(r, 8, static_cast<uint32_t>(d.nextWritable));
    put32(r, 12, static_cast<uint32_t>(d.nextWritable));
    put32(r, 16, static_cast<uint32_t>(free > 0 ? free : 0));
    put32(r, 24, static_cast<uint32_t>(free > 0 ? free : 0));
    return ScsiReply::withData(std::move(r));
  }
  r[2] = static_cast<uint8_t>(t->number);
  r[3] = static_cast<uint8_t>(t->session);
  r[5] = t->control & 0x0F;
  r[6] = t->mode == TrackMode::Mode1 ? 0x01 : t->mode == TrackMode::Mode2 ? 0x02 : 0x0F;
  r[7] = 0x00;  // recorded: no next writable address
  put32(r, 8, static_cast<uint32_t>(t->start));
  put32(r, 24, static_cast<uint32_t>(t->length));
  return ScsiReply::withData(std::move(r));
}

ScsiReply formattedToc(const uint8_t* cdb, const VirtualDisc& d) {
  const bool msf = cdb[1] & 0x02;
  const int from = cdb[6];
  const int first = d.tracks.front().number, last = d.tracks.back().number;
  if (from > last && from != 0xAA) return invalidField();
  std::vector<uint8_t> r(4, 0);
  r[2] = static_cast<uint8_t>(first);
  r[3] = static_cast<uint8_t>(last);
  auto descriptor = [&](uint8_t control, int number, int32_t lba) {
    const size_t at = r.size();
    r.resize(at + 8, 0);
    r[at + 1] = static_cast<uint8_t>(0x10 | (control & 0x0F));
    r[at + 2] = static_cast<uint8_t>(number);
    putAddress(r, at + 4, lba, msf);
  };
  if (from != 0xAA)
    for (const auto& t : d.tracks)
      if (t.number >= from) descriptor(t.control, t.number, t.start);
  descriptor(d.tracks.back().control, 0xAA, d.leadOut());
  put16(r, 0, static_cast<uint32_t>(r.size() - 2));
  return ScsiReply::withData(std::move(r));
}

ScsiReply sessionInfo(const uint8_t* cdb, const VirtualDisc& d) {
  const bool msf = cdb[1] & 0x02;
  std::vector<uint8_t> r(12, 0);
  put16(r, 0, 10);
  r[2] = 1;
  const int lastComplete = completeSessions(d);
  r[3] = static_cast<uint8_t>(lastComplete);
  const DiscTrack* t = firstTrackOf(d, lastComplete > 0 ? lastComplete : 1);
  if (!t) t = &d.tracks.front();
  r[5] = static_cast<uint8_t>(0x10 | (t->control & 0x0F));
  r[6] = static_cast<uint8_t>(t->number);
  putAddress(r, 8, t->start, msf);
  return ScsiReply::withData(std::move(r));
}

ScsiReply fullToc(const uint8_t* cdb, const VirtualDisc& d) {
  const int from = cdb[6] == 0 ? 1 : cdb[6];
  if (from > sessionCount(d)) return invalidField();
  std::vector<uint8_t> r(4, 0);
  r[2] = 1;
  r[3] = static_cast<uint8_t>(d.sessions.size());
  auto entry = [&](int session, uint8_t adrControl, uint8_t point, int32_t absolute, uint8_t pm, uint8_t ps,
                   uint8_t pf, uint8_t zero) {
    const size_t at = r.size();
    r.resize(at + 11, 0);
    r[at] = static_cast<uint8_t>(session);
    r[at + 1] = adrControl;
    r[at + 3] = point;
    if (absolute != INT32_MIN) putMsf(r, at + 4, absolute);
    r[at + 7] = zero;
    r[at + 8] = pm;
    r[at + 9] = ps;
    r[at + 10] = pf;
  };
  for (size_t i = 0; i < d.sessions.size(); ++i) {
    const DiscSession& s = d.sessions[i];
    if (s.number < from) continue;
    const DiscTrack* first = firstTrackOf(d, s.number);
    const DiscTrack* last = lastTrackOf(d, s.number);
    if (!first || !last) continue;
    const uint8_t fc = static_cast<uint8_t>(0x10 | (first->control & 0x0F));
    const uint8_t lc = static_cast<uint8_t>(0x10 | (last->control & 0x0F));
    entry(s.number, fc, 0xA0, INT32_MIN, static_cast<uint8_t>(first->number), s.discType, 0, 0);
    entry(s.number, lc, 0xA1, INT32_MIN, static_cast<uint8_t>(last->number), 0, 0, 0);
    uint8_t m, sec, f;
    lbaToMsf(s.leadOutStart, m, sec, f);
    entry(s.number, lc, 0xA2, INT32_MIN, m, sec, f, 0);
    for (const auto& t : d.tracks) {
      if (t.session != s.number) continue;
      lbaToMsf(t.start, m, sec, f);
      entry(s.number, static_cast<uint8_t>(0x10 | (t.control & 0x0F)), static_cast<uint8_t>(t.number), INT32_MIN,
            m, sec, f, 0);
    }
    const bool more = i + 1 < d.sessions.size();
    if (more || d.status == VirtualDisc::Status::Appendable) {
      // B0h: where the next session's program area may start, and the last possible
      // lead-out; ZERO counts the mode-5 pointers of this session.
      const DiscTrack* nextFirst = more ? firstTrackOf(d, d.sessions[i + 1].number) : nullptr;
      const int32_t next = nextFirst ? nextFirst->pregapStart() : d.nextWritable;
      lbaToMsf(d.lastLeadOut, m, sec, f);
      entry(s.number, 0x50, 0xB0, next, m, sec, f, static_cast<uint8_t>(s.number == 1 && more ? 2 : 1));
      if (s.number == 1 && more) {
        // C0h: the recording power and the start of the disc's first lead-in.
        lbaToMsf(d.firstLeadIn, m, sec, f);
        entry(s.number, 0x50, 0xC0, INT32_MIN, m, sec, f, 0);
      }
    }
  }
  put16(r, 0, static_cast<uint32_t>(r.size() - 2));
  return ScsiReply::withData(std::move(r));
}

}  // namespace

ScsiReply readDiscInformation(const VirtualDisc& d) {
  std::vector<uint8_t> r(34, 0);
  put16(r, 0, 0x20);
  uint8_t lastSessionState = 0x00;  // empty
  if (d.status == VirtualDisc::Status::Complete) lastSessionState = 0x03;
  else if (!d.sessions.empty() && !d.sessions.back().closed) lastSessionState = 0x01;  // incomplete
  r[2] = static_cast<uint8_t>((lastSessionState << 2) | static_cast<uint8_t>(d.status));
  r[3] = 1;
  const bool open = d.status != VirtualDisc::Status::Complete;
  // On a disc that takes another session, the last session is the one to be written.
  const bool nextSession = open && (d.sessions.empty() || d.sessions.back().closed);
  const int sessions = static_cast<int>(d.sessions.size()) + (nextSession ? 1 : 0);
  r[4] = static_cast<uint8_t>(sessions);
  const int lastSession = sessions;
  const DiscTrack* first = firstTrackOf(d, lastSession);
  const int invisible = d.lastTrackNumber() + 1;
  r[5] = static_cast<uint8_t>(first ? first->number : invisible);
  r[6] = static_cast<uint8_t>(open ? invisible : d.lastTrackNumber());
  r[7] = 0x20;  // unrestricted use
  uint8_t discType = 0x00;
  for (const auto& s : d.sessions) discType = s.discType;
  r[8] = discType;
  if (open) {
    putMsf(r, 17, d.nextLeadIn);
    putMsf(r, 21, d.lastLeadOut);
  } else {
    r[17] = r[18] = r[19] = 0xFF;
    r[21] = r[22] = r[23] = 0xFF;
  }
  return ScsiReply::withData(std::move(r));
}

ScsiReply readTrackInformation(const uint8_t* cdb, const VirtualDisc& d, const WriteParametersPage& page) {
  const int addressType = cdb[1] & 0x03;
  const uint32_t value = get32(cdb + 2);
  const bool open = d.status != VirtualDisc::Status::Complete;
  switch (addressType) {
    case 0: {  // an LBA within a track
      const auto lba = static_cast<int32_t>(value);
      if (const DiscTrack* t = d.trackAt(lba)) return trackInfo(d, t, false, page);
      if (open && lba >= d.nextWritable && lba < d.lastLeadOut) return trackInfo(d, nullptr, true, page);
      return lbaOutOfRange();
    }
    case 1: {  // a track number; FFh is the invisible track
      if (value == 0xFF || (open && static_cast<int>(value) == d.lastTrackNumber() + 1)) {
        if (open) return trackInfo(d, nullptr, true, page);
        // A complete disc has no invisible track: its last track, without an address
        // to write at.
        return trackInfo(d, &d.tracks.back(), false, page);
      }
      if (const DiscTrack* t = d.track(static_cast<int>(value))) return trackInfo(d, t, false, page);
      return invalidField();
    }
    case 2: {  // the first track of a session
      if (const DiscTrack* t = firstTrackOf(d, static_cast<int>(value))) return trackInfo(d, t, false, page);
      if (open && static_cast<int>(value) == sessionCount(d) + 1) return trackInfo(d, nullptr, true, page);
      return invalidField();
    }
    default:
      return invalidField();
  }
}

ScsiReply readToc(const uint8_t* cdb, const VirtualDisc& d) {
  int format = cdb[2] & 0x0F;
  // Older drives took the format in the top bits of the control byte.
  if (format == 0 && (cdb[9] & 0xC0)) format = cdb[9] >> 6;
  if (d.tracks.empty()) return invalidField();
  switch (format) {
    case 0: return formattedToc(cdb, d);
    case 1: return sessionInfo(cdb, d);
    case 2: return fullToc(cdb, d);
    case 5: return readCdText(d);
    default: return invalidField();
  }
}

}  // namespace qv::aspi
