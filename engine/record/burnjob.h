#pragma once
// The job behind the drive selector: the recording methods a recorder offers, the
// writing speed the user chose, and the burn itself from the OK button to the end
// handler. It prepares the recorder, opens the job's ring, builds the cue sheet and
// starts the producer of the chosen method; its end handler writes the job's final
// line, ejects, lets the job window close and frees the ring. Windows call into it;
// tests drive it headless with a recording job status.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/model/trackimagedata.h"
#include "engine/record/burnjobcommands.h"
#include "engine/record/enginethread.h"
#include "engine/record/jobstatus.h"
#include "engine/record/leadintoc.h"
#include "engine/record/packetlist.h"
#include "engine/scsi/drivedata.h"

namespace qv {

// Recording method numbers, as the whole engine carries them.
enum RecordingMethod : int { kMethodDAO = 1, kMethodSAO = 2, kMethodTAO = 3 };

struct TRecordingMethodEntry {
  QString Text;
  int Method = 0;
};

// The methods the recorder accepts, in the order the dialog lists them.
std::vector<TRecordingMethodEntry> RecordingMethodsFor(const TDriveData& drive);

// The write speed in KB/s for the text of the speed box: an entry of the recorder's
// list, "Max" (the fastest, 65535) or "NNx" (NN x 176 KB/s); case and surrounding
// blanks do not matter. Empty for anything else.
std::optional<int> ParseWriteSpeed(const QString& text, const TSpeedList* speeds);
// The refusal shown for a speed text that means nothing.
QString UnknownSpeedText(const QString& text);

// What the user chose in the dialog.
struct TBurnOptions {
  int Method = kMethodSAO;
  QString SpeedText = QStringLiteral("Max");
  bool TestBurn = false;
  bool EjectCD = true;
  bool MultiSession = true;
  bool CloseSession = true;
  bool Write12 = false;
  bool Debug = false;
};

// One track of a track-at-once burn, as its producer is created.
struct TTAOTrackRequest {
  TDriveData Drive;
  int32_t SectorsDone = 0;
  int32_t TrackSectors = 0;
  bool Debug = false;
  QString DiscType;
  bool Write12 = false;
  bool MultiSession = false;
  bool TestWrite = false;
  bool CloseSession = false;
  const TTrackImageData* Track = nullptr;
};

// The whole session of a raw disc-at-once burn.
struct TDAOJobRequest {
  TDriveData Drive;
  std::vector<const TTrackImageData*> LayoutItems;
  int32_t TotalSectors = 0;
  bool Debug = false;
  QString DiscType;
  bool TestWrite = false;
  TLeadInTOC LeadInTOC;
};

// The producers of the other two methods plug in here (tests put stand-ins in their
// place); while a factory is empty the method is refused at OK before anything is sent.
using TAOProducerFactory = std::function<std::unique_ptr<EngineThread>(JobStatus&, TPacketList&,
                                                                       std::shared_ptr<BurnCommands>,
                                                                       const TTAOTrackRequest&)>;
using DAOProducerFactory = std::function<std::unique_ptr<EngineThread>(JobStatus&, TPacketList&,
                                                                       std::shared_ptr<BurnCommands>,
                                                                       const TDAOJobRequest&)>;
TAOProducerFactory& TAOProducer();
DAOProducerFactory& DAOProducer();

class TBurnJob {
 public:
  enum class StartResult {
    Nothing,    // an empty layout
    Refused,    // a box said why; nothing was sent to the recorder
    NoDisc,     // no disc in the recorder; the dialog stays open
    Started,    // the job runs; the end handler will follow
    Cancelled,  // the user gave up waiting for the recorder before the job began
  };

  // Commands go through `commands`, or to the drive itself when it is null.
  explicit TBurnJob(JobStatus& status, std::shared_ptr<BurnCommands> commands = nullptr);
  // Releases and joins every thread of a job still running; never waits for the GUI.
  ~TBurnJob();
  TBurnJob(const TBurnJob&) = delete;
  TBurnJob& operator=(const TBurnJob&) = delete;

  // Set before Start.
  TDriveData Drive;
  std::vector<const TTrackImageData*> LayoutItems;
  QString DiscType = QStringLiteral("CD-DA or CD-ROM");
  int32_t TrackSectors = 0;
  int32_t TotalSectors = 0;
  TBurnOptions Options;
  // Called once the recorder is ready, before anything of the job is logged: the
  // dialog hides itself and shows the job window.
  std::function<void()> ShowJob;
  // Called by the end handler, last: the dialog closes.
  std::function<void()> Finished;

  // The OK button's sequence. Every command to the recorder runs on a worker thread:
  // Start checks the layout and the options, then returns Started while the recorder
  // is checked for a disc; Outcome tells later how the job went on.
  StartResult Start();
  // Started while the job runs or once it ran; NoDisc or Cancelled when the recorder's
  // check ended it before the job window opened.
  StartResult Outcome() const { return outcome_; }
  bool Running() const { return running_; }
  // The recorder is being checked for a disc (before the job window opens).
  bool Preparing() const { return phase_ == Phase::CheckingDisc; }
  // Gives up waiting for the recorder to become ready; the job ends as Cancelled.
  void CancelPreparation();
  // The user's cancel, whatever the job is doing (the job window's Cancel while it runs).
  void Cancel();
  // Runs the caller's event loop until the job has ended; false when `timeoutMs`
  // (negative: no limit) ran out first or the loop was ended from outside.
  bool RunUntilFinished(int timeoutMs = -1);

  // End handler of the SAO and DAO producers and of a TAO job.
  void BurnTerminate();
  // The track-at-once chain.
  void StartNextTAOTrack();
  void TAOTrackTerminate();
  int TAOTrackIndex = 0;

  // The cue sheet of the running SAO job (for the log and tests).
  const std::vector<uint8_t>& CueSheet() const { return cueSheet_; }

 private:
  enum class Phase { Idle, CheckingDisc, SettingUp, Burning, Ejecting };

  bool Validate();
  // TEST UNIT READY, LOAD and TEST UNIT READY again; true when a disc is ready.
  bool CheckDisc();
  // The steps that follow each worker, on the main thread.
  void DiscChecked();
  void DriveSetUp();
  void Ejected();
  void End();
  // The recorder claimed for the job.
  RecorderHold recorder_;
  // Runs `work` on a worker thread; `then` follows on the main thread.
  void RunStep(std::function<void()> work, void (TBurnJob::*then)());
  void StartProducers();
  void StartProducer(std::unique_ptr<EngineThread> producer, std::function<void()> onEnd);
  std::function<void()> Handler(void (TBurnJob::*step)());

  struct LoopState;

  JobStatus& Status;
  std::shared_ptr<BurnCommands> commands_;
  std::unique_ptr<TPacketList> ring_;
  std::unique_ptr<EngineThread> producer_;
  // The worker of a step around the producers (disc check, speed and OPC, eject).
  std::unique_ptr<EngineThread> step_;
  std::vector<uint8_t> cueSheet_;
  TLeadInTOC leadInTOC_;
  int writeSpeed_ = 65535;
  bool running_ = false;
  bool jobShown_ = false;  // the job window has been shown for this job
  bool discReady_ = false;  // written by the disc check's worker before its end handler
  Phase phase_ = Phase::Idle;
  StartResult outcome_ = StartResult::Nothing;
  RunFlag preparationCancelled_;
  // The job is being torn down: every wait of its workers ends.
  RunFlag abandoned_;
  std::shared_ptr<LoopState> loop_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qv
