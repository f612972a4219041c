/*
 * Builds one ISO 9660 track from a copied entry list and streams it, area by area, either into an
 * image file or into the packet ring that a track-at-once writer drains. Execute runs everything
 * in order: it finds the start address, lays the track out, builds the metadata, sends the system
 * area, descriptors, both path tables, the directories, the file data and the padding, then
 * commits or cancels the image, or closes the ring and waits for the writer. The job status flags
 * are the shared state; every loop checks them through StopRequested so that a cancel, a failure
 * or a writer that has ended stops the producer.
 */
#include "engine/iso9660/iso9660builder.h"

#include <QDateTime>
#include <QFile>
#include <chrono>
#include <thread>

#include "engine/iso9660/fat.h"
#include "engine/iso9660/filearea.h"
#include "engine/iso9660/imagefile.h"
#include "engine/iso9660/pathtable.h"
#include "engine/iso9660/pvd.h"
#include "engine/iso9660/taotrackwriterthread.h"
#include "engine/record/percent.h"

using namespace qv::iso;

namespace {

// An image file takes the files' data straight from the files (the kernel copies file
// to file, so it never passes through this process); these are the pieces between two
// progress reports. A burn's pieces are the ring's packets.
constexpr uint32_t kImageChunk = 8u << 20;

}  // namespace

TIso9660Builder::TIso9660Builder(qv::JobStatus& status, TPacketList* ring, std::shared_ptr<qv::BurnCommands> commands,
                                 const TDriveData& drive, TFsNodes nodes, const QString& volumeIdentifier,
                                 const QString& isoFileName, const TFileSystemSizes& sizes, bool isoFileOnly,
                                 bool useWrite12, bool testWrite)
    : EngineThread(status),
      Drive(drive),
      ISOFileName(isoFileName),
      VolumeIdentifier(volumeIdentifier),
      TestWrite(testWrite),
      UseWrite12(useWrite12),
      ISOFileOnly(isoFileOnly),
      Sizes(sizes),
      Ring(ring),
      Commands(std::move(commands)),
      Nodes(std::move(nodes)) {}

// Wait comes first: the writer is reset only once the builder's own thread has returned.
TIso9660Builder::~TIso9660Builder() {
  Wait();
  // The writer has ended before this thread did; this only joins it.
  Writer.reset();
}

// Setting Aborted is what later makes StopRequested and the failed check in Execute end the build.
void TIso9660Builder::Fail(const QString& text) {
  Status.AddLogLine(text);
  Status.Aborted.Set();
}

// WriterFinished is included so that a writer that has already ended stops the producer instead of
// leaving it blocked on a ring nobody reads.
bool TIso9660Builder::StopRequested() const {
  return Status.Cancelled.IsSet() || Status.Aborted.IsSet() || Status.WriteError.IsSet() ||
         Status.WriterFinished.IsSet();
}

// Static and given only the status, so the writer's handler needs no pointer to this object.
void TIso9660Builder::WriterTerminate(qv::JobStatus& status) {
  status.AddLogLine(QStringLiteral("FSB TAO Track Writer has terminated"));
  status.WriterFinished.Set();
}

bool TIso9660Builder::ReadStartAddress(int32_t& start) {
  Status.AddLogLine(QStringLiteral("Reading Next Track Info"));
  TDiscInformation disc;
  if (Commands->ReadDiscInformation(disc)) {
    Fail(QStringLiteral("Error reading disc info"));
    return false;
  }
  // A disc status of 2 is refused as a closed disc.
  if (disc.DiscStatus == 2) {
    Fail(QStringLiteral("The disc is closed: no further session can be written to it"));
    return false;
  }
  TTrackInformation track;
  if (Commands->ReadTrackInformation(255, track)) {
    Fail(QStringLiteral("Error reading next track info"));
    return false;
  }
  if (!track.NWAValid || track.NextWritableAddress > uint32_t(INT32_MAX)) {
    Fail(QStringLiteral("The disc has no valid next writable address: no further track can be written to it"));
    return false;
  }
  start = int32_t(track.NextWritableAddress);
  // The room check uses the same layout Execute builds afterwards, so the sector count tested is
  // the one that will be sent.
  const int64_t needed = LayoutTrack(start, Sizes).TotalSectors();
  if (int64_t(track.FreeBlocks) < needed) {
    Fail(QStringLiteral("Not enough room on the disc: the track needs %1 sectors, the disc has %2 free")
             .arg(needed)
             .arg(track.FreeBlocks));
    return false;
  }
  return true;
}

bool TIso9660Builder::BuildMetadata() {
  const uint32_t pts = layout_.PathTableSectors;
  systemArea_.assign(kSystemAreaSectors * kSectorSize, 0);
  descriptors_.assign(kDescriptorBytes, 0);
  lTable_.assign(size_t(pts) * kSectorSize, 0);
  mTable_.assign(size_t(pts) * kSectorSize, 0);
  directories_.assign(size_t(layout_.DirectoryAreaSectors) * kSectorSize, 0);

  const QDateTime now = QDateTime::currentDateTimeUtc();
  descriptor_ = TPrimaryVolumeDescriptor{};
  descriptor_.VolumeIdentifier = VolumeIdentifier.toLatin1();
  // The volume spans up to the layout's end, which for a burn is an absolute address and not a
  // length from the track start.
  descriptor_.VolumeSpaceSize = uint32_t(layout_.End());
  descriptor_.PathTableSize = Sizes.PathTableBytes;
  descriptor_.LPathTableLocation = uint32_t(layout_.LPathTable());
  descriptor_.MPathTableLocation = uint32_t(layout_.MPathTable());
  TDirectoryRecord& root = descriptor_.RootDirectoryRecord;
  root.RecordLength = 34;
  root.Extent = uint32_t(layout_.DirectoryArea());
  // For a folder record, Size holds sectors; the byte length is presumably derived when the record
  // is written.
  root.Size = layout_.RootDirSectors;
  root.RecordingDate = now;
  root.Flags = kFlagDirectory;
  root.VolumeSequenceNumber = 1;
  descriptor_.VolumeCreationDate = now;
  descriptor_.VolumeModificationDate = now;

  // The sizes kept by the tree and the snapshot's entries were gathered separately; if they
  // disagree, nothing is written at all.
  const uint32_t fileEnd = AssignExtents(Nodes, Sizes.DeepestLevel, layout_);
  if (fileEnd != uint32_t(layout_.FileArea()) + layout_.FileAreaSectors) {
    Fail(QStringLiteral("The file system's sizes do not match its entries; nothing was written"));
    return false;
  }
  WriteVolumeDescriptors(descriptor_, descriptors_.data());
  if (!BuildPathTables(Nodes, Sizes.DeepestLevel, root.Extent, lTable_.data(), mTable_.data(),
                       uint32_t(lTable_.size())) ||
      !BuildDirectoryArea(Nodes, root, directories_.data(), layout_.DirectoryAreaSectors,
                          uint32_t(layout_.DirectoryArea()))) {
    Fail(QStringLiteral("The file system's sizes do not match its entries; nothing was written"));
    return false;
  }
  return true;
}

bool TIso9660Builder::OpenImage() {
  image_ = std::make_unique<TImageFile>();
  // Never write into the target itself: it stays as it was until the image is complete.
  if (image_->Open(ISOFileName)) return true;
  Fail(QStringLiteral("Cannot create ") + ISOFileName + QStringLiteral(": ") + image_->ErrorString());
  return false;
}

void TIso9660Builder::StartWriterIfDue() {
  if (WriterStarted) return;
  // The writer starts when the ring is full or when every sector is queued. The second case covers
  // a track smaller than the ring, which would otherwise never start a writer.
  if (Ring->Count() < int(Ring->Capacity) && SectorsCached < TotalSectors) return;
  WriterStarted = true;
  Status.AddLogLine(QStringLiteral("Creating write tread"));
  Writer = std::make_unique<TAOTrackWriter>(Status, *Ring, Commands->MakeWriterCommands(), TotalSectors, false,
                                            UseWrite12, TestWrite, true);
  // The handler may run after this object is gone: it touches only the job status.
  Writer->OnTerminate = [&status = Status] { WriterTerminate(status); };
  Writer->Start();
}

void TIso9660Builder::UpdateProgress() {
  // The track bar counts sectors handed on: to the image, or into the ring, not yet to the disc.
  const int track = qv::RoundedPercent(SectorsCached, TotalSectors);
  const int cache = Ring && !ISOFileOnly ? Ring->PercentFull() : 0;
  const bool burning = !ISOFileOnly;
  Status.Synchronize([&] {
    Status.SetProgress(qv::JobBar::Track, track);
    if (burning) Status.SetProgress(qv::JobBar::WriteCache, cache);
  });
}

bool TIso9660Builder::Send(const uint8_t* data, uint32_t sectors) {
  if (ISOFileOnly) {
    if (StopRequested()) return false;
    // The byte count is widened before multiplying: 2,097,152 sectors times 2048 bytes is already
    // 4 GiB, past 32 bits.
    const qint64 bytes = qint64(sectors) * kSectorSize;
    if (!image_->Write(data, uint64_t(bytes))) {
      Fail(QStringLiteral("Cannot write ") + ISOFileName + QStringLiteral(": ") + image_->ErrorString());
      return false;
    }
    Sent(sectors);
    return true;
  }
  const uint32_t packetSectors = Ring->PacketSize / kSectorSize;
  for (uint32_t done = 0; done < sectors;) {
    if (StopRequested()) return false;
    const uint32_t n = std::min(packetSectors, sectors - done);
    TPacket packet;
    // The packet points straight into the caller's buffer; the buffer is cut into packets of at
    // most PacketSize.
    packet.Buffer = const_cast<uint8_t*>(data + size_t(done) * kSectorSize);
    packet.Size = n * kSectorSize;
    packet.Sectors = n;
    packet.LBA = CurrentLBA;
    CurrentLBA += int32_t(n);
    // The counters advance before StartWriterIfDue so that the last packet of a small track
    // already counts toward TotalSectors.
    SectorsCached += int32_t(n);
    // The writer must be started before PutWait: with a full ring and no writer, PutWait would
    // have nobody to drain it.
    StartWriterIfDue();
    const qv::RingResult result = Ring->PutWait(packet);
    if (result == qv::RingResult::Closed) return false;  // the writer has left; its flags say why
    if (result != qv::RingResult::Done) {
      Status.AddLogLine(QStringLiteral("A critical error has occurred while trying to snap the cache"));
      Status.WriteError.Set();
      return false;
    }
    done += n;
    UpdateProgress();
  }
  return true;
}

// Used only on the image path; a burn advances the same counters packet by packet in Send.
void TIso9660Builder::Sent(uint32_t sectors) {
  CurrentLBA += int32_t(sectors);
  SectorsCached += int32_t(sectors);
  UpdateProgress();
}

bool TIso9660Builder::CacheBuffer(const std::vector<uint8_t>& buffer) {
  // Integer division drops any tail shorter than one sector.
  return Send(buffer.data(), uint32_t(buffer.size() / kSectorSize));
}

bool TIso9660Builder::CacheFiles() {
  TFileArea area;
  if (!area.Init(Nodes, Sizes.DeepestLevel, TraceFilePath())) {
    Fail(area.Error());
    return false;
  }
  if (ISOFileOnly) {
    while (!area.Done()) {
      if (StopRequested()) return false;
      // Each call copies at most 8 MiB, so a cancel is noticed between pieces. A partial last
      // sector counts as a whole one: 5000 bytes placed counts as 3 sectors.
      const int64_t placed = area.CopyInto(*image_, kImageChunk);
      if (placed < 0) {
        Fail(area.Error());
        return false;
      }
      Sent(BytesToSectors(uint64_t(placed)));
    }
    return true;
  }
  // The fill size is the packet size rounded down to whole sectors: 65000 bytes gives 31 sectors,
  // or 63488 bytes.
  const uint32_t chunk = Ring->PacketSize / kSectorSize * kSectorSize;
  std::vector<uint8_t> buffer(chunk);
  while (!area.Done()) {
    if (StopRequested()) return false;
    const int64_t placed = area.Fill(buffer.data(), chunk);
    if (placed < 0) {
      Fail(area.Error());
      return false;
    }
    // A fill that placed nothing sends nothing and simply asks again.
    if (placed > 0 && !Send(buffer.data(), BytesToSectors(uint64_t(placed)))) return false;
  }
  return true;
}

bool TIso9660Builder::CachePadding() {
  if (layout_.PaddingSectors == 0) return true;
  const std::vector<uint8_t> zeros(size_t(layout_.PaddingSectors) * kSectorSize, 0);
  return CacheBuffer(zeros);
}

// The order below is the track's order on disc; each step depends on the one before it, and any
// failure returns early.
void TIso9660Builder::Execute() {
  if (BeforeBuild) BeforeBuild();
  if (StopRequested()) return;
  const uint32_t pts = Sizes.PathTableSectors;
  if (ISOFileOnly) {
    Status.AddLogLine(QStringLiteral("PathTableSizeinSectors: ") + QString::number(pts));
    Status.AddLogLine(QStringLiteral("TotalPathTableSizeinSectors: ") + QString::number(2 * pts));
    Status.AddLogLine(QStringLiteral("FATSizeinSectors: ") + QString::number(Sizes.DirectoryAreaSectors));
    Status.AddLogLine(QString());
  }
  int32_t start = 0;
  if (!ISOFileOnly && !ReadStartAddress(start)) return;
  // For an image, start stays 0, so the image is laid out at address 0.
  layout_ = LayoutTrack(start, Sizes);
  TotalSectors = layout_.TotalSectors();
  Status.AddLogLine(QStringLiteral("Start LBA is ") + QString::number(start));
  if (ISOFileOnly) {
    Status.AddLogLine(QStringLiteral("PathTable NWA: ") + QString::number(layout_.LPathTable()));
    Status.AddLogLine(QStringLiteral("FAT NWA: ") + QString::number(layout_.DirectoryArea()));
    Status.AddLogLine(QStringLiteral("File Area: ") + QString::number(layout_.FileArea()));
  }
  if (!BuildMetadata()) return;
  // The counters are reset here because Send and StartWriterIfDue compare them against the
  // TotalSectors that was just computed.
  SectorsCached = 0;
  WriterStarted = false;
  Status.AddLogLine(QStringLiteral("FTotalSizeinSectors: ") + QString::number(TotalSectors));
  CurrentLBA = start;

  // The chain is short-circuited: the first area that fails stops every later one, and the image
  // is then cancelled below.
  bool sent = !ISOFileOnly || OpenImage();
  sent = sent && CacheBuffer(systemArea_) && CacheBuffer(descriptors_) && CacheBuffer(lTable_) &&
         CacheBuffer(mTable_) && CacheBuffer(directories_) && CacheFiles() && CachePadding();
  // The metadata buffers are released once sent; only the layout and the descriptor are kept for
  // Layout and Descriptor.
  systemArea_ = descriptors_ = lTable_ = mTable_ = directories_ = std::vector<uint8_t>();
  // Unlike StopRequested, this leaves out WriterFinished: a writer that ended after taking
  // everything is not a failure.
  const auto failed = [this] {
    return Status.Cancelled.IsSet() || Status.Aborted.IsSet() || Status.WriteError.IsSet();
  };

  if (ISOFileOnly) {
    if (sent && !failed()) {
      if (image_->Commit())
        Status.AddLogLine(ISOFileName + QStringLiteral(" written successfully"));
      else
        Fail(QStringLiteral("Cannot write ") + ISOFileName + QStringLiteral(": ") + image_->ErrorString());
    } else {
      image_->Cancel();
    }
    image_.reset();
    return;
  }
  // Nothing more will come: a writer still waiting for sectors takes what is queued
  // and is then released.
  Ring->Close();
  // The builder polls every 10 ms until the writer's terminate handler sets WriterFinished; if no
  // writer was started, there is nothing to wait for.
  if (WriterStarted)
    while (!Status.WriterFinished.IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // No image file was written on this path: the log names what went to the disc.
  if (sent && !failed())
    Status.AddLogLine(TestWrite ? QStringLiteral("File system of %1 sectors sent to the recorder successfully (test write: "
                                                 "nothing was recorded)")
                                      .arg(TotalSectors)
                                : QStringLiteral("File system of %1 sectors written to the disc successfully").arg(TotalSectors));
  else
    Status.ShowWrittenShare(start, TotalSectors);  // what reached the disc, not what was read ahead
}
