#pragma once
// The job behind the drive chooser: from its OK button to the end handler. A burn
// prepares the recorder on a worker thread (the windows stay alive while a drive
// loads), then shows the job window, opens the packet ring and starts the builder,
// which burns the tree as one track-at-once track of a multi-session disc. "Output to
// ISO file only" touches no drive at all: no recorder, disc, speed, OPC or tray.
#include <QString>
#include <functional>
#include <memory>

#include "engine/iso9660/filesystemtree.h"
#include "engine/iso9660/fsnodes.h"
#include "engine/iso9660/iso9660builder.h"
#include "engine/record/burnjobcommands.h"
#include "engine/record/drivepreparation.h"
#include "engine/record/jobstatus.h"
#include "engine/record/packetlist.h"
#include "engine/scsi/drivedata.h"

namespace qv {

struct TDataDiscOptions {
  QString SpeedText = QStringLiteral("Max");
  bool TestBurn = true;
  bool EjectCD = true;
  bool ISOFileOnly = false;
  bool Write12 = false;
};

class TDataDiscJob {
 public:
  enum class StartResult {
    Refused,    // a box said why; nothing was sent to the recorder
    Preparing,  // the recorder is being made ready; Prepared or the end handler follows
    Started,    // the job runs; the end handler will follow
  };

  // Commands go through `commands`, or to the drive itself when it is null.
  explicit TDataDiscJob(JobStatus& status, std::shared_ptr<BurnCommands> commands = nullptr);
  ~TDataDiscJob();
  TDataDiscJob(const TDataDiscJob&) = delete;
  TDataDiscJob& operator=(const TDataDiscJob&) = delete;

  // Set before Start.
  bool HaveDrive = false;
  TDriveData Drive;
  TFsNodes Nodes;
  TFileSystemSizes Sizes;
  QString ISOFileName;
  QString VolumeIdentifier;
  TDataDiscOptions Options;
  // Called once the recorder is ready, before anything is logged: the dialog hides
  // itself and shows the job window.
  std::function<void()> ShowJob;
  // Called when the recorder could not be made ready: the dialog stays open.
  std::function<void()> NotReady;
  // Called by the end handler, last: the dialog closes.
  std::function<void()> Finished;

  StartResult Start();
  // Preparing or running.
  bool Busy() const { return preparing_ || running_; }
  bool Running() const { return running_; }
  // Runs the caller's event loop while Busy; false when `timeoutMs` (negative: no
  // limit) ran out first.
  bool RunWhileBusy(int timeoutMs = -1);

  // The builder's end handler; the job ends once the tray has opened.
  void BurnTerminate();
  // The builder of the running (or last) job.
  const TIso9660Builder* Builder() const { return builder_.get(); }

 private:
  void Prepared(bool ready);
  void StartBuilder();
  void Ended();
  void Quit();

  JobStatus& Status;
  std::shared_ptr<BurnCommands> commands_;
  std::unique_ptr<TDrivePreparation> preparation_;
  std::unique_ptr<TDrivePreparation> ejection_;
  std::unique_ptr<TPacketList> ring_;
  std::unique_ptr<TIso9660Builder> builder_;
  int writeSpeed_ = kFastestSpeed;
  bool preparing_ = false;
  bool running_ = false;
  bool ready_ = false;
  // The recorder is held for this job (burns only; an image file needs no drive).
  RecorderHold recorder_;
  // The job's owner has gone: the workers' drive waits give up.
  RunFlag abandoned_;
  std::function<void()> quitLoop_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qv
