#include "platform/aspi/virtual/virtual_recorder.h"

#include "platform/threads/timedwait.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "platform/aspi/cdb.h"
#include "platform/aspi/virtual/cue_image.h"
#include "platform/aspi/virtual/disc_export.h"
#include "platform/aspi/virtual/disc_information.h"
#include "platform/aspi/virtual/read_cd.h"
#include "platform/ini/profileini.h"
#include "platform/paths/savefile.h"
#include "platform/text/cp1252.h"

namespace qv::aspi {

namespace {

// The recorder.ini choice a disc came from: while it stays the same the disc in the
// folder is kept; when the user changes it, the new choice replaces the disc.
QString originOf(const RecorderConfig& c) {
  switch (c.medium) {
    case RecorderConfig::Medium::Blank: {
      QString o = QString("blank:%1:%2").arg(c.blankMinutes).arg(c.leadInStart);
      if (c.lastLeadOut) o += QString(":%1").arg(c.lastLeadOut);
      return o;
    }
    case RecorderConfig::Medium::None: return "none";
    case RecorderConfig::Medium::Image: return "image:" + c.image;
  }
  return "none";
}

// recorder.ini's [disc] choice in words, for a person looking at the folder.
QString choiceText(const RecorderConfig& c) {
  switch (c.medium) {
    case RecorderConfig::Medium::Blank: return QString("a blank %1-minute CD-R").arg(c.blankMinutes);
    case RecorderConfig::Medium::None: return "no disc";
    case RecorderConfig::Medium::Image: return "the image " + c.image;
  }
  return "no disc";
}

// What disc.ini holds: nothing (no file), a disc taken out, or a disc.
struct StoredDisc {
  bool present = false;
  bool removed = false;
  QString origin;
  VirtualDisc disc;
};

bool readStoredDisc(const QString& iniPath, StoredDisc& out, QString* error) {
  out = StoredDisc{};
  if (!QFileInfo::exists(iniPath)) return true;
  out.present = true;
  const ProfileIni ini(iniPath);
  if (ini.ReadString("disc", "kind", "") == "none") {
    out.removed = true;
    out.origin = ini.ReadString("disc", "origin", "");
    return true;
  }
  if (!VirtualDisc::load(iniPath, out.disc, error)) return false;
  out.origin = out.disc.origin;
  return true;
}

// The disc recorder.ini puts in (none for "none").
bool discOfChoice(const RecorderConfig& c, std::optional<VirtualDisc>& disc, QString* error) {
  disc.reset();
  switch (c.medium) {
    case RecorderConfig::Medium::Blank: {
      VirtualDisc d = VirtualDisc::blank(c.blankMinutes, c.leadInStart);
      if (c.lastLeadOut) d.lastLeadOut = c.lastLeadOut;
      disc = d;
      break;
    }
    case RecorderConfig::Medium::Image: {
      VirtualDisc d;
      if (!loadCueImage(c.image, c.leadInStart, d, error)) return false;
      disc = d;
      break;
    }
    case RecorderConfig::Medium::None: break;
  }
  if (disc) disc->origin = originOf(c);
  return true;
}

// Holds the folder's command lock for a scope (folder_claim.h).
class CommandScope {
 public:
  explicit CommandScope(FolderClaim& claim) : claim_(&claim) { claim_->BeginCommand(); }
  ~CommandScope() { end(); }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;
  void end() {
    if (claim_) claim_->EndCommand();
    claim_ = nullptr;
  }

 private:
  FolderClaim* claim_;
};

void placeAscii(std::vector<uint8_t>& b, size_t at, size_t width, const QString& text) {
  const QByteArray bytes = text.toLatin1();
  for (size_t i = 0; i < width; ++i) {
    const char c = i < static_cast<size_t>(bytes.size()) ? bytes[static_cast<int>(i)] : ' ';
    b[at + i] = static_cast<uint8_t>(c >= 0x20 && c < 0x7F ? c : '?');
  }
}

}  // namespace

VirtualRecorder::VirtualRecorder(QString folder) : folder_(std::move(folder)) {}

std::shared_ptr<VirtualRecorder> VirtualRecorder::open(const QString& folder, QString* error) {
  if (!QDir().mkpath(folder)) {
    if (error) *error = "cannot create " + folder;
    return nullptr;
  }
  std::shared_ptr<VirtualRecorder> r(new VirtualRecorder(QDir(folder).absolutePath()));
  r->claim_ = std::make_unique<FolderClaim>(r->folder_);
  CommandScope command(*r->claim_);
  if (!r->start(error)) return nullptr;
  return r;
}

bool VirtualRecorder::inspect(const QString& folder, FolderView& view, QString* error) {
  view = FolderView{};
  if (!QFileInfo(folder).isDir()) {
    if (error) *error = "no recorder folder " + folder;
    return false;
  }
  RecorderConfig config;
  if (!RecorderConfig::load(folder, config, error)) return false;
  FolderClaim look(folder, FolderClaim::Mode::Inspect);
  CommandScope command(look);
  StoredDisc stored;
  if (!readStoredDisc(QDir(folder).filePath("disc.ini"), stored, error)) return false;
  // A folder no program has opened yet gets recorder.ini's disc when one does.
  if (!stored.present) return discOfChoice(config, view.disc, error) && ((view.trayOpen = !view.disc), true);
  if (stored.origin != originOf(config)) view.waitingDisc = choiceText(config);
  if (stored.removed) view.trayOpen = true;
  else {
    view.disc = stored.disc;
    view.trayOpen = stored.disc.ejected;
  }
  return true;
}

bool VirtualRecorder::start(QString* error) {
  if (!RecorderConfig::load(folder_, config_, error)) return false;
  journal_ = std::make_unique<RecorderJournal>(QDir(folder_).filePath("journal.jsonl"));
  page_ = defaultWriteParameters();
  speed_ = {config_.maxReadSpeedX * 176, config_.maxWriteSpeedX * 176};
  const RecorderFaultConfig& f = config_.faults;
  notReady_ = f.notReady;
  busy_ = f.busy;
  unitAttention_ = f.unitAttention;
  unitAttentionAsc_ = f.unitAttentionAsc;
  unitAttentionAscq_ = f.unitAttentionAscq;
  readErrors_ = ReadErrorFault{f.readErrors, f.readErrorTries, {}};
  if (!loadJitterFault(folder_, jitter_, error)) return false;
  slowReadX_ = f.slowReadX;
  refuseSao_ = f.refuseSao;
  refuseRaw_ = f.refuseRaw;
  refuseTao_ = f.refuseTao;
  refuseTestWrite_ = f.refuseTestWrite;
  readerOnly_ = config_.readerOnly;
  writer_ = std::make_unique<DiscWriter>(dataPath());
  WriteFaults& w = writer_->faults();
  w.writeErrors = f.writeErrors;
  w.syncCacheFailures = f.syncCacheFailures;
  w.syncCacheNotReady = f.syncCacheNotReady;
  w.underrunMs = f.underrunMs;
  w.slowWriteX = f.slowWriteX;

  const QString origin = originOf(config_);
  StoredDisc stored;
  if (!readStoredDisc(iniPath(), stored, error)) return false;
  // A changed [disc] puts its disc in only while no other program has the recorder
  // open: that program may be recording to the disc in the folder, and would lose it.
  const pid_t other = stored.present && stored.origin != origin ? claim_->OtherHolder() : 0;
  if (other)
    journal_->event(QString("recorder.ini asks for %1; the disc in the folder stays while process %2 has the recorder open")
                        .arg(choiceText(config_))
                        .arg(other));
  if (stored.present && (stored.origin == origin || other)) {
    // A disc taken out with the tool stays out while recorder.ini says the same.
    trayOpen_ = stored.removed || stored.disc.ejected;
    if (!stored.removed) disc_ = stored.disc;
  } else {
    discReplaced();
    if (!discOfChoice(config_, disc_, error)) return false;
    if (disc_) {
      if (!saveDisc(error)) return false;
    } else {
      trayOpen_ = true;
      QFile::remove(iniPath());
    }
  }
  noteDiscFile();
  journal_->event(QString("started: %1").arg(disc_ ? tocText(*disc_).section('\n', 0, 0) : "no disc"));
  for (const QString& what : {notReady_ ? QString("not ready x%1").arg(notReady_) : QString(),
                              busy_ ? QString("busy x%1").arg(busy_) : QString(),
                              unitAttention_ ? QString("unit attention pending") : QString(),
                              readErrors_.lbas.empty() ? QString()
                              : readErrors_.tries
                                  ? QString("read errors at %1 LBA(s), each for the first %2 reads that cover it")
                                        .arg(readErrors_.lbas.size())
                                        .arg(readErrors_.tries)
                                  : QString("read errors at %1 LBA(s)").arg(readErrors_.lbas.size()),
                              w.writeErrors.empty() ? QString() : QString("write errors at %1 LBA(s)").arg(w.writeErrors.size()),
                              w.syncCacheFailures < 0   ? QString("synchronize cache fails always")
                              : w.syncCacheFailures ? QString("synchronize cache failures x%1").arg(w.syncCacheFailures)
                                                    : QString(),
                              w.syncCacheNotReady ? QString("synchronize cache not ready x%1").arg(w.syncCacheNotReady) : QString(),
                              w.underrunMs ? QString("underrun after %1 ms").arg(w.underrunMs) : QString(),
                              w.slowWriteX > 0 ? QString("slow writing at %1x").arg(w.slowWriteX) : QString(),
                              slowReadX_ > 0 ? QString("slow reading at %1x").arg(slowReadX_) : QString(),
                              jitterSummary(jitter_)})
    if (!what.isEmpty()) journal_->event("fault from recorder.ini: " + what);
  return true;
}

bool VirtualRecorder::saveDisc(QString* error) {
  if (!disc_) return true;
  disc_->ejected = trayOpen_;
  const bool saved = disc_->save(iniPath(), error);
  noteDiscFile();
  return saved;
}

QString VirtualRecorder::iniPath() const { return QDir(folder_).filePath("disc.ini"); }

namespace {

template <typename Stamp>
Stamp stampOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {true, int64_t(st.st_ino), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

void VirtualRecorder::noteDiscFile() { discStamp_ = stampOf<FileStamp>(iniPath()); }

void VirtualRecorder::refreshDisc() {
  // Between recordings the data file is let go, so that the next one opens the file
  // the folder holds then, whoever wrote to it last.
  if (!writer_->busy()) writer_->forget();
  const FileStamp now = stampOf<FileStamp>(iniPath());
  if (now == discStamp_) return;
  discStamp_ = now;
  StoredDisc stored;
  QString error;
  if (!readStoredDisc(iniPath(), stored, &error)) {
    journal_->event("cannot read the disc another program left: " + error);
    return;
  }
  if (writer_->busy()) journal_->event("the disc was changed by another program: the recording under way is lost");
  play_ = AudioPlay();
  writer_->forget();
  if (stored.present && !stored.removed) {
    disc_ = stored.disc;
    trayOpen_ = stored.disc.ejected;
  } else {
    disc_.reset();
    trayOpen_ = true;
  }
  journal_->event("disc changed by another program: " + (disc_ ? tocText(*disc_).section('\n', 0, 0) : QString("no disc")));
}

void VirtualRecorder::settleDriveHold() {
  // A job that let go of the drive with a track or session unfinished (cancelled,
  // failed) leaves it to the others, as a program closing a real recorder does.
  if (!writer_->busy()) abandoned_ = false;
  const bool wanted = claimed_ || (writer_->busy() && !abandoned_);
  if (wanted && !holdingDrive_) holdingDrive_ = claim_->HoldDrive();
  else if (!wanted && holdingDrive_) {
    claim_->ReleaseDrive();
    holdingDrive_ = false;
  }
}

std::string VirtualRecorder::lastErrorText() const {
  std::lock_guard g(lock_);
  return lastError_;
}

std::string VirtualRecorder::claim() {
  std::lock_guard g(lock_);
  CommandScope command(*claim_);
  if (const pid_t holder = claim_->DriveHolder()) return DriveInUseText(folder_, holder).toStdString();
  claimed_ = true;
  settleDriveHold();
  return {};
}

void VirtualRecorder::release() {
  std::lock_guard g(lock_);
  if (!claimed_) return;
  claimed_ = false;
  abandoned_ = writer_->busy();
  settleDriveHold();
}

VirtualDisc VirtualRecorder::blankDisc(int minutes) const {
  VirtualDisc d = VirtualDisc::blank(minutes, config_.leadInStart);
  if (config_.lastLeadOut) d.lastLeadOut = config_.lastLeadOut;
  return d;
}

// What was written to the disc that leaves goes with it, its export too: an export left
// behind would pass for the new disc's.
void VirtualRecorder::discReplaced() {
  play_ = AudioPlay();
  writer_->forget();
  QFile::remove(dataPath());
  QFile::remove(QDir(folder_).filePath("disc.subq"));
  removeExport();
}

void VirtualRecorder::removeExport() const {
  const QDir dir(folder_);
  for (const char* name : {"disc.bin", "disc.cue", "toc.txt", "subq.bin"}) QFile::remove(dir.filePath(name));
}

bool VirtualRecorder::refuseWhileHeld(QString* error) const {
  const pid_t holder = claim_ ? claim_->OtherHolder() : 0;
  if (!holder) return false;
  if (error) *error = FolderInUseText(folder_, holder);
  return true;
}

QString VirtualRecorder::dataPath() const { return QDir(folder_).filePath("disc.data"); }

std::string VirtualRecorder::location() const { return folder_.toStdString(); }

RecorderConfig VirtualRecorder::config() const {
  std::lock_guard g(lock_);
  return config_;
}

WriteOffer VirtualRecorder::offer() const {
  WriteOffer o;
  o.readerOnly = readerOnly_;
  o.sao = !readerOnly_ && config_.sao && !refuseSao_;
  o.raw = !readerOnly_ && config_.raw && !refuseRaw_;
  o.tao = !readerOnly_ && config_.tao && !refuseTao_;
  o.testWrite = !readerOnly_ && config_.testWrite && !refuseTestWrite_;
  return o;
}

ScsiReply VirtualRecorder::noDiscReply() const { return trayOpen_ ? noMediumTrayOpen() : noMedium(); }

// ---- transport -------------------------------------------------------------------

void VirtualRecorder::execute(SRB_ExecSCSICmd& r) {
  std::lock_guard command(commandLock_);
  std::unique_lock g(lock_);
  const uint8_t opcode = r.cdb[0];
  CommandScope folderCommand(*claim_);
  lastError_.clear();
  // Another program holds the drive for a job: like a real recorder opened exclusively,
  // the drive is refused before it sees the command. What the drive is (INQUIRY, its
  // pages) is still answered, so that the recorder stays listed.
  const bool aboutTheDriveOnly = opcode == 0x12 || opcode == 0x03 || opcode == 0x5A;
  if (const pid_t holder = aboutTheDriveOnly ? 0 : claim_->DriveHolder()) {
    r.status = SS_ERR;
    r.hostStatus = HASTAT_OK;
    r.targetStatus = STATUS_GOOD;
    lastError_ = DriveInUseText(folder_, holder).toStdString();
    JournalEntry e;
    e.cdb = QByteArray(reinterpret_cast<const char*>(r.cdb), std::clamp<int>(r.cdbLength, 1, 16));
    e.direction = (r.flags & SRB_DIR_IN) ? "in" : (r.flags & SRB_DIR_OUT) ? "out" : "none";
    e.length = r.dataLength;
    e.status = r.status;
    e.note = QString::fromStdString(lastError_);
    journal_->append(e);
    return;
  }
  refreshDisc();
  uint32_t allocation = 0;
  std::chrono::microseconds delay{0};
  ScsiReply reply;
  // Like a picky USB bridge, the recorder takes a CDB only in its group's length.
  const int needed = cdbLengthOf(opcode);
  const bool lengthOk = needed != 0 && r.cdbLength == needed;
  if (!lengthOk) {
    reply = needed == 0 ? ScsiReply::sense(0x05, 0x20, 0x00) : invalidField();
    reply.note = QString("CDB length %1").arg(r.cdbLength);
  } else {
    reply = injectedFault(opcode);
    if (!reply.check && !reply.busy) {
      const bool writing = opcode == 0x2A || opcode == 0xAA || opcode == 0x35 || opcode == 0x5B || opcode == 0x5D;
      reply = writing ? writeClass(r, delay) : dispatch(r, allocation);
      if (opcode == 0xBE && slowReadX_ > 0 && !reply.check && !reply.busy && !reply.data.empty()) {
        const uint32_t sectors = (uint32_t(r.cdb[6]) << 16) | (uint32_t(r.cdb[7]) << 8) | r.cdb[8];
        delay = std::chrono::microseconds(static_cast<int64_t>(sectors * 1e6 / (slowReadX_ * 75.0)));
        const QString slow = QString("slow reading at %1x: %2 ms").arg(slowReadX_).arg(delay.count() / 1000);
        reply.note = reply.note.isEmpty() ? slow : reply.note + "; " + slow;
      }
    }
  }

  uint32_t moved = 0;
  r.hostStatus = HASTAT_OK;
  r.targetStatus = STATUS_GOOD;
  if (reply.busy) {
    r.status = SS_ERR;
    r.targetStatus = STATUS_BUSY;
  } else if (reply.check) {
    r.status = SS_ERR;
    r.targetStatus = STATUS_CHKCOND;
    std::fill(std::begin(r.sense), std::end(r.sense), 0);
    r.sense[0] = 0x70;
    r.sense[2] = reply.key;
    r.sense[7] = 0x0A;
    r.sense[12] = reply.asc;
    r.sense[13] = reply.ascq;
  } else {
    // A reply longer than the allocation is cut to it; one shorter leaves a residual,
    // which is no error. Only a transfer beyond the host's buffer is.
    const uint32_t length = std::min<uint32_t>(static_cast<uint32_t>(reply.data.size()), allocation);
    const bool wrongWay = length > 0 && (r.flags & SRB_DIR_OUT) && !(r.flags & SRB_DIR_IN);
    if (reply.overrun || length > r.dataLength || (length > 0 && !r.data) || wrongWay) {
      r.status = SS_ERR;
      r.hostStatus = HASTAT_DO_DU;
      if (!reply.overrun && r.data) std::memcpy(r.data, reply.data.data(), std::min(length, r.dataLength));
    } else {
      if (length > 0) std::memcpy(r.data, reply.data.data(), length);
      moved = length;
      r.status = SS_COMP;
    }
  }

  JournalEntry e;
  e.cdb = QByteArray(reinterpret_cast<const char*>(r.cdb), std::clamp<int>(r.cdbLength, 1, 16));
  e.direction = (r.flags & SRB_DIR_IN) ? "in" : (r.flags & SRB_DIR_OUT) ? "out" : "none";
  e.length = r.dataLength;
  e.moved = moved;
  e.status = r.status;
  e.host = r.hostStatus;
  e.target = r.targetStatus;
  e.key = reply.key;
  e.asc = reply.asc;
  e.ascq = reply.ascq;
  e.fault = reply.fault;
  e.note = reply.note;
  journal_->append(e);
  settleDriveHold();
  folderCommand.end();

  // A slowed WRITE or READ CD lets go of the state while it takes its time, so that a
  // test can look on, and ends early when slow writing or reading is turned off.
  if (delay.count() > 0) {
    const unsigned generation = slowGeneration_;
    qv::waitFor(wake_, g, delay, [&] { return slowGeneration_ != generation; });
  }
}

ScsiReply VirtualRecorder::injectedFault(uint8_t opcode) {
  // INQUIRY and REQUEST SENSE are answered in every state, as by a real drive.
  if (opcode == 0x12 || opcode == 0x03) return ScsiReply::good();
  if (busy_ > 0) {
    --busy_;
    ScsiReply r;
    r.busy = true;
    r.fault = QString("busy (%1 more)").arg(busy_);
    return r;
  }
  if (unitAttention_) {
    unitAttention_ = false;
    ScsiReply r = ScsiReply::sense(0x06, unitAttentionAsc_, unitAttentionAscq_);
    r.fault = "unit attention";
    return r;
  }
  // Becoming ready concerns the medium; the drive answers about itself meanwhile.
  const bool aboutTheDrive = opcode == 0x5A || opcode == 0x55 || opcode == 0x1E || opcode == 0xBB;
  if (notReady_ > 0 && !aboutTheDrive) {
    --notReady_;
    ScsiReply r = ScsiReply::sense(0x02, 0x04, 0x01);
    r.fault = QString("not ready (%1 more)").arg(notReady_);
    return r;
  }
  return ScsiReply::good();
}

ScsiReply VirtualRecorder::dispatch(const SRB_ExecSCSICmd& r, uint32_t& allocation) {
  const uint8_t* cdb = r.cdb;
  switch (cdb[0]) {
    case 0x00: return testUnitReady();
    case 0x03: {
      allocation = cdb[4];
      std::vector<uint8_t> sense(18, 0);
      sense[0] = 0x70;
      sense[7] = 0x0A;
      return ScsiReply::withData(std::move(sense));
    }
    case 0x12:
      allocation = (uint32_t(cdb[3]) << 8) | cdb[4];
      return inquiry(cdb);
    case 0x1B:
      play_.interrupt(AudioPlay::Clock::now());
      return startStopUnit(cdb);
    case 0x1E: return preventAllow(r);
    case 0x25:
      allocation = 8;
      return readCapacity();
    case 0x42:
    case 0x47:
    case 0x4B:
    case 0x4E: return audioCommand(cdb, allocation);
    case 0x43:
      allocation = get16(cdb + 7);
      if (!discPresent()) return noDiscReply();
      return readToc(cdb, *disc_);
    case 0x51:
      allocation = get16(cdb + 7);
      if (!discPresent()) return noDiscReply();
      return readDiscInformation(*disc_);
    case 0x52:
      allocation = get16(cdb + 7);
      if (!discPresent()) return noDiscReply();
      return readTrackInformation(cdb, *disc_, page_);
    case 0x54: return sendOpc();
    case 0x55: {
      const uint32_t length = get16(cdb + 7);
      if (length > r.dataLength || (length > 0 && !r.data)) {
        ScsiReply over;
        over.overrun = true;
        return over;
      }
      return modeSelect(cdb, r.data, length, offer(), page_);
    }
    case 0x5A:
      allocation = get16(cdb + 7);
      return modeSense(cdb, config_, offer(), page_, speed_, prevented_);
    case 0xBB: return setCdSpeed(cdb);
    case 0xBE: {
      if (!discPresent()) return noDiscReply();
      play_.interrupt(AudioPlay::Clock::now());
      ScsiReply reply = readCdJittered(cdb, *disc_, readErrors_, r.dataLength, jitter_);
      allocation = static_cast<uint32_t>(reply.data.size());
      return reply;
    }
    default: return ScsiReply::sense(0x05, 0x20, 0x00);
  }
}

// ---- commands --------------------------------------------------------------------

ScsiReply VirtualRecorder::audioCommand(const uint8_t* cdb, uint32_t& allocation) {
  if (!discPresent()) return noDiscReply();
  const auto now = AudioPlay::Clock::now();
  switch (cdb[0]) {
    case 0x42:
      allocation = get16(cdb + 7);
      return play_.readSubChannel(cdb, *disc_, now);
    case 0x47: return play_.playMsf(cdb, *disc_, now);
    case 0x4B: return play_.pauseResume(cdb, now);
    default: return play_.stop(now);
  }
}

ScsiReply VirtualRecorder::inquiry(const uint8_t* cdb) {
  if (cdb[1] & 0x01) return invalidField();  // no vital product data pages
  std::vector<uint8_t> b(36, 0);
  b[0] = 0x05;  // CD/DVD device
  b[1] = 0x80;  // removable medium
  b[2] = 0x05;
  b[3] = 0x02;
  b[4] = 31;
  placeAscii(b, 8, 8, config_.vendor);
  placeAscii(b, 16, 16, config_.product);
  placeAscii(b, 32, 4, config_.revision);
  return ScsiReply::withData(std::move(b));
}

ScsiReply VirtualRecorder::testUnitReady() { return discPresent() ? ScsiReply::good() : noDiscReply(); }

ScsiReply VirtualRecorder::startStopUnit(const uint8_t* cdb) {
  const bool loadEject = cdb[4] & 0x02;
  const bool startBit = cdb[4] & 0x01;
  if (!loadEject) {
    if (startBit && !discPresent()) return noDiscReply();
    return ScsiReply::good();
  }
  if (!startBit) {
    if (prevented_) return ScsiReply::sense(0x05, 0x53, 0x02);
    trayOpen_ = true;
  } else {
    trayOpen_ = false;
  }
  QString error;
  if (!saveDisc(&error)) {
    ScsiReply r = ScsiReply::sense(0x04, 0x44, 0x00);
    r.note = error;
    return r;
  }
  return ScsiReply::good();
}

ScsiReply VirtualRecorder::preventAllow(const SRB_ExecSCSICmd& r) {
  prevented_ = r.cdb[4] & 0x01;
  return ScsiReply::good();
}

ScsiReply VirtualRecorder::setCdSpeed(const uint8_t* cdb) {
  // Speeds are whole multiples of 1x (176 KB/s); FFFFh and anything above the maximum
  // select the maximum.
  auto pick = [](uint32_t asked, int maxX) {
    const int x = asked == 0xFFFF ? maxX : std::clamp(static_cast<int>(asked / 176), 1, maxX);
    return x * 176;
  };
  speed_.readKBs = pick(get16(cdb + 2), config_.maxReadSpeedX);
  if (!readerOnly_) speed_.writeKBs = pick(get16(cdb + 4), config_.maxWriteSpeedX);
  return ScsiReply::good();
}

ScsiReply VirtualRecorder::sendOpc() {
  if (readerOnly_) return ScsiReply::sense(0x05, 0x20, 0x00);
  if (!discPresent()) return noDiscReply();
  if (!disc_->writable()) return ScsiReply::sense(0x05, 0x30, 0x05);
  return ScsiReply::good();
}

ScsiReply VirtualRecorder::readCapacity() {
  if (!discPresent()) return noDiscReply();
  std::vector<uint8_t> b(8, 0);
  const int32_t last = disc_->tracks.empty() ? 0 : disc_->leadOut() - 1;
  put32(b, 0, static_cast<uint32_t>(last));
  put32(b, 4, 2048);
  return ScsiReply::withData(std::move(b));
}

ScsiReply VirtualRecorder::writeClass(const SRB_ExecSCSICmd& r, std::chrono::microseconds& delay) {
  const uint8_t opcode = r.cdb[0];
  if (readerOnly_) return ScsiReply::sense(0x05, 0x20, 0x00);
  if (!discPresent()) return noDiscReply();
  WriteResult result;
  switch (opcode) {
    case 0x2A:
    case 0xAA: result = writer_->write(r.cdb, r.data, r.dataLength, *disc_, page_); break;
    case 0x35: result = writer_->synchronizeCache(*disc_, page_); break;
    case 0x5B: result = writer_->closeTrackSession(r.cdb, *disc_, page_); break;
    case 0x5D: result = writer_->sendCueSheet(r.cdb, r.data, r.dataLength, *disc_, page_); break;
    default: return ScsiReply::sense(0x05, 0x20, 0x00);
  }
  delay = result.delay;
  if (result.discChanged) {
    QString error;
    if (!saveDisc(&error)) journal_->event("cannot keep the disc: " + error);
    // The disc grew without a finished session (a track closed): the last export no
    // longer describes it, and a new one comes with the session.
    if (!result.sessionComplete) removeExport();
  }
  if (result.sessionComplete) {
    QString error;
    if (qv::aspi::exportDisc(*disc_, folder_, &error, dataPath()))
      journal_->event(QString("exported: disc.bin, disc.cue, toc.txt%1").arg(disc_->subq.isEmpty() ? "" : ", subq.bin"));
    else journal_->event("export failed: " + error);
  }
  return result.reply;
}

// ---- disc handling ---------------------------------------------------------------

bool VirtualRecorder::insertBlank(int minutes, QString* error) {
  std::lock_guard g(lock_);
  CommandScope command(*claim_);
  if (refuseWhileHeld(error)) return false;
  if (minutes != 80 && minutes != 74) {
    if (error) *error = "a blank disc has 80 or 74 minutes";
    return false;
  }
  discReplaced();
  disc_ = blankDisc(minutes);
  disc_->origin = originOf(config_);
  trayOpen_ = false;
  journal_->event(QString("blank %1-minute disc inserted").arg(minutes));
  return saveDisc(error);
}

bool VirtualRecorder::loadImage(const QString& cuePath, QString* error) {
  std::lock_guard g(lock_);
  CommandScope command(*claim_);
  if (refuseWhileHeld(error)) return false;
  VirtualDisc d;
  if (!loadCueImage(cuePath, config_.leadInStart, d, error)) return false;
  d.origin = originOf(config_);
  discReplaced();
  disc_ = d;
  trayOpen_ = false;
  journal_->event("image loaded: " + d.source);
  return saveDisc(error);
}

bool VirtualRecorder::removeDisc(QString* error) {
  std::lock_guard g(lock_);
  CommandScope command(*claim_);
  if (refuseWhileHeld(error)) return false;
  discReplaced();
  disc_.reset();
  trayOpen_ = true;
  // A folder that takes no file (a full disk) keeps its old disc.ini.
  qv::SaveWholeFile(iniPath(), qv::text::encodeLegacyText(QString("[disc]\nkind=none\norigin=") + iniValue(originOf(config_)) + "\n"));
  noteDiscFile();
  journal_->event("disc removed");
  return true;
}

bool VirtualRecorder::exportDisc(QString* error, const QString& toFolder) {
  std::lock_guard g(lock_);
  CommandScope command(*claim_);
  refreshDisc();
  if (!disc_) {
    if (error) *error = "the recorder holds no disc";
    return false;
  }
  if (!toFolder.isEmpty() && !QDir().mkpath(toFolder)) {
    if (error) *error = "cannot create " + toFolder;
    return false;
  }
  return qv::aspi::exportDisc(*disc_, toFolder.isEmpty() ? folder_ : toFolder, error, dataPath());
}

// ---- inspection and faults -------------------------------------------------------

std::optional<VirtualDisc> VirtualRecorder::disc() {
  std::lock_guard g(lock_);
  CommandScope command(*claim_);
  refreshDisc();
  return disc_;
}

bool VirtualRecorder::trayOpen() {
  std::lock_guard g(lock_);
  CommandScope command(*claim_);
  refreshDisc();
  return trayOpen_;
}

bool VirtualRecorder::mediumRemovalPrevented() const {
  std::lock_guard g(lock_);
  return prevented_;
}

WriteParametersPage VirtualRecorder::writeParameters() const {
  std::lock_guard g(lock_);
  return page_;
}

SpeedState VirtualRecorder::speeds() const {
  std::lock_guard g(lock_);
  return speed_;
}

QStringList VirtualRecorder::journalLines() const {
  std::lock_guard g(lock_);
  return journal_->lines();
}

QString VirtualRecorder::journalPath() const { return QDir(folder_).filePath("journal.jsonl"); }

void VirtualRecorder::injectNotReady(int tries) {
  std::lock_guard g(lock_);
  notReady_ = tries;
  journal_->event(QString("fault set: not ready x%1").arg(tries));
}

void VirtualRecorder::injectBusy(int tries) {
  std::lock_guard g(lock_);
  busy_ = tries;
  journal_->event(QString("fault set: busy x%1").arg(tries));
}

void VirtualRecorder::injectUnitAttention(uint8_t asc, uint8_t ascq) {
  std::lock_guard g(lock_);
  unitAttention_ = true;
  unitAttentionAsc_ = asc;
  unitAttentionAscq_ = ascq;
  journal_->event(QString::asprintf("fault set: unit attention 06/%02X/%02X", asc, ascq));
}

void VirtualRecorder::injectReadError(int32_t lba) {
  std::lock_guard g(lock_);
  readErrors_.lbas.insert(lba);
  journal_->event(QString("fault set: read error at %1").arg(lba));
}

void VirtualRecorder::injectJitter(int32_t lba, int samples) {
  std::lock_guard g(lock_);
  jitter_.pending[lba] = samples;
  journal_->event(QString("fault set: jitter at %1 by %2 samples").arg(lba).arg(samples));
}

void VirtualRecorder::clearReadErrors() {
  std::lock_guard g(lock_);
  readErrors_.lbas.clear();
  readErrors_.failed.clear();
  journal_->event("fault cleared: read errors");
}

void VirtualRecorder::refuseWriteType(WriteType type, bool refuse) {
  std::lock_guard g(lock_);
  const char* name = type == WriteType::Tao ? "TAO" : type == WriteType::Sao ? "SAO" : "RAW";
  (type == WriteType::Tao ? refuseTao_ : type == WriteType::Sao ? refuseSao_ : refuseRaw_) = refuse;
  journal_->event(QString("fault %1: refuse write type %2").arg(refuse ? "set" : "cleared", name));
}

void VirtualRecorder::refuseTestWrite(bool refuse) {
  std::lock_guard g(lock_);
  refuseTestWrite_ = refuse;
  journal_->event(QString("fault %1: refuse test write").arg(refuse ? "set" : "cleared"));
}

void VirtualRecorder::setReaderOnly(bool readerOnly) {
  std::lock_guard g(lock_);
  readerOnly_ = readerOnly;
  journal_->event(QString("fault %1: reader only").arg(readerOnly ? "set" : "cleared"));
}

int VirtualRecorder::pendingNotReady() const {
  std::lock_guard g(lock_);
  return notReady_;
}

int VirtualRecorder::pendingBusy() const {
  std::lock_guard g(lock_);
  return busy_;
}

bool VirtualRecorder::unitAttentionPending() const {
  std::lock_guard g(lock_);
  return unitAttention_;
}

void VirtualRecorder::injectWriteError(int32_t lba) {
  std::lock_guard g(lock_);
  writer_->faults().writeErrors.insert(lba);
  journal_->event(QString("fault set: write error at %1").arg(lba));
}

void VirtualRecorder::clearWriteErrors() {
  std::lock_guard g(lock_);
  writer_->faults().writeErrors.clear();
  journal_->event("fault cleared: write errors");
}

void VirtualRecorder::injectSyncCacheFailures(int times) {
  std::lock_guard g(lock_);
  writer_->faults().syncCacheFailures = times < 0 ? kAlways : times;
  journal_->event(times < 0 ? QString("fault set: synchronize cache fails always")
                            : QString("fault set: synchronize cache failures x%1").arg(times));
}

void VirtualRecorder::injectSyncCacheNotReady(int tries) {
  std::lock_guard g(lock_);
  writer_->faults().syncCacheNotReady = std::max(tries, 0);
  journal_->event(QString("fault set: synchronize cache not ready x%1").arg(tries));
}

void VirtualRecorder::setUnderrunTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard g(lock_);
  writer_->faults().underrunMs = static_cast<int>(std::max<int64_t>(timeout.count(), 0));
  journal_->event(timeout.count() > 0 ? QString("fault set: underrun after %1 ms").arg(timeout.count())
                                      : QString("fault cleared: underrun"));
}

void VirtualRecorder::setSlowWriting(double speedX) {
  {
    std::lock_guard g(lock_);
    writer_->faults().slowWriteX = std::max(speedX, 0.0);
    ++slowGeneration_;
    journal_->event(speedX > 0 ? QString("fault set: slow writing at %1x").arg(speedX)
                               : QString("fault cleared: slow writing"));
  }
  wake_.notify_all();
}

void VirtualRecorder::setSlowReading(double speedX) {
  {
    std::lock_guard g(lock_);
    slowReadX_ = std::max(speedX, 0.0);
    ++slowGeneration_;
    journal_->event(speedX > 0 ? QString("fault set: slow reading at %1x").arg(speedX)
                               : QString("fault cleared: slow reading"));
  }
  wake_.notify_all();
}

double VirtualRecorder::slowReading() const {
  std::lock_guard g(lock_);
  return slowReadX_;
}

WriteFaults VirtualRecorder::writeFaults() const {
  std::lock_guard g(lock_);
  return writer_->faults();
}

RecordingState VirtualRecorder::recording() const {
  std::lock_guard g(lock_);
  if (!disc_) return {};
  return writer_->state(*disc_);
}

}  // namespace qv::aspi
