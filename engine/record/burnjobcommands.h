#pragma once
// The commands a burn job sends before and around its writer: preparing the disc,
// speed and OPC, the write parameters, the disc and track information and the cue
// sheet. The job reaches the recorder through this seam, so a burn can be watched or
// failed on purpose; DriveBurnCommands sends them to a real or virtual recorder.
#include <QString>
#include <cstdint>
#include <memory>

#include "engine/record/writercommands.h"
#include "engine/scsi/aspierror.h"
#include "engine/scsi/drivedata.h"
#include "engine/scsi/mmc.h"

namespace qv {

class BurnCommands {
 public:
  virtual ~BurnCommands() = default;
  // Holds the recorder for this job alone, from its first command to its end handler.
  // Empty when held, else why it cannot be (another program has it, its disc is mounted).
  virtual QString Claim() { return {}; }
  virtual void Release() {}
  // Each returns true when the command FAILED.
  virtual bool TestUnitReady() = 0;
  virtual bool StartStopUnit(const QString& action) = 0;
  virtual bool AllowMediumRemoval() = 0;
  virtual bool SetCDSpeed(uint16_t readSpeed, uint16_t writeSpeed, TSCSIStatus& status) = 0;
  virtual bool SendOPCInformation(TSCSIStatus& status) = 0;
  virtual bool SetWriteParams(int burningMode, const QString& trackMode, const QString& sessionFormat,
                              bool testWrite, bool multiSession) = 0;
  virtual bool ReadDiscInformation(TDiscInformation& info) = 0;
  virtual bool ReadTrackInformation(uint32_t track, TTrackInformation& info) = 0;
  virtual bool SendCueSheet(uint8_t* buffer, uint16_t length, TSCSIStatus& status) = 0;
  // What the job's writer sends through.
  virtual std::unique_ptr<WriterCommands> MakeWriterCommands() = 0;
};

// The MMC commands to the drive's host adapter and target.
class DriveBurnCommands : public BurnCommands {
 public:
  explicit DriveBurnCommands(const TDriveData& drive) : Drive(drive) {}
  QString Claim() override;
  void Release() override;
  bool TestUnitReady() override;
  bool StartStopUnit(const QString& action) override;
  bool AllowMediumRemoval() override;
  bool SetCDSpeed(uint16_t readSpeed, uint16_t writeSpeed, TSCSIStatus& status) override;
  bool SendOPCInformation(TSCSIStatus& status) override;
  bool SetWriteParams(int burningMode, const QString& trackMode, const QString& sessionFormat, bool testWrite,
                      bool multiSession) override;
  bool ReadDiscInformation(TDiscInformation& info) override;
  bool ReadTrackInformation(uint32_t track, TTrackInformation& info) override;
  bool SendCueSheet(uint8_t* buffer, uint16_t length, TSCSIStatus& status) override;
  std::unique_ptr<WriterCommands> MakeWriterCommands() override;

  const TDriveData Drive;
};

// A job's hold on its recorder, from its first command to its end handler: no other
// program (nor an automounter) may use the drive meanwhile.
class RecorderHold {
 public:
  // Claims the recorder through `commands`; when it cannot be held, a box says why and
  // the answer is false.
  bool Take(std::shared_ptr<BurnCommands> commands);
  // Gives the recorder back to other programs; only once, whichever way the job ended.
  void Release();

 private:
  std::shared_ptr<BurnCommands> held_;
};

}  // namespace qv
