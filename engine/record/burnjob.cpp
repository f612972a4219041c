#include "engine/record/burnjob.h"

#include <QRegularExpression>

#include "engine/record/cuesheet.h"
#include "engine/record/drivepreparation.h"
#include "engine/record/jobcontrol.h"
#include "engine/record/saocachethread.h"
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
  static TAOProducerFactory factory;
  return factory;
}

DAOProducerFactory& DAOProducer() {
  static DAOProducerFactory factory;
  return factory;
}

TBurnJob::TBurnJob(JobStatus& status, std::shared_ptr<BurnCommands> commands)
    : Status(status), commands_(std::move(commands)) {}

TBurnJob::~TBurnJob() {
  // A job still running when its owner goes must not leave a thread waiting: the ring
  // releases both threads, and the producer stops waiting for a writer whose end
  // handler would only run on this (main) thread after we are gone.
  if (producer_) {
    ReleaseJobThreads(Status, ring_.get());
    producer_.reset();
  }
  if (PacketList == ring_.get()) PacketList = nullptr;
}

std::function<void()> TBurnJob::Handler(void (TBurnJob::*step)()) {
  // Queued end handlers of a job that has been torn down do nothing.
  return [this, alive = std::weak_ptr<int>(alive_), step] {
    if (alive.lock()) (this->*step)();
  };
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
    case kMethodDAO:
      if (DAOProducer()) return true;
      MessageDlg(QStringLiteral("Disk at Once (DAO) recording is not available yet. Choose Session at Once (SAO)."),
                 MsgType::Error, mbOK);
      return false;
    case kMethodTAO:
      if (TAOProducer()) return true;
      MessageDlg(QStringLiteral("Track at Once (TAO) recording is not available yet. Choose Session at Once (SAO)."),
                 MsgType::Error, mbOK);
      return false;
    default:
      MessageDlg(QStringLiteral("Choose a recording method."), MsgType::Error, mbOK);
      return false;
  }
}

bool TBurnJob::PrepareDisc() { return MakeDiscReady(*commands_); }

TBurnJob::StartResult TBurnJob::Start() {
  if (running_) return StartResult::Refused;
  if (LayoutItems.empty()) return StartResult::Nothing;
  if (!commands_) commands_ = std::make_shared<DriveBurnCommands>(Drive);
  if (!Validate()) return StartResult::Refused;

  WarnOfSmallCache(Drive);
  if (!PrepareDisc()) return StartResult::NoDisc;

  running_ = true;
  Status.ClearRunFlags();
  Status.SetCaption(JobCaption::Operation,
                    Options.TestBurn ? QStringLiteral("[Test Burning]") : QStringLiteral("[Burning]"));
  if (ShowJob) ShowJob();
  Status.AddLogLine(QStringLiteral("Recording Device is ") + Drive.Vendor + QStringLiteral(" ") + Drive.Product);
  Status.AddLogLine(QString());

  SetSpeedAndOPC(Status, *commands_, writeSpeed_);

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
      TDAOJobRequest request{Drive, LayoutItems, TotalSectors, Options.Debug, DiscType, Options.TestBurn};
      StartProducer(DAOProducer()(Status, *ring_, commands_, request), Handler(&TBurnJob::BurnTerminate));
      break;
    }
  }
  return StartResult::Started;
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
  if (!running_) return;
  LogJobEnd(Status);
  if (Options.EjectCD) commands_->StartStopUnit(QStringLiteral("Eject"));
  Status.AllowClose();
  // The producer has ended, and its writer before it: only the joins are left.
  producer_.reset();
  if (PacketList == ring_.get()) PacketList = nullptr;
  ring_.reset();
  running_ = false;
  if (quitLoop_) quitLoop_();
  if (Finished) Finished();
}

bool TBurnJob::RunUntilFinished(int timeoutMs) {
  return RunEventLoopWhile([this] { return running_; }, quitLoop_, timeoutMs);
}

}  // namespace qv
