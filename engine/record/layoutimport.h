#pragma once
// How files become layout tracks: disc images (cooked, Mode 2 and raw ISO 9660), WAV,
// raw PCM and MP3 files, one track each, and cue sheets, all of their tracks. This is
// the non-visual side of the layout component: every refusal is a message box and a
// True result, and nothing is added then.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/model/layoutmodel.h"
#include "engine/model/trackimagedata.h"
#include "engine/record/mp3measurer.h"
#include "engine/sources/cue.h"

// "dry" while the MP3 files being imported are to be measured by decoding, else empty.
// One text for every layout; main thread only.
extern QString DecodeSizeFlag;

namespace qv {

// A disc holds at most 99 tracks.
inline constexpr int kMaxLayoutTracks = 99;

class LayoutImport {
 public:
  using TrackSink = std::function<void(std::unique_ptr<TTrackImageData>)>;

  // The tracks join `model` (whose size limits the layout) through `sink`, the list
  // widget's AddTrack; without a sink the model takes them itself.
  explicit LayoutImport(LayoutModel& model, TrackSink sink = {});

  // Pregap sectors of the next track AddFile creates; used only when greater than 1.
  int32_t NextPregap = 0;
  // Decoded CD audio bytes of the next MP3 file AddFile adds, as measured by whoever
  // hands it over. An MP3 file takes it once; a file nothing measured is decoded.
  int64_t NextMP3Bytes = 0;
  // MP3 files measured ahead of AddFile (a window's import, measured off its thread),
  // by name; they take precedence over NextMP3Bytes and spare the decode.
  std::map<QString, Mp3Measure> Measured;
  // Asks for a cue sheet's image file that is not where the sheet says.
  CueImageChooser ImageChooser;
  // Opens a regular file for reading to see that it can be read; replaceable, since no
  // file permission keeps a test run as root from reading.
  std::function<bool(const QString& name)> CanRead;
  // While set, each refusal's words are added here instead of shown, so that a caller
  // adding many files names every refused one in a single box. Questions (a BIN file, an
  // image of an odd size) are still asked.
  QStringList* Refusals = nullptr;

  // One track, or every track of a cue sheet. True when refused or failed.
  bool AddFile(const QString& name);
  // AddFile for each name in order; results are ignored.
  void AddFiles(const QStringList& names);
  // Every track of every FILE segment of the cue sheet. True on failure.
  bool LoadCue(const QString& cueFileName);

  // Looks for the primary volume descriptor ("CD001" in sector 16) of a cooked, Mode 2,
  // raw Mode 1 and raw Mode 2 Form 1 image, and sets Mode and BytesPerSector from where
  // it is. False when none is found or the file cannot be read.
  static bool DetectImageMode(PTrackImageData track);
  // True when the size is a multiple of none of the sector sizes an image may have.
  static bool BadImageSize(int64_t size);

 private:
  bool Refuse(const QString& text) const;
  // Fills Mode, BytesPerSector, FileOffset and Bytes of a file that holds no image.
  bool MeasureAudio(TTrackImageData& track, const QString& extension);
  void Add(std::unique_ptr<TTrackImageData> track);

  LayoutModel& model_;
  TrackSink sink_;
};

}  // namespace qv
