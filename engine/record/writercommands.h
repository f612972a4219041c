#pragma once
// The four commands a packet writer sends. The writers reach the recorder through
// this seam, so a recording run can be watched (and failed on purpose) by tests;
// DriveWriterCommands sends them to a real or virtual recorder.
#include "engine/model/packet.h"
#include "engine/scsi/aspierror.h"
#include "engine/scsi/drivedata.h"

namespace qv {

class WriterCommands {
 public:
  virtual ~WriterCommands() = default;
  // Each returns true when the command FAILED, with the request's outcome in `status`.
  virtual bool Write10(const TPacket& packet, TSCSIStatus& status) = 0;
  virtual bool Write12(const TPacket& packet, TSCSIStatus& status) = 0;
  virtual bool SynchronizeCache(TSCSIStatus& status) = 0;
  virtual bool CloseSession(TSCSIStatus& status) = 0;
};

// The MMC commands to the drive's host adapter and target.
class DriveWriterCommands : public WriterCommands {
 public:
  explicit DriveWriterCommands(const TDriveData& drive) : Drive(drive) {}
  bool Write10(const TPacket& packet, TSCSIStatus& status) override;
  bool Write12(const TPacket& packet, TSCSIStatus& status) override;
  bool SynchronizeCache(TSCSIStatus& status) override;
  bool CloseSession(TSCSIStatus& status) override;

  const TDriveData Drive;
};

}  // namespace qv
