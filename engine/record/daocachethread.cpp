#include "engine/record/daocachethread.h"

#include "engine/record/layoutchecks.h"

#include <algorithm>
#include <cstring>

#include "engine/model/calculations.h"
#include "engine/record/daowrite.h"
#include "engine/sector/scramble.h"
#include "engine/sector/sectorencoder.h"

namespace {

bool isAudio(const QString& mode) { return mode == QLatin1String("Audio"); }

// The lead-out's P flag stays clear this long after the last track, then changes
// every 19 frames, starting set.
int32_t leadOutQuietFrames(const QString& mode) {
  if (mode == QLatin1String("Mode1")) return 156;
  if (mode == QLatin1String("Mode2")) return 161;
  return 155;
}
constexpr int32_t kLeadOutPPeriod = 19;
// An audio track's last two seconds carry P before a mode change or the lead-out.
constexpr int32_t kEndFlagFrames = 150;

}  // namespace

TDAOCacheThread::TDAOCacheThread(qv::JobStatus& status, TPacketList& ring, std::shared_ptr<qv::BurnCommands> commands,
                                 const TDriveData& drive, qv::TLeadInTOC leadInTOC,
                                 const std::vector<const TTrackImageData*>& layoutItems, int32_t totalSectors,
                                 bool debugMode, const QString& discType, bool multiSession, bool testWrite)
    : ProducerThread(status, ring, std::move(commands)),
      Drive(drive),
      TestWrite(testWrite),
      DebugMode(debugMode),
      MultiSession(multiSession),
      DiscType(discType),
      LeadInTOC(std::move(leadInTOC)),
      TotalToWrite(totalSectors) {
  LayoutItems.reserve(layoutItems.size());
  for (const TTrackImageData* t : layoutItems) LayoutItems.push_back(*t);
}

TDAOCacheThread::~TDAOCacheThread() { Wait(); }

std::unique_ptr<qv::PacketWriter> TDAOCacheThread::MakeWriter() {
  return std::make_unique<DAO_Write>(Status, Ring, Commands->MakeWriterCommands(), TotalToWrite, DebugMode,
                                     TestWrite);
}

void TDAOCacheThread::SetQ(uint8_t* frame, const qv::TSubBlock& q) const {
  std::memcpy(frame + qv::kRawSectorSize, q.data(), q.size());
}

bool TDAOCacheThread::FrameDone(int32_t areaLength) {
  AreaLength = areaLength;
  if (FramesInPacket == 0) PacketLBA = CurrentLBA;
  ++FramesInPacket;
  ++CurrentLBA;
  ++SegmentDone;
  const bool areaComplete = SegmentDone >= areaLength;
  if (FramesInPacket < kFramesPerPacket && !areaComplete) return true;
  TPacket packet;
  packet.Buffer = Packet.data();
  packet.LBA = PacketLBA;
  packet.Sectors = uint32_t(FramesInPacket);
  packet.Size = uint32_t(FramesInPacket * qv::kRawFrameSize);
  FramesInPacket = 0;
  if (!PutPacket(packet, areaComplete)) return false;
  UpdateProgress(SegmentDone, areaLength);
  return true;
}

bool TDAOCacheThread::Prepare() {
  if (DebugMode)
    AddLogLine(QStringLiteral("Setting Write Parameters"));
  else if (!SetWriteParameters(1, CurrentTrack.Mode, DiscType, TestWrite, MultiSession))
    return false;
  TDiscInformation disc;
  if (!ReadDiscInfo(disc)) return false;
  // Raw frames describe a whole disc from its lead-in on: only a blank disc takes
  // them, and only a lead-in that ends before the first pause makes sense.
  if (disc.DiscStatus != 0) {
    Status.Aborted.Set();
    AddLogLine(QStringLiteral("The disc is not blank - Disc at Once can only record a blank disc"));
    return false;
  }
  if (disc.LeadInStart >= -150) {
    Status.Aborted.Set();
    AddLogLine(QStringLiteral("The disc reports its lead-in start at LBA %1 - it must lie before -150")
                   .arg(disc.LeadInStart));
    return false;
  }
  // The program area starts with the first track's pause at -150.
  const auto log = [this](const QString& line) { AddLogLine(line); };
  if (!qv::ImagesHoldTheirTracks(LayoutItems, log) ||
      !qv::LayoutFitsTheDisc(LayoutItems, -150, disc.LastLeadOutStart, log)) {
    Status.Aborted.Set();
    return false;
  }
  CurrentLBA = disc.LeadInStart;
  AddLogLine(QStringLiteral("Start LBA is ") + QString::number(CurrentLBA));
  // The lead-in's frames up to LBA -151 and the lead-out's.
  TotalToWrite += -151 - CurrentLBA + 1 + qv::kLeadOutFrames;
  return true;
}

bool TDAOCacheThread::CacheLeadIn() {
  const int32_t length = -151 - CurrentLBA + 1;
  const std::vector<qv::TSubBlock>& entries = LeadInTOC.Entries;
  const QString mode = CurrentTrack.Mode;
  SegmentDone = 0;
  for (int32_t counter = 0; SegmentDone < length && !AreaStopped(); ++counter) {
    uint8_t* frame = NextFrame();
    uint8_t m = 0, s = 0, f = 0;
    FramesToMSFBCD(counter, m, s, f);
    if (isAudio(mode))
      std::memset(frame, 0, qv::kRawSectorSize);
    else
      qv::BuildEmptyDataFrame(frame, mode, uint8_t(m + 0xA0), s, f);
    // Each entry three frames running, round and round.
    qv::TSubBlock q = entries[size_t(counter / 3) % entries.size()];
    q[3] = m;
    q[4] = s;
    q[5] = f;
    SetQ(frame, q);
    if (!FrameDone(length)) break;
  }
  return !Status.Aborted.IsSet();
}

bool TDAOCacheThread::CachePause() {
  AddLogLine(QStringLiteral("Processing Track ") + QString::number(DisplayTrackNumber) + QStringLiteral(" Pause [") +
             QString::number(CurrentTrack.Pregap) + QStringLiteral(" Sectors]"));
  const QString& mode = CurrentTrack.Mode;
  const uint8_t ctl = ModeToCtlAdr(mode);
  const int32_t length = CurrentTrack.TotalSectors();
  while (SegmentDone < CurrentTrack.Pregap && !AreaStopped()) {
    uint8_t* frame = NextFrame();
    if (isAudio(mode))
      std::memset(frame, 0, qv::kRawSectorSize);
    else
      qv::BuildEmptyDataFrame(frame, mode, CurrentLBA);
    SetQ(frame, qv::ProgramQ(ctl, DisplayTrackNumber, 0, CountDown--, CurrentLBA, true));
    if (!FrameDone(length)) break;
  }
  return !Status.Aborted.IsSet();
}

bool TDAOCacheThread::CacheTrack(bool nextHasPause, bool endFlag) {
  const TTrackImageData& t = CurrentTrack;
  AddLogLine(QStringLiteral("Processing Track ") + QString::number(DisplayTrackNumber) + QStringLiteral("  [") + t.Mode +
             QStringLiteral("]  [") + QString::number(t.Sectors) + QStringLiteral(" Sectors]"));
  qv::TTrackSource source([this](const QString& line) { AddLogLine(line); });
  if (!source.Open(t)) {
    Status.Aborted.Set();
    return false;
  }
  const bool audio = isAudio(t.Mode);
  const uint8_t ctl = ModeToCtlAdr(t.Mode);
  const int32_t bps = t.BytesPerSector;
  const int32_t dataEnd = t.Pregap + t.Sectors;
  const int32_t length = t.TotalSectors();
  const int indexCount = std::clamp(t.IndexCount, 0, kMaxTrackIndexes);
  int index = 0;
  int32_t framesInIndex = 0;
  int32_t countUp = 0;
  std::vector<uint8_t> read(size_t(kFramesPerPacket) * size_t(bps));
  int32_t readFrames = 0, readAt = 0;
  bool failed = false;
  while (SegmentDone < length && !AreaStopped()) {
    const bool inData = SegmentDone < dataEnd;
    const int32_t framesLeft = length - SegmentDone;
    uint8_t* frame = NextFrame();
    if (inData) {
      if (readAt == readFrames) {
        readFrames = std::min(kFramesPerPacket, dataEnd - SegmentDone);
        readAt = 0;
        if (!source.Read(read.data(), readFrames)) {
          failed = true;
          break;
        }
      }
      const uint8_t* sector = read.data() + size_t(readAt++) * size_t(bps);
      if (bps == qv::kRawSectorSize)
        std::memcpy(frame, sector, qv::kRawSectorSize);
      else if (bps == 2336)
        qv::BuildMode2Sector(frame, sector, CurrentLBA);
      else
        qv::BuildMode1Sector(frame, sector, CurrentLBA);
      if (!audio) ScrambleSector(frame);
    } else if (audio) {
      std::memset(frame, 0, qv::kRawSectorSize);  // the postgap
    } else {
      qv::BuildEmptyDataFrame(frame, t.Mode, CurrentLBA);
    }
    const bool countingDown = inData && CountDown >= 0;
    const int32_t relative = countingDown ? CountDown-- : countUp++;
    bool p = countingDown;
    if (audio && !p) p = (endFlag && framesLeft <= kEndFlagFrames) || (nextHasPause && framesLeft == 1);
    const int number = indexCount > 0 ? t.Indexes[size_t(index)].Number : 1;
    SetQ(frame, qv::ProgramQ(ctl, DisplayTrackNumber, number, relative, CurrentLBA, p));
    if (inData && indexCount > 0 && ++framesInIndex >= t.Indexes[size_t(index)].Length && index + 1 < indexCount) {
      ++index;
      framesInIndex = 0;
    }
    if (!FrameDone(length)) break;
  }
  if (!source.Close()) failed = true;
  if (DebugMode) AddLogLine(QStringLiteral("Sectors cached: ") + QString::number(SegmentDone));
  if (failed) Status.Aborted.Set();
  return !failed && !Status.Aborted.IsSet();
}

bool TDAOCacheThread::CacheLeadOut() {
  const QString mode = CurrentTrack.Mode;
  const uint8_t ctl = ModeToCtlAdr(mode);
  const int32_t quiet = leadOutQuietFrames(mode);
  SegmentDone = 0;
  for (int32_t counter = 0; SegmentDone < qv::kLeadOutFrames && !AreaStopped(); ++counter) {
    uint8_t* frame = NextFrame();
    if (isAudio(mode))
      std::memset(frame, 0, qv::kRawSectorSize);
    else
      qv::BuildEmptyDataFrame(frame, mode, CurrentLBA);
    const bool p = counter >= quiet && ((counter - quiet) / kLeadOutPPeriod) % 2 == 0;
    SetQ(frame, qv::LeadOutQ(ctl, counter, CurrentLBA, p));
    if (!FrameDone(qv::kLeadOutFrames)) break;
  }
  return !Status.Aborted.IsSet();
}

void TDAOCacheThread::Execute() {
  AddLogLine(QStringLiteral("Executing"));
  Status.WriterFinished.Clear();
  const int trackCount = int(LayoutItems.size());
  Packet.assign(size_t(kFramesPerPacket) * qv::kRawFrameSize, 0);
  if (trackCount == 0 || LeadInTOC.Entries.empty()) {
    AddLogLine(QStringLiteral("The layout holds no tracks"));
    Status.Aborted.Set();
  } else {
    CurrentTrack = LayoutItems.front();
    if (Prepare()) {
      bool ok = true;
      Status.SetCaption(qv::JobCaption::TrackProgress, QStringLiteral("Buffering Lead-in"));
      AddLogLine(QStringLiteral("Processing Lead-in"));
      if (!CacheLeadIn()) {
        AddLogLine(QStringLiteral("Error processing Lead-in"));
        Status.Aborted.Set();
        ok = false;
      }
      for (int i = 0; ok && i < trackCount && !StopRequested(); ++i) {
        CurrentTrack = LayoutItems[size_t(i)];
        DisplayTrackNumber = i + 1;
        const QString n = QString::number(DisplayTrackNumber);
        Status.SetCaption(qv::JobCaption::TrackProgress, QStringLiteral("Buffering Track ") + n);
        SegmentDone = 0;
        CountDown = CurrentTrack.EffectivePregap() - 1;
        if (CurrentTrack.Pregap > 0 && !CachePause()) {
          AddLogLine(QStringLiteral("Error processing track ") + n + QStringLiteral(" pause"));
          Status.Aborted.Set();
          ok = false;
          break;
        }
        const bool last = i + 1 == trackCount;
        const TTrackImageData* next = last ? nullptr : &LayoutItems[size_t(i + 1)];
        const bool nextHasPause = next && (next->Pregap > 0 || next->HasIndex00);
        const bool endFlag = last || next->NewMode;
        if (!CacheTrack(nextHasPause, endFlag)) {
          AddLogLine(QStringLiteral("Error processing track ") + n);
          Status.Aborted.Set();
          ok = false;
        }
      }
      if (ok && !StopRequested()) {
        Status.SetCaption(qv::JobCaption::TrackProgress, QStringLiteral("Buffering Lead-out"));
        AddLogLine(QStringLiteral("Processing Lead-out"));
        if (!CacheLeadOut()) {
          AddLogLine(QStringLiteral("Error processing Lead-out"));
          Status.Aborted.Set();
        }
      }
    }
  }
  FinishProduction(CurrentLBA - SegmentDone, AreaLength);
}
