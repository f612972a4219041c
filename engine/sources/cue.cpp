#include "engine/sources/cue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "platform/audio/wavfile.h"
#include "platform/dialogs/dialogs.h"
#include "platform/paths/cuefile.h"
#include "platform/paths/regularfile.h"
#include "platform/text/cp1252.h"

namespace qv {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString baseNameOfAnyPath(const QString& name) {
  const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  return cut >= 0 ? name.mid(cut + 1) : name;
}

// Sectors needed for `bytes`: a partial last sector counts whole (the producer pads it).
int64_t sectorsFor(int64_t bytes, int32_t bytesPerSector) { return (bytes + bytesPerSector - 1) / bytesPerSector; }

// Cue sheets come in the local 8-bit code page, UTF-8, or (from some Windows tools)
// UTF-16 with a byte-order mark.
QString decodeSheet(const QByteArray& data) {
  auto utf16 = [&](QStringDecoder::Encoding encoding) {
    QStringDecoder decoder(encoding);
    return QString(decoder(QByteArrayView(data.constData() + 2, data.size() - 2)));
  };
  if (data.startsWith("\xFF\xFE")) return utf16(QStringDecoder::Utf16LE);
  if (data.startsWith("\xFE\xFF")) return utf16(QStringDecoder::Utf16BE);
  if (data.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(data.mid(3));
  return text::decodeLegacyText(data);
}

// Only ever given a length: a negative count would read as a time such as 00:00:-10.
QString timeText(int64_t frames) {
  frames = std::max<int64_t>(frames, 0);
  return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(frames / 4500), static_cast<long long>(frames / 75 % 60),
                           static_cast<long long>(frames % 75));
}

// Anything that stands at the name is found; what is no regular file is refused with
// the FILE line that names it, not taken for missing.
bool present(const QString& path) { return QFileInfo::exists(path); }

// The sector size each track type is written with; any other pair is refused, since the
// producers could not write it.
bool validTrackType(const QString& type, int32_t size) {
  if (type == QLatin1String("AUDIO")) return size == 2352;
  if (type == QLatin1String("MODE1")) return size == 2048 || size == 2352;
  if (type == QLatin1String("MODE2")) return size == 2336 || size == 2352;
  return false;
}

}  // namespace

CueSheetReader::CueSheetReader(CueImageChooser chooser, CueImageLookup lookup)
    : chooser_(std::move(chooser)), lookup_(lookup ? std::move(lookup) : CueImageLookup(&CueSheetReader::LocateImage)) {}

void CueSheetReader::Refuse(int lineNumber, const QString& why) const {
  throw CueSheetError(QStringLiteral("Cue sheet %1, line %2: %3").arg(QFileInfo(cueFileName_).fileName()).arg(lineNumber).arg(why));
}

void CueSheetReader::Refuse(const Line& line, const QString& why) const { Refuse(line.Number, why); }

CueSheetReader::Line CueSheetReader::SplitCueLine(int number, const QString& text) {
  Line line{number, {}, {}};
  qsizetype blank = -1;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (isBlank(text[i])) {
      blank = i;
      break;
    }
  if (blank < 0) return line;  // a line without a blank has no keyword
  line.Keyword = text.left(blank).toUpper();
  line.Argument = text.mid(blank + 1).trimmed();
  return line;
}

bool CueSheetReader::LoadCueSheet(const QString& cueFileName, TCueSegments& result) {
  result.clear();
  cueFileName_ = cueFileName;
  QFile file;
  QString why;
  if (!OpenRegularFile(file, cueFileName, &why)) {
    // A cue sheet that is there but no regular file (a pipe, a device, a folder) says what it is.
    const QString kind = FileKindProblem(cueFileName);
    MessageDlg(kind.isEmpty() ? QStringLiteral("Unable to load Cue file.  An error has trying to open ") + cueFileName +
                                    QStringLiteral(".")
                              : QStringLiteral("Unable to load Cue file.  ") + cueFileName + QLatin1Char(' ') + kind +
                                    QStringLiteral("."),
               MsgType::Error, mbOK);
    return true;
  }
  const QByteArray data = file.readAll();
  file.close();
  return LoadCueSheetData(cueFileName, data, result);
}

bool CueSheetReader::LoadCueSheetData(const QString& cueFileName, const QByteArray& data, TCueSegments& result) {
  result.clear();
  cueFileName_ = cueFileName;
  const QString text = decodeSheet(data);
  std::vector<Segment> segments;
  bool anyTrack = false;
  int misplaced = 0;  // the first track line before any FILE line
  const QStringList rawLines = text.split(u'\n');
  for (qsizetype i = 0; i < rawLines.size(); ++i) {
    QString raw = rawLines[i];
    if (raw.endsWith(u'\r')) raw.chop(1);
    if (raw.isEmpty()) continue;
    Line line = SplitCueLine(int(i + 1), raw.trimmed());
    if (line.Keyword == QLatin1String("CATALOG")) continue;
    if (line.Keyword == QLatin1String("FILE")) segments.emplace_back();
    const bool trackLine = line.Keyword == QLatin1String("TRACK") || line.Keyword == QLatin1String("INDEX") ||
                           line.Keyword == QLatin1String("PREGAP") || line.Keyword == QLatin1String("POSTGAP");
    if (line.Keyword == QLatin1String("TRACK")) anyTrack = true;
    if (segments.empty() && trackLine && !misplaced) misplaced = line.Number;
    if (!segments.empty()) segments.back().push_back(line);
  }
  if (!anyTrack) {
    MessageDlg(QStringLiteral("Cue sheet %1, no tracks: it has no TRACK line, so it is not a cue sheet that can be "
                              "burned.")
                   .arg(QFileInfo(cueFileName).fileName()),
               MsgType::Error, mbOK);
    return true;
  }

  QString folder = QFileInfo(cueFileName).absolutePath();
  if (!folder.endsWith(u'/')) folder += u'/';
  cueFolder_ = folder;
  carried_.reset();
  lastTrackNumber_ = 0;
  try {
    if (misplaced) Refuse(misplaced, QStringLiteral("track lines come before any FILE line, so no image holds them."));
    for (size_t s = 0; s < segments.size(); ++s) {
      result.emplace_back();
      ParseCueFileSegment(segments[s], s + 1 < segments.size() ? &segments[s + 1] : nullptr, result.back());
    }
  } catch (const CueSheetError& e) {
    result.clear();
    MessageDlg(e.message(), MsgType::Error, mbOK);
    return true;
  }
  // Every FILE that holds tracks was skipped (its box said so): nothing was loaded.
  size_t tracks = 0;
  for (const TCueTrackList& segment : result) tracks += segment.size();
  if (tracks == 0) {
    result.clear();
    return true;
  }
  return false;
}

bool CueSheetReader::ParseCueFileSegment(const Segment& lines, const Segment* next, TCueTrackList& tracks) {
  cueTrackList_ = &tracks;
  storedTrackLines_.clear();
  storedIndexLines_.clear();
  pending_ = false;
  lastIndexStart_ = -1;
  for (const Line& line : lines) {
    if (line.Keyword == QLatin1String("FILE")) {
      if (OpenCueImageFile(line)) {
        carried_.reset();
        return true;
      }
    } else if (line.Keyword == QLatin1String("TRACK")) {
      ParseCueTrack(line);
    } else if (line.Keyword != QLatin1String("INDEX") && line.Keyword != QLatin1String("PREGAP") &&
               line.Keyword != QLatin1String("POSTGAP")) {
      continue;  // REM, TITLE, FLAGS, ISRC and the like do not shape the disc
    } else if (!pending_) {
      Refuse(line, QStringLiteral("%1 comes before the first TRACK of its FILE, so it belongs to no track.").arg(line.Keyword));
    } else if (line.Keyword == QLatin1String("INDEX")) {
      ParseCueIndex(line);
    } else if (line.Keyword == QLatin1String("PREGAP")) {
      ParseCuePregap(line);
    } else if (line.Keyword == QLatin1String("POSTGAP")) {
      ParseCuePostgap(line);
    }
  }
  if (pending_) {
    // Rippers often end a FILE with the next track's INDEX 00 and put its INDEX 01 at
    // or near the start of the next FILE. The track then starts at that INDEX 00: the end
    // of this file is its lead, and what lies before its INDEX 01 in the next FILE is the
    // rest of its INDEX 00 part. The disc plays the files in order, without a gap they do
    // not hold, and the pregap is as long as the sheet says.
    bool onlyIndex00 = cueTemplate_.IndexCount > 0;
    for (int i = 0; i < cueTemplate_.IndexCount; ++i)
      if (cueTemplate_.Indexes[size_t(i)].Number != 0) onlyIndex00 = false;
    bool nextContinues = false;
    if (next)
      for (const Line& line : *next) {
        if (line.Keyword == QLatin1String("TRACK")) break;
        if (line.Keyword == QLatin1String("INDEX")) {
          nextContinues = true;
          break;
        }
      }
    if (onlyIndex00 && nextContinues) {
      // Without a track before it in the same file, the gap audio would be lost.
      if (tracks.empty())
        Refuse(trackLine_, QStringLiteral("the INDEX 00 of TRACK %1 is alone in its FILE, with no track before it to "
                                          "hold that audio; put it in the FILE of its INDEX 01.")
                               .arg(cueTemplate_.TrackNumber, 2, 10, QChar(u'0')));
      carried_ = std::make_unique<TTrackImageData>(cueTemplate_);
      carriedLine_ = trackLine_;
      carriedIndexLine_ = indexLines_.empty() ? trackLine_ : indexLines_.front();
      pending_ = false;
    } else {
      StoreCueTrack();
    }
  }
  ComputeCueTrackExtents();
  ComputeCueIndexLengths();
  CheckCueTrackLengths();
  return false;
}

void CueSheetReader::ParseCueFileArgs(const Line& line, QString& name, QString& type) const {
  const QString arg = line.Argument;
  qsizetype cut = arg.size() - 1;
  while (cut >= 0 && !isBlank(arg[cut])) --cut;
  if (cut < 0) Refuse(line, QStringLiteral("FILE needs a file name and a file type."));
  type = arg.mid(cut + 1).toUpper();
  name = arg.left(cut).trimmed();
  if (name.startsWith(u'"')) {
    const qsizetype close = name.indexOf(u'"', 1);
    name = close > 0 ? name.mid(1, close - 1) : name.mid(1);
  }
  if (name.isEmpty()) Refuse(line, QStringLiteral("FILE needs a file name and a file type."));
}

QString CueSheetReader::LocateImage(const QString& name, const QString& cueFolder) { return LocateCueFile(name, cueFolder); }

bool CueSheetReader::OpenCueImageFile(const Line& line) {
  pending_ = false;
  QString name, type;
  ParseCueFileArgs(line, name, type);
  if (type != QLatin1String("BINARY") && type != QLatin1String("WAVE"))
    Refuse(line, QStringLiteral("files of type %1 cannot be read; only BINARY and WAVE files can.").arg(type));

  QString path = lookup_(name, cueFolder_);
  if (path.isEmpty()) {
    const QString title = baseNameOfAnyPath(name) + QStringLiteral(" not found.  Please specify location.");
    const QString filter =
        type == QLatin1String("WAVE")
            ? QStringLiteral("WAV files (*.WAV *.wav);;All Files (*)")
            : QStringLiteral("BIN, RAW, ISO and PCM files (*.BIN *.RAW *.ISO *.PCM *.bin *.raw *.iso *.pcm);;All Files (*)");
    if (chooser_) path = chooser_(title, filter, cueFolder_);
    if (path.isEmpty() || !present(path)) {
      MessageDlg(QStringLiteral("Unable to find image file!  The operation to import tracks for this FILE command segment of "
                                "the Cue has been aborted.  Missing file: ") +
                     name,
                 MsgType::Error, mbOK);
      return true;
    }
  }
  // Before anything reads it: a pipe would hold the window until something writes to it.
  if (const QString why = RegularFileProblem(path); !why.isEmpty())
    Refuse(line, QStringLiteral("%1 %2, so no track can be read from it.").arg(path, why));
  cueTemplate_.FileName = path;
  cueTemplate_.FileType = type;
  if (type == QLatin1String("WAVE")) {
    const auto wav = FindWavData(path);
    if (!wav) Refuse(line, QStringLiteral("%1 is not a WAVE file.").arg(QFileInfo(path).fileName()));
    if (!wav->IsCdAudio())
      Refuse(line, QStringLiteral("%1 holds %2 Hz, %3-bit, %4-channel audio (format %5); only 44,100 Hz 16-bit stereo PCM can be written to CD.")
                       .arg(QFileInfo(path).fileName())
                       .arg(wav->SampleRate)
                       .arg(wav->BitsPerSample)
                       .arg(wav->Channels)
                       .arg(wav->FormatTag));
    imageBase_ = wav->DataOffset;
    imageSize_ = wav->DataSize;
  } else {
    imageBase_ = 0;
    imageSize_ = QFileInfo(path).size();
  }
  if (carried_) {
    cueTemplate_ = *carried_;
    cueTemplate_.FileName = path;
    cueTemplate_.FileType = type;
    cueTemplate_.Indexes = {};
    cueTemplate_.IndexCount = 0;
    cueTemplate_.HasIndex00 = false;
    indexLines_.clear();
    carriedIndex_ = carried_->Indexes[size_t(carried_->IndexCount - 1)].Number;
    trackLine_ = carriedLine_;
    pending_ = true;
    carried_.reset();
  }
  return false;
}

void CueSheetReader::ParseCueTrack(const Line& line) {
  if (pending_)
    StoreCueTrack();
  else
    pending_ = true;
  carried_.reset();
  carriedIndex_ = -1;
  trackLine_ = line.Number;
  indexLines_.clear();
  const QString fileName = cueTemplate_.FileName, fileType = cueTemplate_.FileType;
  cueTemplate_ = TTrackImageData{};
  cueTemplate_.FileName = fileName;
  cueTemplate_.FileType = fileType;

  const QStringList parts = line.Argument.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (parts.size() != 2) Refuse(line, QStringLiteral("TRACK needs a track number and a track type."));
  bool ok = false;
  const int number = parts[0].toInt(&ok);
  if (!ok || number < 1 || number > 99) Refuse(line, QStringLiteral("\"%1\" is not a track number from 1 to 99.").arg(parts[0]));
  if (number <= lastTrackNumber_)
    Refuse(line, QStringLiteral("TRACK %1 follows TRACK %2; track numbers must rise.")
                     .arg(number, 2, 10, QChar(u'0'))
                     .arg(lastTrackNumber_, 2, 10, QChar(u'0')));
  lastTrackNumber_ = number;
  cueTemplate_.TrackNumber = number;
  QString type = parts[1].toUpper();
  int32_t size = 2352;
  if (const qsizetype slash = type.indexOf(u'/'); slash >= 0) {
    size = type.mid(slash + 1).toInt(&ok);
    if (!ok) size = 0;
    type = type.left(slash);
  }
  if (!validTrackType(type, size))
    Refuse(line, QStringLiteral("track type %1 cannot be written; the types are AUDIO, MODE1/2048, MODE1/2352, MODE2/2336 and MODE2/2352.")
                     .arg(parts[1]));
  cueTemplate_.BytesPerSector = size;
  cueTemplate_.Mode = type.left(1) + type.mid(1).toLower();
}

int32_t CueSheetReader::CueTimeToFrames(const Line& line, const QString& text) const {
  static const QRegularExpression msf(QStringLiteral("^(\\d{1,3}):(\\d{1,2}):(\\d{1,2})$"));
  const auto m = msf.match(text);
  if (!m.hasMatch()) Refuse(line, QStringLiteral("\"%1\" is not a time of minutes:seconds:frames.").arg(text));
  const int minutes = m.captured(1).toInt(), seconds = m.captured(2).toInt(), frames = m.captured(3).toInt();
  if (seconds >= 60 || frames >= 75)
    Refuse(line, QStringLiteral("\"%1\" is not a valid time (seconds below 60, frames below 75).").arg(text));
  return (minutes * 60 + seconds) * 75 + frames;
}

void CueSheetReader::ParseCueIndex(const Line& line) {
  const QStringList parts = line.Argument.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (parts.size() != 2) Refuse(line, QStringLiteral("INDEX needs an index number and a time."));
  bool ok = false;
  const int number = parts[0].toInt(&ok);
  if (!ok || number < 0 || number > 99) Refuse(line, QStringLiteral("\"%1\" is not an index number from 0 to 99.").arg(parts[0]));
  const int32_t start = CueTimeToFrames(line, parts[1]);
  const int count = cueTemplate_.IndexCount;
  if (count >= kMaxTrackIndexes) Refuse(line, QStringLiteral("a track has at most 100 indexes."));
  // A track continued from the previous FILE keeps counting from its INDEX 00 there.
  const int previous = count > 0 ? cueTemplate_.Indexes[size_t(count - 1)].Number : carriedIndex_;
  if (previous < 0 ? number > 1 : number != previous + 1) {
    if (previous < 0) Refuse(line, QStringLiteral("a track's first index is INDEX 00 or INDEX 01, not INDEX %1.").arg(number));
    Refuse(line, QStringLiteral("INDEX %1 follows INDEX %2; index numbers rise by one.").arg(number).arg(previous));
  }
  if (start < lastIndexStart_ || (count > 0 && start == lastIndexStart_))
    Refuse(line, QStringLiteral("the index time %1 does not lie behind the previous index.").arg(parts[1]));
  lastIndexStart_ = start;
  TTrackIndex& index = cueTemplate_.Indexes[size_t(count)];
  index.Number = number;
  index.Start = start;
  indexLines_.push_back(line.Number);
  if (number == 0) cueTemplate_.HasIndex00 = true;
  cueTemplate_.IndexCount = count + 1;
}

void CueSheetReader::ParseCuePregap(const Line& line) { cueTemplate_.Pregap = CueTimeToFrames(line, line.Argument); }

void CueSheetReader::ParseCuePostgap(const Line& line) { cueTemplate_.Postgap = CueTimeToFrames(line, line.Argument); }

void CueSheetReader::StoreCueTrack() {
  bool hasIndex01 = false;
  for (int i = 0; i < cueTemplate_.IndexCount; ++i) hasIndex01 |= cueTemplate_.Indexes[size_t(i)].Number == 1;
  if (!hasIndex01) Refuse(trackLine_, QStringLiteral("TRACK %1 has no INDEX 01.").arg(cueTemplate_.TrackNumber, 2, 10, QChar(u'0')));
  cueTrackList_->push_back(std::make_unique<TTrackImageData>(cueTemplate_));
  storedTrackLines_.push_back(trackLine_);
  storedIndexLines_.push_back(indexLines_);
}

int CueSheetReader::IndexLine(size_t r, int number) const {
  const TTrackImageData& t = *(*cueTrackList_)[r];
  const std::vector<int>& lines = storedIndexLines_[r];
  for (int i = 0; i < t.IndexCount && size_t(i) < lines.size(); ++i)
    if (t.Indexes[size_t(i)].Number == number && lines[size_t(i)] > 0) return lines[size_t(i)];
  return storedTrackLines_[r];
}

// The first track of a file starts at the file's first byte: audio in front of its first
// index is the track's INDEX 00 part (a ripper puts a track's INDEX 01 a little into the
// next FILE, the rest of its gap at the end of the FILE before). Nothing of a file is left
// off the disc.
void CueSheetReader::TakeLeadingAudio(TTrackImageData& t, size_t stored) {
  const int trackLine = storedTrackLines_[stored];
  // A continued track has an INDEX 00 (in the FILE before) even where this file starts
  // with its INDEX 01.
  if (t.Indexes[0].Start == 0 && (t.LeadSectors == 0 || t.Indexes[0].Number == 0)) return;
  if (t.Indexes[0].Number != 0) {
    if (t.IndexCount >= kMaxTrackIndexes)
      Refuse(trackLine, QStringLiteral("track %1 has 100 indexes and no room for the INDEX 00 that the audio in front "
                                       "of its first index in %2 needs.")
                            .arg(t.TrackNumber)
                            .arg(QFileInfo(t.FileName).fileName()));
    std::move_backward(t.Indexes.begin(), t.Indexes.begin() + t.IndexCount, t.Indexes.begin() + t.IndexCount + 1);
    t.Indexes[0] = TTrackIndex{};
    ++t.IndexCount;
    std::vector<int>& lines = storedIndexLines_[stored];
    // A continued track's INDEX 00 has its line in the FILE before; audio the sheet gives
    // no index has none, and refusals name the TRACK line.
    lines.insert(lines.begin(), t.LeadSectors > 0 ? carriedIndexLine_ : 0);
  }
  t.Indexes[0].Start = 0;
  t.HasIndex00 = true;
}

void CueSheetReader::ComputeCueTrackExtents() {
  TCueTrackList& list = *cueTrackList_;
  const size_t n = list.size();
  int64_t bytePos = 0;  // relative to the start of the track data in the file
  int64_t frame = 0;
  for (size_t i = 0; i < n; ++i) {
    TTrackImageData& t = *list[i];
    if (i == 0) TakeLeadingAudio(t, i);
    const int32_t first = t.Indexes[0].Start;
    t.FileOffset = imageBase_ + bytePos;
    // A track runs to the next track's first index; the file's last track to the end of
    // the file, its partial last sector included (the producer pads it with zeros).
    // A track continued into the next FILE ends this file's last track at its INDEX 00.
    const int64_t end = i + 1 < n ? int64_t(list[i + 1]->Indexes[0].Start - first) * t.BytesPerSector + bytePos
                        : carried_ ? int64_t(carried_->Indexes[0].Start) * t.BytesPerSector
                                   : imageSize_;
    const int64_t bytes = end - bytePos;
    if (bytes < 0)
      Refuse(IndexLine(i, t.Indexes[0].Number), QStringLiteral("track %1 starts behind the end of %2.")
                                       .arg(t.TrackNumber)
                                       .arg(QFileInfo(t.FileName).fileName()));
    const int64_t sectors = sectorsFor(bytes, t.BytesPerSector);
    if (sectors + t.LeadSectors > kMaximumTrackSectors)
      Refuse(storedTrackLines_[i], QStringLiteral("track %1 would run %2 sectors, longer than any CD (99:59:74).")
                                       .arg(t.TrackNumber)
                                       .arg(sectors + t.LeadSectors));
    t.Sectors = int32_t(sectors + t.LeadSectors);
    t.EndFrame = int32_t(frame + sectors);
    t.Bytes = bytes;
    bytePos += bytes;
    frame += sectors;
    t.EndOffset = imageBase_ + bytePos;
  }
  if (carried_) {
    // The continued track's lead: this file from its INDEX 00 to the end.
    const int64_t start = int64_t(carried_->Indexes[0].Start) * carried_->BytesPerSector;
    if (start > imageSize_)
      Refuse(carriedIndexLine_, QStringLiteral("the INDEX 00 of TRACK %1 lies behind the end of %2.")
                                    .arg(carried_->TrackNumber, 2, 10, QChar(u'0'))
                                    .arg(QFileInfo(cueTemplate_.FileName).fileName()));
    carried_->LeadFileName = cueTemplate_.FileName;
    carried_->LeadFileOffset = imageBase_ + start;
    carried_->LeadBytes = imageSize_ - start;
    carried_->LeadSectors = int32_t(sectorsFor(carried_->LeadBytes, carried_->BytesPerSector));
  }
}

void CueSheetReader::ComputeCueIndexLengths() {
  for (const auto& record : *cueTrackList_) {
    TTrackImageData& t = *record;
    const int32_t first = t.Indexes[0].Start;
    for (int i = 0; i < t.IndexCount; ++i) t.Indexes[size_t(i)].Start -= first;
    // A continued track's INDEX 00 starts in the FILE before: every later index lies that
    // much further into the track.
    for (int i = 1; i < t.IndexCount; ++i) t.Indexes[size_t(i)].Start += t.LeadSectors;
    for (int i = 0; i + 1 < t.IndexCount; ++i) t.Indexes[size_t(i)].Length = t.Indexes[size_t(i + 1)].Start - t.Indexes[size_t(i)].Start;
    TTrackIndex& last = t.Indexes[size_t(t.IndexCount - 1)];
    last.Length = t.Sectors - last.Start;
  }
}

// What SEND CUE SHEET would refuse is refused here, before anything is written: a track
// of fewer than 300 sectors after its INDEX 00 part, or an index at or behind its end.
void CueSheetReader::CheckCueTrackLengths() const {
  for (size_t r = 0; r < cueTrackList_->size(); ++r) {
    const TTrackImageData& t = *(*cueTrackList_)[r];
    const QString file = QFileInfo(t.FileName).fileName();
    // INDEX 01 behind the track's end leaves no track to measure: say so, not a time.
    if (t.TrackProperSectors() < 0)
      Refuse(IndexLine(r, 1), QStringLiteral("INDEX 01 of track %1 lies behind the end of the track in %2, "
                                                  "so the track holds no audio of its own.")
                                       .arg(t.TrackNumber)
                                       .arg(file));
    if (t.TrackProperSectors() < kMinimumTrackSectors)
      Refuse(storedTrackLines_[r], QStringLiteral("track %1 runs %2 from INDEX 01 to its end in %3; a track needs at least "
                                                  "4 seconds (00:04:00), the least recorders accept.")
                                       .arg(t.TrackNumber)
                                       .arg(timeText(t.TrackProperSectors()))
                                       .arg(file));
    const TTrackIndex& last = t.Indexes[size_t(t.IndexCount - 1)];
    if (last.Length <= 0)
      Refuse(IndexLine(r, last.Number), QStringLiteral("INDEX %1 of track %2 lies at or behind the end of %3.")
                                       .arg(last.Number, 2, 10, QChar(u'0'))
                                       .arg(t.TrackNumber)
                                       .arg(file));
  }
}

}  // namespace qv

bool LoadCueSheet(const QString& cueFileName, qv::TCueSegments& result, qv::CueImageChooser chooser) {
  return qv::CueSheetReader(std::move(chooser)).LoadCueSheet(cueFileName, result);
}
