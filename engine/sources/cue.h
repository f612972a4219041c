#pragma once
// Cue sheets turned into layout tracks: one list of track records per FILE segment.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/model/trackimagedata.h"

namespace qv {

using TCueTrackList = std::vector<std::unique_ptr<TTrackImageData>>;
using TCueSegments = std::vector<TCueTrackList>;

// Asks the user for an image file: (title, Qt name filter, folder to open in) -> chosen
// path, empty when cancelled.
using CueImageChooser = std::function<QString(const QString& title, const QString& filter, const QString& folder)>;
// Finds the image a FILE line names: (name as written, the cue sheet's folder with a
// trailing '/') -> readable path, empty when not found.
using CueImageLookup = std::function<QString(const QString& name, const QString& cueFolder)>;

// The least a track may hold from INDEX 01 to its end: recorders refuse shorter tracks.
inline constexpr int32_t kMinimumTrackSectors = 300;
// The most sectors a track may hold: 99:59:74, the longest time a CD can address.
inline constexpr int32_t kMaximumTrackSectors = (99 * 60 + 59) * 75 + 74;

// A cue sheet line the reader refuses; the message names the cue sheet and the line.
class CueSheetError : public std::runtime_error {
 public:
  explicit CueSheetError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// Reads one cue sheet. The reader keeps no state between loads.
class CueSheetReader {
 public:
  explicit CueSheetReader(CueImageChooser chooser = {}, CueImageLookup lookup = {});

  // Fills result with one record list per FILE segment. True when nothing could be loaded:
  // the cue sheet cannot be opened, holds no track, or a line is refused (an error box
  // says why, and result is left empty). A segment whose image is not found yields no
  // tracks; when that leaves no track at all, nothing is loaded and the result is True.
  bool LoadCueSheet(const QString& cueFileName, TCueSegments& result);
  // The same for a sheet already read; cueFileName names it and gives its folder.
  bool LoadCueSheetData(const QString& cueFileName, const QByteArray& data, TCueSegments& result);

 private:
  struct Line {
    int Number;  // 1-based line in the cue sheet
    QString Keyword;  // upper-case
    QString Argument;  // as written
  };
  using Segment = std::vector<Line>;

  static Line SplitCueLine(int number, const QString& text);
  bool ParseCueFileSegment(const Segment& lines, const Segment* next, TCueTrackList& tracks);
  bool OpenCueImageFile(const Line& line);
  void ParseCueFileArgs(const Line& line, QString& name, QString& type) const;
  static QString LocateImage(const QString& name, const QString& cueFolder);
  void ParseCueTrack(const Line& line);
  void ParseCueIndex(const Line& line);
  void ParseCuePregap(const Line& line);
  void ParseCuePostgap(const Line& line);
  void StoreCueTrack();
  void TakeLeadingAudio(TTrackImageData& t, size_t stored);
  // The line of stored track r's index with that number; its TRACK line when the sheet
  // has none (an INDEX 00 the reader added for audio in front of the first index).
  int IndexLine(size_t r, int number) const;
  void ComputeCueTrackExtents();
  void ComputeCueIndexLengths();
  void CheckCueTrackLengths() const;
  int32_t CueTimeToFrames(const Line& line, const QString& text) const;
  [[noreturn]] void Refuse(const Line& line, const QString& why) const;
  [[noreturn]] void Refuse(int lineNumber, const QString& why) const;

  CueImageChooser chooser_;
  CueImageLookup lookup_;
  QString cueFileName_;
  QString cueFolder_;
  // Per segment:
  TCueTrackList* cueTrackList_ = nullptr;
  TTrackImageData cueTemplate_;
  bool pending_ = false;
  int trackLine_ = 0;
  int lastTrackNumber_ = 0;
  int carriedIndex_ = -1;  // the last index number a continued track brought from its previous FILE  // of the sheet so far; numbers must rise
  std::vector<int> storedTrackLines_;  // the TRACK line of each stored track
  std::vector<int> indexLines_;  // the INDEX lines of the track being parsed, in order
  std::vector<std::vector<int>> storedIndexLines_;  // the INDEX lines of each stored track
  int32_t lastIndexStart_ = -1;  // frames; indexes never go backwards within one file
  int64_t imageBase_ = 0;  // where the track data starts in the file (a WAVE file's data chunk)
  int64_t imageSize_ = 0;  // bytes of track data
  // A track whose INDEX 00 ends one FILE and whose INDEX 01 starts the next.
  std::unique_ptr<TTrackImageData> carried_;
  int carriedLine_ = 0;
  int carriedIndexLine_ = 0;  // its INDEX 00 line
};

}  // namespace qv

// The reader as the layout component calls it.
bool LoadCueSheet(const QString& cueFileName, qv::TCueSegments& result, qv::CueImageChooser chooser = {});
