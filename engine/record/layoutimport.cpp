#include "engine/record/layoutimport.h"

#include <QFile>
#include <QFileInfo>
#include <string_view>

#include "engine/sources/getmp3decodeddata.h"
#include "platform/audio/wavfile.h"
#include "platform/dialogs/dialogs.h"
#include "platform/mp3decode/mp3decoder.h"
#include "platform/paths/regularfile.h"

QString DecodeSizeFlag;

namespace qv {

namespace {

constexpr int32_t kAudioSectorSize = 2352;

// Where "CD001" of the primary volume descriptor lies: byte 1 of sector 16, behind
// whatever precedes the user data in each kind of sector.
struct ImageKind {
  int64_t Offset;
  const char* Mode;
  int32_t BytesPerSector;
};
constexpr ImageKind kImageKinds[] = {
    {16 * 2048 + 1, "Mode1", 2048},       // cooked: user data only
    {16 * 2336 + 8 + 1, "Mode2", 2336},   // Mode 2: sub-header first
    {16 * 2352 + 16 + 1, "Mode1", 2352},  // raw Mode 1: sync and header first
    {16 * 2352 + 24 + 1, "Mode2", 2352},  // raw Mode 2 Form 1: sync, header and sub-header
};

QString extensionOf(const QString& name) { return QFileInfo(name).suffix().toLower(); }

QString wavFormatText(const WavDataChunk& wav) {
  if (wav.FormatTag != 1) return QStringLiteral("audio coded with format %1, not plain PCM").arg(wav.FormatTag);
  return QStringLiteral("%1 %2 at %3 Hz with %4 bits per sample")
      .arg(wav.Channels)
      .arg(wav.Channels == 1 ? QStringLiteral("channel") : QStringLiteral("channels"))
      .arg(wav.SampleRate)
      .arg(wav.BitsPerSample);
}

}  // namespace

LayoutImport::LayoutImport(LayoutModel& model, TrackSink sink) : model_(model), sink_(std::move(sink)) {
  CanRead = [](const QString& name) { return RegularFileProblem(name).isEmpty(); };
}

bool LayoutImport::Refuse(const QString& text) const {
  if (Refusals) Refusals->append(text);
  else MessageDlg(text, MsgType::Error, mbOK);
  return true;
}

void LayoutImport::Add(std::unique_ptr<TTrackImageData> track) {
  if (sink_)
    sink_(std::move(track));
  else
    model_.AddTrack(std::move(track));
}

bool LayoutImport::DetectImageMode(PTrackImageData track) {
  QFile file;
  if (!OpenRegularFile(file, track->FileName)) return false;
  for (const ImageKind& kind : kImageKinds) {
    char id[5];
    if (!file.seek(kind.Offset) || file.read(id, 5) != 5) continue;
    if (std::string_view(id, 5) == "CD001") {
      track->Mode = QLatin1String(kind.Mode);
      track->BytesPerSector = kind.BytesPerSector;
      return true;
    }
  }
  return false;
}

bool LayoutImport::BadImageSize(int64_t size) {
  return size % 2368 != 0 && size % 2352 != 0 && size % 2336 != 0 && size % 2048 != 0;
}

bool LayoutImport::MeasureAudio(TTrackImageData& track, const QString& extension) {
  const QString& name = track.FileName;
  track.Mode = QStringLiteral("Audio");
  track.BytesPerSector = kAudioSectorSize;
  if (extension == QLatin1String("wav")) {
    // The audio starts at the data chunk, wherever other chunks put it, and the disc
    // takes it unconverted: anything but CD audio would be burned as noise.
    const std::optional<WavDataChunk> wav = FindWavData(name);
    if (!wav)
      return Refuse(name + QStringLiteral(" is not a WAV file that can be read: its format or data chunk is missing."));
    if (!wav->IsCdAudio())
      return Refuse(name + QStringLiteral(" cannot be added as a track.  A WAV track must be 16-bit stereo PCM at "
                                          "44,100 Hz, and this file holds ") +
                    wavFormatText(*wav) + QStringLiteral("."));
    track.FileOffset = wav->DataOffset;
    track.Bytes = wav->DataSize;
    return false;
  }
  if (extension == QLatin1String("mp3")) {
    if (const auto measured = Measured.find(name); measured != Measured.end()) {
      if (!measured->second.Bytes) return Refuse(measured->second.Error);
      track.Bytes = *measured->second.Bytes;
      return false;
    }
    // A size handed over with the file is taken once; everything else is decoded, so a
    // dropped file does not become an empty track.
    if (DecodeSizeFlag != QLatin1String("dry") && NextMP3Bytes > 0) {
      track.Bytes = NextMP3Bytes;
      NextMP3Bytes = 0;
      return false;
    }
    if (QFileInfo(name).size() == 0) return Refuse(name + QStringLiteral(" is empty and cannot be added as a track."));
    try {
      track.Bytes = GetMP3DecodedSize(name);
    } catch (const Mp3DecodeError&) {
      // The decoder's own words ("Error reading the stream") do not tell the user why.
      return Refuse(name + QStringLiteral(" is not an MP3 file: it holds no MPEG audio that can be decoded, so it "
                                          "cannot be added as a track."));
    }
    return false;
  }
  if (extension == QLatin1String("pcm") || extension == QLatin1String("raw") || extension == QLatin1String("bin"))
    return false;  // raw 16-bit stereo PCM from byte 0
  if (extension == QLatin1String("iso"))
    return Refuse(name + QStringLiteral(" is not an ISO 9660 image: it holds no volume descriptor where a cooked, "
                                        "Mode 2 or raw image has one."));
  return Refuse(name + QStringLiteral(" is neither a track image (ISO or BIN) nor an audio file (WAV, PCM or MP3), "
                                      "and cannot be added to the CD Layout."));
}

bool LayoutImport::AddFile(const QString& name) {
  const QString extension = extensionOf(name);
  const QFileInfo info(name);
  // Looked at before anything opens it: a pipe would hold the window until something
  // writes to it, a device such as /dev/zero never ends.
  if (info.isDir())
    return Refuse(QStringLiteral(
                      "You tried to import a directory as a track into the CD Layout.  Add only track image files.  ") +
                  name);
  if (const QString kind = FileKindProblem(name); !kind.isEmpty())
    return Refuse(name + QLatin1Char(' ') + kind + QStringLiteral(", so it cannot be added to the CD Layout."));
  if (extension == QLatin1String("bin") &&
      MessageDlg(name + QStringLiteral(" appears to be a BIN file.  The way to import tracks into the layout from a BIN "
                                       "file is to open its Cue file.  Do you wish to continue loading this file as a "
                                       "track?"),
                 MsgType::Warning, mbYesNo) != MsgResult::Yes)
    return true;
  if (extension == QLatin1String("cue")) return LoadCue(name);

  const QString cannotOpen =
      QStringLiteral("Unable to track image file.  An error has trying to open ") + name + QStringLiteral(".");
  if (!info.exists()) return Refuse(cannotOpen);
  if (model_.Count() >= kMaxLayoutTracks)
    return Refuse(QStringLiteral("The CD Layout already holds %1 tracks, the most a disc can hold.  ")
                      .arg(kMaxLayoutTracks) +
                  name + QStringLiteral(" was not added."));
  if (!CanRead(name)) return Refuse(cannotOpen);

  auto track = std::make_unique<TTrackImageData>();
  track->Pregap = NextPregap > 1 ? NextPregap : 0;
  track->BytesPerSector = kAudioSectorSize;
  track->FileName = name;
  track->Bytes = track->EndOffset = info.size();

  if (!DetectImageMode(track.get())) {
    if (MeasureAudio(*track, extension)) return true;
  } else if (BadImageSize(info.size()) &&
             MessageDlg(QStringLiteral("Warning!  ") + name +
                            QStringLiteral(" may be corrupt.  Sector size is not a multiple of 2048, 2336, or 2352.  "
                                           "Do you wish to continue importing this file as a track?"),
                        MsgType::Warning, mbYesNo) != MsgResult::Yes) {
    return true;
  }
  if (track->Bytes <= 0) return Refuse(name + QStringLiteral(" holds no audio and cannot be added as a track."));

  // The producers pad a partial last sector with zeros; the length rules are those of
  // any recorder: at least 4 seconds, at most what a CD can address.
  const int64_t sectors = (track->Bytes + track->BytesPerSector - 1) / track->BytesPerSector;
  if (sectors < kMinimumTrackSectors)
    return Refuse(name + QStringLiteral(" holds %1 sectors; a track needs at least %2 (4 seconds), the least recorders "
                                        "accept, so it cannot be added.")
                             .arg(sectors)
                             .arg(kMinimumTrackSectors));
  if (sectors > kMaximumTrackSectors)
    return Refuse(name + QStringLiteral(" holds %1 sectors, more than any CD can hold (%2 sectors, 99:59:74), so it "
                                        "cannot be added as a track.")
                             .arg(sectors)
                             .arg(kMaximumTrackSectors));
  track->Sectors = int32_t(sectors);
  track->IndexCount = 1;
  track->Indexes[0].Number = 1;
  track->Indexes[0].Start = 0;
  track->Indexes[0].Length = track->Sectors;
  track->Indexes[0].Offset = track->FileOffset;
  Add(std::move(track));
  return false;
}

void LayoutImport::AddFiles(const QStringList& names) {
  for (const QString& name : names) AddFile(name);
}

bool LayoutImport::LoadCue(const QString& cueFileName) {
  TCueSegments segments;
  if (::LoadCueSheet(cueFileName, segments, ImageChooser)) return true;
  int tracks = 0;
  for (const TCueTrackList& segment : segments) tracks += int(segment.size());
  if (model_.Count() + tracks > kMaxLayoutTracks)
    return Refuse(QStringLiteral("The CD Layout can hold at most %1 tracks.  ").arg(kMaxLayoutTracks) + cueFileName +
                  QStringLiteral(" would bring it to %1 tracks, so none of them were added.").arg(model_.Count() + tracks));
  for (TCueTrackList& segment : segments)
    for (std::unique_ptr<TTrackImageData>& track : segment) Add(std::move(track));
  return false;
}

}  // namespace qv
