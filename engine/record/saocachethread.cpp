#include "engine/record/saocachethread.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/model/calculations.h"
#include "engine/record/cuesheet.h"
#include "engine/record/layoutchecks.h"
#include "engine/record/percent.h"
#include "engine/record/tracksource.h"
#include "engine/sector/sectorencoder.h"

namespace {

// A packet holds as many whole sectors as fit the ring's 65535-byte slots.
constexpr int32_t kPacketBytes = 65535;

int32_t sectorsPerPacket(int32_t bytesPerSector) {
  return bytesPerSector > 0 ? std::max<int32_t>(1, kPacketBytes / bytesPerSector) : 1;
}

}  // namespace

TSAOCacheThread::TSAOCacheThread(qv::JobStatus& status, TPacketList& ring, std::shared_ptr<qv::BurnCommands> commands,
                                 const TDriveData& drive, std::vector<uint8_t> cueSheet,
                                 const std::vector<const TTrackImageData*>& layoutItems, int32_t totalSectors,
                                 bool debugMode, const QString& discType, bool multiSession, bool testWrite)
    : EngineThread(status),
      Drive(drive),
      TestWrite(testWrite),
      DebugMode(debugMode),
      MultiSession(multiSession),
      DiscType(discType),
      TotalSectors(totalSectors),
      Ring(ring),
      Commands(std::move(commands)),
      CueSheet(std::move(cueSheet)) {
  LayoutItems.reserve(layoutItems.size());
  for (const TTrackImageData* t : layoutItems) LayoutItems.push_back(*t);
}

TSAOCacheThread::~TSAOCacheThread() {
  Wait();
  // The writer has ended before this thread did; this only joins it.
  Writer.reset();
}

void TSAOCacheThread::AddLogLine(const QString& text) { Status.AddLogLine(QStringLiteral("Thread1: ") + text); }

bool TSAOCacheThread::StopRequested() const {
  return Status.Cancelled.IsSet() || Status.WriteError.IsSet() || Status.WriterFinished.IsSet() ||
         Status.Aborted.IsSet();
}

void TSAOCacheThread::UpdateProgress() {
  const int track = qv::RoundedPercent(SegmentDone, SegmentLength);
  const int cache = Ring.PercentFull();
  Status.Synchronize([&] {
    Status.SetProgress(qv::JobBar::Track, track);
    Status.SetProgress(qv::JobBar::WriteCache, cache);
  });
}

void TSAOCacheThread::WriterTerminate(qv::JobStatus& status) {
  status.AddLogLine(QStringLiteral("Thread1: Thread 2 has terminated"));
  status.WriterFinished.Set();
}

void TSAOCacheThread::StartWriterIfDue(int32_t segmentEnd) {
  if (WriterStarted) return;
  if (Ring.Count() < int(Ring.Capacity) && SegmentDone < segmentEnd) return;
  WriterStarted = true;
  Writer = std::make_unique<DAO_Write>(Status, Ring, Commands->MakeWriterCommands(), TotalSectors, DebugMode,
                                       TestWrite);
  // The handler may run after this object is gone (a job torn down early): it touches
  // only the job status, which outlives every job.
  Writer->OnTerminate = [&status = Status] { WriterTerminate(status); };
  Writer->Start();
}

bool TSAOCacheThread::PutPacket(const uint8_t* buffer, int32_t sectors, int32_t segmentEnd) {
  TPacket packet;
  packet.Buffer = const_cast<uint8_t*>(buffer);
  packet.LBA = CurrentLBA;
  packet.Sectors = uint32_t(sectors);
  packet.Size = uint32_t(sectors * CurrentTrack.BytesPerSector);
  CurrentLBA += sectors;
  SegmentDone += sectors;
  StartWriterIfDue(segmentEnd);
  const qv::RingResult result = Ring.PutWait(packet);
  if (result == qv::RingResult::Closed) return false;  // the writer has left; its flags say why
  if (result != qv::RingResult::Done) {
    AddLogLine(QStringLiteral("A critical error has occurred while trying to snap the cache"));
    Status.Aborted.Set();
    return false;
  }
  UpdateProgress();
  return true;
}

void TSAOCacheThread::FillEmptySectors(uint8_t* buffer, int32_t count, int32_t lba) const {
  const int32_t bps = CurrentTrack.BytesPerSector;
  std::memset(buffer, 0, size_t(count) * size_t(bps));
  if (bps != qv::kRawSectorSize || CurrentTrack.Mode == QLatin1String("Audio")) return;
  // A raw data track's recorder takes every sector as it is: an empty sector still
  // needs its sync, header and parity to read back as data.
  static const uint8_t zeros[2336] = {};
  // Empty Mode 2 sectors are Form 2 with no data, as pregaps of XA discs are.
  static const uint8_t form2SubHeader[4] = {0x00, 0x00, 0x20, 0x00};
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* sector = buffer + size_t(i) * size_t(bps);
    if (CurrentTrack.Mode == QLatin1String("Mode1"))
      qv::BuildMode1Sector(sector, zeros, lba + i);
    else
      qv::BuildMode2Form2Sector(sector, form2SubHeader, zeros, lba + i);
  }
}

bool TSAOCacheThread::CachePregap() {
  const int32_t bps = CurrentTrack.BytesPerSector;
  int32_t k = sectorsPerPacket(bps);
  std::vector<uint8_t> buffer(size_t(k) * size_t(bps));
  const int32_t end = CurrentTrack.Pregap;
  while (SegmentDone < end && !StopRequested()) {
    k = std::min(k, end - SegmentDone);
    FillEmptySectors(buffer.data(), k, CurrentLBA);
    if (!PutPacket(buffer.data(), k, end)) break;
  }
  if (DebugMode) AddLogLine(QStringLiteral("Sectors cached: ") + QString::number(SegmentDone));
  return !Status.Aborted.IsSet();
}

bool TSAOCacheThread::CacheTrack() {
  qv::TTrackSource source([this](const QString& line) { AddLogLine(line); });
  if (!source.Open(CurrentTrack)) {
    Status.Aborted.Set();
    return false;
  }
  int32_t k = sectorsPerPacket(CurrentTrack.BytesPerSector);
  std::vector<uint8_t> buffer(size_t(k) * size_t(CurrentTrack.BytesPerSector));
  const int32_t dataEnd = CurrentTrack.Pregap + CurrentTrack.Sectors;
  const int32_t end = dataEnd + CurrentTrack.Postgap;
  bool failed = false;
  while (SegmentDone < dataEnd && !StopRequested()) {
    k = std::min(k, dataEnd - SegmentDone);
    if (!source.Read(buffer.data(), k)) {
      failed = true;
      break;
    }
    if (!PutPacket(buffer.data(), k, end)) break;
  }
  if (!source.Close()) failed = true;
  if (failed) Status.Aborted.Set();
  if (!failed && CurrentTrack.Postgap > 0) CachePostgap();
  if (DebugMode) AddLogLine(QStringLiteral("Sectors cached: ") + QString::number(SegmentDone));
  return !failed && !Status.Aborted.IsSet();
}

bool TSAOCacheThread::CachePostgap() {
  const int32_t bps = CurrentTrack.BytesPerSector;
  int32_t k = sectorsPerPacket(bps);
  std::vector<uint8_t> buffer(size_t(k) * size_t(bps));
  const int32_t end = CurrentTrack.Pregap + CurrentTrack.Sectors + CurrentTrack.Postgap;
  while (SegmentDone < end && !StopRequested()) {
    k = std::min(k, end - SegmentDone);
    FillEmptySectors(buffer.data(), k, CurrentLBA);
    if (!PutPacket(buffer.data(), k, end)) break;
  }
  return !Status.Aborted.IsSet();
}

bool TSAOCacheThread::Prepare() {
  // Every refusal here comes before the cue sheet: a blank disc is still blank after it.
  if (!qv::ImagesHoldTheirTracks(LayoutItems, [this](const QString& line) { AddLogLine(line); })) {
    Status.Aborted.Set();
    return false;
  }
  AddLogLine(QStringLiteral("Setting Write Parameters"));
  if (Commands->SetWriteParams(2, CurrentTrack.Mode, DiscType, TestWrite, MultiSession)) {
    Status.Aborted.Set();
    AddLogLine(QStringLiteral("Error setting write parameters"));
    return false;
  }
  AddLogLine(QStringLiteral("Reading Disc Info"));
  TDiscInformation disc;
  if (Commands->ReadDiscInformation(disc)) {
    Status.Aborted.Set();
    AddLogLine(QStringLiteral("Error reading Disc Info"));
    return false;
  }
  // The cue sheet addresses the session from the first pregap at -150 on: it only
  // describes a blank disc.
  if (disc.DiscStatus != 0) {
    Status.Aborted.Set();
    AddLogLine(QStringLiteral("The disc is not blank - Session at Once can only record a blank disc"));
    return false;
  }
  DisplayTrackNumber = disc.RawData[6];
  AddLogLine(QStringLiteral("Reading Next Track Info"));
  TTrackInformation next;
  if (Commands->ReadTrackInformation(255, next)) {
    Status.Aborted.Set();
    AddLogLine(QStringLiteral("Error reading next track info"));
    return false;
  }
  CurrentLBA = next.TrackStart == 0 ? -150 : int32_t(next.TrackStart);
  AddLogLine(QStringLiteral("Start LBA is ") + QString::number(CurrentLBA));
  if (!qv::LayoutFitsTheDisc(LayoutItems, CurrentLBA, disc.LastLeadOutStart,
                             [this](const QString& line) { AddLogLine(line); })) {
    Status.Aborted.Set();
    return false;
  }
  AddLogLine(QStringLiteral("Sending Cue Sheet"));
  TSCSIStatus scsi;
  if (Commands->SendCueSheet(CueSheet.data(), uint16_t(CueSheet.size()), scsi)) {
    Status.Aborted.Set();
    AddLogLine(QStringLiteral("Error sending cue sheet"));
    AddLogLine(ASPIErrorText(scsi));
    return false;
  }
  return true;
}

void TSAOCacheThread::Execute() {
  AddLogLine(QStringLiteral("Executing (Cache enabled)"));
  WriterStarted = false;
  TrackIndex = 0;
  TrackCount = int(LayoutItems.size());
  if (TrackCount > 0) CurrentTrack = LayoutItems.front();
  if (TrackCount > 0 && Prepare()) {
    for (TrackIndex = 0; TrackIndex < TrackCount; ++TrackIndex) {
      if (Status.Cancelled.IsSet() || Status.WriteError.IsSet() || Status.WriterFinished.IsSet()) break;
      CurrentTrack = LayoutItems[size_t(TrackIndex)];
      const QString n = QString::number(DisplayTrackNumber);
      Status.SetCaption(qv::JobCaption::TrackProgress, QStringLiteral("Buffering Track ") + n);
      SegmentDone = 0;
      SegmentLength = CurrentTrack.Pregap + CurrentTrack.Sectors + CurrentTrack.Postgap;
      if (CurrentTrack.Pregap > 0) {
        AddLogLine(QStringLiteral("Processing Track ") + n + QStringLiteral(" Pregap [") +
                   QString::number(CurrentTrack.Pregap) + QStringLiteral(" Sectors]"));
        if (!CachePregap()) {
          AddLogLine(QStringLiteral("Error processing track ") + n + QStringLiteral(" pause"));
          Status.Aborted.Set();
          break;
        }
      }
      AddLogLine(QStringLiteral("Processing Track ") + n + QStringLiteral("  [") + CurrentTrack.Mode +
                 QStringLiteral("]  [") + QString::number(CurrentTrack.Sectors) + QStringLiteral(" Sectors]"));
      if (!CacheTrack()) {
        AddLogLine(QStringLiteral("Error processing track ") + n);
        Status.Aborted.Set();
        break;
      }
      ++DisplayTrackNumber;
    }
  }
  // Nothing more will come: a writer still waiting for sectors takes what is queued
  // and is then released.
  Ring.Close();
  if (WriterStarted) {
    // The end handler may free the ring only after the writer has ended.
    while (!Status.WriterFinished.IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A job cut short shows what reached the disc, not what was read ahead.
  if (Status.Cancelled.IsSet() || Status.Aborted.IsSet() || Status.WriteError.IsSet())
    Status.ShowWrittenShare(CurrentLBA - SegmentDone, SegmentLength);
}
