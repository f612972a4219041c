#include "engine/iso9660/datadiscjob.h"

#include "engine/record/burnjob.h"
#include "engine/record/jobcontrol.h"
#include "engine/scsi/scsiexec.h"
#include "platform/dialogs/dialogs.h"

namespace qv {

namespace {

constexpr uint32_t kRingCapacity = 128;
constexpr uint32_t kPacketSize = 32768;

}  // namespace

TDataDiscJob::TDataDiscJob(JobStatus& status, std::shared_ptr<BurnCommands> commands)
    : Status(status), commands_(std::move(commands)) {}

TDataDiscJob::~TDataDiscJob() {
  // A job still running when its owner goes must not leave a thread waiting: the ring
  // releases builder and writer, and the builder stops waiting for a writer whose end
  // handler would only run on this (main) thread after we are gone. The drive's retry
  // loops of a preparation or an eject stop at their next pause.
  abandoned_.Set();
  if (builder_) {
    ReleaseJobThreads(Status, ring_.get());
    builder_.reset();
  }
  preparation_.reset();
  ejection_.reset();
  if (PacketList == ring_.get()) PacketList = nullptr;
  recorder_.Release();
}

TDataDiscJob::StartResult TDataDiscJob::Start() {
  if (Busy()) return StartResult::Refused;
  if (Options.ISOFileOnly) {
    StartBuilder();
    return StartResult::Started;
  }
  if (!HaveDrive) {
    MessageDlg(QStringLiteral("There is no recorder to burn to. Check \"Output to ISO file only\" to write an image "
                              "file instead."),
               MsgType::Error, mbOK);
    return StartResult::Refused;
  }
  const std::optional<int> speed = ParseWriteSpeed(Options.SpeedText, Drive.WriteSpeeds.get());
  if (!speed) {
    MessageDlg(UnknownSpeedText(Options.SpeedText), MsgType::Error, mbOK);
    return StartResult::Refused;
  }
  writeSpeed_ = *speed;
  if (!commands_) commands_ = std::make_shared<DriveBurnCommands>(Drive);
  WarnOfSmallCache(Drive);
  // From the first command to the end handler no other program (nor an automounter)
  // may use the recorder.
  if (!recorder_.Take(commands_)) return StartResult::Refused;
  abandoned_.Clear();
  preparing_ = true;
  ready_ = false;
  auto commands = commands_;
  const bool test = Options.TestBurn;
  preparation_ = std::make_unique<TDrivePreparation>(Status, [this, commands, test] {
    const scsi::CancelScope cancel([this] { return abandoned_.IsSet(); });
    if (!MakeDiscReady(*commands)) return;
    if (commands->SetWriteParams(kMethodTAO, QStringLiteral("Mode1"), QStringLiteral("CD-DA or CD-ROM"), test, true)) {
      MessageDlg(QStringLiteral("Error setting write parameters"), MsgType::Error, mbOK);
      return;
    }
    ready_ = true;  // read by the end handler, after the thread has ended
  });
  preparation_->OnTerminate = [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) Prepared(ready_);
  };
  preparation_->Start();
  return StartResult::Preparing;
}

void TDataDiscJob::Prepared(bool ready) {
  preparation_.reset();
  preparing_ = false;
  if (ready) {
    StartBuilder();
    return;
  }
  recorder_.Release();
  if (NotReady) NotReady();
  Quit();
}

void TDataDiscJob::StartBuilder() {
  running_ = true;
  Status.ClearRunFlags();
  const bool image = Options.ISOFileOnly;
  // An image file has no ring to show.
  if (image) Status.HideCacheGauge.Set();
  Status.SetCaption(JobCaption::Operation, Options.TestBurn && !image ? QStringLiteral("[Test Burning File System]")
                                                                     : QStringLiteral("[Burning File System]"));
  if (ShowJob) ShowJob();
  if (!image) {
    Status.AddLogLine(QStringLiteral("Recording Device is ") + Drive.Vendor + QStringLiteral(" ") + Drive.Product);
    Status.AddLogLine(QString());
    ring_ = std::make_unique<TPacketList>();
    ring_->Capacity = kRingCapacity;
    ring_->PacketSize = kPacketSize;
    ring_->Allocate();
    PacketList = ring_.get();
  }
  builder_ = std::make_unique<TIso9660Builder>(Status, ring_.get(), commands_, Drive, std::move(Nodes),
                                               VolumeIdentifier, ISOFileName, Sizes, image, Options.Write12,
                                               Options.TestBurn);
  if (!image) {
    // Speed and OPC go to the drive from the builder's thread, in the job's log order.
    builder_->BeforeBuild = [&status = Status, commands = commands_, speed = writeSpeed_] {
      SetSpeedAndOPC(status, *commands, speed);
      status.AddLogLine(QStringLiteral("Beginning Multi-session TAO Burn"));
    };
  }
  builder_->OnTerminate = [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) BurnTerminate();
  };
  builder_->Start();
}

void TDataDiscJob::BurnTerminate() {
  if (!running_ || ejection_) return;
  LogJobEnd(Status);
  // The builder has ended, and its writer before it: only the joins are left. The
  // builder stays for a look at its layout; its thread is over.
  builder_->Wait();
  if (PacketList == ring_.get()) PacketList = nullptr;
  ring_.reset();
  // An image file touched no drive; the tray is left alone. A tray can take as long as
  // the command's time-out to open: it opens on a worker, and the windows stay alive.
  if (!Options.EjectCD || Options.ISOFileOnly) {
    Ended();
    return;
  }
  ejection_ = std::make_unique<TDrivePreparation>(Status, [this, commands = commands_] {
    const scsi::CancelScope cancel([this] { return abandoned_.IsSet(); });
    commands->StartStopUnit(QStringLiteral("Eject"));
  });
  ejection_->OnTerminate = [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) Ended();
  };
  ejection_->Start();
}

void TDataDiscJob::Ended() {
  ejection_.reset();
  recorder_.Release();
  Status.AllowClose();
  running_ = false;
  Quit();
  if (Finished) Finished();
}

void TDataDiscJob::Quit() {
  if (quitLoop_) quitLoop_();
}

bool TDataDiscJob::RunWhileBusy(int timeoutMs) {
  return RunEventLoopWhile([this] { return Busy(); }, quitLoop_, timeoutMs);
}

}  // namespace qv
