#pragma once
// Reads a sector range of CD audio and delivers only samples that are the disc's, or ends
// with a failure that names a sector.
//
// THE DRIVE
// A read of sectors [lba, lba+n) returns the disc's samples from frame lba*588 on, moved
// by one shift for the whole read that the reader cannot see (a drive that loses its place
// by a few samples; at most kMaxShift frames either way). Across a track's start it shows
// the neighbouring track, as a drive reads on. Where a shifted read reaches beyond the
// disc's first or last frame it shows digital silence (the pre-gap, the lead-out); a read
// whose address lies outside the disc is never asked for. No read is right because of where
// it stands. A read may also fail, and succeed when asked again.
// Nothing in one reading says whether it was shifted. What the reader knows:
//  - content: a reading placed at exactly one place by samples already held stands there,
//    whatever its address said. Samples chained that way are exact relative to each other.
//  - runs: digital silence, DC or a tone shows the same samples at several places (its
//    period) and places nothing. A reading that starts inside a known run and repeats it
//    proves the run goes on to its end, less the largest shift.
//  - addresses: only where content begins after a run longer than one read can span (or at
//    the range's start) does a place rest on addresses: each reading then votes with its
//    address against its place by content.
//
// WHAT THE READER GUARANTEES
// Every sample delivered is the disc's, and a range ends Done only when all of it was
// delivered; otherwise it ends Error (a sector of the range, or after it, that does not
// read after kReadTries tries, named) or Lost (a place the readings do not settle, named by
// the first sector not delivered). A sector before the range that never reads is passed
// over: no read starts before it again. Against the faults of the model:
//  - a clean drive, and one whose sectors fail up to kReadTries - 1 times and then read:
//    exact;
//  - one-shot stretches (each sector shifts the first read that takes it, then reads
//    right) of any length, any number: exact, because votes are reads of one sector and
//    each sector can shift only one of them;
//  - a drive that shifts at most a fifth of its reads at random, by any shift up to
//    kMaxShift: exact, except with a chance below 1 in 100,000 per held segment of ending
//    Lost (the vote below);
//  - a drive that shifts half of its reads by one fixed amount: exact or Lost; the chance
//    that a segment settles on the shifted place is below 1 in 100,000;
//  - one stretch of up to kLongestStretch sectors shifted on every read that covers it:
//    exact or Lost, except where no read of 1 to kReadSectors sectors could show the
//    difference: there the samples are those such reads show.
// A drive that shifts more than half of its reads by one fixed amount s shows every vote
// the disc moved by s, read by a drive that shifts fewer than half of its reads by -s.
// Away from the disc's last sector no reader can tell the two apart; against such a drive
// the reader settles on the moved disc.
//
// HOW: FOUR STATES
//  Follow: the newest proven samples hold an anchor (kAnchorFrames found once within the
//    reach of the shift). Each read starts kMaxShift before the last anchor and is placed
//    by it; what it adds is proven. Where no anchor is unique (a tone begins) and no run is
//    long enough to read inside, a read is placed by all it overlaps: by the one shift at
//    which all of it agrees. A read found off its address is a jitter (reported).
//  Run: the proven samples end in a run that a read placed by the anchor before it cannot
//    cross (longer than kBridgeFrames). Reads start inside the run and continue it; the
//    first that shows something else opens a held segment there.
//  Hold: a segment (HeldSegment) whose place is unknown within +-kMaxShift: its samples
//    stand in the frame of the reading that opened it. It grows by reads placed by its own
//    content until it is closed (runs no read spans, longer than kReadSectors, on both
//    sides, or the disc's edges) or spans kSettleSectors. The range's first segment, with
//    nothing known before it, that closes before it spans (or that the disc's end leaves
//    too short) is read anew from kSettleSectors before the range: a far start. Then it is
//    settled:
//      votes: two-sector reads of the segment, each placed at one place by the whole of
//        what it shows, or at none. A place is taken when its votes minus twice the votes
//        against it reach kVoteLead (a sequential test: a wrong place gains a vote only
//        from a shifted read; at a share of one half it leads by kVoteLead with a chance of
//        at most phi^-kVoteLead = 6e-6; at a fifth the right place gets there within
//        kMaxVotes votes but for a chance of 1e-6). Where a place takes samples no read
//        showed (a run drawn on to the disc's end), the readings over them must also
//        reach kVoteLead among themselves;
//      checks: every sector within 2*kMaxShift of the segment's samples must read as
//        the place says, and so must every read that could span from the segment to the
//        samples before it (a run shorter than a read; shorter than two, a read from the
//        end of the sound before it). A check agrees once one content that fits the place
//        has come back more often than any other (every reading of that read counts, votes
//        and sweeps too): a drive that shifts some reads by the very shift of a stretch
//        shifted on every read beside it shows that stretch's place now and then, and the
//        truth more often. A drive that shifts a fifth of its reads gets there within 61
//        readings but for a chance of 3e-8. The disc's first sectors alone are settled
//        like a vote (their fitting readings less twice the most frequent other reach
//        kVoteLead): a read that comes late there fits wherever the segment's head is
//        drawn, and where a stretch shifted on every read leaves out only those sectors,
//        their readings are all that tell, against a drive that may shift half of them.
//        A read that voted elsewhere is read again until it agrees. The run a segment ends
//        in is checked by reads as long as any, side by side: a read that covers a sector
//        of a stretch shifted on every read is moved as a whole, so it shows the stretch as
//        a read of that sector alone would. A check that never fits (kCheckTries) is a
//        stretch shifted on every read, and one that fits but does not lead, a place the
//        drive does not bear out: Lost;
//      contradiction: a reading that shows anything but the one repeated frame (silence,
//        DC) where every place says that frame, over all the reading could show whatever
//        its shift, is explained by no place: the segment ends Lost (or, at the disc's
//        start, is read anew).
//    A segment spanning kSettleSectors has votes from sectors farther apart than any such
//    stretch: if the stretch covers some of them, the others disagree for good. A closed
//    segment whose every vote and check one stretch covers is shown by every read as it is
//    delivered: no read reaches from it to other content.
//    A settled segment is delivered at once, unless sound may follow within two reads:
//    one that is not closed on its right, or one whose run after it is shorter than two
//    reads, waits (Pending) until that run proves longer than two reads, or until the next
//    segment's checks agree. A stretch shifted on every read that covers it may end in
//    that run, and then reads from there show the next sound moved: the next segment's
//    checks, which read across the run, see that end before the segment is delivered.
//    At the disc's start, its first sectors are also checked alone: a read that comes
//    late there never shows the disc's first frames. A segment there that opens in a run
//    (DC, a tone) takes that run back to the disc's first frame, so that a first read late
//    by whole periods is placed by the segment's content, not by those first sectors.
//  Done, Error, Lost: every call answers the same.
// Memory: at most one held segment of kSettleSectors and one pending one. Each call makes
// at most kReadsPerCall reads, so a caller that tests Cancel between calls is answered soon.
// Cost: a clean drive reads each sector about 1.1 to 1.2 times (reads overlap by twice the
// shift, and a held segment's by four times);
// a segment that must span kSettleSectors to settle reads that far before or after a short
// range, and each segment after a run no read spans costs its votes (kVoteLead reads of
// two sectors at least) and checks.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "ripper/held_segment.h"
#include "ripper/sample_anchor.h"

namespace qv::ripper {

class OverlapReader {
 public:
  // Reads count sectors of 2352 bytes from lba into out; false on failure.
  using ReadFn = std::function<bool(int32_t lba, int count, uint8_t* out)>;

  // Error: a sector could not be read (failedSector). Lost: the drive's readings could
  // not be placed (failedSector: the first sector not delivered).
  enum class Status { Data, Jitter, Done, Error, Lost };

  // Sectors first..last inclusive of the disc's audio, which spans sectors areaFirst to
  // areaEnd - 1 (what the reader takes for the disc: its audio tracks, up to a data track or
  // the lead-out); blockSectors: the most one call delivers.
  OverlapReader(ReadFn read, int32_t first, int32_t last, int blockSectors, int32_t areaFirst, int32_t areaEnd);
  ~OverlapReader();

  // Appends the next samples (whole 4-byte frames; none while a segment is held) to out.
  Status next(std::vector<uint8_t>& out);

  int maxChunkBytes() const { return block_ * kSectorBytes; }
  int percent() const;
  int jitterErrors() const { return jitterErrors_; }
  // The last jitter: the sector read and how far off, in samples, the drive put it (as an
  // unsigned 32-bit value).
  uint32_t lastJitterSector() const { return lastJitterSector_ + uint32_t(origin_); }
  uint32_t lastJitterOffset() const { return lastJitterOffset_; }
  int32_t failedSector() const { return failedSector_ + origin_; }
  int reads() const { return reads_; }         // reads asked of the drive so far
  int longestRead() const { return longest_; }  // the most sectors one read asked for
  // Frames held now (proven, held and pending), for the memory bound.
  int64_t heldFrames() const;

  static constexpr int kSectorBytes = 2352;
  static constexpr int kSectorFrames = 588;
  // The largest shift of a read, in frames: four sectors and a bit, more than a drive that
  // loses a sector or two slides.
  static constexpr int64_t kMaxShift = 2400;
  // The longest read: 150 KB in one command. Each read gives up twice the shift at its
  // ends (it may stand that far off either way), which reads half as long pay for twice as
  // often: silence costs 1.39 reads a sector at 32, 1.16 at 64. A drive that refuses reads
  // this long is read in shorter ones (see stepRecovery). Runs shorter than a read are
  // crossed by a read placed before them; the guarantee speaks of reads up to this.
  static constexpr int kReadSectors = 64;
  // Frames a pattern needs to be found at one place in anything but silence and tones.
  static constexpr int64_t kAnchorFrames = 64;
  // The longest run a read placed by the anchor before it crosses with an anchor's room
  // after it, whatever its shift.
  static constexpr int64_t kBridgeFrames =
      kReadSectors * kSectorFrames - 2 * kMaxShift - 2 * kAnchorFrames - kSectorFrames;
  // A run at least this long cannot show in one read together with the samples on both
  // of its sides.
  static constexpr int64_t kClosingRun = kReadSectors * kSectorFrames;
  // The longest stretch shifted on every read that the guarantee covers (twenty seconds).
  static constexpr int kLongestStretch = 1500;
  // A held segment with samples this far apart is settled without waiting to be closed.
  static constexpr int kSettleSectors = kLongestStretch + 2 * kReadSectors;
  // The vote: a place's votes minus twice those against it (see above).
  static constexpr int kVoteLead = 25;
  static constexpr int kMaxVotes = 400;
  static constexpr int kCheckTries = 11;
  static constexpr int kReadTries = 8;
  // Reads one call makes at most: 128 sectors, half a second at 4x.
  static constexpr int kReadsPerCall = 2;

 private:
  enum class Mode { Start, Follow, Run, Hold, Finished };
  struct Recovery;
  struct Hold;

  // One read of [lba, lba+count) cut to the disc; the result lands in frames_. False when it
  // failed: the reader then recovers (Recovery) before the state's step is asked again.
  bool readSectors(int32_t lba, int count);
  // Reads the first sector of [from, to) not read alone before, alone; false when none is left.
  bool sweepFirst(int32_t from, int32_t to);
  void step();
  void stepRecovery();
  void stepStart();
  void restartFar();
  void farBack();  // where reading begins to learn what stands before the range
  void restart();
  void stepFollow();
  void stepRun();
  void stepHold();
  void growRight();
  void vote();
  void planChecks(int64_t place);
  void unexplained();
  void openSegment(const Reading& r, SegmentContext context);
  SegmentContext contextHere() const;
  // Reads across the end of the proven samples and places the reading by all it overlaps
  // (where no anchor is unique and no run is long enough to read inside); appends what it
  // adds and gives its shift.
  std::optional<int64_t> followByOverlap();
  // Where such a read starts.
  int32_t overlapRead(const FrameSpan& known, int64_t maxShift) const;
  void settle(int64_t place);
  void chooseMode();
  Reading reading() const { return {int64_t(readAt_) * kSectorFrames, frames_.data(), int64_t(frames_.size())}; }
  int64_t deliverableEnd() const;
  bool needMore() const;
  void deliver(std::vector<uint8_t>& out);
  void keepHistory();
  void jitter(int32_t lba, int64_t offset);
  void lose();
  void fail(int32_t sector);

  ReadFn read_;
  // Sectors count from the audio area's first, which stands for the disc's start.
  int32_t origin_;
  int32_t first_, last_, discSectors_;
  int block_;
  int readSectors_ = kReadSectors;  // lowered for a drive that refuses long reads
  int longFailures_ = 0;            // failed reads whose sectors all read alone, none as long read between
  int longFailed_ = INT_MAX;        // the length of the last of them
  int32_t startLba_;                // where reading began: some sectors before the range
  int32_t floor_ = 0;               // no read starts before this: a sector before it never read
  bool farStart_ = false;           // it began far before, to learn what stands before the range
  int earlier_ = 0;                 // times it began a little earlier (see stepHold)
  int restarts_ = 0;                // times the first segment began again
  int sweep_ = 0;                   // sectors still to read alone before it begins
  int64_t next_;                    // the next frame to deliver
  int64_t endFrame_;                // one past the range's last frame
  int64_t discEnd_;                 // one past the disc's last frame
  Mode mode_ = Mode::Start;
  FrameSpan proven_;  // samples proven the disc's
  // Where proven_ stops being known from the start of reading: frames before it are the
  // disc's but what lies before them is not known (a range that starts inside a run).
  int64_t knownFrom_ = INT64_MIN;
  int64_t contentEnd_ = INT64_MIN;  // one past the last proven frame that is not a run
  // Samples of a settled segment that wait (see Pending in the comment above).
  std::optional<int64_t> pendingFrom_;
  int64_t pendingContentEnd_ = 0;
  std::unique_ptr<HeldSegment> held_;
  std::unique_ptr<Hold> hold_;
  std::unique_ptr<Recovery> recovery_;
  std::vector<uint32_t> frames_;
  std::set<int32_t> swept_;  // sectors read alone, whose one-shot faults have fired
  // What each read (its first sector and length) showed while a segment is held or reading
  // begins, until the segment settles: how often each content came back, and whether it
  // fits the place being checked. A check agrees only once its fitting readings lead.
  struct Seen {
    int times = 0;
    bool fits = false;
  };
  std::map<std::pair<int32_t, int>, std::map<uint64_t, Seen>> readings_;
  uint64_t lastContent_ = 0;  // the content of the last read
  int32_t readAt_ = 0;
  int misses_ = 0;     // reads in a row that placed nothing
  int64_t ambiguousAt_ = INT64_MAX;  // an anchor the last read found twice
  std::deque<std::pair<int32_t, int64_t>> jitters_;
  std::optional<Status> terminal_;
  int reads_ = 0, longest_ = 0;
  int jitterErrors_ = 0;
  uint32_t lastJitterSector_ = 0, lastJitterOffset_ = 0;
  int32_t failedSector_ = 0;
};

}  // namespace qv::ripper
