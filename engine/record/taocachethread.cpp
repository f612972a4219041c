#include "engine/record/taocachethread.h"

#include "engine/record/layoutchecks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/record/cuesheet.h"
#include "engine/record/taowrite.h"
#include "engine/record/tracksource.h"

bool TTAOCacheThread::CanWrite(const std::vector<const TTrackImageData*>& layout, QString* error) {
  for (size_t i = 0; i < layout.size(); ++i) {
    const TTrackImageData& t = *layout[i];
    if (!qv::TrackDataForm(t.Mode, t.BytesPerSector, error)) return false;
    // Recorders fail a shorter track only at SYNCHRONIZE CACHE, after it was sent.
    if (TrackToWrite(t) < kShortestTrack) {
      if (error)
        *error = QStringLiteral("Track %1 is too short to be written track at once: %2 sectors without its INDEX 00 "
                                "part, and a track must hold at least %3 (4 seconds).")
                     .arg(i + 1)
                     .arg(TrackToWrite(t))
                     .arg(kShortestTrack);
      return false;
    }
  }
  return true;
}

TTAOCacheThread::TTAOCacheThread(qv::JobStatus& status, TPacketList& ring, std::shared_ptr<qv::BurnCommands> commands,
                                 const TDriveData& drive, int32_t jobSectorsDone, int32_t jobTotal, bool debugMode,
                                 const QString& discType, bool useWrite12, bool multiSession, bool testWrite,
                                 bool closeSessionAtEnd, const TTrackImageData& track)
    : ProducerThread(status, ring, std::move(commands)),
      Drive(drive),
      JobSectorsDone(jobSectorsDone),
      JobTotal(jobTotal),
      DebugMode(debugMode),
      DiscType(discType),
      UseWrite12(useWrite12),
      MultiSession(multiSession),
      TestWrite(testWrite),
      CloseSessionAtEnd(closeSessionAtEnd),
      CurrentTrack(track) {}

TTAOCacheThread::~TTAOCacheThread() { Wait(); }

int32_t TTAOCacheThread::TargetSectorSize(const QString& mode) {
  if (mode == QLatin1String("Mode1")) return 2048;
  if (mode == QLatin1String("Mode2")) return 2336;
  return 2352;
}

int32_t TTAOCacheThread::RawHeaderSize(const QString& mode) {
  return mode == QLatin1String("Mode1") || mode == QLatin1String("Mode2") ? 16 : 0;
}

int32_t TTAOCacheThread::TrackToWrite(const TTrackImageData& track) {
  return track.TrackProperSectors() + track.Postgap;
}

std::unique_ptr<qv::PacketWriter> TTAOCacheThread::MakeWriter() {
  // The job's total counts no postgaps, which the tracks send as well: the total bar
  // must not run past its end.
  const int32_t total = std::max(JobTotal, JobSectorsDone + ToWrite);
  return std::make_unique<TAO_Write>(Status, Ring, Commands->MakeWriterCommands(), ToWrite, JobSectorsDone, total,
                                     DebugMode, UseWrite12, TestWrite, CloseSessionAtEnd);
}

bool TTAOCacheThread::Prepare() {
  const auto log = [this](const QString& line) { AddLogLine(line); };
  if (!qv::ImagesHoldTheirTracks({CurrentTrack}, log)) {
    Status.Aborted.Set();
    return false;
  }
  TDiscInformation disc;
  if (!ReadDiscInfo(disc)) return false;
  // A complete disc takes no more tracks, whatever its next writable address says.
  if (disc.DiscStatus == 2) {
    Status.Aborted.Set();
    AddLogLine(QStringLiteral("The disc is closed - no more tracks can be written to it"));
    return false;
  }
  DisplayTrackNumber = disc.RawData[6];
  Status.SetCaption(qv::JobCaption::TrackProgress, QStringLiteral("Buffering Track ") +
                                                       QString::number(DisplayTrackNumber));
  // Later tracks of the same mode keep the parameters in force.
  if (CurrentTrack.NewMode && !SetWriteParameters(3, CurrentTrack.Mode, DiscType, TestWrite, MultiSession))
    return false;
  AddLogLine(QStringLiteral("Reading Next Track Info"));
  TTrackInformation next;
  if (Commands->ReadTrackInformation(255, next)) {
    Status.Aborted.Set();
    AddLogLine(QStringLiteral("error reading next track info"));
    return false;
  }
  if (!next.NWAValid) {
    Status.Aborted.Set();
    AddLogLine(QStringLiteral("The recorder reports no next writable address - the disc takes no more tracks"));
    return false;
  }
  CurrentLBA = int32_t(next.NextWritableAddress);
  AddLogLine(QStringLiteral("Start LBA is ") + QString::number(CurrentLBA));
  if (!qv::LayoutFitsTheDisc({CurrentTrack}, CurrentLBA, disc.LastLeadOutStart, log)) {
    Status.Aborted.Set();
    return false;
  }
  ToWrite = TrackToWrite(CurrentTrack);
  if (DebugMode && ToWrite != CurrentTrack.Sectors) {
    AddLogLine(QStringLiteral("Original Size in Sectors: ") + QString::number(CurrentTrack.Sectors));
    AddLogLine(QStringLiteral("Adjusted Size in Sectors: ") + QString::number(ToWrite));
  }
  return true;
}

bool TTAOCacheThread::CacheTrack() {
  const TTrackImageData& t = CurrentTrack;
  const int32_t bps = t.BytesPerSector;
  const int32_t target = TargetSectorSize(t.Mode);
  const int32_t skip = bps == 2352 ? RawHeaderSize(t.Mode) : 0;
  if (target < bps)
    AddLogLine(QStringLiteral("Converting from ") + t.Mode + QStringLiteral("/") + QString::number(bps) +
               QStringLiteral(" to ") + t.Mode + QStringLiteral("/") + QString::number(target) +
               QStringLiteral(" on the fly"));
  qv::TTrackSource source([this](const QString& line) { AddLogLine(line); });
  if (!source.Open(t, t.Index00Length())) {
    Status.Aborted.Set();
    return false;
  }
  const int32_t k = std::max<int32_t>(1, kPacketBytes / bps);
  const int32_t fromFile = t.TrackProperSectors();
  std::vector<uint8_t> read(size_t(k) * size_t(bps));
  std::vector<uint8_t> packetBuffer(size_t(k) * size_t(target));
  SegmentDone = 0;
  bool failed = false;
  while (SegmentDone < ToWrite && !StopRequested()) {
    const int32_t n = std::min(k, ToWrite - SegmentDone);
    // The file's sectors, then the postgap's empty ones (the recorder adds the rest).
    const int32_t fileSectors = std::clamp(fromFile - SegmentDone, 0, n);
    if (fileSectors > 0 && !source.Read(read.data(), fileSectors)) {
      failed = true;
      break;
    }
    std::memset(read.data() + size_t(fileSectors) * size_t(bps), 0, size_t(n - fileSectors) * size_t(bps));
    uint8_t* packetData = read.data();
    if (target != bps) {
      for (int32_t i = 0; i < n; ++i)
        std::memcpy(packetBuffer.data() + size_t(i) * size_t(target), read.data() + size_t(i) * size_t(bps) + skip,
                    size_t(target));
      packetData = packetBuffer.data();
    }
    TPacket packet;
    packet.Buffer = packetData;
    packet.LBA = CurrentLBA;
    packet.Sectors = uint32_t(n);
    packet.Size = uint32_t(n * target);
    CurrentLBA += n;
    SegmentDone += n;
    if (!PutPacket(packet, SegmentDone >= ToWrite)) break;
    UpdateProgress(SegmentDone, ToWrite);
  }
  if (!source.Close()) failed = true;
  if (failed) Status.Aborted.Set();
  return !failed && !Status.Aborted.IsSet();
}

void TTAOCacheThread::Execute() {
  AddLogLine(QStringLiteral("Executing"));
  // The previous track's writer set it; this track's has not started yet.
  Status.WriterFinished.Clear();
  if (Prepare()) {
    const QString n = QString::number(DisplayTrackNumber);
    AddLogLine(QStringLiteral("Processing Track ") + n + QStringLiteral("  [") + CurrentTrack.Mode +
               QStringLiteral("]  [") + QString::number(ToWrite) + QStringLiteral(" Sectors]"));
    if (!CacheTrack()) {
      AddLogLine(QStringLiteral("Error processing track ") + n);
      Status.Aborted.Set();
    }
  }
  FinishProduction(CurrentLBA - SegmentDone, ToWrite);
}
