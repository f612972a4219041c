#include "platform/aspi/virtual/cue_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/paths/cuefile.h"
#include "platform/paths/regularfile.h"
#include "platform/text/cp1252.h"

namespace qv::aspi {

namespace {

constexpr int64_t kLastCdLba = 449849;

struct CueTrack {
  int number = 0;
  TrackMode mode = TrackMode::Audio;
  int sectorSize = 2352;
  int fileIndex = -1;
  int32_t index0 = -1;   // frames from the file's start
  int32_t index1 = -1;
  int32_t pregap = 0;    // generated sectors
  int line = 0;          // of TRACK, and of the lines that placed its sectors
  int index0Line = 0, index1Line = 0, pregapLine = 0;
  QString title, performer, isrc;
};

struct CueFile {
  QString path;
  int64_t size = 0;
};

bool parseTime(const QString& text, int32_t& frames) {
  static const QRegularExpression re("^(\\d{1,3}):(\\d{1,2}):(\\d{1,2})$");
  const auto m = re.match(text);
  if (!m.hasMatch()) return false;
  const int mm = m.captured(1).toInt(), ss = m.captured(2).toInt(), ff = m.captured(3).toInt();
  if (ss >= 60 || ff >= 75) return false;
  frames = (mm * 60 + ss) * 75 + ff;
  return true;
}

// Splits a line into words, a double-quoted word kept whole.
QStringList words(const QString& line) {
  QStringList out;
  QString cur;
  bool quoted = false, any = false;
  for (QChar c : line) {
    if (c == '"') { quoted = !quoted; any = true; continue; }
    if (!quoted && c.isSpace()) {
      if (any) out << cur;
      cur.clear();
      any = false;
      continue;
    }
    cur += c;
    any = true;
  }
  if (any) out << cur;
  return out;
}

}  // namespace

bool loadCueImage(const QString& cuePath, int32_t leadInStart, VirtualDisc& disc, QString* error) {
  auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  // Only regular files, the sheet and the files it names: this runs under the folder's
  // command lock, which a pipe would hold until something wrote to it.
  QFile f;
  QString why;
  if (!OpenRegularFile(f, cuePath, &why)) return fail("cannot open " + cuePath + ": it " + why);
  const QString text = qv::text::decodeLegacyText(f.readAll());
  const QDir base = QFileInfo(cuePath).absoluteDir();

  std::vector<CueFile> files;
  std::vector<CueTrack> tracks;
  QString discTitle, discPerformer, catalog;
  int lineNo = 0;
  for (const QString& raw : text.split('\n')) {
    ++lineNo;
    const QStringList w = words(raw.trimmed());
    if (w.isEmpty()) continue;
    const QString cmd = w[0].toUpper();
    const QString where = QString("%1 line %2: ").arg(QFileInfo(cuePath).fileName()).arg(lineNo);
    if (cmd == "FILE") {
      if (w.size() < 3) return fail(where + "FILE needs a name and a type");
      if (w[2].toUpper() != "BINARY") return fail(where + "only BINARY files can be loaded");
      const QString path = LocateCueFile(w[1], base.absolutePath());
      if (path.isEmpty()) return fail(where + "data file " + w[1] + " does not exist");
      if (const QString problem = RegularFileProblem(path); !problem.isEmpty())
        return fail(where + "data file " + path + " " + problem);
      QFileInfo info(path);
      files.push_back({info.absoluteFilePath(), info.size()});
    } else if (cmd == "TRACK") {
      if (files.empty()) return fail(where + "TRACK before FILE");
      if (w.size() < 3) return fail(where + "TRACK needs a number and a type");
      bool ok = false;
      CueTrack t;
      t.number = w[1].toInt(&ok);
      if (!ok || t.number < 1 || t.number > 99) return fail(where + "bad track number");
      if (!tracks.empty() && t.number != tracks.back().number + 1)
        return fail(where + "track numbers must ascend by one");
      const QString type = w[2].toUpper();
      if (type == "AUDIO") t.mode = TrackMode::Audio;
      else if (type == "MODE1/2352") t.mode = TrackMode::Mode1;
      else if (type == "MODE2/2352") t.mode = TrackMode::Mode2;
      else if (type == "MODE1/2048") { t.mode = TrackMode::Mode1; t.sectorSize = 2048; }
      else return fail(where + "track type " + w[2] + " is not supported");
      t.fileIndex = static_cast<int>(files.size()) - 1;
      t.line = lineNo;
      tracks.push_back(t);
    } else if (cmd == "INDEX") {
      if (tracks.empty()) return fail(where + "INDEX before TRACK");
      int32_t frames = 0;
      bool ok = false;
      const int number = w.size() >= 3 ? w[1].toInt(&ok) : -1;
      if (!ok || number < 0 || number > 99 || !parseTime(w[2], frames)) return fail(where + "bad INDEX");
      CueTrack& t = tracks.back();
      // Each track's sectors are laid out from the FILE its TRACK line is in.
      if (t.fileIndex != static_cast<int>(files.size()) - 1)
        return fail(where + "an INDEX in a later FILE than its TRACK cannot be loaded");
      if (number == 0) {
        // The pause comes before the track: behind INDEX 01 it would be a pregap of
        // fewer than no sectors.
        if (t.index1 >= 0) return fail(where + "INDEX 00 after INDEX 01");
        t.index0 = frames;
        t.index0Line = lineNo;
      } else if (number == 1) {
        if (t.index0 >= 0 && frames < t.index0) return fail(where + "INDEX 01 before INDEX 00");
        t.index1 = frames;
        t.index1Line = lineNo;
      }
    } else if (cmd == "PREGAP") {
      if (tracks.empty() || w.size() < 2 || !parseTime(w[1], tracks.back().pregap))
        return fail(where + "bad PREGAP");
      tracks.back().pregapLine = lineNo;
    } else if (cmd == "TITLE" || cmd == "PERFORMER") {
      // Before the first TRACK they name the disc, after it the track (CD-Text).
      const QString value = cdTextField(w.size() >= 2 ? w[1] : QString());
      QString& field = tracks.empty() ? (cmd == "TITLE" ? discTitle : discPerformer)
                                      : (cmd == "TITLE" ? tracks.back().title : tracks.back().performer);
      field = value;
    } else if (cmd == "ISRC") {
      const QString isrc = w.size() >= 2 ? w[1].toUpper() : QString();
      // A code no drive could report is left out, as CD-Text a drive cannot hold.
      if (!tracks.empty() && validIsrc(isrc)) tracks.back().isrc = isrc;
    } else if (cmd == "CATALOG") {
      if (w.size() >= 2 && validCatalog(w[1])) catalog = w[1];
    } else if (cmd == "REM" || cmd == "SONGWRITER" || cmd == "FLAGS" || cmd == "CDTEXTFILE") {
      continue;
    } else {
      return fail(where + "unknown command " + w[0]);
    }
  }
  if (tracks.empty()) return fail(cuePath + ": no tracks");

  VirtualDisc d;
  d.kind = VirtualDisc::Kind::Image;
  d.status = VirtualDisc::Status::Complete;
  d.firstLeadIn = leadInStart;
  d.nextLeadIn = leadInStart;
  d.source = QFileInfo(cuePath).absoluteFilePath();
  d.title = discTitle;
  d.performer = discPerformer;
  d.catalog = catalog;
  bool anyMode2 = false;

  int32_t lba = 0;         // the disc address of the next sector
  auto lineAt = [&](int line) { return QString("%1 line %2: ").arg(QFileInfo(cuePath).fileName()).arg(line); };
  // A CD's addresses end at 99:59:74 (LBA 449849): a longer disc has no lead-out a TOC
  // can name, and disc.ini keeps no address beyond it. Track 1 starts at LBA 0, its
  // own pause (at most 150 sectors, checked below) before it.
  auto pastTheEnd = [&](int64_t end) { return int64_t(end) - (d.tracks.empty() ? 0 : d.tracks.front().start) > kLastCdLba; };
  const QString tooLong = "the disc would run past 99:59:74, the last address of a CD";
  for (size_t fi = 0; fi < files.size(); ++fi) {
    std::vector<size_t> inFile;
    for (size_t i = 0; i < tracks.size(); ++i)
      if (tracks[i].fileIndex == static_cast<int>(fi)) inFile.push_back(i);
    int64_t byte = 0;      // file offset of the frame 'at'
    int32_t at = 0;        // frames from the file's start
    for (size_t k = 0; k < inFile.size(); ++k) {
      CueTrack& c = tracks[inFile[k]];
      const QString where = QString("%1 line %2: ").arg(QFileInfo(cuePath).fileName()).arg(c.line);
      if (c.index1 < 0) return fail(where + "track without INDEX 01");
      const int32_t first = c.index0 >= 0 ? c.index0 : c.index1;
      if (first < at) return fail(where + "track overlaps the previous one");
      // Sectors between the previous track's end and this one belong to the previous
      // track (its tail); in the first track of a file they are skipped.
      if (k > 0) {
        DiscTrack& prev = d.tracks.back();
        const int32_t tail = first - at;
        if (byte + int64_t(tail) * tracks[inFile[k - 1]].sectorSize > files[fi].size)
          return fail(lineAt(c.index0 >= 0 ? c.index0Line : c.index1Line) + "INDEX lies past the end of " +
                      QFileInfo(files[fi].path).fileName());
        if (pastTheEnd(lba + tail)) return fail(lineAt(c.index0 >= 0 ? c.index0Line : c.index1Line) + tooLong);
        if (tail > 0) {
          d.extents.push_back({SectorExtent::Source::File, lba, tail, prev.mode, files[fi].path, byte,
                               tracks[inFile[k - 1]].sectorSize});
          prev.length += tail;
          lba += tail;
          byte += static_cast<int64_t>(tail) * tracks[inFile[k - 1]].sectorSize;
        }
      } else {
        byte += static_cast<int64_t>(first) * c.sectorSize;
      }
      at = first;
      DiscTrack t;
      t.number = c.number;
      t.mode = c.mode;
      t.control = controlOf(c.mode);
      t.title = c.title;
      t.performer = c.performer;
      t.isrc = c.isrc;
      anyMode2 |= c.mode == TrackMode::Mode2;
      if (c.pregap > 0) {
        if (pastTheEnd(lba + c.pregap)) return fail(lineAt(c.pregapLine) + tooLong);
        d.extents.push_back({c.mode == TrackMode::Audio ? SectorExtent::Source::Silence
                                                        : SectorExtent::Source::EmptyData,
                             lba, c.pregap, c.mode, QString(), 0, 2352});
        lba += c.pregap;
      }
      const int32_t index0Length = c.index1 - first;
      if (index0Length > 0) {
        d.extents.push_back({SectorExtent::Source::File, lba, index0Length, c.mode, files[fi].path, byte,
                             c.sectorSize});
        lba += index0Length;
        byte += static_cast<int64_t>(index0Length) * c.sectorSize;
      }
      t.pregap = c.pregap + index0Length;
      t.start = lba;
      // The body runs to the next track of the file or to the file's end.
      int32_t bodyEnd;
      if (k + 1 < inFile.size()) {
        const CueTrack& n = tracks[inFile[k + 1]];
        if (n.index1 < 0) return fail(QString("%1 line %2: track without INDEX 01").arg(QFileInfo(cuePath).fileName()).arg(n.line));
        bodyEnd = n.index0 >= 0 ? n.index0 : n.index1;
      } else {
        const int64_t left = files[fi].size - byte;
        bodyEnd = c.index1 + static_cast<int32_t>(left / c.sectorSize);
      }
      const int32_t body = bodyEnd - c.index1;
      if (body <= 0) return fail(where + "track has no sectors");
      if (pastTheEnd(lba + body)) return fail(where + tooLong);
      d.extents.push_back({SectorExtent::Source::File, lba, body, c.mode, files[fi].path, byte, c.sectorSize});
      t.length = body;
      lba += body;
      byte += static_cast<int64_t>(body) * c.sectorSize;
      at = bodyEnd;
      d.tracks.push_back(t);
    }
  }
  if (d.tracks.empty()) return fail(cuePath + ": no tracks");
  // The first track's INDEX 01 is LBA 0 on every disc: the 150-sector pause before it
  // lies in front of the program area's first address.
  const int32_t shift = -d.tracks.front().start;
  for (auto& t : d.tracks) t.start += shift;
  for (auto& e : d.extents) e.lba += shift;
  lba += shift;
  if (d.tracks.front().pregap > 0) {
    // An INDEX 00 of track 1 is only the part of the 150-sector pause that the image holds.
    if (d.tracks.front().pregap > 150) return fail(cuePath + ": track 1 pregap longer than 150 sectors");
  }
  DiscSession s;
  s.number = 1;
  s.leadInStart = leadInStart;
  s.leadOutStart = lba;
  s.discType = anyMode2 ? 0x20 : 0x00;
  s.closed = true;
  d.sessions.push_back(s);
  d.nextWritable = lba;
  d.lastLeadOut = lba;
  disc = std::move(d);
  return true;
}

}  // namespace qv::aspi
