#pragma once
// The worker that turns a file system tree into one ISO 9660 data track and streams
// it, in order, either into an image file or, as the producer of a track-at-once
// burn, into the packet ring, from which its own writer sends it to the recorder.
//
// An image file is built for address 0 and touches no drive. It is written under a
// temporary name beside the target and renamed into place only when complete, so a
// cancelled or failed build leaves any earlier file as it was. A burn lays the track
// out at the disc's next writable address, refuses a closed disc, an invalid address
// and a disc without room for the track, and ends only after its writer has ended.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/iso9660/filesystemtree.h"
#include "engine/iso9660/fsnodes.h"
#include "engine/iso9660/tracklayout.h"
#include "engine/record/burnjobcommands.h"
#include "engine/record/enginethread.h"
#include "engine/record/packetlist.h"
#include "engine/record/taowrite.h"

namespace qv::iso {
class TImageFile;
}

class TIso9660Builder : public qv::EngineThread {
 public:
  // Image file only: `ring` and `commands` are not used and may be null.
  TIso9660Builder(qv::JobStatus& status, TPacketList* ring, std::shared_ptr<qv::BurnCommands> commands,
                  const TDriveData& drive, TFsNodes nodes, const QString& volumeIdentifier,
                  const QString& isoFileName, const TFileSystemSizes& sizes, bool isoFileOnly, bool useWrite12,
                  bool testWrite);
  ~TIso9660Builder() override;

  const TDriveData Drive;
  const QString ISOFileName;
  const QString VolumeIdentifier;
  const bool TestWrite;
  const bool UseWrite12;
  const bool ISOFileOnly;
  const TFileSystemSizes Sizes;
  // Runs first on the builder's thread (a burn sets the speed there).
  std::function<void()> BeforeBuild;

  // Read once the thread has ended.
  const qv::iso::TTrackLayout& Layout() const { return layout_; }
  const TPrimaryVolumeDescriptor& Descriptor() const { return descriptor_; }

 protected:
  void Execute() override;

 private:
  bool ReadStartAddress(int32_t& start);
  bool BuildMetadata();
  bool OpenImage();
  // Sends `sectors` sectors: to the image file, or through the ring packet by packet.
  bool Send(const uint8_t* data, uint32_t sectors);
  // Counts sectors that have reached the image and reports the progress.
  void Sent(uint32_t sectors);
  bool CacheBuffer(const std::vector<uint8_t>& buffer);
  bool CacheFiles();
  bool CachePadding();
  bool StopRequested() const;
  void StartWriterIfDue();
  void UpdateProgress();
  void Fail(const QString& text);
  static void WriterTerminate(qv::JobStatus& status);

  TPacketList* Ring;
  std::shared_ptr<qv::BurnCommands> Commands;
  TFsNodes Nodes;
  qv::iso::TTrackLayout layout_;
  TPrimaryVolumeDescriptor descriptor_;
  int32_t CurrentLBA = 0;
  int32_t SectorsCached = 0;
  int32_t TotalSectors = 0;
  bool WriterStarted = false;
  std::unique_ptr<TAO_Write> Writer;
  std::vector<uint8_t> systemArea_, descriptors_, lTable_, mTable_, directories_;
  std::unique_ptr<qv::iso::TImageFile> image_;
};
