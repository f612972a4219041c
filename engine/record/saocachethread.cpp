#include "engine/record/saocachethread.h"

#include <QFile>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "engine/record/cuesheet.h"
#include "engine/record/percent.h"
#include "engine/sector/sectorencoder.h"
#include "engine/sources/getmp3decodeddata.h"
#include "platform/mp3decode/mp3decoder.h"

namespace {

// A packet holds as many whole sectors as fit the ring's 65535-byte slots.
constexpr int32_t kPacketBytes = 65535;

int32_t sectorsPerPacket(int32_t bytesPerSector) {
  return bytesPerSector > 0 ? std::max<int32_t>(1, kPacketBytes / bytesPerSector) : 1;
}

// The decoder's own words when it has them, so the log says why a file failed.
QString ReasonOf(const std::exception& e) {
  if (const auto* mp3 = dynamic_cast<const qv::Mp3DecodeError*>(&e)) return mp3->message();
  return QString::fromUtf8(e.what());
}

bool isMp3(const QString& fileName) { return fileName.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive); }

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
  const QString& fileName = CurrentTrack.FileName;
  const int32_t bps = CurrentTrack.BytesPerSector;
  std::unique_ptr<QFile> file;
  std::unique_ptr<TGetMP3DecodedData> mp3;
  try {
    if (isMp3(fileName)) {
      mp3 = std::make_unique<TGetMP3DecodedData>(fileName);
    } else {
      file = std::make_unique<QFile>(fileName);
      if (!file->open(QIODevice::ReadOnly) || !file->seek(CurrentTrack.FileOffset))
        throw std::runtime_error("open");
    }
  } catch (const std::exception& e) {
    AddLogLine(QStringLiteral("A critical error has occurred while trying to open ") + fileName);
    AddLogLine(ReasonOf(e));
    Status.Aborted.Set();
    return false;
  }

  // What the file holds for this track; the rest of its last sector is zero.
  const int64_t trackBytes = int64_t(CurrentTrack.Sectors) * bps;
  int64_t available = CurrentTrack.Bytes > 0 ? std::min(CurrentTrack.Bytes, trackBytes) : trackBytes;
  int32_t k = sectorsPerPacket(bps);
  std::vector<uint8_t> buffer(size_t(k) * size_t(bps));
  const int32_t dataEnd = CurrentTrack.Pregap + CurrentTrack.Sectors;
  const int32_t end = dataEnd + CurrentTrack.Postgap;
  bool failed = false;
  while (SegmentDone < dataEnd && !StopRequested()) {
    k = std::min(k, dataEnd - SegmentDone);
    const int64_t want = int64_t(k) * bps;
    try {
      if (mp3) {
        mp3->Read(buffer.data(), want);
      } else {
        const int64_t fromFile = std::min(want, available);
        const int64_t got = fromFile > 0 ? file->read(reinterpret_cast<char*>(buffer.data()), fromFile) : 0;
        if (got < fromFile) {
          // The file is shorter than when the layout measured it: never send stale bytes.
          std::memset(buffer.data(), 0, size_t(want));
          AddLogLine(QStringLiteral("A critical error has occurred while reading ") + fileName);
          const int64_t missing = available - std::max<int64_t>(got, 0);
          AddLogLine(QStringLiteral("The file ends %1 bytes before the track does: ").arg(missing) + fileName);
          Status.Aborted.Set();
          failed = true;
          break;
        }
        available -= got;
        if (got < want) std::memset(buffer.data() + got, 0, size_t(want - got));
      }
    } catch (const std::exception& e) {
      AddLogLine(QStringLiteral("A critical error has occurred while reading ") + fileName);
      AddLogLine(ReasonOf(e));
      Status.Aborted.Set();
      failed = true;
      break;
    }
    if (!PutPacket(buffer.data(), k, end)) break;
  }
  try {
    mp3.reset();
    file.reset();
  } catch (const std::exception&) {
    AddLogLine(QStringLiteral("A critical error has occurred while freeing ") + fileName);
    Status.Aborted.Set();
    failed = true;
  }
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
}
