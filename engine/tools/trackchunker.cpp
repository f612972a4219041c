/*
 * Saves each selected layout track as its own file, reading the image (or decoding an MP3) through
 * TChunkSource and writing fixed-size sectors, cut down to their cooked part when asked.
 * ChunkTrack refuses bad modes and sizes before opening anything, writes through a TSaveFile kept
 * only when the whole track is written, and rewrites the WAV header last. ChunkTracks runs it per
 * track and closes with FinishChain.
 */
#include "engine/tools/trackchunker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/model/trackfile.h"
#include "engine/sources/getmp3decodeddata.h"
#include "engine/sources/windowswav.h"
#include "platform/paths/savefile.h"

namespace {

// 110 × 2352 = 258720; the source and written blocks are both sized to fit it.
constexpr int64_t kBufferBytes = 258720;  // 110 raw sectors
constexpr int kRawSector = 2352;

QString critical(const QString& what, const QString& name) {
  return QStringLiteral("A critical error has occurred while trying to ") + what + name;
}

// Goes by the suffix alone, in any case, so "a.MP3" is decoded whatever the layout entry says.
bool isMp3(const QString& fileName) { return fileName.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive); }

QString folderWithSlash(const QString& folder) {
  // An empty folder stays empty, giving a relative name; "out" becomes "out/" and "out/" is kept.
  return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The track's sectors as CD audio or raw bytes, from an image file or decoded from an MP3.
class TChunkSource {
 public:
  bool Open(const TTrackImageData& track) {
    if (isMp3(track.FileName)) {
      try {
        mp3_ = std::make_unique<TGetMP3DecodedData>(track.FileName);
        return true;
      } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
        return false;
      }
    }
    // At least 1, so the division in Read never divides by zero.
    bytesPerSector_ = std::max(track.BytesPerSector, 1);
    if (file_.Open(track)) return true;
    error_ = file_.Error();
    return false;
  }
  // count is in bytes: the MP3 decoder takes it as is, the image file takes whole sectors, count /
  // bytesPerSector_.
  bool Read(char* buffer, int64_t count) {
    if (mp3_) {
      try {
        mp3_->Read(buffer, count);
        return true;
      } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
        return false;
      }
    }
    if (file_.Read(reinterpret_cast<uint8_t*>(buffer), count / bytesPerSector_)) return true;
    error_ = file_.Error();
    return false;
  }
  // Why the last Open or Read failed.
  const QString& Error() const { return error_; }

 private:
  qv::TTrackFile file_;
  int64_t bytesPerSector_ = 1;
  std::unique_ptr<TGetMP3DecodedData> mp3_;
  QString error_;
};

}  // namespace

// Cooked Mode 2 keeps the 2336 bytes after the 16-byte sync and header; 0 marks a mode ChunkTrack
// refuses.
int ChunkSectorSize(const QString& mode, const TChunkOptions& options) {
  if (mode == QLatin1String("Mode1")) return options.Mode1Cooked ? 2048 : kRawSector;
  if (mode == QLatin1String("Mode2")) return options.Mode2Cooked ? 2336 : kRawSector;
  if (mode == QLatin1String("Audio")) return kRawSector;
  return 0;
}

QString ChunkFileName(const TTrackImageData& track, int trackNumber, const TChunkOptions& options) {
  const QString image = QFileInfo(track.FileName).fileName();
  // The stem ends at the first '.', so "game.v2.bin" as track 3, Mode1 cooked, gives "game T03
  // Mode1 2048.iso".
  const QString stem = image.left(image.indexOf(QLatin1Char('.')) < 0 ? image.size() : image.indexOf(QLatin1Char('.')));
  QString extension = QStringLiteral(".iso");
  if (track.Mode == QLatin1String("Audio")) extension = options.AudioWav ? QStringLiteral(".wav") : QStringLiteral(".pcm");
  return folderWithSlash(options.OutputFolder) + stem + QStringLiteral(" T%1 ").arg(trackNumber, 2, 10, QLatin1Char('0')) +
         track.Mode + QLatin1Char(' ') + QString::number(ChunkSectorSize(track.Mode, options)) + extension;
}

TToolOutcome ChunkTrack(const TTrackImageData& track, int trackNumber, const TChunkOptions& options,
                        const TToolRun& run, int64_t& totalSectorsDone) {
  run.BeginTrack(trackNumber, track.Sectors);
  const bool mp3 = isMp3(track.FileName);
  // An MP3 track is decoded to CD audio, whatever its layout entry says of sector sizes.
  const int sourceSize = mp3 ? kRawSector : track.BytesPerSector;
  const int writtenSize = ChunkSectorSize(track.Mode, options);
  // An unknown mode, a non-positive sector size or one larger than the buffer is refused before
  // anything is opened.
  if (writtenSize == 0 || sourceSize <= 0 || sourceSize > kBufferBytes) {
    run.AddLogLine(QStringLiteral("Error - Track ") + QString::number(trackNumber) +
                   QStringLiteral(" has a track type or sector size that cannot be converted"));
    return TToolOutcome::Aborted;
  }
  // A raw source written smaller drops its first 16 bytes: raw Mode 1 to 2048 copies bytes 16 to
  // 2063, and 2352 - 16 = 2336 is a whole cooked Mode 2 sector.
  const int skip = (writtenSize < kRawSector && sourceSize == kRawSector) ? 16 : 0;
  run.AddLogLine(QStringLiteral("Filename: ") + track.FileName);
  run.AddLogLine(QStringLiteral("Converting ") + track.Mode + QLatin1Char('/') + QString::number(sourceSize) +
                 QStringLiteral(" Track ") + QString::number(trackNumber) + QStringLiteral(" --> ") + track.Mode +
                 QLatin1Char('/') + QString::number(writtenSize));
  // Refused before any file is created, so nothing is emptied or left behind.
  if (writtenSize == kRawSector && sourceSize < kRawSector) {
    run.AddLogLine(QStringLiteral("Error - This version of BINChunker can not \"uncook\" tracks"));
    return TToolOutcome::Aborted;
  }

  TChunkSource source;
  if (!source.Open(track)) {
    run.AddLogLine(critical(QStringLiteral("open "), track.FileName) + QStringLiteral(" for reading: ") + source.Error());
    return TToolOutcome::Aborted;
  }
  // The name is made free before opening, so an existing file with the track's name is never
  // replaced.
  const QString outputName = FreeOutputName(ChunkFileName(track, trackNumber, options), run);
  // Written under a temporary name and renamed only when whole: a full disk, a failed
  // read or a cancel leaves nothing under the track's name.
  qv::TSaveFile output;
  if (!output.Open(outputName)) {
    run.AddLogLine(critical(QStringLiteral("open "), outputName) + QStringLiteral(" for writing: ") + output.ErrorString());
    return TToolOutcome::Aborted;
  }
  auto writeFailed = [&] { run.AddLogLine(critical(QStringLiteral("write to "), outputName) + QStringLiteral(": ") + output.ErrorString()); };

  const bool wav = track.Mode == QLatin1String("Audio") && options.AudioWav;
  bool ok = true;
  if (wav) {
    // A header with zero data length holds the place and is rewritten at offset 0 once the byte
    // count is known.
    const TWavHeader h = CdAudioWavHeader(0);
    ok = output.Write(&h, sizeof h);
    if (!ok) writeFailed();
  }

  // Both the source block and the written block fit the buffer.
  const int64_t perBlock = std::max<int64_t>(1, kBufferBytes / std::max(sourceSize, writtenSize));
  std::vector<char> in(static_cast<size_t>(perBlock * sourceSize));
  std::vector<char> out(static_cast<size_t>(perBlock * writtenSize));
  const int copied = std::min(writtenSize, sourceSize - skip);
  int64_t doneInTrack = 0;
  int64_t written = 0;
  while (ok && doneInTrack < track.Sectors && !run.IsCancelled()) {
    const int64_t n = std::min<int64_t>(perBlock, track.Sectors - doneInTrack);
    std::fill(in.begin(), in.end(), 0);
    if (!source.Read(in.data(), n * sourceSize)) {
      run.AddLogLine(critical(QStringLiteral("read from "), track.FileName) + QStringLiteral(": ") + source.Error());
      ok = false;
      break;
    }
    const char* block = in.data();
    // When sizes match and nothing is skipped, the read block is written as is; else each sector's
    // copied bytes are packed into out.
    if (writtenSize != sourceSize || skip != 0) {
      std::fill(out.begin(), out.end(), 0);
      for (int64_t i = 0; i < n; ++i)
        std::memcpy(out.data() + i * writtenSize, in.data() + i * sourceSize + skip, static_cast<size_t>(copied));
      block = out.data();
    }
    if (!output.Write(block, size_t(n * writtenSize))) {
      writeFailed();
      ok = false;
      break;
    }
    // Counts data bytes only, not the WAV header; this is the length the final header gets.
    written += n * writtenSize;
    doneInTrack += n;
    totalSectorsDone += n;
    run.Report(doneInTrack, totalSectorsDone);
  }
  // Cancel drops the temporary file; a cancel is logged here, while a failure was already logged
  // where it happened.
  if (!ok || run.IsCancelled()) {
    output.Cancel();
    if (ok) run.AddLogLine(outputName + QStringLiteral(" was not kept: the conversion was cancelled"));
    return ok ? TToolOutcome::Cancelled : TToolOutcome::Aborted;
  }
  // The header tells what the file holds.
  if (wav) {
    const TWavHeader h = CdAudioWavHeader(written);
    if (!output.WriteAt(0, &h, sizeof h)) {
      writeFailed();
      output.Cancel();
      return TToolOutcome::Aborted;
    }
  }
  // Only a successful Commit puts the file under outputName and lets the track count as Done.
  if (!output.Commit()) {
    run.AddLogLine(critical(QStringLiteral("free "), outputName) + QStringLiteral(": ") + output.ErrorString());
    return TToolOutcome::Aborted;
  }
  return TToolOutcome::Done;
}

TToolOutcome ChunkTracks(const std::vector<TSelectedTrack>& tracks, const TChunkOptions& options,
                         const TToolRun& run) {
  bool aborted = false;
  int64_t total = 0;
  for (const TSelectedTrack& t : tracks) {
    if (run.IsCancelled()) break;
    // Only Aborted marks the chain failed; a cancel ends the loop at the next check.
    if (ChunkTrack(t.Track, t.TrackNumber, options, run, total) == TToolOutcome::Aborted) aborted = true;
  }
  return FinishChain(aborted, run, {QStringLiteral("Conversion aborted due to error")},
                     QStringLiteral("Conversion cancelled"), QStringLiteral("Conversion complete"));
}
