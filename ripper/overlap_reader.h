#pragma once
// Reads a sector range of CD audio and delivers only samples that are the disc's. A drive
// may return any read a few frames (up to kMaxShift) away from where it was asked to, and
// nothing in one reading says whether it did; so a reading is taken only as far as
// something proves it (see sample_anchor.h):
//  - samples already proven, found exactly once among every place the drive's shift could
//    put them, place a reading wherever the drive put it: every read starts kMaxShift and
//    an anchor before the proven end, and goes on a block past it;
//  - silence, DC or a steady tone that runs on is continued by readings that repeat it;
//  - a run too recent to reach across is placed by an anchor just before it, with one long
//    read back to it;
//  - what nothing proves (the range's first sound, sound after a silence or tone longer than
//    a long read) is held until the readings of many windows agree where it stands (see
//    held_segment.h). Agreement proves nothing against a stretch that the drive shifts on
//    every read covering it, when every agreeing reading covers it: such samples stay
//    provisional, not delivered, until a reading past those readings stands at its
//    address, or one spanning them and the next held segment agrees with both (see
//    provisional_). Silence settled at the disc's first or last sectors waits likewise for
//    one read across it (see confirmEdgeRun).
// Readings that contradict what is known are read again; a drive whose readings never settle
// ends the range as Lost at the sector where the samples stop, a sector that cannot be read
// as Error. Every loop is bounded.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ripper/held_segment.h"
#include "ripper/sample_anchor.h"

namespace qv::ripper {

class OverlapReader {
 public:
  // Reads count sectors of 2352 bytes from lba into out; false on failure. The reader may
  // ask for sectors a little outside its range (for room around its anchors) and takes a
  // refusal there as the edge of the disc.
  using ReadFn = std::function<bool(int32_t lba, int count, uint8_t* out)>;

  // Error: a sector could not be read (failedSector). Lost: the drive's readings could
  // not be placed (failedSector is where the samples stop).
  enum class Status { Data, Jitter, Done, Error, Lost };

  // first..last inclusive; blockSectors: the most one call delivers.
  OverlapReader(ReadFn read, int32_t first, int32_t last, int blockSectors);

  // Appends the next samples (whole 4-byte frames, possibly none while samples are held) to
  // out. After Error or Lost every call answers the same.
  Status next(std::vector<uint8_t>& out);

  // The largest number of bytes one call delivers.
  int maxChunkBytes() const { return block_ * kSectorBytes; }
  int percent() const;
  int jitterErrors() const { return jitterErrors_; }
  // The last jitter: where the block was read (sector) and how far off, in samples, the
  // drive put it (as an unsigned 32-bit value; 0 when the reading could not be placed).
  uint32_t lastJitterSector() const { return lastJitterSector_; }
  uint32_t lastJitterOffset() const { return lastJitterOffset_; }
  int32_t failedSector() const { return failedSector_; }
  // Reads asked of the drive so far.
  int reads() const { return reads_; }

  static constexpr int kSectorBytes = 2352;
  static constexpr int kSectorFrames = 588;
  // The largest shift of a read, in frames, that the proofs cover (four sectors and a bit).
  static constexpr int64_t kMaxShift = 2400;
  static constexpr int64_t kAnchorFrames = 64;  // unique in any audio but silence and tones
  // Every read starts this many sectors before the proven end: room for the shift and an
  // anchor of up to kWideAnchor frames.
  static constexpr int kLeadSectors = 5;
  static constexpr int64_t kWideAnchor = kLeadSectors * kSectorFrames - kMaxShift;
  static constexpr int64_t kMaxPeriod = 2400;  // the longest tone period continued
  static constexpr int kLongSectors = 192;     // the longest read back to an anchor
  static constexpr int kTries = 4;             // reads of a failing block
  static constexpr int kMisses = 8;            // readings in a row that place nothing
  static constexpr int kHeldReads = 1500;      // readings of one held segment
  static constexpr int64_t kHeldMaxFrames = 1200 * int64_t(kSectorFrames);
  // Sectors past the proven end compared with short reads when no agreeing window starts
  // there (a shift of twice kMaxShift either way, and a sector), and reads of each: a
  // drive that shifts a fifth of its reads at random fails them all once in 10^7.
  static constexpr int kCheckSectors = int(4 * kMaxShift / kSectorFrames) + 2;
  static constexpr int kCheckReads = 10;

 private:
  // One step on from what is known, in the frame of `known` (the disc, or a held segment)
  // where readings are at most `margin` off.
  struct Step {
    // Displaced: placed away from its address while that is not taken (see provisional_).
    enum Kind { Placed, Continued, Missing, Displaced, Stuck, Failed } kind;
    int32_t lba = 0;
    int64_t shift = 0;
  };
  Step extend(FrameSpan& known, int64_t margin);
  Step continueRun(FrameSpan& known, int64_t margin, int64_t period, int64_t runStart);
  Step reachBack(FrameSpan& known, int64_t margin, int64_t anchor);
  Step take(FrameSpan& known, const Step& placed);

  Status stepProven();
  Status openStart();
  Status settleEdge(bool atStart);
  // A run settled at the disc's edge by agreeing readings, to be confirmed.
  struct EdgeRun {
    bool atStart = false;
    uint32_t value = 0;
    int64_t scanned = 0;  // at the start: how far the proven samples are known to repeat it
    int tries = 0;
    bool pastRunShown = false;  // at the start: long reads showed what follows a long run
  };
  // The run settled at the disc's edge, until one read reaching across it stands where it
  // was asked (nothing while the run is still the newest proven samples); see settleEdge.
  std::optional<Status> confirmEdgeRun(std::optional<EdgeRun>& run);
  Status acceptEdgeRun(std::optional<EdgeRun>& run);
  // Proven samples that may be delivered: none of a run at the disc's start not yet
  // confirmed, nor any from where provisional samples begin.
  int64_t deliverableEnd() const {
    if (startRun_) return next_;
    return provisional_ ? std::min(proven_.end(), provisional_->from) : proven_.end();
  }
  void makeProvisional(int64_t from, int32_t confirmAfter);
  // Whether one reading spanning the provisional samples and the new ones from `from` on
  // agrees with both where the new ones place it; nothing when it does, or when the reading
  // cannot tell or nothing new came (they stay provisional), or when no reading can span
  // them (they stay provisional until the range's end: see Provisional::unlinked).
  std::optional<Status> bridgeProvisional(int64_t from);
  // At the range's end, when nothing reads on past it: whether long reads show the
  // provisional samples at their address; nothing when they do (they are taken).
  std::optional<Status> confirmProvisional();
  // The disc's last sector, when it lies within the probes' reach past the range's end (a
  // little more than a long read).
  std::optional<int32_t> discEnd();
  // Whether the read [lba, lba+count) shows the proven samples where it was asked, within
  // as many readings as it has sectors and kCheckReads.
  bool showsProven(int32_t lba, int count);
  Status settleStartSound();
  Status openHeld();
  Status stepHeld();
  Status gatherVote();
  // An anchor of the held samples that a window at address can place, or -1.
  int64_t heldAnchor(int64_t address, int64_t length) const;
  Status decide(int64_t shift);
  // Whether the decided held samples are shown by short reads past the proven end.
  bool agreesPastEdge(int64_t shift);
  Status heldPlaced(int32_t lba, int64_t shift, bool sample = true);

  // Reads the window [lba, lba+count) into frames_; cuts a window that reaches outside the
  // range when the drive refuses it there. Refused: nothing of the window can be read and it
  // lies outside the range; Failed: a sector of the range cannot be read (failedSector_).
  enum class ReadResult { Read, Refused, Failed };
  ReadResult readWindow(int32_t lba, int count);
  bool tryRead(int32_t lba, int count);
  Reading reading() const { return {readLba_ * int64_t(kSectorFrames), frames_.data(), int64_t(frames_.size())}; }
  void deliver(std::vector<uint8_t>& out);
  void keepHistory();
  Status jitter(int32_t lba, int64_t offset);
  Status lost(int64_t frame);
  Status failed();

  ReadFn read_;
  int32_t first_, last_;
  int block_;
  int readSectors_;
  int64_t next_;      // the absolute frame to deliver next
  int64_t endFrame_;  // one past the last frame of the range
  FrameSpan proven_;  // samples proven the disc's, up to where the proof reaches
  HeldSegment held_;
  std::vector<uint8_t> probe_;
  std::vector<uint32_t> frames_;  // the last reading
  int32_t readLba_ = 0;
  bool longRefused_ = false;  // the drive refuses reads longer than a block
  // The drive refused sectors before (after) the range: the edge of the disc.
  bool beforeRefused_ = false, afterRefused_ = false;
  bool discEndProbed_ = false;
  std::optional<int32_t> discEnd_;  // see discEnd()
  int misses_ = 0;
  int barrenDecisions_ = 0;  // held places decided in a row that added no samples
  int edgeReadings_ = 0;     // readings of the disc's edge that agree so far
  int64_t edgeLength_ = 0;   // the shortest silence they show
  uint32_t edgeValue_ = 0;   // and its sample
  std::optional<EdgeRun> startRun_, endRun_;
  // Sound at the disc's start too short to hold: readings of its edge window so far.
  struct StartSound {
    std::vector<uint32_t> frames;  // the latest reading
    int same = 0;                  // readings in a row that showed it
    int tries = 0;
  };
  std::optional<StartSound> startSound_;
  // A held segment's place rests on the agreement of its readings, and a stretch of sectors
  // that the drive shifts on every read covering it shifts all of those readings alike when
  // every one covers it; the samples proven on from them, through anchors in them, follow
  // the same wrong place. Such samples are provisional: not delivered until a reading that
  // starts past confirmAfter is found at its address. A stretch of up to kLongSectors that
  // covers the earliest agreeing reading ends before confirmAfter, so that reading is not
  // shifted by it. While they are provisional, a reading found elsewhere is read again
  // rather than followed: the drive's fault passes, or the reading keeps standing where it
  // is, which says the held place was wrong, and the range ends as Lost. The next held
  // segment must agree with them through one reading spanning both (bridgeProvisional); at
  // the range's end, long reads must show them at their address (confirmProvisional).
  struct Provisional {
    int64_t from = 0;
    int32_t confirmAfter = 0;
    int displaced = 0;  // readings of the window now being read found elsewhere
    // A later held segment that no reading ties to them (a run longer than a long read
    // between): readings past confirmAfter stand on that segment, not on them, and only the
    // reads back over them at the range's end confirm them.
    bool unlinked = false;
  };
  std::optional<Provisional> provisional_;
  std::optional<Status> terminal_;
  std::deque<std::pair<int32_t, int64_t>> heldJitters_;  // found off in a held segment, to report
  int reads_ = 0;
  int jitterErrors_ = 0;
  uint32_t lastJitterSector_ = 0, lastJitterOffset_ = 0;
  int32_t failedSector_ = 0;
};

}  // namespace qv::ripper
