#include "engine/tools/tocgrab.h"

#include <algorithm>
#include <array>
#include <map>

#include "engine/model/calculations.h"
#include "engine/scsi/mmc.h"

namespace {

constexpr size_t kFullEntry = 11;
constexpr size_t kTocEntry = 8;

// How far a reply may be read: its own length field, and never past the buffer.
size_t replyEnd(const uint8_t* reply, size_t bufferLength) {
  if (bufferLength < 4) return 0;
  const size_t announced = size_t(reply[0]) << 8 | reply[1];
  return std::min(bufferLength, announced + 2);
}

QString discTypeText(uint8_t psec) {
  switch (psec) {
    case 0x00: return QStringLiteral("Disc Type: CD-DA or CD-ROM");
    case 0x10: return QStringLiteral("Disc Type: CD-I");
    case 0x20: return QStringLiteral("Disc Type: CD-ROM XA");
    default: return QStringLiteral("Disc Type: Unknown");
  }
}

struct TSessionEntries {
  const uint8_t* A0 = nullptr;
  const uint8_t* A1 = nullptr;
  const uint8_t* A2 = nullptr;
  std::map<uint8_t, const uint8_t*> Tracks;  // by POINT
};

// The whole TOC is refused: no tracks, and why. Always true, for the callers' returns.
bool refuseTOC(TTocGrab& grab, const QString& what, const QString& address) {
  grab.Tracks.clear();
  grab.LeadOutLBA = 0;
  grab.Refusal = QStringLiteral("The drive's table of contents gives %1 the %2, which no CD has; the table of "
                                "contents cannot be used.")
                     .arg(what, address);
  return true;
}

// A drive's reply is outside input: an address beyond 99:59:74 (or a 32-bit LBA near its
// limits) would turn into nonsense lengths and sector reads, so such a TOC is refused.
bool refuseAddress(int64_t lba, const QString& what, TTocGrab& grab) {
  return !IsAddressableLBA(lba) && refuseTOC(grab, what, QStringLiteral("address LBA %1").arg(lba));
}

// An MSF address whose second or frame byte no time has (60 seconds, 75 frames) is as
// foreign to a CD as one past its end.
bool refuseMSF(uint8_t m, uint8_t s, uint8_t f, const QString& what, TTocGrab& grab) {
  if (s < 60 && f < 75) return refuseAddress(MSFToLBA(m, s, f), what, grab);
  return refuseTOC(grab, what,
                   QStringLiteral("time %1:%2:%3")
                       .arg(m, 2, 10, QChar(u'0'))
                       .arg(s, 2, 10, QChar(u'0'))
                       .arg(f, 2, 10, QChar(u'0')));
}

QString trackName(uint8_t number) { return QStringLiteral("track %1").arg(number); }

}  // namespace

QString ReadTrackMode(uint8_t adrCtl, int32_t startLBA, const TRawSectorReader& readSector) {
  if ((adrCtl & 0x04) == 0) return QStringLiteral("Audio");
  std::array<uint8_t, 2448> sector{};
  if (!readSector || readSector(startLBA, sector.data())) return QStringLiteral("Data (ID Error)");
  const QString mode = GetTrackModeFromSector(sector.data());
  if (mode == QLatin1String("M2F1") || mode == QLatin1String("M2F2")) return QStringLiteral("Mode2");
  if (mode == QLatin1String("Mode1") || mode == QLatin1String("Unknown")) return mode;
  // A sector that reads like audio in a track marked as data.
  return QStringLiteral("Error");
}

void ParseFullTOC(const uint8_t* reply, size_t bufferLength, const TRawSectorReader& readSector, TTocGrab& grab) {
  const size_t end = replyEnd(reply, bufferLength);
  if (end < 4) return;
  const uint8_t first = reply[2], last = reply[3];
  grab.SessionCount = last >= first ? last - first + 1 : 0;
  std::map<uint8_t, TSessionEntries> sessions;
  for (size_t at = 4; at + kFullEntry <= end; at += kFullEntry) {
    const uint8_t* e = reply + at;
    if ((e[1] >> 4) != 1) continue;  // only mode-1 Q entries name tracks and lead-outs
    TSessionEntries& s = sessions[e[0]];
    switch (e[3]) {
      case 0xA0: s.A0 = e; break;
      case 0xA1: s.A1 = e; break;
      case 0xA2: s.A2 = e; break;
      default:
        if (e[3] >= 1 && e[3] <= 99) s.Tracks[e[3]] = e;
    }
  }
  // Every address is looked at before any sector is read: a refused TOC costs the drive nothing.
  for (const auto& [number, s] : sessions) {
    const uint8_t firstTrack = s.A0 ? s.A0[8] : 1;
    const uint8_t lastTrack = s.A1 ? s.A1[8] : 99;
    if (s.A2 && refuseMSF(s.A2[8], s.A2[9], s.A2[10], QStringLiteral("the lead-out of session %1").arg(number), grab)) return;
    for (const auto& [point, e] : s.Tracks)
      if (point >= firstTrack && point <= lastTrack && refuseMSF(e[8], e[9], e[10], trackName(point), grab)) return;
  }
  for (const auto& [number, s] : sessions) {
    if (s.A0) grab.DiscType = discTypeText(s.A0[9]);
    const uint8_t firstTrack = s.A0 ? s.A0[8] : 1;
    const uint8_t lastTrack = s.A1 ? s.A1[8] : 99;
    int32_t leadOut = 0;
    if (s.A2) {
      leadOut = MSFToLBA(s.A2[8], s.A2[9], s.A2[10]);
      grab.LeadOutLBA = leadOut;
    }
    for (const auto& [point, e] : s.Tracks) {
      if (point < firstTrack || point > lastTrack) continue;
      TTrackData t;
      std::copy(e, e + kFullEntry, &t.Session);
      t.StartLBA = MSFToLBA(t.PMin, t.PSec, t.PFrame);
      t.Length = leadOut;
      t.Mode = ReadTrackMode(t.AdrCtl, t.StartLBA, readSector);
      grab.Tracks.push_back(t);
    }
  }
}

void ParseTOC(uint8_t session, const uint8_t* reply, size_t bufferLength, bool msf,
              const TRawSectorReader& readSector, TTocGrab& grab) {
  const size_t end = replyEnd(reply, bufferLength);
  // False (and the TOC refused) for an address no CD has.
  auto address = [msf, &grab](const uint8_t* e, const QString& what, uint8_t& m, uint8_t& s, uint8_t& f, int32_t& lba) {
    if (msf) {
      m = e[5], s = e[6], f = e[7];
      if (refuseMSF(m, s, f, what, grab)) return false;
      lba = MSFToLBA(m, s, f);
      return true;
    }
    lba = int32_t(uint32_t(e[4]) << 24 | uint32_t(e[5]) << 16 | uint32_t(e[6]) << 8 | e[7]);
    if (refuseAddress(lba, what, grab)) return false;
    LBAToMSF(lba, m, s, f);
    return true;
  };
  // Every address is looked at before any sector is read: a refused TOC costs the drive nothing.
  for (size_t at = 4; at + kTocEntry <= end; at += kTocEntry) {
    const uint8_t* e = reply + at;
    uint8_t m, s, f;
    int32_t lba = 0;
    if (!address(e, e[2] == 0xAA ? QStringLiteral("the lead-out") : trackName(e[2]), m, s, f, lba)) return;
    if (e[2] == 0xAA) break;
  }
  for (size_t at = 4; at + kTocEntry <= end; at += kTocEntry) {
    const uint8_t* e = reply + at;
    if (e[2] == 0xAA) {
      if (!grab.Tracks.empty()) {
        uint8_t m, s, f;
        int32_t leadOut = 0;
        if (!address(e, QStringLiteral("the lead-out"), m, s, f, leadOut)) return;
        grab.LeadOutLBA = grab.Tracks.back().Length = leadOut;
      }
      break;
    }
    TTrackData t;
    t.Session = session;
    t.AdrCtl = e[1];
    t.TrackNumber = e[2];
    if (!address(e, trackName(e[2]), t.PMin, t.PSec, t.PFrame, t.StartLBA)) return;
    t.Mode = ReadTrackMode(t.AdrCtl, t.StartLBA, readSector);
    grab.Tracks.push_back(t);
  }
}

void SetDiscTypeFromTracks(TTocGrab& grab) {
  const bool xa = std::any_of(grab.Tracks.begin(), grab.Tracks.end(),
                              [](const TTrackData& t) { return t.Mode == QLatin1String("Mode2"); });
  grab.DiscType = xa ? QStringLiteral("Disc Type: CD-ROM XA") : QStringLiteral("Disc Type: CD-DA or CD-ROM");
}

TGrabFailure GrabTOC(const TDriveData& drive, TTocMethod method, bool msf, bool legacy,
                     const std::atomic<bool>* cancelled, TTocGrab& grab) {
  auto isCancelled = [cancelled] { return cancelled && cancelled->load(); };
  TSCSIStatus ready;
  if (TestUnitReady(drive.HostAdapter, drive.Target, ready)) {
    grab.Refusal = ready.TransportError;
    return TGrabFailure::NotReady;
  }
  if (isCancelled()) return TGrabFailure::Cancelled;
  const TRawSectorReader readSector = [&drive, &isCancelled](int32_t lba, uint8_t* sector) {
    if (isCancelled()) return true;
    TSCSIStatus status;
    return ReadCD(drive.HostAdapter, drive.Target, QStringLiteral("Mode1"), true, 0, lba, 1, sector, 2448, status);
  };
  std::vector<uint8_t> reply(kReadTOCLength);
  TSCSIStatus status;
  if (method == TTocMethod::Full) {
    if (ReadTOC(drive.HostAdapter, drive.Target, QStringLiteral("TOCFULL"), true, legacy, reply.data(), 0, status))
      return TGrabFailure::ReadTOC;
    ParseFullTOC(reply.data(), reply.size(), readSector, grab);
    if (!grab.Refusal.isEmpty()) return TGrabFailure::BadTOC;
  } else {
    // The session number only labels the rows; the request always starts at track 1,
    // so it is defined even when the drive does not answer the session query.
    uint8_t session = 1;
    if (!ReadTOC(drive.HostAdapter, drive.Target, QStringLiteral("SESSIONINFO"), msf, legacy, reply.data(), 0, status) &&
        reply[3] != 0)
      session = reply[3];
    if (ReadTOC(drive.HostAdapter, drive.Target, QStringLiteral("TOC"), msf, legacy, reply.data(), 1, status))
      return TGrabFailure::ReadTOC;
    ParseTOC(session, reply.data(), reply.size(), msf, readSector, grab);
    if (!grab.Refusal.isEmpty()) return TGrabFailure::BadTOC;
    SetDiscTypeFromTracks(grab);
  }
  return isCancelled() ? TGrabFailure::Cancelled : TGrabFailure::None;
}
