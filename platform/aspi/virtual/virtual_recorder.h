#pragma once
// The virtual recorder: a CD recorder in software, kept in a folder, answering MMC
// commands through the ASPI layer like a careful drive.
//
// The folder holds recorder.ini (see recorder_config.h), the disc (disc.ini, and
// disc.data with the sectors the recorder wrote), journal.jsonl (every command and every
// injected fault) and the export (disc.bin, disc.cue, toc.txt), made after every
// completed session and on request.
//
// Commands are served one at a time; the methods below take the recorder's lock, so a
// test may inject faults or look at the state from any thread, even while a slowed
// WRITE is under way.
//
// The folder is one drive for every process that opens it (folder_claim.h): before each
// command the recorder takes the disc as the folder holds it now, if another process
// changed it, and while another process holds the drive for a job or a recording, the
// commands that concern the disc are refused as "in use by another program".
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/audio_play.h"
#include "platform/aspi/virtual/disc_writer.h"
#include "platform/aspi/virtual/folder_claim.h"
#include "platform/aspi/virtual/mode_pages.h"
#include "platform/aspi/virtual/recorder_config.h"
#include "platform/aspi/virtual/read_jitter.h"
#include "platform/aspi/virtual/recorder_journal.h"
#include "platform/aspi/virtual/scsi_reply.h"
#include "platform/aspi/virtual/virtual_disc.h"

namespace qv::aspi {

// Write types as MODE SELECT page 05h byte 2 carries them.
enum class WriteType : uint8_t { Tao = 0x01, Sao = 0x02, Raw = 0x03 };

class VirtualRecorder : public AspiDevice {
 public:
  // Opens the recorder in folder (created when missing). Null, with the reason, when
  // its recorder.ini or disc cannot be understood.
  static std::shared_ptr<VirtualRecorder> open(const QString& folder, QString* error = nullptr);

  // What the folder holds, read without opening the recorder: nothing is applied,
  // written or claimed, so a program using the recorder loses nothing to a look.
  struct FolderView {
    std::optional<VirtualDisc> disc;  // none when there is no disc at all
    bool trayOpen = false;
    // recorder.ini's [disc] choice when it is not the disc in the folder (it goes in
    // when a program next opens the recorder alone), in words; empty otherwise.
    QString waitingDisc;
  };
  static bool inspect(const QString& folder, FolderView& view, QString* error = nullptr);

  void execute(SRB_ExecSCSICmd& request) override;
  std::string location() const override;
  std::string lastErrorText() const override;
  // Holds the drive for a job: until release(), other processes are refused it.
  std::string claim() override;
  void release() override;
  QString folder() const { return folder_; }
  RecorderConfig config() const;

  // The disc. Each replaces what the recorder holds and closes the tray. Refused while
  // another process (a running program) holds the folder: it keeps its own disc and
  // would write it back.
  bool insertBlank(int minutes, QString* error = nullptr);
  bool loadImage(const QString& cuePath, QString* error = nullptr);
  // Takes the disc out of the recorder for good (tray open, nothing inside).
  bool removeDisc(QString* error = nullptr);
  // disc.bin, disc.cue and toc.txt of the disc in the folder (or in another folder,
  // created when missing).
  bool exportDisc(QString* error = nullptr, const QString& toFolder = QString());

  // What a test may look at (the disc as the folder holds it now).
  std::optional<VirtualDisc> disc();  // none when there is no disc at all
  bool trayOpen();
  bool mediumRemovalPrevented() const;
  WriteParametersPage writeParameters() const;
  SpeedState speeds() const;
  QStringList journalLines() const;
  QString journalPath() const;

  // Faults on demand; each is written to the journal when set and when it fires.
  void injectNotReady(int tries);
  void injectBusy(int tries);
  void injectUnitAttention(uint8_t asc = 0x28, uint8_t ascq = 0x00);
  // READ CD fails 03h/11h/00h at lba, as often as read_error_tries says.
  void injectReadError(int32_t lba);
  void clearReadErrors();
  // The next audio READ CD covering lba starts `samples` samples away (see read_jitter.h).
  void injectJitter(int32_t lba, int samples);
  void refuseWriteType(WriteType type, bool refuse = true);
  void refuseTestWrite(bool refuse = true);
  void setReaderOnly(bool readerOnly);
  int pendingNotReady() const;
  int pendingBusy() const;
  bool unitAttentionPending() const;

  // Write faults (see WriteFaults). A write error fires on every WRITE holding the LBA.
  void injectWriteError(int32_t lba);
  void clearWriteErrors();
  // SYNCHRONIZE CACHE fails 03h/0Ch/00h the next `times` times; kAlways: until cleared (0).
  static constexpr int kAlways = WriteFaults::kAlways;
  void injectSyncCacheFailures(int times);
  // SYNCHRONIZE CACHE of each track or session answers 02h/04h/08h `tries` times first.
  void injectSyncCacheNotReady(int tries);
  // A WRITE more than this long after the previous one of a track or session fails
  // 03h/0Ch/09h and loses what was pending; zero turns it off.
  void setUnderrunTimeout(std::chrono::milliseconds timeout);
  // WRITEs take as long as at speedX (1x = 75 blocks a second); 0 turns it off and
  // ends a slowed WRITE that is waiting.
  void setSlowWriting(double speedX);
  WriteFaults writeFaults() const;
  // READ CDs take as long as at speedX (1x = 75 sectors a second); 0 turns it off and
  // ends a slowed READ CD that is waiting.
  void setSlowReading(double speedX);
  double slowReading() const;
  // The track or session being written, and where the next WRITE must start.
  RecordingState recording() const;

 private:
  explicit VirtualRecorder(QString folder);
  bool start(QString* error);
  bool saveDisc(QString* error = nullptr);
  WriteOffer offer() const;
  bool discPresent() const { return disc_.has_value() && !trayOpen_; }
  ScsiReply noDiscReply() const;
  ScsiReply dispatch(const SRB_ExecSCSICmd& r, uint32_t& allocation);
  ScsiReply injectedFault(uint8_t opcode);

  ScsiReply audioCommand(const uint8_t* cdb, uint32_t& allocation);
  ScsiReply inquiry(const uint8_t* cdb);
  ScsiReply testUnitReady();
  ScsiReply startStopUnit(const uint8_t* cdb);
  ScsiReply preventAllow(const SRB_ExecSCSICmd& r);
  ScsiReply setCdSpeed(const uint8_t* cdb);
  ScsiReply sendOpc();
  ScsiReply readCapacity();
  ScsiReply writeClass(const SRB_ExecSCSICmd& r, std::chrono::microseconds& delay);
  VirtualDisc blankDisc(int minutes) const;
  void discReplaced();
  void removeExport() const;
  bool refuseWhileHeld(QString* error) const;
  // The disc files as another process left them, if it changed them since this one
  // last read or wrote them; called with the folder's command lock held.
  void refreshDisc();
  void noteDiscFile();
  // Holds the drive while a job has it claimed or a recording is under way.
  void settleDriveHold();
  QString iniPath() const;
  QString dataPath() const;  // the sectors written to the disc (disc_writer.h)

  std::mutex commandLock_;  // one command at a time, slowed WRITEs included
  mutable std::mutex lock_;
  std::condition_variable wake_;
  unsigned slowGeneration_ = 0;
  std::unique_ptr<DiscWriter> writer_;
  QString folder_;
  std::unique_ptr<FolderClaim> claim_;
  bool claimed_ = false;       // a job holds the drive (claim)
  bool holdingDrive_ = false;  // this process holds the folder's drive lock
  bool abandoned_ = false;     // the job let go with a recording unfinished
  // disc.ini as this process last read or wrote it: inode (a save renames a new file
  // over it), size and time; another process's save changes it.
  struct FileStamp {
    bool exists = false;
    int64_t inode = 0, size = 0, mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  FileStamp discStamp_;
  std::string lastError_;  // why the last request was refused before the drive saw it
  RecorderConfig config_;
  std::unique_ptr<RecorderJournal> journal_;
  std::optional<VirtualDisc> disc_;
  bool trayOpen_ = false;
  bool prevented_ = false;
  WriteParametersPage page_{};
  SpeedState speed_;

  int notReady_ = 0;
  int busy_ = 0;
  bool unitAttention_ = false;
  uint8_t unitAttentionAsc_ = 0x28, unitAttentionAscq_ = 0x00;

  JitterFault jitter_;
  double slowReadX_ = 0;  // READ CDs take as long as at this speed (0: off)
  AudioPlay play_;
  ReadErrorFault readErrors_;
  bool refuseSao_ = false, refuseRaw_ = false, refuseTao_ = false, refuseTestWrite_ = false;
  bool readerOnly_ = false;
};

}  // namespace qv::aspi
