#include "platform/aspi/virtual/virtual_disc.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/aspi/virtual/sector_synthesis.h"
#include "platform/ini/profileini.h"
#include "platform/paths/regularfile.h"
#include "platform/paths/savefile.h"

#include <QRegularExpression>

#include "platform/text/cp1252.h"

namespace qv::aspi {

namespace {

// Addresses below -150 are lead-in: their MSF counts on from 90:00:00 (450000 frames).
constexpr int32_t kMsfOffset = 150;
constexpr int32_t kLeadInWrap = 450150;

QString kindName(VirtualDisc::Kind k) {
  switch (k) {
    case VirtualDisc::Kind::Blank: return "blank";
    case VirtualDisc::Kind::Image: return "image";
    case VirtualDisc::Kind::Recorded: return "recorded";
  }
  return "blank";
}

QString sourceName(SectorExtent::Source s) {
  switch (s) {
    case SectorExtent::Source::File: return "file";
    case SectorExtent::Source::Silence: return "silence";
    case SectorExtent::Source::EmptyData: return "empty";
  }
  return "file";
}

}  // namespace

void lbaToMsf(int32_t lba, uint8_t& m, uint8_t& s, uint8_t& f) {
  int32_t v = lba < -kMsfOffset ? lba + kLeadInWrap : lba + kMsfOffset;
  if (v < 0) v = 0;
  m = static_cast<uint8_t>(v / 4500);
  s = static_cast<uint8_t>(v / 75 % 60);
  f = static_cast<uint8_t>(v % 75);
}

int32_t msfToLba(uint8_t m, uint8_t s, uint8_t f) {
  const int32_t v = (m * 60 + s) * 75 + f;
  return m < 90 ? v - kMsfOffset : v - kLeadInWrap;
}

uint8_t controlOf(TrackMode mode) { return mode == TrackMode::Audio ? 0x00 : 0x04; }

QString trackModeName(TrackMode mode) {
  switch (mode) {
    case TrackMode::Audio: return "audio";
    case TrackMode::Mode1: return "mode1";
    case TrackMode::Mode2: return "mode2";
  }
  return "audio";
}

bool parseTrackMode(const QString& text, TrackMode& mode) {
  const QString t = text.trimmed().toLower();
  if (t == "audio") mode = TrackMode::Audio;
  else if (t == "mode1") mode = TrackMode::Mode1;
  else if (t == "mode2") mode = TrackMode::Mode2;
  else return false;
  return true;
}

VirtualDisc VirtualDisc::blank(int minutes, int32_t leadInStart) {
  VirtualDisc d;
  d.kind = Kind::Blank;
  d.status = Status::Blank;
  d.minutes = minutes;
  d.firstLeadIn = leadInStart;
  d.nextLeadIn = leadInStart;
  d.nextWritable = 0;
  // The last possible lead-out start of the ATIP: 79:59:74 on an 80-minute blank,
  // 74:00:00 on a 74-minute one.
  d.lastLeadOut = minutes == 74 ? msfToLba(74, 0, 0) : msfToLba(79, 59, 74);
  return d;
}

const DiscTrack* VirtualDisc::track(int number) const {
  for (const auto& t : tracks)
    if (t.number == number) return &t;
  return nullptr;
}

const DiscTrack* VirtualDisc::trackAt(int32_t lba) const {
  for (size_t i = 0; i < tracks.size(); ++i) {
    const DiscTrack& t = tracks[i];
    int32_t limit = t.end();
    if (i + 1 < tracks.size() && tracks[i + 1].session == t.session)
      limit = tracks[i + 1].pregapStart();
    if (lba >= t.pregapStart() && lba < limit) return &t;
  }
  return nullptr;
}

const DiscSession* VirtualDisc::session(int number) const {
  for (const auto& s : sessions)
    if (s.number == number) return &s;
  return nullptr;
}

const SectorExtent* VirtualDisc::extentAt(int32_t lba) const {
  for (const auto& e : extents)
    if (e.contains(lba)) return &e;
  return nullptr;
}

bool VirtualDisc::inRunOut(int32_t lba) const {
  for (const auto& t : tracks)
    if (t.runOut > 0 && lba >= t.end() && lba < t.end() + t.runOut) return true;
  return false;
}

bool SectorReader::read(int32_t lba, uint8_t* out, QString* error) {
  if (error) error->clear();
  const SectorExtent* e = disc_.extentAt(lba);
  if (!e) return false;
  if (e->source != SectorExtent::Source::File) {
    synthesizeSector(e->source == SectorExtent::Source::Silence ? TrackMode::Audio : e->mode, lba,
                     nullptr, out);
    return true;
  }
  auto& slot = files_[e->file];
  if (!slot) {
    slot = std::make_unique<QFile>();
    QString why;
    // The image a cue sheet named may have been swapped for a pipe since it was loaded.
    if (!OpenRegularFile(*slot, e->file, &why)) {
      slot.reset();
      if (error) *error = "cannot open " + e->file + ": it " + why;
      return false;
    }
  }
  QFile& f = *slot;
  const int64_t at = e->offset + static_cast<int64_t>(lba - e->lba) * e->sectorSize;
  uint8_t buffer[2352] = {};
  if (!f.seek(at) || f.read(reinterpret_cast<char*>(buffer), e->sectorSize) != e->sectorSize) {
    if (error) *error = "cannot read sector " + QString::number(lba) + " from " + e->file;
    return false;
  }
  if (e->sectorSize == 2352) std::memcpy(out, buffer, 2352);
  else synthesizeSector(e->mode, lba, buffer, out);
  return true;
}

bool VirtualDisc::hasCdText() const {
  if (!title.isEmpty() || !performer.isEmpty()) return true;
  return std::any_of(tracks.begin(), tracks.end(),
                     [](const DiscTrack& t) { return !t.title.isEmpty() || !t.performer.isEmpty(); });
}

QString cdTextField(const QString& text) {
  QString out;
  for (QChar c : text.left(kCdTextFieldMax))
    out += c.unicode() >= 0x20 && c.unicode() < 0x7F ? c : QChar('?');
  return out;
}

bool validIsrc(const QString& isrc) {
  static const QRegularExpression re("^[A-Z0-9]{5}[0-9]{7}$");
  return re.match(isrc).hasMatch();
}

bool validCatalog(const QString& catalog) {
  static const QRegularExpression re("^[0-9]{13}$");
  return re.match(catalog).hasMatch();
}

QString iniValue(const QString& value) {
  const bool quoted = value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
  return value.trimmed() != value || quoted ? '"' + value + '"' : value;
}

bool VirtualDisc::save(const QString& iniPath, QString* error) const {
  // Written in one piece (not key by key) so that a crash never leaves half a disc.
  QString text;
  QString unkept;
  auto section = [&](const QString& name) { text += "[" + name + "]\n"; };
  auto key = [&](const QString& k, const QString& v) {
    // A line break would end the value early and start a line of its own.
    if (unkept.isEmpty() && v.contains('\n')) unkept = k + " " + v;
    text += k + "=" + iniValue(v) + "\n";
  };
  auto num = [&](const QString& k, int64_t v) { key(k, QString::number(v)); };
  section("disc");
  key("kind", kindName(kind));
  num("status", static_cast<int>(status));
  num("minutes", minutes);
  num("first_lead_in", firstLeadIn);
  num("next_lead_in", nextLeadIn);
  num("next_writable", nextWritable);
  num("last_lead_out", lastLeadOut);
  key("source", source);
  key("origin", origin);
  num("ejected", ejected ? 1 : 0);
  key("subq", subq);
  num("subq_start", subqStart);
  if (!title.isEmpty()) key("title", title);
  if (!performer.isEmpty()) key("performer", performer);
  if (!catalog.isEmpty()) key("catalog", catalog);
  num("sessions", static_cast<int64_t>(sessions.size()));
  num("tracks", static_cast<int64_t>(tracks.size()));
  num("extents", static_cast<int64_t>(extents.size()));
  for (size_t i = 0; i < sessions.size(); ++i) {
    const auto& s = sessions[i];
    section(QString("session%1").arg(i + 1));
    num("number", s.number);
    num("lead_in", s.leadInStart);
    num("lead_out", s.leadOutStart);
    num("disc_type", s.discType);
    num("closed", s.closed ? 1 : 0);
  }
  for (size_t i = 0; i < tracks.size(); ++i) {
    const auto& t = tracks[i];
    section(QString("track%1").arg(i + 1));
    num("number", t.number);
    num("session", t.session);
    key("mode", trackModeName(t.mode));
    num("control", t.control);
    num("pregap", t.pregap);
    num("start", t.start);
    num("length", t.length);
    num("run_out", t.runOut);
    if (!t.title.isEmpty()) key("title", t.title);
    if (!t.performer.isEmpty()) key("performer", t.performer);
    if (!t.isrc.isEmpty()) key("isrc", t.isrc);
    if (!t.indexes.empty()) {
      QStringList lbas;
      for (int32_t at : t.indexes) lbas << QString::number(at);
      key("indexes", lbas.join(','));
    }
  }
  for (size_t i = 0; i < extents.size(); ++i) {
    const auto& e = extents[i];
    section(QString("extent%1").arg(i + 1));
    key("source", sourceName(e.source));
    num("lba", e.lba);
    num("count", e.count);
    key("mode", trackModeName(e.mode));
    key("file", e.file);
    num("offset", e.offset);
    num("sector_size", e.sectorSize);
  }
  if (!unkept.isEmpty()) {
    if (error) *error = "cannot keep a line break in disc.ini: " + unkept;
    return false;
  }
  QString reason;
  // The settings files' own rule: Windows-1252 where it holds every character, else
  // UTF-8, so a folder named in any script is found again.
  if (!qv::SaveWholeFile(iniPath, qv::text::encodeLegacyText(text), &reason)) {
    if (error) *error = "cannot write " + iniPath + ": " + reason;
    return false;
  }
  return true;
}

bool VirtualDisc::load(const QString& iniPath, VirtualDisc& disc, QString* error) {
  if (!QFileInfo::exists(iniPath)) {
    if (error) *error = iniPath + " does not exist";
    return false;
  }
  ProfileIni ini(iniPath);
  // disc.ini may have been edited by hand or cut short: every count and address must
  // describe a CD (at most 99 tracks and sessions, addresses from the earliest lead-in
  // to 99:59:74), or later arithmetic on it overflows and a huge count loops for ever.
  constexpr int32_t kFirstLba = -45150, kLastLba = 449849, kMaxSectors = kLastLba - kFirstLba;
  QString bad;
  auto check = [&](int64_t value, int64_t low, int64_t high, const QString& what) {
    if (value >= low && value <= high) return value;
    if (bad.isEmpty()) bad = what;
    return low;  // the load fails; until then nothing loops on the value
  };
  auto address = [&](const QString& sec, const char* key, int def) {
    return int32_t(check(ini.ReadInteger(sec, key, def), kFirstLba, kLastLba, QString("%1 of %2").arg(key, sec)));
  };
  auto count = [&](const QString& sec, const char* key, int def, int high) {
    return int32_t(check(ini.ReadInteger(sec, key, def), 0, high, QString("%1 of %2").arg(key, sec)));
  };
  VirtualDisc d;
  const QString kind = ini.ReadString("disc", "kind", "blank");
  d.kind = kind == "image" ? Kind::Image : kind == "recorded" ? Kind::Recorded : Kind::Blank;
  const int status = ini.ReadInteger("disc", "status", 0);
  d.status = status == 2 ? Status::Complete : status == 1 ? Status::Appendable : Status::Blank;
  d.minutes = ini.ReadInteger("disc", "minutes", 80);
  d.firstLeadIn = address("disc", "first_lead_in", -11634);
  d.nextLeadIn = address("disc", "next_lead_in", d.firstLeadIn);
  d.nextWritable = address("disc", "next_writable", 0);
  d.lastLeadOut = address("disc", "last_lead_out", 359849);
  d.source = ini.ReadString("disc", "source", "");
  d.origin = ini.ReadString("disc", "origin", "");
  d.ejected = ini.ReadBool("disc", "ejected", false);
  d.subq = ini.ReadString("disc", "subq", "");
  d.subqStart = address("disc", "subq_start", 0);
  d.title = cdTextField(ini.ReadString("disc", "title", ""));
  d.performer = cdTextField(ini.ReadString("disc", "performer", ""));
  d.catalog = ini.ReadString("disc", "catalog", "");
  if (!validCatalog(d.catalog)) d.catalog.clear();
  const int sessions = count("disc", "sessions", 0, 99);
  const int tracks = count("disc", "tracks", 0, 99);
  // Every extent has a section of its own; the file is read again for each key, so a
  // count beyond the sections present would spend minutes reading defaults.
  const int extents = count("disc", "extents", 0, int(std::min<qsizetype>(kMaxSectors, ini.ReadSections().size())));
  for (int i = 1; i <= sessions; ++i) {
    const QString sec = QString("session%1").arg(i);
    DiscSession s;
    s.number = int(check(ini.ReadInteger(sec, "number", i), 1, 99, "number of " + sec));
    s.leadInStart = address(sec, "lead_in", d.firstLeadIn);
    s.leadOutStart = address(sec, "lead_out", 0);
    s.discType = static_cast<uint8_t>(ini.ReadInteger(sec, "disc_type", 0));
    s.closed = ini.ReadBool(sec, "closed", true);
    d.sessions.push_back(s);
  }
  for (int i = 1; i <= tracks; ++i) {
    const QString sec = QString("track%1").arg(i);
    DiscTrack t;
    t.number = int(check(ini.ReadInteger(sec, "number", i), 1, 99, "number of " + sec));
    t.session = int(check(ini.ReadInteger(sec, "session", 1), 1, 99, "session of " + sec));
    if (!parseTrackMode(ini.ReadString(sec, "mode", "audio"), t.mode)) {
      if (error) *error = iniPath + ": bad mode of " + sec;
      return false;
    }
    t.control = static_cast<uint8_t>(ini.ReadInteger(sec, "control", controlOf(t.mode)));
    t.pregap = count(sec, "pregap", 0, kMaxSectors);
    t.start = address(sec, "start", 0);
    t.length = count(sec, "length", 0, kMaxSectors);
    t.runOut = count(sec, "run_out", 0, kMaxSectors);
    t.title = cdTextField(ini.ReadString(sec, "title", ""));
    t.performer = cdTextField(ini.ReadString(sec, "performer", ""));
    t.isrc = ini.ReadString(sec, "isrc", "").toUpper();
    if (!validIsrc(t.isrc)) t.isrc.clear();
    // INDEX 02 and up; files written before they were kept have none.
    int32_t previousIndex = t.start;
    for (const QString& text : ini.ReadString(sec, "indexes", "").split(',', Qt::SkipEmptyParts)) {
      if (t.indexes.size() >= 98) {
        if (bad.isEmpty()) bad = "indexes of " + sec;
        break;
      }
      bool ok = false;
      const int32_t at = int32_t(check(text.trimmed().toLongLong(&ok), previousIndex + 1, int64_t(t.start) + t.length - 1, "indexes of " + sec));
      if (!ok && bad.isEmpty()) bad = "indexes of " + sec;
      t.indexes.push_back(at);
      previousIndex = at;
    }
    d.tracks.push_back(t);
  }
  for (int i = 1; i <= extents; ++i) {
    const QString sec = QString("extent%1").arg(i);
    SectorExtent e;
    const QString source = ini.ReadString(sec, "source", "file");
    e.source = source == "silence" ? SectorExtent::Source::Silence
               : source == "empty" ? SectorExtent::Source::EmptyData
                                   : SectorExtent::Source::File;
    e.lba = address(sec, "lba", 0);
    e.count = count(sec, "count", 0, kMaxSectors);
    parseTrackMode(ini.ReadString(sec, "mode", "audio"), e.mode);
    e.file = ini.ReadString(sec, "file", "");
    e.offset = check(ini.ReadString(sec, "offset", "0").toLongLong(), 0, INT64_MAX / 2, "offset of " + sec);
    e.sectorSize = ini.ReadInteger(sec, "sector_size", 2352);
    if (e.sectorSize != 2352 && e.sectorSize != 2048) {
      if (error) *error = iniPath + ": bad sector size of " + sec;
      return false;
    }
    d.extents.push_back(e);
  }
  // Only a blank disc has no track; the commands take the last track of any other.
  if (bad.isEmpty() && d.status != Status::Blank && d.tracks.empty()) bad = "tracks of a written disc";
  if (!bad.isEmpty()) {
    if (error) *error = iniPath + ": " + bad + " is out of range";
    return false;
  }
  disc = std::move(d);
  return true;
}

}  // namespace qv::aspi
