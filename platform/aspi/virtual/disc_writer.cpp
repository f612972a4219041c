/*
 * Serves the recorder's write commands against a VirtualDisc. A WRITE is checked against the next
 * address, either the one the pending recording expects or the disc's next writable one. Its
 * sectors are then built into a staging buffer and flushed to the data file before the reply; raw
 * writes also store a 16-byte Q record per frame in the subq file. The recording waits in pending_
 * until SYNCHRONIZE CACHE or CLOSE TRACK/SESSION finishes it; only then are its tracks, session
 * and extents appended to the disc. Session at once needs SEND CUE SHEET first, and test writes
 * move the addresses on but store nothing.
 */
#include "platform/aspi/virtual/disc_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/aspi/virtual/disc_export.h"
#include "platform/ecma130/scrambler.h"
#include "platform/ecma130/sectorbuilder.h"

namespace qv::aspi {

namespace {

// Write types as the low four bits of byte 2 of the write parameters page; write() and
// checkRecording take any type other than kSao and kRaw down the track-at-once path.
constexpr uint8_t kTao = 0x01, kSao = 0x02, kRaw = 0x03;
// What a drive lays down around a track written at once.
constexpr int32_t kTaoPregap = 150;
// closeTrack places the session's lead-out kTaoRunOut blocks after the track and the next writable
// address a further kTaoPregap on: for t.end() = E, the lead-out is at E+2 and the next WRITE must
// start at E+152.
constexpr int32_t kTaoRunOut = 2;
// The shortest track a CD may hold: four seconds.
constexpr int32_t kShortestTrack = 300;
// From a session's lead-out start to the next session's lead-in and first track: the
// first lead-out is 6750 blocks long, later ones 2250; then 4500 blocks of lead-in and
// the 150-block pregap of the first track.
constexpr int32_t kFirstLeadOut = 6750, kLaterLeadOut = 2250, kLeadIn = 4500;

// Illegal request with ASC 2Ch: a command came out of the order the recording needs. The note
// travels with the reply.
ScsiReply sequenceError(const QString& note) {
  ScsiReply r = ScsiReply::sense(0x05, 0x2C, 0x00);
  r.note = note;
  return r;
}

// The LBA-out-of-range reply with a note. Used for a WRITE off the expected address, a WRITE past
// a lead-out, and a disc already complete.
ScsiReply badAddress(const QString& note) {
  ScsiReply r = lbaOutOfRange();
  r.note = note;
  return r;
}

// Medium error 03h/0Ch/00h, the same sense an injected write error gives. Used when the data or
// subq file cannot be opened or written.
ScsiReply writeError(const QString& note) {
  ScsiReply r = ScsiReply::sense(0x03, 0x0C, 0x00);
  r.note = note;
  return r;
}

// The mode of a track written at once, from the write parameters page.
TrackMode taoMode(const WriteParametersPage& page) {
  // Bit 2 of byte 3 clear makes the track audio. Otherwise data block type 08h gives Mode 1, and
  // every other type gives Mode 2: byte 3 = 04h with byte 4 = 0Ah is Mode 2.
  if (!(page[3] & 0x04)) return TrackMode::Audio;
  return (page[4] & 0x0F) == 0x08 ? TrackMode::Mode1 : TrackMode::Mode2;
}

// One block of a track written at once as the whole sector. Mode 2 Form 1 and 2 take
// their sub-header from the page (0Ah, 0Ch) or from the block's first 8 bytes (0Bh, 0Dh).
void taoSector(const WriteParametersPage& page, int32_t lba, const uint8_t* block, uint8_t* out) {
  // For block types 0Ah and 0Ch, the page bytes from offset 48 are the sub-header used for every
  // block of the track.
  const uint8_t* pageSubHeader = page.data() + 48;
  // Block types not listed, such as raw 00h, are copied as 2352 bytes exactly as the host sent
  // them.
  switch (page[4] & 0x0F) {
    case 0x08: qv::ecma130::buildMode1(out, block, lba); return;
    case 0x09: qv::ecma130::buildMode2(out, block, lba); return;
    case 0x0A: qv::ecma130::buildMode2Form1(out, pageSubHeader, block, lba); return;
    // Here the block's own first 8 bytes are the sub-header and the user data follows them.
    case 0x0B: qv::ecma130::buildMode2Form1(out, block, block + 8, lba); return;
    case 0x0C: qv::ecma130::buildMode2Form2(out, pageSubHeader, block, lba); return;
    case 0x0D: qv::ecma130::buildMode2Form2(out, block, block + 8, lba); return;
    default: std::memcpy(out, block, 2352); return;
  }
}

// form is a cue entry's data form. 10h and 20h are built from user data; any other form is copied
// as a whole sector. Forms with no host bytes never get here, because write() generates them
// through addGenerated.
void saoSector(uint8_t form, int32_t lba, const uint8_t* block, uint8_t* out) {
  switch (form) {
    case 0x10: qv::ecma130::buildMode1(out, block, lba); return;
    case 0x20: qv::ecma130::buildMode2(out, block, lba); return;
    default: std::memcpy(out, block, 2352); return;
  }
}

// Appends in order after the disc's extents, with no merging into the disc's last extent.
void appendExtents(VirtualDisc& disc, const std::vector<SectorExtent>& extents) {
  disc.extents.insert(disc.extents.end(), extents.begin(), extents.end());
}

}  // namespace

// subqPath_ reads dataPath_ rather than the moved-from parameter. This works only because
// dataPath_ is declared before subqPath_.
DiscWriter::DiscWriter(QString dataPath)
    : dataPath_(std::move(dataPath)), subqPath_(QFileInfo(dataPath_).dir().filePath("disc.subq")) {}

DiscWriter::~DiscWriter() { closeFiles(); }

// Resetting dataEnd_ makes the next storeBlock take the end from the file's size. Setting staged_
// to 0 drops staged bytes that were never flushed.
void DiscWriter::closeFiles() {
  if (data_ >= 0) ::close(data_);
  if (subq_ >= 0) ::close(subq_);
  data_ = subq_ = -1;
  dataEnd_ = -1;
  staged_ = 0;
}

// The pending recording is dropped without reaching the disc, along with any staged bytes.
void DiscWriter::forget() {
  pending_.reset();
  closeFiles();
}

// With nothing pending, only nextLba is filled, from the disc's next writable address. Otherwise
// blocks counts from the pending start to its next LBA.
RecordingState DiscWriter::state(const VirtualDisc& disc) const {
  RecordingState s;
  if (!pending_) {
    s.nextLba = disc.nextWritable;
    return s;
  }
  s.kind = pending_->sao ? RecordingState::Kind::Session : RecordingState::Kind::Track;
  s.test = pending_->test;
  s.nextLba = pending_->next;
  s.blocks = pending_->blocks();
  return s;
}

// Does nothing if fd is already open. The file is created if missing but not truncated, so sectors
// of earlier tracks keep their offsets. On failure fd stays -1.
bool DiscWriter::open(int& fd, const QString& path, QString* error) {
  if (fd >= 0) return true;
  // The export may share the file (disc_export.h): it gets one of its own first.
  if (!unshareExport(path, error)) return false;
  fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  return true;
}

namespace {

// Writes until every byte is in, continuing after short writes and retrying on EINTR. It returns
// false on an error or a zero-byte write, and some bytes may already be in the file by then.
bool pwriteAll(int fd, const uint8_t* bytes, size_t length, int64_t offset) {
  while (length > 0) {
    const ssize_t n = ::pwrite(fd, bytes, length, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= size_t(n);
    offset += n;
  }
  return true;
}

}  // namespace

// Writes the whole stage at dataEnd_ in one positioned write. With nothing staged it succeeds
// without touching the file.
bool DiscWriter::flushStaged(QString* error) {
  if (staged_ == 0) return true;
  struct stat st {};
  bool ok = ::fstat(data_, &st) == 0;
  // A link count above 1 means another name refers to the same file. Reopening through open() lets
  // unshareExport separate them before any byte is written.
  if (ok && st.st_nlink > 1) {
    // Shared with an export made since the file was opened (by another process, say).
    ::close(data_);
    data_ = -1;
    ok = open(data_, dataPath_, error);
  }
  ok = ok && pwriteAll(data_, stage_.get(), staged_, dataEnd_);
  if (ok) dataEnd_ += int64_t(staged_);
  else dataEnd_ = -1;  // asked of the file again: some of the bytes may be in it
  // The stage is emptied even on failure. Callers then restore their extents, so the lost sectors
  // are not referenced.
  staged_ = 0;
  if (!ok && error && error->isEmpty()) *error = "cannot write " + dataPath_;
  return ok;
}

// Records a block that has no bytes in the file: silence for audio, empty data for other modes. A
// block next to the last extent of the same source and mode lengthens it, so a 150-block pregap
// becomes one extent of count 150.
void DiscWriter::addGenerated(Pending& p, int32_t lba, TrackMode mode) {
  const auto source = mode == TrackMode::Audio ? SectorExtent::Source::Silence : SectorExtent::Source::EmptyData;
  if (!p.extents.empty()) {
    SectorExtent& last = p.extents.back();
    if (last.source == source && last.mode == mode && last.lba + last.count == lba) {
      ++last.count;
      return;
    }
  }
  SectorExtent e;
  e.source = source;
  e.lba = lba;
  e.count = 1;
  e.mode = mode;
  p.extents.push_back(e);
}

// A full stage is flushed before the next sector: 1 MiB holds 445 sectors of 2352 bytes (1 046 640
// bytes), so the 446th triggers a flush.
uint8_t* DiscWriter::storeBlock(Pending& p, int32_t lba, QString* error) {
  if (!open(data_, dataPath_, error)) return nullptr;
  if (!stage_) stage_ = std::make_unique<uint8_t[]>(kStagedBytes);
  if (staged_ + 2352 > kStagedBytes && !flushStaged(error)) return nullptr;
  // After opening or after a failed flush, the end comes from the file size, so new sectors always
  // go after everything already in the file.
  if (dataEnd_ < 0) {
    struct stat st {};
    if (::fstat(data_, &st) != 0) {
      if (error) *error = "cannot write " + dataPath_;
      return nullptr;
    }
    dataEnd_ = st.st_size;
  }
  // The file position this sector will have once the stage is flushed.
  const int64_t offset = dataEnd_ + int64_t(staged_);
  uint8_t* sector = stage_.get() + staged_;
  staged_ += 2352;
  // The last File extent grows only if both the LBA and the file offset follow on. A generated gap
  // or bytes of another recording start a new extent.
  if (!p.extents.empty()) {
    SectorExtent& last = p.extents.back();
    if (last.source == SectorExtent::Source::File && last.lba + last.count == lba &&
        last.offset + int64_t(last.count) * 2352 == offset) {
      ++last.count;
      return sector;
    }
  }
  SectorExtent e;
  e.source = SectorExtent::Source::File;
  e.lba = lba;
  e.count = 1;
  e.mode = p.mode;
  e.file = QFileInfo(dataPath_).absoluteFilePath();
  e.offset = offset;
  e.sectorSize = 2352;
  p.extents.push_back(e);
  return sector;
}

// The write type may not change during a recording: a pending SAO recording needs type 2 and a raw
// one needs type 3. Type 2 with nothing pending means SEND CUE SHEET has not created the recording
// yet.
ScsiReply DiscWriter::checkRecording(const VirtualDisc& disc, const WriteParametersPage& page) const {
  if (!disc.writable()) return badAddress("the disc is complete");
  const uint8_t type = page[2] & 0x0F;
  if (pending_ && (pending_->sao != (type == kSao) || pending_->raw != (type == kRaw)))
    return sequenceError("the write type changed while writing");
  if (type == kSao && !pending_) return sequenceError("no cue sheet was sent");
  return ScsiReply::good();
}

// An underrun counts only once blocks have been written. The idle time runs from lastWriteEnd_, so
// the slow-write delay is included. An underrun discards the whole pending recording. A write
// error leaves it pending with next unchanged, so the same WRITE can be sent again.
ScsiReply DiscWriter::injectedFaults(int32_t lba, int64_t end) {
  const auto now = std::chrono::steady_clock::now();
  const bool started = pending_ && pending_->blocks() > 0;
  if (faults_.underrunMs > 0 && started && now - lastWriteEnd_ > std::chrono::milliseconds(faults_.underrunMs)) {
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastWriteEnd_).count();
    ScsiReply r = ScsiReply::sense(0x03, 0x0C, 0x09);
    r.fault = QString("underrun: no WRITE for %1 ms (limit %2 ms); the %3 being written is lost")
                  .arg(idle)
                  .arg(faults_.underrunMs)
                  .arg(pending_->sao || pending_->raw ? "session" : "track");
    pending_.reset();
    return r;
  }
  for (int32_t at = lba; at < end; ++at) {
    if (faults_.writeErrors.count(at)) {
      ScsiReply r = ScsiReply::sense(0x03, 0x0C, 0x00);
      r.fault = QString("write error at %1").arg(at);
      return r;
    }
  }
  return ScsiReply::good();
}

// 0xAA is WRITE(12), with a 32-bit block count at byte 6. Otherwise WRITE(10), with a 16-bit count
// at byte 7. Both carry the LBA at byte 2.
WriteResult DiscWriter::write(const uint8_t* cdb, const uint8_t* data, uint32_t dataLength, VirtualDisc& disc,
                              const WriteParametersPage& page) {
  WriteResult res;
  const bool twelve = cdb[0] == 0xAA;
  const auto lba = static_cast<int32_t>(get32(cdb + 2));
  const uint32_t count = twelve ? get32(cdb + 6) : get16(cdb + 7);
  res.reply = checkRecording(disc, page);
  if (res.reply.check) return res;
  if ((page[2] & 0x0F) == kRaw) return writeRaw(lba, count, data, dataLength, disc, page);
  // Writing must be strictly sequential: each WRITE starts where the previous one ended, or at the
  // disc's next writable address.
  const int32_t expected = pending_ ? pending_->next : disc.nextWritable;
  if (lba != expected) {
    res.reply = badAddress(QString("WRITE at %1, the next writable address is %2").arg(lba).arg(expected));
    return res;
  }
  // A zero-length WRITE at the right address succeeds and creates no pending recording.
  if (count == 0) return res;
  // end is 64-bit, so lba + count cannot overflow before it is compared.
  const int64_t end = int64_t(lba) + count;
  if (end > disc.lastLeadOut) {
    res.reply = badAddress(QString("WRITE up to %1 passes the last possible lead-out %2").arg(end).arg(disc.lastLeadOut));
    return res;
  }
  const bool sao = pending_ && pending_->sao;
  if (sao && end > pending_->layout.leadOut) {
    res.reply = badAddress(QString("WRITE up to %1 passes the lead-out %2").arg(end).arg(pending_->layout.leadOut));
    return res;
  }

  // The bytes the blocks take: one size for a track, the cue entry's for a session.
  int64_t bytes = 0;
  // In a session the size depends on each LBA's cue entry, and forms generated by the drive count
  // 0. For example, 150 such blocks plus 10 blocks of 2352 bytes give 23 520 bytes.
  if (sao) {
    for (int32_t at = lba; at < end; ++at) bytes += bytesPerBlockOfForm(pending_->layout.entryAt(at).dataForm);
  } else {
    bytes = int64_t(blockSizeOf(page[4] & 0x0F)) * count;
  }
  // A length mismatch is reported as an overrun, with no sense data, and nothing is stored.
  if (bytes != dataLength || (bytes > 0 && !data)) {
    res.reply.overrun = true;
    res.reply.note = QString("%1 bytes for %2 blocks of %3 bytes").arg(dataLength).arg(count).arg(bytes);
    return res;
  }

  res.reply = injectedFaults(lba, end);
  if (res.reply.check) return res;

  // A track-at-once recording starts with its first WRITE and takes the test bit, control nibble
  // and disc type from the page in force. A session's pending recording already exists from its
  // cue sheet.
  if (!pending_) {
    Pending p;
    p.test = page[2] & 0x10;
    p.start = p.next = lba;
    p.mode = taoMode(page);
    p.control = page[3] & 0x0F;
    p.discType = page[8];
    p.syncNotReadyLeft = faults_.syncCacheNotReady;
    pending_ = std::move(p);
  }
  Pending& p = *pending_;
  if (!p.test) {
    // Whole sectors first, so that a failure records none of this WRITE.
    std::vector<SectorExtent> before = p.extents;
    const uint8_t* block = data;
    QString error;
    for (int32_t at = lba; at < end; ++at) {
      const CueEntry* entry = sao ? &p.layout.entryAt(at) : nullptr;
      // Generated blocks use no host data, so block does not move on.
      if (entry && bytesPerBlockOfForm(entry->dataForm) == 0) {
        addGenerated(p, at, modeOfForm(entry->dataForm));
        continue;
      }
      uint8_t* sector = storeBlock(p, at, &error);
      if (!sector) {
        // Drops this WRITE's staged sectors and restores the extents. Sectors flushed earlier in
        // this WRITE stay in the file but are no longer referenced.
        staged_ = 0;
        p.extents = before;
        res.reply = writeError(error);
        return res;
      }
      if (entry) {
        saoSector(entry->dataForm, at, block, sector);
        block += bytesPerBlockOfForm(entry->dataForm);
      } else {
        taoSector(page, at, block, sector);
        block += blockSizeOf(page[4] & 0x0F);
      }
    }
    // Readers open the file on their own: what was written must be in it.
    if (!flushStaged(&error)) {
      p.extents = before;
      res.reply = writeError(error);
      return res;
    }
  }
  // next also advances for test writes, so a test run checks addresses and lengths the same way a
  // real one does.
  p.next = static_cast<int32_t>(end);
  if (faults_.slowWriteX > 0) {
    // Time is count / (X × 75) seconds: 75 blocks at 2x give 500 000 µs.
    res.delay = std::chrono::microseconds(static_cast<int64_t>(count * 1e6 / (faults_.slowWriteX * 75.0)));
    res.reply.note = QString("slow writing at %1x: %2 ms").arg(faults_.slowWriteX).arg(res.delay.count() / 1000);
  }
  // The host's time runs from when this WRITE is done, storing and slowing included.
  lastWriteEnd_ = std::chrono::steady_clock::now() + res.delay;
  if (p.test) res.reply.note += (res.reply.note.isEmpty() ? "" : "; ") + QString("test write");
  return res;
}

// Raw disc at once: each frame is 2368 bytes, 2352 of main data followed by 16 of subchannel.
// Frames go through RawRecording, which tells lead-in, program and lead-out apart. Only program
// frames become sectors, while every frame of a real write gets a Q record.
WriteResult DiscWriter::writeRaw(int32_t lba, uint32_t count, const uint8_t* data, uint32_t dataLength,
                                 VirtualDisc& disc, const WriteParametersPage& page) {
  WriteResult res;
  if (!pending_ && disc.status != VirtualDisc::Status::Blank) {
    res.reply = sequenceError("raw writing needs a blank disc");
    return res;
  }
  // Raw frames start exactly at the lead-in the drive reports.
  const int32_t expected = pending_ ? pending_->next : disc.nextLeadIn;
  if (lba != expected) {
    res.reply = badAddress(QString("raw WRITE at %1, the next frame is %2").arg(lba).arg(expected));
    return res;
  }
  if (count == 0) return res;
  const int64_t end = int64_t(lba) + count;
  // Frames may run until a full lead-out past the last possible lead-out start.
  if (end > int64_t(disc.lastLeadOut) + RawRecording::kLeadOutLength) {
    res.reply = badAddress(QString("raw WRITE up to %1 passes the disc's end").arg(end));
    return res;
  }
  // A WRITE may not go past the end of a lead-out already seen in earlier frames.
  if (pending_ && pending_->q.finished(static_cast<int32_t>(end) - 1)) {
    res.reply = badAddress(QString("raw WRITE up to %1 passes the end of the lead-out").arg(end));
    return res;
  }
  constexpr int kBlock = 2368;
  const int64_t bytes = int64_t(kBlock) * count;
  if (bytes != dataLength || !data) {
    res.reply.overrun = true;
    res.reply.note = QString("%1 bytes for %2 blocks of %3 bytes").arg(dataLength).arg(count).arg(kBlock);
    return res;
  }
  res.reply = injectedFaults(lba, end);
  if (res.reply.check) return res;

  if (!pending_) {
    Pending p;
    p.raw = true;
    p.test = page[2] & 0x10;
    p.start = p.next = lba;
    p.syncNotReadyLeft = faults_.syncCacheNotReady;
    pending_ = std::move(p);
  }
  Pending& p = *pending_;
  // Snapshots of the extents and of q. frame() changes q, so a failure can restore both.
  const std::vector<SectorExtent> before = p.extents;
  const RawRecording q = p.q;
  std::vector<uint8_t> records;
  if (!p.test) records.reserve(size_t(count) * 16);
  uint8_t main[2352];
  QString error;
  bool ok = true;
  for (int32_t at = lba; at < end && ok; ++at) {
    const uint8_t* block = data + int64_t(at - lba) * kBlock;
    const uint8_t* sub = block + 2352;
    std::memcpy(main, block, 2352);
    // Data frames arrive scrambled, and descrambling keeps the stored sectors unscrambled like the
    // other write paths.
    if (RawRecording::isData(sub)) qv::ecma130::descramble(main);
    // q is fed even in test writes, so the lead-out and the end of the recording are still found.
    const RawRecording::Area area = p.q.frame(at, sub, main);
    if (p.test) continue;
    uint8_t record[16];
    RawRecording::subqRecord(sub, record);
    records.insert(records.end(), record, record + 16);
    // Lead-in and lead-out frames keep only their Q record.
    if (area != RawRecording::Area::Program) continue;
    uint8_t* sector = storeBlock(p, at, &error);
    if (sector) std::memcpy(sector, main, 2352);
    ok = sector != nullptr;
  }
  if (ok && !p.test) {
    // One Q record per frame from the lead-in start, so a frame's record is at its
    // distance from there.
    ok = open(subq_, subqPath_, &error) && pwriteAll(subq_, records.data(), records.size(), int64_t(lba - p.start) * 16);
    if (!ok && error.isEmpty()) error = "cannot write " + subqPath_;
    // The data flush comes after the subq write; a failure in either rolls back extents and q
    // together.
    ok = ok && flushStaged(&error);
  }
  if (!ok) {
    staged_ = 0;
    p.extents = before;
    p.q = q;
    res.reply = writeError(error);
    return res;
  }
  p.next = static_cast<int32_t>(end);
  const QStringList problems = p.q.takeProblems();
  if (!problems.isEmpty()) res.reply.note = problems.join("; ");
  if (faults_.slowWriteX > 0) {
    res.delay = std::chrono::microseconds(static_cast<int64_t>(count * 1e6 / (faults_.slowWriteX * 75.0)));
    res.reply.note += (res.reply.note.isEmpty() ? "" : "; ") +
                      QString("slow writing at %1x: %2 ms").arg(faults_.slowWriteX).arg(res.delay.count() / 1000);
  }
  lastWriteEnd_ = std::chrono::steady_clock::now() + res.delay;
  if (p.test) res.reply.note += (res.reply.note.isEmpty() ? "" : "; ") + QString("test write");
  return res;
}

// The cue sheet length is a 24-bit field at bytes 6–8 and must fit in the buffer. If a session is
// pending with no blocks written, a new cue sheet replaces it.
WriteResult DiscWriter::sendCueSheet(const uint8_t* cdb, const uint8_t* data, uint32_t dataLength,
                                     const VirtualDisc& disc, const WriteParametersPage& page) {
  WriteResult res;
  const uint32_t length = (uint32_t(cdb[6]) << 16) | (uint32_t(cdb[7]) << 8) | cdb[8];
  if (length > dataLength || (length > 0 && !data)) {
    res.reply.overrun = true;
    res.reply.note = QString("cue sheet of %1 bytes in a buffer of %2").arg(length).arg(dataLength);
    return res;
  }
  if ((page[2] & 0x0F) != kSao) {
    res.reply = sequenceError("the write type in force is not session at once");
    return res;
  }
  if (pending_ && pending_->blocks() > 0) {
    res.reply = sequenceError("a recording is under way");
    return res;
  }
  if (disc.status != VirtualDisc::Status::Blank) {
    res.reply = invalidParameter();
    res.reply.note = "session at once needs a blank disc";
    return res;
  }
  SaoLayout layout;
  QString why;
  if (!parseCueSheet(data, length, layout, &why)) {
    res.reply = invalidParameter();
    res.reply.note = why;
    return res;
  }
  Pending p;
  p.sao = true;
  p.test = page[2] & 0x10;
  // The session's first WRITE must come at the cue sheet's first address.
  p.start = p.next = layout.firstLba();
  p.discType = page[8];
  p.syncNotReadyLeft = faults_.syncCacheNotReady;
  p.layout = std::move(layout);
  res.reply.note = QString("session of %1 entries, lead-out at %2").arg(p.layout.entries.size()).arg(p.layout.leadOut);
  pending_ = std::move(p);
  return res;
}

// Needs a pending track-at-once recording. A track shorter than 300 blocks is rejected with
// 05h/64h/00h and stays pending, so more blocks can be written. A test track is simply dropped.
ScsiReply DiscWriter::closeTrack(VirtualDisc& disc, bool& changed) {
  Pending& p = *pending_;
  if (p.blocks() < kShortestTrack) {
    ScsiReply r = ScsiReply::sense(0x05, 0x64, 0x00);
    r.note = QString("a track of %1 blocks is shorter than %2").arg(p.blocks()).arg(kShortestTrack);
    return r;
  }
  if (p.test) {
    pending_.reset();
    return ScsiReply::good();
  }
  // The first track after a closed session, or on an empty disc, opens a new session at the disc's
  // next lead-in.
  if (disc.sessions.empty() || disc.sessions.back().closed) {
    DiscSession s;
    s.number = static_cast<int>(disc.sessions.size()) + 1;
    s.leadInStart = disc.nextLeadIn;
    s.discType = p.discType;
    s.closed = false;
    disc.sessions.push_back(s);
  }
  DiscTrack t;
  t.number = disc.lastTrackNumber() + 1;
  t.session = disc.sessions.back().number;
  t.mode = p.mode;
  t.control = p.control;
  t.pregap = kTaoPregap;
  t.start = p.start;
  t.length = p.blocks();
  t.runOut = kTaoRunOut;
  disc.tracks.push_back(t);
  // The pregap the drive wrote before the track: silence, or empty sectors of its mode.
  Pending gap;
  // Extents for the pregap blocks in front of the track, generated in the track's mode.
  for (int32_t at = t.pregapStart(); at < t.start; ++at) addGenerated(gap, at, t.mode);
  appendExtents(disc, gap.extents);
  appendExtents(disc, p.extents);
  disc.sessions.back().leadOutStart = t.end() + kTaoRunOut;
  disc.nextWritable = t.end() + kTaoRunOut + kTaoPregap;
  disc.status = VirtualDisc::Status::Appendable;
  disc.kind = VirtualDisc::Kind::Recorded;
  pending_.reset();
  changed = true;
  ScsiReply r;
  r.note = QString("track %1 closed: %2 blocks from %3").arg(t.number).arg(t.length).arg(t.start);
  return r;
}

// Needs the written blocks to reach exactly the cue sheet's lead-out. The session is closed at
// once and the disc becomes complete, so no session can follow a session-at-once recording.
ScsiReply DiscWriter::completeSession(VirtualDisc& disc, bool& changed) {
  Pending& p = *pending_;
  if (p.next != p.layout.leadOut) {
    return sequenceError(QString("written up to %1 of a session ending at %2").arg(p.next).arg(p.layout.leadOut));
  }
  if (p.test) {
    pending_.reset();
    return ScsiReply::good();
  }
  DiscSession s;
  s.number = static_cast<int>(disc.sessions.size()) + 1;
  s.leadInStart = disc.nextLeadIn;
  s.leadOutStart = p.layout.leadOut;
  s.discType = p.discType;
  s.closed = true;
  disc.sessions.push_back(s);
  // The layout's tracks are numbered on from the disc's last track.
  for (const DiscTrack& t : p.layout.tracks(s.number, disc.lastTrackNumber() + 1)) disc.tracks.push_back(t);
  appendExtents(disc, p.extents);
  disc.status = VirtualDisc::Status::Complete;
  disc.kind = VirtualDisc::Kind::Recorded;
  pending_.reset();
  changed = true;
  ScsiReply r;
  r.note = QString("session %1 complete, lead-out at %2").arg(s.number).arg(s.leadOutStart);
  return r;
}

ScsiReply DiscWriter::completeRaw(VirtualDisc& disc, bool& changed) {
  Pending& p = *pending_;
  // leadOut() is INT32_MIN while no lead-out frames have been seen.
  if (!p.q.finished(p.next)) {
    const int32_t leadOut = p.q.leadOut();
    return sequenceError(leadOut == INT32_MIN
                             ? QString("written up to %1, no lead-out yet").arg(p.next)
                             : QString("written up to %1 of a lead-out ending at %2")
                                   .arg(p.next)
                                   .arg(leadOut + RawRecording::kLeadOutLength));
  }
  if (p.test) {
    pending_.reset();
    return ScsiReply::good();
  }
  QStringList problems;
  const std::vector<DiscTrack> tracks = p.q.tracks(1, problems);
  // With no track in the Q data, the recording stays pending and the disc is unchanged.
  if (tracks.empty()) return sequenceError("the frames hold no track");
  DiscSession s;
  s.number = 1;
  s.leadInStart = p.start;
  s.leadOutStart = p.q.leadOut();
  s.discType = p.q.discType();
  s.closed = true;
  disc.sessions.push_back(s);
  disc.tracks.insert(disc.tracks.end(), tracks.begin(), tracks.end());
  appendExtents(disc, p.extents);
  disc.subq = QFileInfo(subqPath_).absoluteFilePath();
  // A frame's Q record is found at (frame − subqStart) × 16 in the subq file.
  disc.subqStart = p.start;
  disc.status = VirtualDisc::Status::Complete;
  disc.kind = VirtualDisc::Kind::Recorded;
  pending_.reset();
  changed = true;
  ScsiReply r;
  r.note = QString("raw session complete: %1 track(s), lead-out at %2").arg(tracks.size()).arg(s.leadOutStart);
  if (!problems.isEmpty()) r.note += "; " + problems.join("; ");
  return r;
}

// The global failure count is checked first, and kAlways (−1) never counts down. Next comes the
// pending recording's not-ready count. With nothing pending the command succeeds. Otherwise a
// session or raw recording is completed and a track is closed.
WriteResult DiscWriter::synchronizeCache(VirtualDisc& disc, const WriteParametersPage&) {
  WriteResult res;
  if (faults_.syncCacheFailures != 0) {
    if (faults_.syncCacheFailures > 0) --faults_.syncCacheFailures;
    res.reply = ScsiReply::sense(0x03, 0x0C, 0x00);
    // The count is shown after the decrement: starting from 2, the first failure reports 1 more.
    res.reply.fault = faults_.syncCacheFailures == WriteFaults::kAlways
                          ? QString("synchronize cache fails always")
                          : QString("synchronize cache failure (%1 more)").arg(faults_.syncCacheFailures);
    return res;
  }
  if (!pending_) return res;
  if (pending_->syncNotReadyLeft > 0) {
    --pending_->syncNotReadyLeft;
    res.reply = ScsiReply::sense(0x02, 0x04, 0x08);
    res.reply.fault = QString("writing in progress (%1 more)").arg(pending_->syncNotReadyLeft);
    return res;
  }
  if (pending_->sao || pending_->raw) {
    res.reply = pending_->raw ? completeRaw(disc, res.discChanged) : completeSession(disc, res.discChanged);
    // A test session changes nothing, so it is never reported as complete.
    res.sessionComplete = res.discChanged;
  } else {
    res.reply = closeTrack(disc, res.discChanged);
  }
  return res;
}

// Function 1 closes the pending track. Function 2 closes the pending track if there is one, then
// the open session. Recordings at once close only through SYNCHRONIZE CACHE.
WriteResult DiscWriter::closeTrackSession(const uint8_t* cdb, VirtualDisc& disc, const WriteParametersPage& page) {
  WriteResult res;
  const int function = cdb[2] & 0x07;
  if (function != 1 && function != 2) {
    res.reply = invalidField();
    return res;
  }
  if (!disc.writable()) {
    res.reply = sequenceError("the disc is complete");
    return res;
  }
  if (pending_ && (pending_->sao || pending_->raw)) {
    res.reply = sequenceError("a disc at once is being written");
    return res;
  }
  if (pending_) {
    res.reply = closeTrack(disc, res.discChanged);
    if (res.reply.check || function == 1) return res;
  } else if (function == 1) {
    return res;
  }
  // The test bit comes from the page in force. The track, if any, was already dropped by
  // closeTrack.
  if (page[2] & 0x10) return res;  // a test write closes nothing
  if (disc.sessions.empty() || disc.sessions.back().closed) {
    res.reply = sequenceError("no open session to close");
    return res;
  }
  DiscSession& s = disc.sessions.back();
  s.closed = true;
  // Multi-session field 3 leaves the disc appendable. If session 1's lead-out starts at 20 000,
  // the next lead-in is 26 750 and the next writable address is 26 750 + 4500 + 150 = 31 400.
  if ((page[3] >> 6) == 3) {
    const int32_t leadOut = s.number == 1 ? kFirstLeadOut : kLaterLeadOut;
    disc.nextLeadIn = s.leadOutStart + leadOut;
    disc.nextWritable = s.leadOutStart + leadOut + kLeadIn + kTaoPregap;
    disc.status = VirtualDisc::Status::Appendable;
  } else {
    disc.status = VirtualDisc::Status::Complete;
  }
  res.discChanged = true;
  res.sessionComplete = true;
  res.reply.note = QString("session %1 closed, disc %2")
                       .arg(s.number)
                       .arg(disc.status == VirtualDisc::Status::Complete ? "complete" : "appendable");
  return res;
}

}  // namespace qv::aspi
