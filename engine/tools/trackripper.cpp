/*
 * Copies disc tracks to image files with READ CD. RipFormat picks the sector size, raw or cooked
 * reading, the sub-channel choice and the extension from the track's mode and the options, and
 * RipFileName builds the file name from that. RipTrack opens a TRipOutput (a temporary file with a
 * patched WAV header, or an installed encoder) and reads blocks that fit a 65,535-byte buffer.
 * When a block fails, it hands the same sectors to TRipper::ReadSectors, which retries, fills or
 * stops one sector at a time and advances the caller's LBA, track and total counters. The output
 * is committed only when the loop ends with no failure or cancel, and RipTracks runs tracks in
 * turn and picks the chain's closing message.
 */
#include "engine/tools/trackripper.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/model/calculations.h"
#include "engine/scsi/aspierror.h"
#include "engine/scsi/mmc.h"
#include "engine/sector/edc_ecc.h"
#include "engine/sources/windowswav.h"
#include "engine/tools/trackcopyencoder.h"
#include "platform/paths/savefile.h"

namespace {

// One READ CD request never asks for more than this. With 2352-byte sectors that is 65535 / 2352 =
// 27 sectors per block; with 2048-byte cooked sectors it is 31, since 32 would need 65536.
constexpr int kReadBufferBytes = 65535;
constexpr int kTries = 10;
// An end-of-medium answer this close to the track's end is its end, not a bad sector.
constexpr int32_t kEndOfTrackWindow = 300;

// Sub-channel bytes appended to each sector (16 for Q, 96 for raw P-W, none otherwise); RipFormat
// adds them to the sector size.
int subchannelBytes(TRipSubchannel s) { return s == TRipSubchannel::Q ? 16 : s == TRipSubchannel::RawPW ? 96 : 0; }
// The enum's numbers do not carry over to the READ CD selection field: Q maps to 2 and RawPW to 1.
uint8_t subchannelSelection(TRipSubchannel s) { return s == TRipSubchannel::Q ? 2 : s == TRipSubchannel::RawPW ? 1 : 0; }

// Only the drive's own end-of-medium answers: end of user area, end of medium, and an
// address past the last readable block.
bool isEndOfMedium(const TSCSIStatus& s) {
  return (s.SenseKey == 0x05 && s.ASC == 0x63 && s.ASCQ == 0x00) || (s.ASC == 0x3B && s.ASCQ == 0x0F) ||
         (s.SenseKey == 0x05 && s.ASC == 0x21 && s.ASCQ == 0x00);
}

// How ReadSectors ended: all n sectors written, the readable end of the track reached, a sector
// unreadable while bad sectors are not ignored, the output refused data, or the run was cancelled.
enum class TSectorsResult { Read, EndOfTrack, Failed, WriteFailed, Cancelled };

// The output: a file (with a WAV header kept true to the data) or an encoder. The file is
// written under a temporary name and takes its own name only when the copy is whole.
class TRipOutput {
 public:
  // With mp3 set, the factory gets the final name directly and fills error itself. Otherwise a WAV
  // file starts with a header for zero data bytes, which Commit rewrites. A failed open or header
  // write cancels the file.
  bool Open(const QString& name, bool wav, bool mp3, QString* error) {
    wav_ = wav;
    if (mp3) {
      const TAudioFileEncoderFactory factory = TrackCopyMp3Encoder();
      if (!factory) {
        *error = QStringLiteral("MP3 encoding is not available");
        return false;
      }
      encoder_ = factory(name, error);
      return encoder_ != nullptr;
    }
    if (!file_.Open(name) || (wav_ && !writeHeader(0, false))) {
      *error = file_.ErrorString();
      file_.Cancel();
      return false;
    }
    return true;
  }
  bool Write(const uint8_t* data, int64_t bytes) {
    // The count grows before the write is tried, so after a refused write it includes those bytes;
    // it only feeds the WAV header at Commit.
    written_ += bytes;
    if (encoder_) return encoder_->Write(data, size_t(bytes));
    return file_.Write(data, size_t(bytes));
  }
  // The header is rewritten with what was written; then the file takes its name.
  bool Commit() {
    if (encoder_) return encoder_->Finish();
    // The data size is known only now. For example, 1000 audio sectors put 2,352,000 data bytes
    // into the header rewritten at offset 0.
    if (wav_ && !writeHeader(written_, true)) {
      file_.Cancel();
      return false;
    }
    return file_.Commit();
  }
  // Nothing is left under the name (an encoder's file is its own to finish).
  void Cancel() {
    if (encoder_) {
      encoder_->Finish();
      return;
    }
    file_.Cancel();
  }
  // The system's reason for a failed write or commit, when the file has one.
  QString Reason() const { return encoder_ ? QString() : file_.ErrorString(); }

 private:
  bool writeHeader(int64_t dataSize, bool patch) {
    const TWavHeader header = CdAudioWavHeader(dataSize);
    return patch ? file_.WriteAt(0, &header, sizeof header) : file_.Write(&header, sizeof header);
  }
  qv::TSaveFile file_;
  std::unique_ptr<TAudioFileEncoder> encoder_;
  bool wav_ = false;
  int64_t written_ = 0;
};

// ": <the system's reason>" for a log line, or nothing.
QString reason(const TRipOutput& out) {
  const QString why = out.Reason();
  return why.isEmpty() ? QString() : QStringLiteral(": ") + why;
}

class TRipper {
 public:
  // Every member refers to the caller's objects, which must outlive the ripper; total is the
  // running count shared by all tracks of one chain.
  TRipper(const TDriveData& drive, const TTrackData& track, const TRipOptions& options, const TRipFormat& format,
          const TToolRun& run, int64_t& total)
      : drive_(drive), track_(track), options_(options), format_(format), run_(run), total_(total) {}

  // Callers treat a true result from ReadCD as a failure, so false means a good read. The length
  // asked for is exactly n sectors, sub-channel bytes included.
  bool ReadBlock(int32_t lba, int n, uint8_t* buffer, TSCSIStatus& status) const {
    return ReadCD(drive_.HostAdapter, drive_.Target, track_.Mode, format_.RawRead, format_.SubchannelSelection, lba,
                  uint16_t(n), buffer, uint32_t(n * format_.BytesPerSector), status);
  }

  // The n sectors of a failed block one by one; each read sector is written at once.
  TSectorsResult ReadSectors(int32_t& lba, int n, int64_t& doneInTrack, uint8_t* buffer, TRipOutput& out) {
    // lba and doneInTrack are the caller's counters and advance here per sector, so after any
    // result they point at the first sector not written.
    for (int i = 0; i < n; ++i) {
      uint8_t* sector = buffer + size_t(i) * format_.BytesPerSector;
      bool read = false;
      for (int attempt = 1; attempt <= kTries && !read; ++attempt) {
        if (run_.IsCancelled()) return TSectorsResult::Cancelled;  // an unread sector is never written
        TSCSIStatus status;
        // The end test below works like this: in a 10,000-sector track, an end-of-medium answer
        // with 9,800 done (200 left) ends the track, but with 9,600 done (400 left) it is logged
        // as a read error.
        read = !ReadBlock(lba, 1, sector, status);
        if (read) break;
        // The drive's own end of the readable sectors near the track's end (the run-out
        // after a track written at once) ends the track; it is no read error.
        if (isEndOfMedium(status) && track_.Length - doneInTrack < kEndOfTrackWindow) return TSectorsResult::EndOfTrack;
        run_.AddLogLine(QStringLiteral("Read Error @ LBA ") + QString::number(lba) + QStringLiteral("  (Try #") +
                        QString::number(attempt) + QLatin1Char(')'));
        run_.AddLogLine(ASPIErrorText(status));
        // With IgnoreBadSectors on, the first failure ends the tries, so kTries only applies when
        // a bad sector stops the copy.
        if (options_.IgnoreBadSectors) break;
      }
      if (!read) {
        if (!options_.IgnoreBadSectors) return TSectorsResult::Failed;
        // The filled sector is still written and counted below, so the file keeps its full length
        // and later sectors stay at their offsets.
        FillBadSector(lba, sector);
      }
      if (!out.Write(sector, format_.BytesPerSector)) return TSectorsResult::WriteFailed;
      ++lba;
      ++doneInTrack;
      ++total_;
      run_.Report(doneInTrack, total_);
    }
    return TSectorsResult::Read;
  }

  // Sectors filled in place of unreadable ones: the copy is then not a success.
  int64_t Filled() const { return filled_; }

  // Audio gets zeros. Data sectors get 0x55 in every byte, sub-channel bytes included. A raw read
  // also gets the sync pattern, this LBA's MSF address in BCD and a mode byte, so the header
  // matches the sector's place. Any mode other than Mode1, an unknown one read raw included, gets
  // mode 2 and a fixed 8-byte sub-header.
  void FillBadSector(int32_t lba, uint8_t* sector) {
    ++filled_;
    run_.AddLogLine(QStringLiteral("Ignoring bad sector @ LBA ") + QString::number(lba));
    if (track_.Mode == QLatin1String("Audio")) {
      std::memset(sector, 0, size_t(format_.BytesPerSector));
      return;
    }
    std::memset(sector, 0x55, size_t(format_.BytesPerSector));
    if (!format_.RawRead) return;
    std::copy(SyncPattern.begin(), SyncPattern.end(), sector);
    LBAToMSFBCD(lba, sector[12], sector[13], sector[14]);
    const bool mode1 = track_.Mode == QLatin1String("Mode1");
    sector[15] = mode1 ? 1 : 2;
    if (!mode1) {
      const uint8_t subHeader[8] = {0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00};
      std::memcpy(sector + 16, subHeader, sizeof subHeader);
    }
  }

 private:
  const TDriveData& drive_;
  const TTrackData& track_;
  const TRipOptions& options_;
  const TRipFormat& format_;
  const TToolRun& run_;
  int64_t& total_;
  int64_t filled_ = 0;
};

}  // namespace

// Starts from a cooked 2352-byte .iso. Example: Mode1 raw with Q gives 2352 + 16 = 2368 bytes and
// selection 2, while Mode2 cooked gives 2336 with no sub-channel. The sub-channel choice only
// applies to raw data reads and to PCM audio.
TRipFormat RipFormat(const QString& mode, const TRipOptions& options) {
  TRipFormat f;
  f.Extension = QStringLiteral(".iso");
  TRipSubchannel sub = TRipSubchannel::None;
  if (mode == QLatin1String("Audio")) {
    static const char* const extensions[] = {".wav", ".pcm", ".mp3"};
    // Indexed by the enum's value, so Wav 0, Pcm 1 and Mp3 2 must match this order.
    f.Extension = QLatin1String(extensions[int(options.AudioFormat)]);
    if (options.AudioFormat == TRipAudioFormat::Pcm) sub = options.AudioSubchannel;
  } else if (mode == QLatin1String("Mode1") || mode == QLatin1String("Mode2")) {
    const bool mode1 = mode == QLatin1String("Mode1");
    f.RawRead = (mode1 ? options.Mode1Format : options.Mode2Format) == TRipDataFormat::Raw;
    if (f.RawRead)
      sub = mode1 ? options.Mode1Subchannel : options.Mode2Subchannel;
    else
      f.BytesPerSector = mode1 ? 2048 : 2336;
  } else {
    f.RawRead = true;  // a track of unknown type is saved whole, as the 2352 bytes say
  }
  f.BytesPerSector += subchannelBytes(sub);
  f.SubchannelSelection = subchannelSelection(sub);
  return f;
}

// Example: FileName "out/disc.img" for track 3 in Audio with WAV chosen gives "out/disc T03 Audio
// 2352.wav". The name is cut at its first dot and the number is padded to two digits.
QString RipFileName(const TTrackData& track, int trackNumber, const TRipOptions& options) {
  const QFileInfo chosen(options.FileName);
  const QString name = chosen.fileName();
  const int dot = name.indexOf(QLatin1Char('.'));
  // A mode text the drive's sector did not give never reaches the name.
  const QString mode = IsKnownTrackMode(track.Mode) ? track.Mode : QStringLiteral("Data");
  const TRipFormat format = RipFormat(track.Mode, options);
  return chosen.path() + QLatin1Char('/') + (dot < 0 ? name : name.left(dot)) +
         QStringLiteral(" T%1 ").arg(trackNumber, 2, 10, QLatin1Char('0')) + mode + QLatin1Char(' ') +
         QString::number(format.BytesPerSector) + format.Extension;
}

TToolOutcome RipTrack(const TDriveData& drive, const TTrackData& track, int trackNumber, const TRipOptions& options,
                      const TToolRun& run, int64_t& totalSectorsRead, int64_t* filledSectors) {
  run.BeginTrack(trackNumber, track.Length);
  const TRipFormat format = RipFormat(track.Mode, options);
  run.AddLogLine(QStringLiteral("Saving Track ") + QString::number(trackNumber) + QStringLiteral(" to ") + track.Mode +
                 QLatin1Char('/') + QString::number(format.BytesPerSector) + QStringLiteral(" image file"));
  const int perRead = kReadBufferBytes / format.BytesPerSector;
  std::vector<uint8_t> buffer(kReadBufferBytes);

  const QString fileName = FreeOutputName(RipFileName(track, trackNumber, options), run);
  TRipOutput out;
  QString why;
  const bool audio = track.Mode == QLatin1String("Audio");
  if (!out.Open(fileName, audio && options.AudioFormat == TRipAudioFormat::Wav,
                audio && options.AudioFormat == TRipAudioFormat::Mp3, &why)) {
    run.AddLogLine(QStringLiteral("A critical error has occurred while trying to open ") + fileName +
                   (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    return TToolOutcome::Aborted;
  }

  TRipper ripper(drive, track, options, format, run, totalSectorsRead);
  int32_t lba = track.StartLBA;
  int64_t doneInTrack = 0;
  bool failed = false;
  while (doneInTrack < track.Length && !run.IsCancelled()) {
    // The last block is shorter: a 100-sector track read 27 at a time gives blocks of 27, 27, 27
    // and 19.
    const int n = int(std::min<int64_t>(perRead, track.Length - doneInTrack));
    TSCSIStatus status;
    if (!ripper.ReadBlock(lba, n, buffer.data(), status)) {
      if (!out.Write(buffer.data(), int64_t(n) * format.BytesPerSector)) {
        run.AddLogLine(QStringLiteral("A critical error has occurred while trying to write to ") + fileName + reason(out));
        failed = true;
        break;
      }
      lba += n;
      doneInTrack += n;
      totalSectorsRead += n;
      run.Report(doneInTrack, totalSectorsRead);
      continue;
    }
    const TSectorsResult result = ripper.ReadSectors(lba, n, doneInTrack, buffer.data(), out);
    if (result == TSectorsResult::EndOfTrack) {
      // Counts from the first unread sector; adding it to the total lets the progress still reach
      // the track's end.
      const int64_t missing = track.Length - doneInTrack;
      run.AddLogLine(QStringLiteral("EOT detected"));
      run.AddLogLine(QString::number(missing) + QStringLiteral(" sectors from LBA ") + QString::number(lba) +
                     QStringLiteral(" to the end of the track were not read"));
      totalSectorsRead += missing;
      run.Report(track.Length, totalSectorsRead);
      break;
    }
    if (result == TSectorsResult::WriteFailed) {
      run.AddLogLine(QStringLiteral("A critical error has occurred while trying to write to ") + fileName + reason(out));
      failed = true;
      break;
    }
    if (result == TSectorsResult::Failed) {
      run.AddLogLine(QStringLiteral("Track read operation failed"));
      failed = true;
      break;
    }
  }
  // A failed or cancelled copy leaves nothing under the track's name.
  if (failed || run.IsCancelled()) {
    out.Cancel();
    if (!failed) run.AddLogLine(fileName + QStringLiteral(" was not kept: the copy was cancelled"));
    return failed ? TToolOutcome::Aborted : TToolOutcome::Cancelled;
  }
  // Commit can still fail, for example when the WAV header cannot be rewritten; the track is then
  // aborted and its filled sectors are not added.
  if (!out.Commit()) {
    run.AddLogLine(QStringLiteral("A critical error has occurred while trying to free ") + fileName + reason(out));
    return TToolOutcome::Aborted;
  }
  if (ripper.Filled() > 0) {
    run.AddLogLine(QStringLiteral("Track ") + QString::number(trackNumber) + QStringLiteral(": ") +
                   QString::number(ripper.Filled()) + QStringLiteral(" unreadable sector(s) were filled in ") + fileName);
    if (filledSectors) *filledSectors += ripper.Filled();
  }
  return TToolOutcome::Done;
}

TToolOutcome RipTracks(const TDriveData& drive, const std::vector<TRipTrack>& tracks, const TRipOptions& options,
                       const TToolRun& run) {
  // An aborted track does not stop the chain: later tracks are still tried, and only cancellation
  // ends the chain early.
  bool aborted = false;
  int64_t total = 0;
  int64_t filled = 0;
  for (const TRipTrack& t : tracks) {
    if (run.IsCancelled()) break;
    if (RipTrack(drive, t.Track, t.TrackNumber, options, run, total, &filled) == TToolOutcome::Aborted) aborted = true;
  }
  // Filled sectors decide the message only when every track committed and nothing was cancelled.
  // Then true goes in the position that carries aborted below, with no cancel or success text.
  if (!aborted && !run.IsCancelled() && filled > 0)
    return FinishChain(true, run,
                       {QStringLiteral("Copy finished with read errors: ") + QString::number(filled) +
                        QStringLiteral(" unreadable sector(s) were filled")},
                       {}, {});
  return FinishChain(aborted, run, {QStringLiteral("Copy failed")}, QStringLiteral("Copy cancelled"),
                     QStringLiteral("Copy successful"));
}
