/*
 * Forwards each burn command to the MMC function of the same name, addressed by the drive's host
 * adapter and target, and keeps a job's claim on the recorder. RecorderHold::Take claims through
 * whichever BurnCommands the job uses and keeps that object, so the later Release goes back to the
 * same one.
 */
#include "engine/record/burnjobcommands.h"

#include <utility>

#include "engine/scsi/deviceclaim.h"
#include "platform/dialogs/dialogs.h"

namespace qv {

QString DriveBurnCommands::Claim() { return ClaimDevice(Drive.HostAdapter, Drive.Target); }

void DriveBurnCommands::Release() { ReleaseDevice(Drive.HostAdapter, Drive.Target); }

bool RecorderHold::Take(std::shared_ptr<BurnCommands> commands) {
  const QString held = commands->Claim();
  // A non-empty answer is the reason the recorder cannot be held; it is shown and nothing is kept,
  // so a later Release does nothing.
  if (!held.isEmpty()) {
    MessageDlg(held, MsgType::Error, mbOK);
    return false;
  }
  held_ = std::move(commands);
  return true;
}

void RecorderHold::Release() {
  if (!held_) return;
  // held_ is cleared before Release runs, so a second call stops at the null check and the
  // recorder is given back once.
  std::exchange(held_, nullptr)->Release();
}

bool DriveBurnCommands::TestUnitReady() { return ::TestUnitReady(Drive.HostAdapter, Drive.Target); }

bool DriveBurnCommands::StartStopUnit(const QString& action) {
  return ::StartStopUnit(Drive.HostAdapter, Drive.Target, action);
}

bool DriveBurnCommands::AllowMediumRemoval() { return ::AllowMediumRemoval(Drive.HostAdapter, Drive.Target); }

bool DriveBurnCommands::SetCDSpeed(uint16_t readSpeed, uint16_t writeSpeed, TSCSIStatus& status) {
  return ::SetCDSpeed(Drive.HostAdapter, Drive.Target, readSpeed, writeSpeed, status);
}

bool DriveBurnCommands::SendOPCInformation(TSCSIStatus& status) {
  return ::SendOPCInformation(Drive.HostAdapter, Drive.Target, status);
}

bool DriveBurnCommands::SetWriteParams(int burningMode, const QString& trackMode, const QString& sessionFormat,
                                       bool testWrite, bool multiSession) {
  // Unlike its neighbours, this call takes the whole drive record, not just host adapter and
  // target.
  return ::SetWriteParams(Drive, burningMode, trackMode, sessionFormat, testWrite, multiSession);
}

bool DriveBurnCommands::ReadDiscInformation(TDiscInformation& info) {
  return ::ReadDiscInformation(Drive.HostAdapter, Drive.Target, info);
}

bool DriveBurnCommands::ReadTrackInformation(uint32_t track, TTrackInformation& info) {
  return ::ReadTrackInformation(Drive.HostAdapter, Drive.Target, track, info);
}

bool DriveBurnCommands::SendCueSheet(uint8_t* buffer, uint16_t length, TSCSIStatus& status) {
  return ::SendCueSheet(Drive.HostAdapter, Drive.Target, buffer, length, status);
}

std::unique_ptr<WriterCommands> DriveBurnCommands::MakeWriterCommands() {
  return std::make_unique<DriveWriterCommands>(Drive);
}

}  // namespace qv
