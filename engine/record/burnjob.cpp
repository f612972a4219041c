#include "engine/record/burnjob.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include "engine/record/cuesheet.h"
#include "engine/record/daocachethread.h"
#include "engine/record/jobcontrol.h"
#include "engine/record/mainthreadqueue.h"
#include "engine/record/saocachethread.h"
#include "engine/record/taocachethread.h"
#include "engine/scsi/scsiexec.h"
#include "platform/dialogs/dialogs.h"

namespace qv {

namespace {

constexpr uint32_t kRingCapacity = 128;
// Whole 2352-byte sectors fit 65535 bytes 27 times; 65536 would hold no more.
constexpr uint32_t kSessionPacketSize = 65535;
constexpr uint32_t kTrackPacketSize = 32768;

}  // namespace

std::vector<TRecordingMethodEntry> RecordingMethodsFor(const TDriveData& drive) {
  std::vector<TRecordingMethodEntry> methods;
  if (drive.SAO)
    methods.push_back({QStringLiteral("Session at Once (SAO) aka \"SEND CUE SHEET\""), kMethodSAO});
  if (drive.RAW) methods.push_back({QStringLiteral("Disk at Once (DAO) aka \"RAW\""), kMethodDAO});
  if (drive.TAO) methods.push_back({QStringLiteral("Track at Once (TAO)"), kMethodTAO});
  return methods;
}

std::optional<int> ParseWriteSpeed(const QString& text, const TSpeedList* speeds) {
  const QString wanted = text.trimmed();
  if (speeds) {
    for (const TSpeedEntry& entry : *speeds)
      if (entry.Text.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return entry.KBps;
  }
  if (wanted.compare(QLatin1String("Max"), Qt::CaseInsensitive) == 0) return kFastestSpeed;
  static const QRegularExpression times(QStringLiteral("^(\\d{1,3})\\s*x$"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = times.match(wanted);
  if (!m.hasMatch()) return std::nullopt;
  const int x = m.captured(1).toInt();
  if (x < 1) return std::nullopt;
  return std::min(x * kKBpsPerX, kFastestSpeed - 1);
}

QString UnknownSpeedText(const QString& text) {
  return QStringLiteral("\"%1\" is not a writing speed. Choose a speed from the list, \"Max\" or a speed such as \"16x\".")
      .arg(text.trimmed());
}

TAOProducerFactory& TAOProducer() {
  static TAOProducerFactory factory = [](JobStatus& status, TPacketList& ring, std::shared_ptr<BurnCommands> commands,
                                         const TTAOTrackRequest& r) -> std::unique_ptr<EngineThread> {
    return std::make_unique<TTAOCacheThread>(status, ring, std::move(commands), r.Drive, r.SectorsDone,
                                             r.TrackSectors, r.Debug, r.DiscType, r.Write12, r.MultiSession,
                                             r.TestWrite, r.CloseSession, *r.Track);
  };
  return factory;
}

DAOProducerFactory& DAOProducer() {
  static DAOProducerFactory factory = [](JobStatus& status, TPacketList& ring, std::shared_ptr<BurnCommands> commands,
                                         const TDAOJobRequest& r) -> std::unique_ptr<EngineThread> {
    return std::make_unique<TDAOCacheThread>(status, ring, std::move(commands), r.Drive, r.LeadInTOC, r.LayoutItems,
                                             r.TotalSectors, r.Debug, r.DiscType, false, r.TestWrite);
  };
  return factory;
}

namespace {

// One piece of the job's talk with the recorder, off the main thread.
class JobStep : public EngineThread {
 public:
  JobStep(JobStatus& status, std::function<void()> work) : EngineThread(status), work_(std::move(work)) {}
  ~JobStep() override { Wait(); }

 protected:
  void Execute() override { work_(); }

 private:
  std::function<void()> work_;
};

}  // namespace

struct TBurnJob::LoopState {
  QEventLoop* loop = nullptr;
};

TBurnJob::TBurnJob(JobStatus& status, std::shared_ptr<BurnCommands> commands)
    : Status(status), commands_(std::move(commands)) {}

TBurnJob::~TBurnJob() {
  // Nothing a worker does waits for the main thread, so the joins below end as soon
  // as the workers see the flags: the drive's retry loops stop at their next pause,
  // the ring releases both threads, and the producer stops waiting for a writer whose
  // end handler would only run on this (main) thread after we are gone.
  abandoned_.Set();
  preparationCancelled_.Set();
  const bool jobWindowOpen = running_ && jobShown_;
  if (jobWindowOpen) {
    Status.Cancelled.Set();
    if (ring_) ring_->Close();
    Status.WriterFinished.Set();
  }
  step_.reset();
  producer_.reset();
  recorder_.Release();
  if (PacketList == ring_.get()) PacketList = nullptr;
  // The workers' end handlers are queued; the job's own ones now do nothing, and the
  // others (the writer's last line) come before the job's final line.
  alive_.reset();
  MainThreadQueue::RunPending();
  if (jobWindowOpen && phase_ != Phase::Ejecting) {
    // No end handler will come: the job window says how the job ended and may close.
    Status.AddLogLine(QStringLiteral("Recording cancelled"));
    Status.AllowClose();
  } else if (jobWindowOpen) {
    Status.AllowClose();
  }
  if (loop_ && loop_->loop) loop_->loop->quit();
}

std::function<void()> TBurnJob::Handler(void (TBurnJob::*step)()) {
  // Queued end handlers of a job that has been torn down do nothing.
  return [this, alive = std::weak_ptr<int>(alive_), step] {
    if (alive.lock()) (this->*step)();
  };
}

void TBurnJob::RunStep(std::function<void()> work, void (TBurnJob::*then)()) {
  step_ = std::make_unique<JobStep>(Status, std::move(work));
  step_->OnTerminate = Handler(then);
  step_->Start();
}

bool TBurnJob::Validate() {
  if (int(LayoutItems.size()) > kMaxDiscTracks) {
    MessageDlg(QStringLiteral("A CD holds at most 99 tracks; this layout has %1. Remove tracks before burning.")
                   .arg(LayoutItems.size()),
               MsgType::Error, mbOK);
    return false;
  }
  const std::optional<int> speed = ParseWriteSpeed(Options.SpeedText, Drive.WriteSpeeds.get());
  if (!speed) {
    MessageDlg(UnknownSpeedText(Options.SpeedText), MsgType::Error, mbOK);
    return false;
  }
  writeSpeed_ = *speed;
  switch (Options.Method) {
    case kMethodSAO: {
      // The cue sheet refuses a data track of a size no recorder takes, before the
      // recorder hears of the job.
      QString error;
      const std::optional<TCueSheet> sheet = BuildCueSheet(LayoutItems, &error);
      if (!sheet) {
        MessageDlg(error, MsgType::Error, mbOK);
        return false;
      }
      cueSheet_ = sheet->Bytes;
      return true;
    }
    case kMethodDAO: {
      QString error;
      std::optional<TLeadInTOC> toc = BuildLeadInTOC(LayoutItems, DiscType, &error);
      if (!toc || !DAOProducer()) {
        MessageDlg(toc ? QStringLiteral("Disk at Once (DAO) recording is not available.") : error, MsgType::Error, mbOK);
        return false;
      }
      leadInTOC_ = std::move(*toc);
      return true;
    }
    case kMethodTAO: {
      QString error = QStringLiteral("Track at Once (TAO) recording is not available.");
      if (TAOProducer() && TTAOCacheThread::CanWrite(LayoutItems, &error)) return true;
      MessageDlg(error, MsgType::Error, mbOK);
      return false;
    }
    default:
      MessageDlg(QStringLiteral("Choose a recording method."), MsgType::Error, mbOK);
      return false;
  }
}

bool TBurnJob::CheckDisc() {
  if (!commands_->TestUnitReady()) return true;
  if (preparationCancelled_.IsSet()) return false;
  commands_->StartStopUnit(QStringLiteral("Load"));
  if (preparationCancelled_.IsSet()) return false;
  return !commands_->TestUnitReady();
}

TBurnJob::StartResult TBurnJob::Start() {
  if (running_) return StartResult::Refused;
  if (LayoutItems.empty()) return StartResult::Nothing;
  if (!commands_) commands_ = std::make_shared<DriveBurnCommands>(Drive);
  if (!Validate()) return StartResult::Refused;

  WarnOfSmallCache(Drive);
  if (!recorder_.Take(commands_)) return StartResult::Refused;

  running_ = true;
  jobShown_ = false;
  outcome_ = StartResult::Started;
  phase_ = Phase::CheckingDisc;
  preparationCancelled_.Clear();
  RunStep(
      [this] {
        // The job window's flags belong to no job yet: only the dialog's Cancel counts.
        const scsi::CancelScope cancel([this] { return preparationCancelled_.IsSet(); });
        discReady_ = CheckDisc();
      },
      &TBurnJob::DiscChecked);
  return StartResult::Started;
}

void TBurnJob::CancelPreparation() {
  if (phase_ == Phase::CheckingDisc) preparationCancelled_.Set();
}

void TBurnJob::Cancel() {
  if (!running_) return;
  if (phase_ == Phase::CheckingDisc)
    preparationCancelled_.Set();
  else
    Status.Cancelled.Set();
}

void TBurnJob::DiscChecked() {
  step_.reset();
  if (preparationCancelled_.IsSet()) {
    outcome_ = StartResult::Cancelled;
    End();
    return;
  }
  if (!discReady_) {
    outcome_ = StartResult::NoDisc;
    const std::weak_ptr<int> alive = alive_;
    MessageDlg(QStringLiteral("Test Unit Ready failed - Please make sure CD is in drive"), MsgType::Error, mbOK);
    if (!alive.lock()) return;  // the dialog's owner went while the box was open
    phase_ = Phase::Ejecting;
    RunStep(
        [this] {
          const scsi::CancelScope cancel([this] { return abandoned_.IsSet(); });
          commands_->StartStopUnit(QStringLiteral("Stop"));
          commands_->AllowMediumRemoval();
          commands_->StartStopUnit(QStringLiteral("Eject"));
        },
        &TBurnJob::End);
    return;
  }

  phase_ = Phase::SettingUp;
  jobShown_ = true;
  Status.ClearRunFlags();
  Status.SetCaption(JobCaption::Operation,
                    Options.TestBurn ? QStringLiteral("[Test Burning]") : QStringLiteral("[Burning]"));
  if (ShowJob) ShowJob();
  Status.AddLogLine(QStringLiteral("Recording Device is ") + Drive.Vendor + QStringLiteral(" ") + Drive.Product);
  Status.AddLogLine(QString());
  RunStep(
      [this] {
        // The job window's Cancel ends the drive's waits (the worker's own scope).
        TSCSIStatus scsi;
        if (commands_->SetCDSpeed(uint16_t(kFastestSpeed), uint16_t(writeSpeed_), scsi)) {
          Status.AddLogLine(QStringLiteral("Unable to set recording speed - Continuing at current setting"));
          Status.AddLogLine(ASPIErrorText(scsi));
        }
        if (Status.Cancelled.IsSet()) return;
        scsi = TSCSIStatus{};
        if (commands_->SendOPCInformation(scsi)) {
          Status.AddLogLine(QStringLiteral("Unable to send OPC information - Continuing at current setting"));
          Status.AddLogLine(ASPIErrorText(scsi));
        }
      },
      &TBurnJob::DriveSetUp);
}

void TBurnJob::DriveSetUp() {
  step_.reset();
  phase_ = Phase::Burning;
  // Cancelled while the recorder was being set up: nothing was produced.
  if (Status.Cancelled.IsSet()) {
    BurnTerminate();
    return;
  }
  StartProducers();
}

void TBurnJob::StartProducers() {
  ring_ = std::make_unique<TPacketList>();
  ring_->Capacity = kRingCapacity;
  PacketList = ring_.get();
  switch (Options.Method) {
    case kMethodTAO:
      ring_->PacketSize = kTrackPacketSize;
      ring_->Allocate();
      Status.AddLogLine(QStringLiteral("Beginning TAO Burn"));
      TAOTrackIndex = 0;
      StartNextTAOTrack();
      break;
    case kMethodSAO:
      ring_->PacketSize = kSessionPacketSize;
      ring_->Allocate();
      StartProducer(std::make_unique<TSAOCacheThread>(Status, *ring_, commands_, Drive, cueSheet_, LayoutItems,
                                                      TotalSectors, Options.Debug, DiscType, false, Options.TestBurn),
                    Handler(&TBurnJob::BurnTerminate));
      break;
    case kMethodDAO: {
      ring_->PacketSize = kSessionPacketSize;
      ring_->Allocate();
      TDAOJobRequest request{Drive, LayoutItems, TotalSectors, Options.Debug, DiscType, Options.TestBurn, leadInTOC_};
      StartProducer(DAOProducer()(Status, *ring_, commands_, request), Handler(&TBurnJob::BurnTerminate));
      break;
    }
  }
}

void TBurnJob::StartProducer(std::unique_ptr<EngineThread> producer, std::function<void()> onEnd) {
  producer_ = std::move(producer);
  producer_->OnTerminate = std::move(onEnd);
  producer_->Start();
}

void TBurnJob::StartNextTAOTrack() {
  if (TAOTrackIndex < int(LayoutItems.size())) {
    TTAOTrackRequest request;
    request.Drive = Drive;
    request.SectorsDone = Status.SectorsDone.load(std::memory_order_acquire);
    request.TrackSectors = TrackSectors;
    request.Debug = Options.Debug;
    request.DiscType = DiscType;
    request.Write12 = Options.Write12;
    request.MultiSession = Options.MultiSession;
    request.TestWrite = Options.TestBurn;
    request.CloseSession = TAOTrackIndex == int(LayoutItems.size()) - 1 && Options.CloseSession;
    request.Track = LayoutItems[size_t(TAOTrackIndex)];
    // The previous track's producer has ended (this runs from its end handler).
    producer_.reset();
    // Each track's producer and writer start from an empty, open ring.
    ring_->Allocate();
    StartProducer(TAOProducer()(Status, *ring_, commands_, request), Handler(&TBurnJob::TAOTrackTerminate));
  }
  ++TAOTrackIndex;
}

void TBurnJob::TAOTrackTerminate() {
  const bool over = TAOTrackIndex >= int(LayoutItems.size()) || Status.Cancelled.IsSet() ||
                    Status.Aborted.IsSet() || Status.WriteError.IsSet();
  if (over)
    BurnTerminate();
  else
    StartNextTAOTrack();
}

void TBurnJob::BurnTerminate() {
  if (!running_ || phase_ == Phase::Ejecting) return;
  LogJobEnd(Status);
  // Whatever a stopped job left in the ring never reaches the disc; the other bars keep
  // what was done.
  Status.SetProgress(JobBar::WriteCache, 0);
  // The producer has ended, and its writer before it: only the joins are left.
  producer_.reset();
  if (PacketList == ring_.get()) PacketList = nullptr;
  ring_.reset();
  phase_ = Phase::Ejecting;
  if (!Options.EjectCD) {
    Ejected();
    return;
  }
  RunStep(
      [this] {
        // The disc comes out also after a cancel; only a teardown stops the wait.
        const scsi::CancelScope cancel([this] { return abandoned_.IsSet(); });
        commands_->StartStopUnit(QStringLiteral("Eject"));
      },
      &TBurnJob::Ejected);
}

void TBurnJob::Ejected() {
  step_.reset();
  Status.AllowClose();
  End();
}

void TBurnJob::End() {
  step_.reset();
  recorder_.Release();
  running_ = false;
  phase_ = Phase::Idle;
  if (loop_ && loop_->loop) loop_->loop->quit();
  if (Finished) Finished();
}

bool TBurnJob::RunUntilFinished(int timeoutMs) {
  if (!running_) return true;
  QEventLoop loop;
  const auto state = std::make_shared<LoopState>();
  state->loop = &loop;
  loop_ = state;
  const std::weak_ptr<int> alive = alive_;
  QTimer timer;
  if (timeoutMs >= 0) {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
  }
  loop.exec();
  state->loop = nullptr;
  // Torn down while the loop ran: nothing of the job is left to look at.
  if (!alive.lock()) return true;
  if (loop_ == state) loop_.reset();
  return !running_;
}

}  // namespace qv
