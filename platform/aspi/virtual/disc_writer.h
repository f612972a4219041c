#pragma once
// The writing side of the virtual recorder: WRITE(10)/(12), SEND CUE SHEET,
// SYNCHRONIZE CACHE and CLOSE TRACK/SESSION for track at once and session at once,
// with the write faults a test can inject.
//
// Recorded sectors go, whole (2352 bytes, unscrambled), to the recorder's data file
// ("disc.data"), and the Q of raw frames to "disc.subq" beside it; a track or session becomes part of the disc (tracks, sessions and
// extents of VirtualDisc) only when the drive would have finished it. Until then it is
// pending: a test write keeps only the addresses, so the disc stays as it was.
#include <QFile>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/aspi/virtual/cue_sheet.h"
#include "platform/aspi/virtual/lba_ranges.h"
#include "platform/aspi/virtual/mode_pages.h"
#include "platform/aspi/virtual/raw_recording.h"
#include "platform/aspi/virtual/scsi_reply.h"
#include "platform/aspi/virtual/virtual_disc.h"

namespace qv::aspi {

// Write faults on demand (recorder.ini [faults] or the recorder's test API).
struct WriteFaults {
  static constexpr int kAlways = -1;
  LbaRanges writeErrors;  // a WRITE holding one of these LBAs fails 03h/0Ch/00h
  int syncCacheFailures = 0;      // SYNCHRONIZE CACHE fails 03h/0Ch/00h N times (kAlways)
  int syncCacheNotReady = 0;      // SYNCHRONIZE CACHE of each recording answers 02h/04h/08h N times first
  int underrunMs = 0;             // a WRITE after this long without one fails 03h/0Ch/09h (0: off)
  double slowWriteX = 0;          // WRITEs take as long as at this speed (1x = 75 blocks/s; 0: off)
};

// What is being written right now.
struct RecordingState {
  enum class Kind { None, Track, Session };
  Kind kind = Kind::None;
  bool test = false;
  int32_t nextLba = 0;  // where the next WRITE must start
  int32_t blocks = 0;   // blocks written in the pending track or session
};

struct WriteResult {
  ScsiReply reply;
  bool discChanged = false;      // the disc must be saved
  bool sessionComplete = false;  // a session was completed: time for the export
  std::chrono::microseconds delay{0};  // slow writing: how long the command takes
};

class DiscWriter {
 public:
  // dataPath: the sectors' file; the Q of raw frames goes beside it as "disc.subq".
  explicit DiscWriter(QString dataPath);
  ~DiscWriter();
  DiscWriter(const DiscWriter&) = delete;
  DiscWriter& operator=(const DiscWriter&) = delete;

  WriteResult write(const uint8_t* cdb, const uint8_t* data, uint32_t dataLength, VirtualDisc& disc,
                    const WriteParametersPage& page);
  WriteResult sendCueSheet(const uint8_t* cdb, const uint8_t* data, uint32_t dataLength, const VirtualDisc& disc,
                           const WriteParametersPage& page);
  WriteResult synchronizeCache(VirtualDisc& disc, const WriteParametersPage& page);
  WriteResult closeTrackSession(const uint8_t* cdb, VirtualDisc& disc, const WriteParametersPage& page);

  // The disc was replaced: nothing is pending and the data file is let go.
  void forget();
  RecordingState state(const VirtualDisc& disc) const;
  // A track or session is under way (its WRITEs began, or its cue sheet came).
  bool busy() const { return pending_.has_value(); }
  WriteFaults& faults() { return faults_; }
  const WriteFaults& faults() const { return faults_; }

 private:
  struct Pending {
    bool sao = false;
    bool raw = false;
    bool test = false;
    int32_t start = 0;  // first LBA the host writes
    int32_t next = 0;   // the next LBA it must write
    TrackMode mode = TrackMode::Audio;
    uint8_t control = 0;
    uint8_t discType = 0;
    SaoLayout layout;   // session at once
    RawRecording q;     // raw disc at once
    std::vector<SectorExtent> extents;
    int syncNotReadyLeft = 0;
    int32_t blocks() const { return next - start; }
  };

  ScsiReply checkRecording(const VirtualDisc& disc, const WriteParametersPage& page) const;
  ScsiReply injectedFaults(int32_t lba, int64_t end);
  WriteResult writeRaw(int32_t lba, uint32_t count, const uint8_t* data, uint32_t dataLength, VirtualDisc& disc,
                       const WriteParametersPage& page);
  ScsiReply completeRaw(VirtualDisc& disc, bool& changed);
  bool open(int& fd, const QString& path, QString* error);
  void closeFiles();
  ScsiReply closeTrack(VirtualDisc& disc, bool& changed);
  ScsiReply completeSession(VirtualDisc& disc, bool& changed);
  // Room for the whole sector of `lba` in the data file, filled by the caller and put
  // in the file by flushStaged; null when the file cannot take it.
  uint8_t* storeBlock(Pending& p, int32_t lba, QString* error);
  bool flushStaged(QString* error);
  void addGenerated(Pending& p, int32_t lba, TrackMode mode);

  QString dataPath_;
  QString subqPath_;
  int data_ = -1;
  // Where the next block goes in data_ (its end), or -1 until it is read from the file.
  int64_t dataEnd_ = -1;
  // The sectors of the WRITE being served, put in the file with one call: a sector at
  // a time costs a call each and the page cache's work for each.
  static constexpr size_t kStagedBytes = size_t(1) << 20;
  std::unique_ptr<uint8_t[]> stage_;
  size_t staged_ = 0;  // bytes in stage_
  int subq_ = -1;
  std::optional<Pending> pending_;
  WriteFaults faults_;
  std::chrono::steady_clock::time_point lastWriteEnd_{};
};

}  // namespace qv::aspi
