#include "ripper/overlap_reader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace qv::ripper {

namespace {

constexpr int64_t kFrames = OverlapReader::kSectorFrames;
constexpr int64_t kShift = OverlapReader::kMaxShift;
constexpr int64_t kAnchor = OverlapReader::kAnchorFrames;
// A segment's readings stand up to a shift either way from its own frame, which itself
// stands up to a shift from the disc: placing in it searches twice as far.
constexpr int64_t kHeldShift = 2 * kShift;
// The longest period of a run: a pattern that repeats within the search for a read's place
// places nothing.
constexpr int64_t kRunPeriod = 2 * kShift;
constexpr int64_t kRunFrames = 64;  // a run repeats its period at least this long
// Reads in a row that place nothing before the range is Lost: under the drive's model a
// read always holds its anchor; these are reads that came back shorter than asked or
// anchors copied just past the known samples.
constexpr int kMisses = 12;
// Reads of a held segment's own sectors before it is Lost: growing it to its settling
// span, the vote, and the checks with their tries.
constexpr int kHeldReads = 2 * OverlapReader::kSettleSectors + 4 * OverlapReader::kMaxVotes;
// Vote reads: windows at the content's first and last sectors and as many between. Two
// sectors: content whose edge meets a sector's edge shows in one of them.
constexpr int kVoteSectors = 32;
constexpr int kVoteWindow = 2;
// Readings of one check at most: where four in five of its readings fit (a drive that
// shifts a fifth of its reads, all by one amount), those that fit lead within this many
// but for a chance of 3e-8, even after a one-shot fault there.
constexpr int kCheckReads = 61;
// How far back the start of reading moves, at most, to learn what stands before the range.
// The shortest read the reader makes: a segment's anchor with twice the shift either side.
constexpr int kShortestRead = int((4 * OverlapReader::kMaxShift + 2 * OverlapReader::kAnchorFrames) /
                                  OverlapReader::kSectorFrames) + 3;

int32_t sectorOf(int64_t frame) { return int32_t(frame >= 0 ? frame / kFrames : -((-frame + kFrames - 1) / kFrames)); }

// Frames [from, to) of the run that ends `known` with `period`, drawn on.
void drawRun(FrameSpan& known, int64_t period, int64_t to) {
  while (known.end() < to) known.push_back(known[known.end() - period]);
}

// Whether the reading's first frames go on the run of `period` that ends `known`, at any
// phase: a read that starts inside the run shows it.
bool continuesRun(const FrameSpan& known, int64_t period, const Reading& r) {
  const int64_t check = std::min(r.count, period + kRunFrames);
  const int64_t base = known.end() - period;
  for (int64_t j = 0; j < period; ++j) {
    if (known[base + j] != r.frames[0]) continue;
    bool same = true;
    for (int64_t i = 1; i < check && same; ++i) same = r.frames[i] == known[base + (j + i) % period];
    if (same) return true;
  }
  return false;
}

// The anchor a read placed by it starts from: the latest in [lo, before] whose pattern does
// not lie wholly inside the run the known samples end in (that run may go on past them,
// copies and all); -1 when there is none.
int64_t anchorFor(const FrameSpan& known, int64_t lo, int64_t before, int64_t reach) {
  int64_t from = std::min(known.end() - kAnchor, before);
  if (const int64_t q = tailPeriod(known, kRunPeriod, kRunFrames)) from = std::min(from, periodicRunStart(known, q) - 1);
  return lo <= from ? findAnchor(known, from, lo, kAnchor, reach) : -1;
}

// Places the reading by the latest anchor at or before x (x first) that it shows once;
// `at` is the anchor tried last. A reading that shows x twice (a tone begins just before
// the known samples end, and goes on in the reading) may still show an earlier anchor,
// the edge where the tone begins, once.
Placement placeByLatestAnchor(const FrameSpan& known, int64_t x, int64_t lo, const Reading& r, int64_t maxShift,
                              int64_t& at) {
  Placement p;
  for (int tries = 0; x >= 0 && tries < 256; ++tries) {
    at = x;
    p = placeByAnchor(known, x, kAnchor, r, maxShift);
    if (p.kind != PlaceKind::Ambiguous) return p;
    // Earlier anchors need the reading to start a shift before them.
    const int64_t floor = std::max(lo, r.address + maxShift);
    x = x - 1 >= floor ? findAnchor(known, x - 1, floor, kAnchor, 2 * maxShift) : -1;
  }
  return p;
}

}  // namespace

struct OverlapReader::Recovery {
  int32_t lba = 0;  // the read that failed
  int count = 0;
  int32_t at = 0;  // the sector being read alone
  int tries = 0;   // its failures read alone
  bool anyFailed = false;
};

// A held segment's progress: growing to be closed or to span, then the vote and checks.
struct OverlapReader::Hold {
  bool leftClosed = false, rightClosed = false, spanning = false;
  int64_t ambiguousAt = INT64_MAX;  // an anchor the last read found twice
  // Content shows after the run it ends in, nearer than a read spans: settled now, it
  // waits for the next segment (Pending).
  bool trigger = false;
  bool voting = false;
  int reads = 0, misses = 0;
  std::vector<int32_t> voteSectors;
  size_t nextVote = 0, nextTarget = 0;
  bool targeted = false;  // the next vote goes to a window that tells the leader from its rival
  int reopened = 0;         // times the run taken to reach the disc's end was not there
  std::map<int32_t, int> fitsNone;  // per vote window: its last votes in a row that fit no place
  struct Counted {
    int32_t sector;
    HeldSegment::Vote vote;
  };
  std::vector<Counted> votes;
  std::optional<int64_t> checkedFor;
  struct Check {
    int32_t lba;
    int count;
    // Settled like a vote (see planChecks, at the disc's start): its fitting readings less
    // twice the most frequent other must reach kVoteLead.
    bool voted = false;
    int tries = 0;  // its readings that did not fit
    int reads = 0;  // and all of them
    int32_t sweep = -1;  // the next sector read alone before trying again (one-shot faults)
  };
  std::deque<Check> checks;
  std::vector<std::pair<int32_t, int64_t>> placed;  // reads placed in the segment: sector, place they stand for
  // Where most of those reads say the segment stands.
  int64_t usualPlace() const {
    std::map<int64_t, int> said;
    for (const auto& [lba, stood] : placed) ++said[stood];
    int64_t place = 0;
    for (int most = 0; const auto& [p, n] : said)
      if (n > most) most = n, place = p;
    return place;
  }
};

OverlapReader::OverlapReader(ReadFn read, int32_t first, int32_t last, int blockSectors, int32_t areaFirst,
                             int32_t areaEnd)
    : read_(std::move(read)),
      origin_(std::min(areaFirst, first)),
      first_(first - origin_),
      last_(last - origin_),
      discSectors_(std::max(areaEnd, last + 1) - origin_),
      block_(std::max(blockSectors, 1)),
      startLba_(std::max<int32_t>(0, first_ - int32_t((kShift + kFrames - 1) / kFrames) - 5)),
      next_(int64_t(first_) * kSectorFrames),
      endFrame_((int64_t(last_) + 1) * kSectorFrames),
      discEnd_(int64_t(discSectors_) * kSectorFrames) {}

OverlapReader::~OverlapReader() = default;

int OverlapReader::percent() const {
  const int64_t total = endFrame_ - int64_t(first_) * kSectorFrames;
  if (total <= 0) return 100;
  return int((next_ - int64_t(first_) * kSectorFrames) * 100 / total);
}

int64_t OverlapReader::heldFrames() const {
  int64_t n = proven_.size();
  if (held_) n += held_->frames().size() + (held_->extentEnd() - held_->frames().start);
  return n;
}

// ---- calls -------------------------------------------------------------------------------

OverlapReader::Status OverlapReader::next(std::vector<uint8_t>& out) {
  if (terminal_) return *terminal_;
  int reads = 0, idle = 0;
  for (;;) {
    if (!jitters_.empty()) {
      const auto [lba, offset] = jitters_.front();
      jitters_.pop_front();
      ++jitterErrors_;
      lastJitterSector_ = uint32_t(lba);
      lastJitterOffset_ = uint32_t(int32_t(offset));
      return Status::Jitter;
    }
    if (next_ >= endFrame_) return *(terminal_ = Status::Done);
    // Samples proven only from after the next one to deliver: reading could not begin early
    // enough (a sector before the range that never reads stops it there), and no read
    // places what stands between.
    if (proven_.start > next_) {
      lose();
      return *terminal_;
    }
    if (deliverableEnd() > next_) {
      deliver(out);
      return Status::Data;
    }
    if (reads >= kReadsPerCall) return Status::Data;
    const int before = reads_;
    step();
    if (terminal_) return *terminal_;
    if (reads_ == before) {
      // A step that only changed state; a few in a row at most, or the state machine is
      // going round in circles.
      if (++idle > 16) {
        lose();
        return *terminal_;
      }
    } else {
      idle = 0;
      reads += reads_ - before;
    }
  }
}

int64_t OverlapReader::deliverableEnd() const {
  int64_t end = proven_.end();
  if (pendingFrom_) end = std::min(end, *pendingFrom_);
  return end;
}

bool OverlapReader::needMore() const { return proven_.end() < endFrame_ || pendingFrom_.has_value(); }

void OverlapReader::deliver(std::vector<uint8_t>& out) {
  const int64_t frames = std::min({int64_t(block_) * kSectorFrames, deliverableEnd() - next_, endFrame_ - next_});
  if (frames <= 0) return;
  const auto* from = reinterpret_cast<const uint8_t*>(proven_.at(next_));
  out.insert(out.end(), from, from + frames * 4);
  next_ += frames;
  keepHistory();
}

void OverlapReader::keepHistory() {
  // What a segment opened next needs before it: the samples a read crossing to it shows,
  // and an anchor's search before them.
  const int64_t keep = int64_t(2 * kReadSectors + 16) * kSectorFrames + 4 * kShift;
  const int64_t from = std::min(next_, proven_.end() - keep);
  if (from - proven_.start >= keep) proven_.dropBefore(from);
}

void OverlapReader::jitter(int32_t lba, int64_t offset) {
  // What the drive does past the range is the next track's, not this one's.
  if (lba > last_ || offset == 0) return;
  if (jitters_.size() < 4096) jitters_.emplace_back(lba, offset);
}

void OverlapReader::lose() {
  failedSector_ = std::clamp(sectorOf(next_), first_, last_);
  terminal_ = Status::Lost;
  mode_ = Mode::Finished;
}

void OverlapReader::fail(int32_t sector) {
  // A sector before the range that does not read is not the range's: reading begins after
  // it, taking what stands before the range as known from there on.
  // No read reaches back to it again (one that would is moved on past it).
  if (sector < first_) {
    recovery_.reset();
    floor_ = std::max(floor_, sector + 1);
    if (sector < startLba_) return;  // a read that reached back from where reading began
    startLba_ = sector + 1;
    farStart_ = true;
    sweep_ = 0;
    return restart();
  }
  failedSector_ = sector;
  terminal_ = Status::Error;
  mode_ = Mode::Finished;
}

// ---- reading -----------------------------------------------------------------------------

bool OverlapReader::readSectors(int32_t lba, int count) {
  lba = std::max(lba, floor_);
  count = std::min(count, discSectors_ - lba);
  if (count <= 0) return false;
  frames_.resize(size_t(count) * kSectorFrames);
  ++reads_;
  longest_ = std::max(longest_, count);
  if (read_(lba + origin_, count, reinterpret_cast<uint8_t*>(frames_.data()))) {
    readAt_ = lba;
    // A drive that takes a read this long does not refuse long reads: what failed before
    // was sectors that fail a few times (each of them looks the same the first time).
    if (count >= longFailed_) longFailures_ = 0;
    if (mode_ == Mode::Start || mode_ == Mode::Hold) {
      lastContent_ = FrameHash::whole(frames_.data(), int64_t(frames_.size()));
      ++readings_[{lba, count}][lastContent_].times;
    }
    return true;
  }
  recovery_ = std::make_unique<Recovery>();
  recovery_->lba = recovery_->at = lba;
  recovery_->count = count;
  return false;
}

void OverlapReader::stepRecovery() {
  Recovery& r = *recovery_;
  if (r.at >= r.lba + r.count) {
    // Every sector reads alone, twice, and no read as long succeeded between: the drive
    // takes no read this long (a sector that failed once and then read looks the same the
    // first time). Reads shorter than this leave no room for the shift around an anchor.
    if (r.anyFailed) {
      longFailures_ = 0;
    } else {
      longFailed_ = r.count;
      if (++longFailures_ >= 2) {
        if (r.count <= kShortestRead) return fail(r.lba);
        // A quarter shorter each time: a limit of 120 KB or 64 KB (common for USB and old
        // adapters) is found within a few steps, each costing a read of every sector alone.
        readSectors_ = std::max(kShortestRead, r.count * 3 / 4);
        longFailures_ = 0;
      }
    }
    recovery_.reset();
    return;
  }
  std::vector<uint32_t> one(kSectorFrames);
  ++reads_;
  if (read_(r.at + origin_, 1, reinterpret_cast<uint8_t*>(one.data()))) {
    ++r.at;
    r.tries = 0;
    return;
  }
  r.anyFailed = true;
  // The read that failed counts as the sector's first try.
  if (++r.tries >= kReadTries - 1) fail(r.at);
}

bool OverlapReader::sweepFirst(int32_t from, int32_t to) {
  for (int32_t y = std::max(from, 0); y < std::min(to, discSectors_); ++y)
    if (swept_.insert(y).second) {
      readSectors(y, 1);
      return true;
    }
  return false;
}

void OverlapReader::step() {
  if (recovery_) return stepRecovery();
  switch (mode_) {
    case Mode::Start: return stepStart();
    case Mode::Follow: return stepFollow();
    case Mode::Run: return stepRun();
    case Mode::Hold: return stepHold();
    case Mode::Finished: return;
  }
}

// ---- the range's start -------------------------------------------------------------------

void OverlapReader::stepStart() {
  if (sweep_ > 0) {
    readSectors(startLba_ + --sweep_, 1);
    return;
  }
  if (!readSectors(startLba_, readSectors_)) return;
  const Reading r = reading();
  if (readAt_ == 0) {
    // Silence stands before the disc's first frame, and the reads show it.
    SegmentContext c;
    c.known = true;
    c.before = FrameSpan(-int64_t(kReadSectors) * kFrames - 4 * kShift,
                         std::vector<uint32_t>(size_t(kReadSectors * kFrames + 4 * kShift), 0u));
    c.runPeriod = 1;
    c.discEnd = discEnd_;
    c.atDiscStart = true;
    openSegment(r, std::move(c));
    // A read that opens in a run (DC, a tone) may have come late by up to the largest
    // shift: the run is taken to go back to the disc's first frame. Were silence taken there
    // instead, the reads of the disc's first sectors would fit only the read's own place,
    // and outvote the true one where the read came late by whole periods. A read there that
    // shows otherwise fits no place, and the segment begins again.
    const int64_t q = headPeriod(held_->frames(), kRunPeriod, kRunFrames);
    if (q > 0 && !(q == 1 && r.frames[0] == 0)) held_->drawHead(q);
    return;
  }
  if (periodicPrefix(r, 1) == r.count) {
    // One repeated frame (silence, DC) shows the same wherever the read stands: it holds
    // all but its first and last shift's worth.
    proven_ = FrameSpan(r.address + kShift, std::vector<uint32_t>(r.frames + kShift, r.frames + r.count - kShift));
    knownFrom_ = proven_.start;
    contentEnd_ = knownFrom_;  // what stands before it is not known
    mode_ = Mode::Run;
    return;
  }
  SegmentContext c;
  c.discEnd = discEnd_;
  openSegment(r, std::move(c));
}

void OverlapReader::restartFar() {
  if (farStart_) return lose();
  // Far enough back that no stretch the guarantee covers reaches from there to the range:
  // a segment read there that is placed wrongly disagrees with the segments read on from
  // it before the range, or a run no read spans lies between.
  // The reads of the segment now given up that stood apart from most of them were jitters
  // all the same; the drive need not repeat them (a fault that shifts one read only).
  if (hold_) {
    const int64_t most = hold_->usualPlace();
    for (const auto& [lba, stood] : hold_->placed) jitter(lba, most - stood);
  }
  farBack();
  restart();
}

void OverlapReader::farBack() {
  farStart_ = true;
  startLba_ = std::max(floor_, first_ - kSettleSectors - kReadSectors - 10);
}

void OverlapReader::restart() {
  proven_ = FrameSpan();
  knownFrom_ = contentEnd_ = INT64_MIN;
  pendingFrom_.reset();
  held_.reset();
  hold_.reset();
  misses_ = 0;
  mode_ = Mode::Start;
}

// ---- proven samples ----------------------------------------------------------------------

void OverlapReader::chooseMode() {
  const int64_t end = proven_.end();
  // The read from an anchor starts a shift before it and must reach past the end.
  const int64_t reach = int64_t(readSectors_) * kFrames - 2 * kShift - kFrames - kAnchor;
  const int64_t lo = std::max(proven_.start + kShift, end - reach);
  if (anchorFor(proven_, lo, INT64_MAX, 2 * kShift) >= 0) {
    mode_ = Mode::Follow;
    return;
  }
  mode_ = Mode::Run;
  if (const int64_t q = tailPeriod(proven_, kRunPeriod, kRunFrames)) {
    const int64_t runStart = periodicRunStart(proven_, q);
    if (runStart > proven_.start) contentEnd_ = std::max(contentEnd_, runStart);
  }
}

void OverlapReader::stepFollow() {
  if (!needMore()) return;
  const int64_t end = proven_.end();
  const int64_t reach = int64_t(readSectors_) * kFrames - 2 * kShift - kFrames - kAnchor;
  const int64_t lo = std::max(proven_.start + kShift, end - reach);
  // After a read that found the anchor twice, one before it. Near the disc's end, one that a
  // read early by the largest shift still holds.
  int64_t x = anchorFor(proven_, lo, std::min(ambiguousAt_ - 1, discEnd_ - kShift - kAnchor), 2 * kShift);
  // Content in the disc's last frames: an anchor there, which only reads not early hold.
  if (x < 0 && tailPeriod(proven_, kRunPeriod, kRunFrames) == 0) x = anchorFor(proven_, lo, ambiguousAt_ - 1, 2 * kShift);
  if (x < 0) {
    misses_ = 0;
    ambiguousAt_ = INT64_MAX;
    return chooseMode();
  }
  if (!readSectors(sectorOf(x - kShift), readSectors_)) return;
  const Reading r = reading();
  int64_t used = x;
  Placement p = placeByLatestAnchor(proven_, x, lo, r, kShift, used);
  // The anchor repeats in the reading (a tone begins just before the samples end): all the
  // reading overlaps may still place it.
  if (p.kind == PlaceKind::Ambiguous) {
    const Placement all = placeByOverlap(proven_, r, kShift);
    if (all.kind == PlaceKind::Placed) p = all;
  }
  const int64_t first = end - (r.address + p.shift);  // the reading's first new frame
  if (p.kind == PlaceKind::Placed && first < r.count) {
    proven_.append(r.frames + first, r.count - first);
    misses_ = 0;
    ambiguousAt_ = INT64_MAX;
    jitter(readAt_, p.shift);
    return;
  }
  if (p.kind == PlaceKind::Ambiguous) ambiguousAt_ = used;
  // A read that adds nothing at the disc's end (early by its shift) or could not be placed.
  if (++misses_ > kMisses) lose();
}

void OverlapReader::stepRun() {
  const int64_t end = proven_.end();
  // A run of silence or DC that no read spans ends what the waiting segment's place decides;
  // a tone's phase is decided by it however long it goes on.
  // Sound that follows within two reads may show the end of a stretch shifted on every read
  // that covers the waiting segment (see settle).
  if (pendingFrom_ && end - pendingContentEnd_ >= 2 * kClosingRun && tailPeriod(proven_, kRunPeriod, kRunFrames) == 1)
    pendingFrom_.reset();
  if (!needMore()) return;
  const int64_t q = tailPeriod(proven_, kRunPeriod, kRunFrames);
  // The read's first period lies inside the known run whatever its shift; a run too short
  // for that is crossed by a read placed by all it overlaps.
  const int32_t lba = sectorOf(end - kShift - q);
  if (q == 0 || int64_t(lba) * kFrames - kShift < periodicRunStart(proven_, q)) {
    if (const std::optional<int64_t> shift = followByOverlap()) jitter(readAt_, *shift);
    return;
  }
  const int count = std::min(readSectors_, discSectors_ - lba);
  if ((int64_t(lba) + count) * kFrames - kShift <= end) {
    // No read reaches further: the run goes on to within a shift of the disc's end. What
    // the last sectors hold is settled like a segment.
    if (sweepFirst(discSectors_ - readSectors_, discSectors_)) return;
    if (!readSectors(discSectors_ - readSectors_, readSectors_)) return;
    return openSegment(reading(), contextHere());
  }
  if (!readSectors(lba, count)) return;
  const Reading r = reading();
  if (!continuesRun(proven_, q, r)) {
    if (++misses_ > kMisses) lose();
    return;
  }
  misses_ = 0;
  const int64_t k = periodicPrefix(r, q);
  drawRun(proven_, q, r.address + k - kShift);
  if (k < r.count) openSegment(r, contextHere());
}

int32_t OverlapReader::overlapRead(const FrameSpan& known, int64_t maxShift) const {
  // Half of it over the known samples; and, whatever its shift, over some of them before the
  // run they end in, which tell its places apart.
  int64_t from = known.end() - int64_t(readSectors_) * kFrames / 2;
  if (const int64_t q = tailPeriod(known, kRunPeriod, kRunFrames))
    from = std::min(from, periodicRunStart(known, q) - maxShift - kAnchor);
  return std::max(0, sectorOf(from));
}

std::optional<int64_t> OverlapReader::followByOverlap() {
  const int32_t lba = overlapRead(proven_, kShift);
  if (!readSectors(lba, readSectors_)) return std::nullopt;
  const Reading r = reading();
  const Placement p = placeByOverlap(proven_, r, kShift);
  const int64_t first = proven_.end() - (r.address + p.shift);
  if (p.kind == PlaceKind::Placed && first >= 0 && first < r.count) {
    proven_.append(r.frames + first, r.count - first);
    misses_ = 0;
    return p.shift;
  }
  if (++misses_ > kMisses) lose();
  return std::nullopt;
}

SegmentContext OverlapReader::contextHere() const {
  SegmentContext c;
  c.known = true;
  const int64_t keep = int64_t(2 * kReadSectors + 8) * kFrames + 4 * kShift;
  const int64_t from = std::max(proven_.start, proven_.end() - keep);
  c.before = FrameSpan(from, std::vector<uint32_t>(proven_.at(from), proven_.at(from) + (proven_.end() - from)));
  c.runPeriod = tailPeriod(proven_, kRunPeriod, kRunFrames);
  c.contentEnd = contentEnd_;
  c.discEnd = discEnd_;
  return c;
}

// ---- held segments -----------------------------------------------------------------------

void OverlapReader::openSegment(const Reading& r, SegmentContext context) {
  held_ = std::make_unique<HeldSegment>(r, std::move(context));
  hold_ = std::make_unique<Hold>();
  // The opening read stands in its own frame; once the place is known, how far off it came
  // is reported like any other read's.
  hold_->placed.emplace_back(sectorOf(r.address), 0);
  mode_ = Mode::Hold;
  HeldSegment& h = *held_;
  // A read that reaches the disc's last sector ends where the disc does: the run it ends in
  // is taken to go on to the disc's end.
  if (readAt_ + int32_t(r.count / kFrames) >= discSectors_) {
    hold_->rightClosed = true;
    if (const int64_t tail = tailPeriod(h.frames(), kRunPeriod, kRunFrames)) {
      h.setTail(tail, h.frames().end(), true);
      h.refresh();
    }
  }
  if (h.context().known) {
    hold_->leftClosed = true;
  } else {
    const int64_t head = headPeriod(h.frames(), kRunPeriod, kRunFrames);
    hold_->leftClosed = farStart_ || (head > 0 && h.contentStart() - h.frames().start >= kClosingRun);
  }
}

void OverlapReader::stepHold() {
  HeldSegment& h = *held_;
  Hold& s = *hold_;
  if (++s.reads > kHeldReads) return lose();
  if (!s.voting) {
    // Its samples, with a tone it ends in, spread far enough for its votes.
    // A segment that is all tone is settled by the tone's phase, as far as it spans.
    if (h.tailPeriod() == 0) h.measure();
    const int64_t shown = h.tailPeriod() > 1 ? std::max(h.tailEnd(), h.contentEnd()) : h.contentEnd();
    const int64_t from = h.hasContent() ? h.contentStart() : h.frames().start;
    if ((h.hasContent() || h.tailPeriod() > 1) && shown - from >= int64_t(kSettleSectors) * kFrames) s.spanning = true;
    if (!(s.rightClosed || s.spanning || s.trigger)) return growRight();
    // What stands before the range's first segment is read from further back.
    if (!(s.leftClosed || s.spanning)) return restartFar();
    h.refresh();
    if (h.aliveGroups() == 0) return lose();
    s.voting = true;
    // What was counted and checked before judged other samples.
    s.votes.clear();
    s.fitsNone.clear();
    s.checks.clear();
    s.checkedFor.reset();
    s.voteSectors.clear();
    s.nextVote = s.nextTarget = 0;
    // Vote sectors: the content's (its first and last, and spread between), or, for a
    // segment that is all run, those at the disc's edge it stands at, or spread over it.
    // Where the reads placed so far say it stands, most of them.
    const int64_t place = s.usualPlace();
    int64_t lo, hi;
    if (h.hasContent()) {
      // Wherever any place puts the content, and a shift around it.
      lo = h.contentStart() - 2 * kShift;
      hi = (h.tailPeriod() > 1 ? std::max(h.tailEnd(), h.contentEnd()) : h.contentEnd()) + 2 * kShift;
    } else if (h.frames().start + place <= 2 * kShift) {
      lo = 0;
      hi = 8 * kFrames;
    } else if (h.tailToDiscEnd()) {
      lo = discEnd_ - 8 * kFrames;
      hi = discEnd_;
    } else {
      lo = h.frames().start;
      hi = h.extentEnd();
    }
    // Every place must say what the sector holds.
    // Where nothing is known before the segment, every place speaks only from a shift into
    // it on: content before that is read from a little earlier.
    if (!h.context().known && lo < h.frames().start + h.lastAlive()) {
      // Content that ends within a few sectors of there (a short sound at its head) is
      // read again from a little earlier, so that it stands where every place speaks.
      const int64_t from = h.frames().start + h.lastAlive();
      if (h.hasContent() && h.contentEnd() < from + 4 * kVoteWindow * kFrames && startLba_ > floor_ &&
          ++earlier_ <= 20) {
        startLba_ = std::max(floor_, startLba_ - 12);
        return restart();
      }
      lo = from;
    }
    // No further than its samples were read or proven (the run it ends in is drawn on
    // beyond that only to compare places); to the disc's end where that is taken.
    hi = std::min(hi, h.tailToDiscEnd() ? discEnd_ : std::max(h.frames().end(), h.tailEnd()) + std::max<int64_t>(h.firstAlive(), 0));
    const int32_t a = std::max(h.context().known ? sectorOf(lo) : sectorOf(lo + kFrames - 1), 0);
    const int32_t b = std::min(sectorOf(hi) - kVoteWindow, discSectors_ - kVoteWindow);
    if (b < a) {
      // Its content lies where only places it cannot tell apart speak: at the head of a
      // segment with nothing known before it. Reading starts a little earlier.
      if (!h.context().known && startLba_ > 0 && ++earlier_ <= 20) {
        startLba_ = std::max(0, startLba_ - 12);
        return restart();
      }
      return lose();
    }
    const int n = std::min<int>(kVoteSectors, b - a + 1);
    std::set<int32_t> windows;
    for (int i = 0; i < n; ++i) windows.insert(n == 1 ? a : a + int32_t(int64_t(b - a) * i / (n - 1)));
    // And the windows over the run it takes to reach the disc's end: a vote there tells that
    // nothing else stands there.
    if (h.tailToDiscEnd()) {
      // (At least the last window: the run taken may be less than a window long.)
      const int32_t from = std::clamp(sectorOf(std::max(h.frames().end(), h.tailEnd()) + h.firstAlive()), 0,
                                      std::max(0, discSectors_ - kVoteWindow));
      for (int32_t w = std::max(from, discSectors_ - 8); w <= discSectors_ - kVoteWindow; ++w) windows.insert(w);
      for (int32_t w = from; w < discSectors_ - 8; w += std::max(1, (discSectors_ - 8 - from) / 8)) windows.insert(w);
    }
    // And every window around the content's edges, where its places differ most.
    if (h.hasContent())
      for (const int64_t edge : {h.contentStart() + place, h.contentEnd() + place})
        for (int32_t w = sectorOf(edge - 2 * kShift) - 1; w <= sectorOf(edge + 2 * kShift); ++w)
          if (w >= a && w <= b) windows.insert(w);
    s.voteSectors.assign(windows.begin(), windows.end());
    return;
  }
  vote();
}

void OverlapReader::growRight() {
  HeldSegment& h = *held_;
  Hold& s = *hold_;
  FrameSpan& rel = h.frames();
  // The disc's end was taken too early once (a read that came early there): the sectors a
  // read from `from` to the end covers are read alone first, which fires their one-shot
  // faults, or every read there comes early again. True while it reads one.
  const auto sweptBeforeTheEnd = [&](int32_t from) {
    return s.reopened > 0 && from + readSectors_ >= discSectors_ && sweepFirst(from, discSectors_);
  };
  // The run the segment ends in, once a read to the disc's last sector shows nothing
  // further: zeros too few to repeat as a run count, for past the disc's last frame a read
  // that came late shows as many zeros as it came late, and a read that did not shows none.
  const auto endPeriod = [&]() -> int64_t {
    if (const int64_t q = tailPeriod(rel, kRunPeriod, kRunFrames)) return q;
    return !rel.empty() && rel[rel.end() - 1] == 0 ? 1 : 0;
  };
  if (h.tailPeriod() == 0) {
    const int64_t reach = int64_t(readSectors_) * kFrames - 2 * kHeldShift - kFrames - kAnchor;
    const int64_t lo = std::max(rel.start + kHeldShift, rel.end() - reach);
    int64_t x = anchorFor(rel, lo, std::min(s.ambiguousAt - 1, discEnd_ - kHeldShift - kAnchor), 2 * kHeldShift);
    // Content in the disc's last frames: an anchor there, which only reads not early hold.
    if (x < 0 && tailPeriod(rel, kRunPeriod, kRunFrames) == 0)
      x = anchorFor(rel, lo, s.ambiguousAt - 1, 2 * kHeldShift);
    Placement p;
    int64_t used = x;
    if (x >= 0) {
      const int32_t lba = std::max(sectorOf(x - kHeldShift), 0);
      if (lba >= discSectors_) {
        s.rightClosed = true;
        return;
      }
      if (sweptBeforeTheEnd(lba)) return;
      if (!readSectors(lba, readSectors_)) return;
      p = placeByLatestAnchor(rel, x, lo, reading(), kHeldShift, used);
      // The anchor repeats in the reading (a tone begins just before the samples end): all
      // the reading overlaps may still place it.
      if (p.kind == PlaceKind::Ambiguous) {
        const Placement all = placeByOverlap(rel, reading(), kHeldShift);
        if (all.kind == PlaceKind::Placed) p = all;
      }
    } else {
      // The segment ends in a run no read from an anchor crosses: it goes on in the run. A
      // run too short for a read to start inside it is crossed by a read placed by all it
      // overlaps.
      const int64_t q = tailPeriod(rel, kRunPeriod, kRunFrames);
      // A read too short to reach past the samples from before the run: the run is
      // continued by reads that start in it and show it where their address says.
      const bool noReach = int64_t(overlapRead(rel, kHeldShift) + readSectors_) * kFrames - kHeldShift <= rel.end();
      if (q > 0 && (noReach || int64_t(sectorOf(rel.end() - kHeldShift - q)) * kFrames - kHeldShift >= periodicRunStart(rel, q))) {
        h.setTail(q, rel.end(), false);
        h.refresh();
        return;
      }
      const int32_t from = overlapRead(rel, kHeldShift);
      if (sweptBeforeTheEnd(from)) return;
      if (!readSectors(from, readSectors_)) return;
      p = placeByOverlap(rel, reading(), kHeldShift);
    }
    const Reading r = reading();
    const int64_t first = rel.end() - (r.address + p.shift);
    if (p.kind == PlaceKind::Placed && first >= 0) {
      if (first < r.count) {
        rel.append(r.frames + first, r.count - first);
        s.misses = 0;
      }
      s.placed.emplace_back(readAt_, -p.shift);
      s.ambiguousAt = INT64_MAX;
      // Nothing lies past the disc's last sector: a segment is closed there once a read of
      // it shows nothing new (one that came early by its shift adds what it missed).
      if (readAt_ + int32_t(r.count / kFrames) >= discSectors_ && first >= r.count) {
        s.rightClosed = true;
        if (const int64_t tail = endPeriod()) {
          h.setTail(tail, rel.end(), true);
          h.refresh();
        }
      }
      if (first < r.count || s.rightClosed) return;
    }
    // A read to the disc's last sector that all the segment's run fits at several places:
    // the segment ends in that run at the disc's end, as the votes and checks then test.
    if (p.kind != PlaceKind::Placed && readAt_ + int32_t(r.count / kFrames) >= discSectors_)
      if (const int64_t tail = endPeriod()) {
        h.setTail(tail, rel.end(), true);
        h.refresh();
        s.rightClosed = true;
        return;
      }
    if (p.kind == PlaceKind::Ambiguous) s.ambiguousAt = used;
    if (++s.misses > kMisses) lose();
    return;
  }
  // The run it ends in, continued in its own frame.
  const int64_t q = h.tailPeriod(), end = h.tailEnd();
  // A first segment with nothing known before it that ends in a run longer than a read
  // settles only from further back: reading on through the run first would be read twice.
  if (!s.leftClosed && !farStart_ && end - periodicRunStart(rel, q) >= kClosingRun) return restartFar();
  const int32_t lba = sectorOf(end - kHeldShift - q);
  const int count = std::min(readSectors_, discSectors_ - lba);
  // Where no read reaches further, the disc's last sectors show whether the run goes on to
  // its end; the checks read them again (see planChecks).
  const bool atEnd = count <= 0 || (int64_t(lba) + count) * kFrames - kHeldShift <= end;
  // At the end: a read to the disc's last sector that still starts inside the run.
  const int32_t endLba =
      std::max(discSectors_ - readSectors_, sectorOf(periodicRunStart(rel, q) + kHeldShift + q + kFrames - 1));
  if (atEnd && endLba >= discSectors_) {
    h.setTail(q, end, true);
    h.refresh();
    s.rightClosed = true;
    return;
  }
  // A read to the disc's end that keeps coming early would take the run there: the sectors
  // it covers are read alone first, which fires their one-shot faults.
  if (atEnd && sweepFirst(endLba, discSectors_)) return;
  if (!(atEnd ? readSectors(endLba, discSectors_ - endLba) : readSectors(lba, count))) return;
  const Reading r = reading();
  FrameSpan tail = rel;
  drawRun(tail, q, end);
  if (!continuesRun(tail, q, r)) {
    // A read that began before the run: the segment's frame stands off the disc by more
    // than a run this short leaves room for. The samples before the run place it, and it
    // shows the run further on.
    if (!atEnd) {
      const Placement p = placeByOverlap(rel, r, kHeldShift);
      const int64_t first = rel.end() - (r.address + p.shift);
      if (p.kind == PlaceKind::Placed && first >= 0 && first < r.count) {
        rel.append(r.frames + first, r.count - first);
        s.placed.emplace_back(readAt_, -p.shift);
        s.misses = 0;
        h.setTail(0, rel.end(), false);
        h.refresh();
        return;
      }
    }
    if (++s.misses > kMisses) lose();
    return;
  }
  s.misses = 0;
  const int64_t k = periodicPrefix(r, q);
  h.setTail(q, std::max(end, r.address + k - kHeldShift), atEnd && k == r.count);
  const int64_t runStart = periodicRunStart(rel, q);
  // Only silence or DC closes a segment: a tone's phase is the segment's place, as its
  // content is, so the segment goes on through it (and settles once it spans enough).
  if (k < r.count) s.trigger = true;
  else if (atEnd || (q == 1 && h.tailEnd() - runStart >= kClosingRun)) s.rightClosed = true;
  if (s.trigger || s.rightClosed) h.refresh();
}

void OverlapReader::vote() {
  HeldSegment& h = *held_;
  Hold& s = *hold_;
  const std::optional<int64_t> leader = h.leader();
  if (!leader || h.lead() < kVoteLead) {
    // The readings settle on no place: no place may fit (see unexplained).
    if (h.counted() >= kMaxVotes) return unexplained();
    // Votes go in turn to windows spread over the segment, and to one that tells the
    // leader from the place it is least ahead of (a tone's places differ only where it
    // begins or ends).
    int32_t sector = s.voteSectors[s.nextVote % s.voteSectors.size()];
    // Where the leader is least ahead of there being something else over the samples it
    // takes, the vote goes there.
    const bool taken = s.targeted && leader && h.takenLimits();
    const std::optional<int64_t> rival = s.targeted && leader ? h.closest() : std::nullopt;
    if (rival || taken)
      for (size_t i = 0; i < s.voteSectors.size(); ++i) {
        const int32_t w = s.voteSectors[(s.nextTarget + i) % s.voteSectors.size()];
        const int64_t from = int64_t(w) * kFrames, to = int64_t(w + kVoteWindow) * kFrames;
        if (taken ? h.takenWithin(from, to) : h.tellsApart(*leader, *rival, from, to)) {
          sector = w;
          s.nextTarget += i + 1;
          break;
        }
      }
    // Each sector of a window read alone first: it fires the one-shot fault there, which
    // would otherwise shift the first votes of every window a stretch covers alike.
    if (sweepFirst(sector, sector + kVoteWindow)) return;
    if (!s.targeted || !(rival || taken)) ++s.nextVote;
    s.targeted = !s.targeted;
    if (!readSectors(sector, kVoteWindow)) return;
    const Reading r = reading();
    if (h.contradicts(r)) return unexplained();
    const HeldSegment::Vote v = h.judge(r);
    h.count(v);
    if (v.counted) s.votes.push_back({sector, v});
    int& none = s.fitsNone[sector];
    none = v.counted && v.empty() ? none + 1 : 0;
    if (none >= kCheckTries) return unexplained();
    // A segment that is all run meets sound, or one at the disc's start meets sound before
    // it: the reading (of sectors read alone before, so no one-shot fault is left in them)
    // opens it anew.
    return;
  }
  if (s.checkedFor != *leader) {
    planChecks(*leader);
    if (mode_ != Mode::Hold) return;  // started again earlier
  }
  if (s.checks.empty()) return settle(*leader);
  Hold::Check& c = s.checks.front();
  if (c.count > 1 && c.sweep >= 0 && c.sweep < c.lba + c.count) {
    // Each sector alone first, which fires its one-shot fault.
    readSectors(c.sweep++, 1);
    return;
  }
  if (!readSectors(c.lba, c.count)) return;
  const Reading r = reading();
  if (h.contradicts(r)) return unexplained();
  const HeldSegment::Fit fit = h.fits(r, *leader);
  if (c.count == kVoteWindow) {
    const HeldSegment::Vote v = h.judge(r);
    h.count(v);
    if (v.counted) s.votes.push_back({c.lba, v});
  }
  // A check agrees once one content that fits came back more often than any other. One
  // reading that fits is not enough: a drive that shifts some of its reads at random by the
  // very shift of a stretch shifted on every read beside it shows that stretch's place now
  // and then, where most of its readings show the truth. And one content: the true one
  // comes back on every read that is not shifted, contents shifted differently each fit
  // only where the place says little (see planChecks, at the disc's start).
  auto& shown = readings_[{readAt_, int(r.count / kFrames)}];
  if (fit != HeldSegment::Fit::Mismatch) shown[lastContent_].fits = true;
  int fitting = 0, other = 0;
  bool anyFit = false;
  for (const auto& [content, seen] : shown) {
    if (seen.fits) fitting = std::max(fitting, seen.times), anyFit = true;
    else other = std::max(other, seen.times);
  }
  if (c.voted ? fitting - 2 * other >= kVoteLead : fitting > other) {
    s.checks.pop_front();
    return;
  }
  // One that never fits shows a stretch shifted on every read; one that fits now and then
  // but never leads, a place the drive's readings do not bear out (kCheckReads).
  if (fit == HeldSegment::Fit::Mismatch && ++c.tries >= kCheckTries && !anyFit) return unexplained();
  if (++c.reads >= (c.voted ? kMaxVotes : kCheckReads)) return unexplained();
  if (c.count > 1) c.sweep = c.lba;
}

void OverlapReader::unexplained() {
  HeldSegment& h = *held_;
  Hold& s = *hold_;
  // A run taken to go on to the disc's end that a read there does not show: the read that
  // ended the segment there came early. It grows on.
  if (h.tailToDiscEnd() && ++s.reopened <= 3) {
    h.setTail(0, h.frames().end(), false);
    h.refresh();
    s.rightClosed = s.voting = false;
    s.checks.clear();
    s.checkedFor.reset();
    return;
  }
  // A read that no place explains, over and over. At the disc's start, or where the segment
  // is all run, it shows what the segment's first read missed (a read shifted late over the
  // disc's first frames, sound within the run): the range's first segment begins again, each
  // sector of its first read read alone first so that no one-shot fault is left there.
  if (proven_.empty() && (h.context().atDiscStart || !h.hasContent()) && ++restarts_ <= 3) {
    // No further than the disc's end: a sweep step that reads nothing would count as a
    // step going round in circles.
    sweep_ = std::max(0, std::min(readSectors_, discSectors_ - std::max(startLba_, floor_)));
    return restart();
  }
  lose();
}

void OverlapReader::planChecks(int64_t place) {
  HeldSegment& h = *held_;
  Hold& s = *hold_;
  s.checks.clear();
  s.checkedFor = place;
  for (auto& [read, contents] : readings_)
    for (auto& [content, seen] : contents) seen.fits = false;
  std::vector<int32_t> singles;
  // Every sector whose vote went elsewhere, read until it agrees.
  // Every vote window read until a read of it agrees: those whose votes went elsewhere, and
  // those the vote settled before it came to (the windows are spread so that a stretch
  // shifted on every read cannot cover them all).
  std::vector<int32_t> windows;
  std::set<int32_t> agreed;
  for (const Hold::Counted& v : s.votes)
    if (h.fits(v.vote, place)) agreed.insert(v.sector);
  for (const int32_t w : s.voteSectors)
    if (!agreed.count(w)) windows.push_back(w);
  if (h.hasContent()) {
    // Every sector within twice the shift of the content that no vote sector covers.
    const int64_t cs = h.contentStart() + place, ce = h.contentEnd() + place;
    const int32_t firstVote = s.voteSectors.front(), lastVote = s.voteSectors.back();
    const int64_t definedFrom = h.context().known ? INT64_MIN / 2 : h.frames().start + place;
    const int64_t definedTo = h.extentEnd() + place;
    const auto add = [&](int32_t from, int32_t to) {
      for (int32_t y = std::max(from, 0); y <= std::min(to, discSectors_ - 1); ++y)
        if (int64_t(y) * kFrames >= definedFrom && (int64_t(y) + 1) * kFrames <= definedTo) singles.push_back(y);
    };
    add(sectorOf(cs - 2 * kShift), firstVote - 1);
    if (!s.spanning) add(lastVote + kVoteWindow, sectorOf(ce + 2 * kShift));
    // And the outermost sectors of the vote windows alone: a stretch shifted on every read
    // that covers all but the first sector of the first window (or the last of the last)
    // moves every window's reads, but not that sector's own. Further in, a whole window
    // outside such a stretch tells.
    add(firstVote, firstVote);
    add(lastVote + kVoteWindow - 1, lastVote + kVoteWindow - 1);
    // At the disc's start, before the first vote sector, its first sectors alone: a read
    // that comes late there never shows the disc's first frames (as far as the largest
    // shift), and a stretch shifted on every read may leave out only the first sector.
    if (h.context().atDiscStart) add(0, std::min(firstVote - 1, sectorOf(kShift - 1)));
    // Reads as long as any from each edge of its content on, and up to it: a stretch that
    // the drive shifts on every read, near the content, shows in them. Each holds a sector
    // on both sides of the edge: where a run meets a run (silence, DC) at a sector's
    // start, a read from that sector on shifted later shows the same run as it should.
    // A read as long as any from sector x on, kept within the disc.
    const auto longCheck = [&](int32_t x) {
      const int32_t from = std::clamp(x, 0, std::max(0, discSectors_ - readSectors_));
      s.checks.push_back({from, std::min(readSectors_, discSectors_ - from)});
    };
    for (const int64_t edge : {cs, ce})
      for (const int32_t x : {sectorOf(edge) - readSectors_ + 1, sectorOf(edge - 1)}) longCheck(x);
    // Reads that could show the samples before the run this segment follows, and its own.
    const SegmentContext& ctx = h.context();
    // A run up to two reads long before it: a read from the end of the sound before it
    // touches a stretch shifted on every read that begins in the run near enough to show
    // against that sound.
    if (ctx.known && ctx.contentEnd != INT64_MIN && ctx.contentEnd > knownFrom_ && cs - ctx.contentEnd >= kClosingRun &&
        cs - ctx.contentEnd < 2 * kClosingRun)
      longCheck(sectorOf(ctx.contentEnd - 1));
    if (ctx.known && ctx.contentEnd != INT64_MIN && cs - ctx.contentEnd < kClosingRun) {
      const int32_t from = sectorOf(cs - kShift) - readSectors_ + 1, to = sectorOf(ctx.contentEnd - 1 + kShift);
      // What stands before the run is not known: read from far enough back to know it.
      if (ctx.contentEnd <= knownFrom_) {
        if (!farStart_) return restartFar();
      } else {
        for (int32_t x = std::max(from, 0); x <= to; ++x) s.checks.push_back({x, std::min(readSectors_, discSectors_ - x)});
      }
    }
  }
  // A segment that is all run at the disc's start (the run it opens with drawn back to the
  // disc's first frame): its first sectors alone as well. A stretch shifted on every read
  // that leaves out only the first sector moves every vote alike, and a run that repeats is
  // not the disc's there by its phase alone.
  if (!h.hasContent() && h.context().atDiscStart)
    for (int32_t y = 0; y <= std::min(sectorOf(kShift - 1), discSectors_ - 1); ++y) singles.push_back(y);
  // The tone it ends in, as far as it was proven: it shows the place's phase there, and a
  // stretch shifted always that covers the segment may end inside it.
  std::vector<Hold::Check> tiles;
  // A read that covers a sector of such a stretch is moved as a whole, so reads as long
  // as any, side by side, show it as well as one read of each sector would.
  const auto tile = [&](int32_t from, int32_t to) {
    for (int32_t y = std::max(0, from); y < std::min(discSectors_, to); y += readSectors_)
      tiles.push_back({y, std::min({readSectors_, discSectors_ - y, to - y})});
  };
  if (h.tailPeriod() > 1)
    tile(sectorOf(h.contentEnd() + place + 2 * kShift), sectorOf(std::max(h.tailEnd(), h.frames().end()) + place));
  // A run taken to go on to the disc's end: every sector past where it was proven.
  if (h.tailToDiscEnd()) tile(sectorOf(std::max(h.tailEnd(), h.frames().end()) + place), discSectors_);
  for (const Hold::Check& c : tiles) s.checks.push_front(c);
  std::sort(singles.begin(), singles.end());
  singles.erase(std::unique(singles.begin(), singles.end()), singles.end());
  // The disc's first sectors alone are settled like a vote. A read that comes late there
  // leaves out the first frames: where the segment's head is drawn back to the first frame,
  // every such read fits, whatever the shift. And a stretch shifted on every read that
  // leaves out only the first sectors moves every other vote alike: those sectors' own
  // readings are all that tell, against a drive that may shift half of them by one amount.
  for (const int32_t y : singles)
    s.checks.push_front({y, 1, h.context().atDiscStart && int64_t(y) * kFrames < kShift});
  std::sort(windows.begin(), windows.end());
  windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
  for (const int32_t y : windows) s.checks.push_front({y, kVoteWindow});
}

void OverlapReader::settle(int64_t place) {
  HeldSegment& h = *held_;
  Hold& s = *hold_;
  const FrameSpan& rel = h.frames();
  int64_t to = (h.tailPeriod() > 0 ? h.tailEnd() : rel.end()) + place;
  if (h.tailToDiscEnd()) to = discEnd_;
  to = std::min(to, discEnd_);
  if (proven_.empty()) proven_ = FrameSpan(h.context().known ? std::min<int64_t>(0, rel.start + place) : rel.start + place, {});
  const int64_t from = proven_.end();
  // Samples the place says nothing about yet (a read that came early at the disc's end
  // missed them): the segment grows again before it is settled.
  for (int64_t g = std::max(from, next_); g < std::min(to, endFrame_); ++g)
    if (!h.frameAt(place, g)) {
      s.voting = false;
      s.rightClosed = false;
      s.checkedFor.reset();
      s.checks.clear();
      return;
    }
  for (int64_t g = from; g < to; ++g) {
    const std::optional<uint32_t> f = h.frameAt(place, g);
    if (!f) break;
    proven_.push_back(*f);
  }
  // Its checks read across to the samples that waited before it: they are confirmed with
  // it, once it is itself. One that waits in turn keeps them waiting.
  // A segment that runs no read spans close on both sides, with sound after its run
  // within two reads, waits as well: a stretch shifted on every read that covers it may end
  // in that run, and reads from there to the next sound show the end, as they show where
  // the segment really stands. The next segment's checks read there.
  const bool isolated = !s.trigger && h.hasContent() && !s.spanning && !h.tailToDiscEnd() && h.tailPeriod() == 1 &&
                        h.tailEnd() - h.contentEnd() < 2 * kClosingRun;
  if (s.trigger || isolated) {
    // A chain of waiting segments whose checks agree across further than a stretch reaches
    // holds no stretch of its own: all but the newest is confirmed.
    if (!pendingFrom_ || to - *pendingFrom_ >= int64_t(kSettleSectors) * kFrames) pendingFrom_ = from;
    pendingContentEnd_ = (h.tailPeriod() > 1 ? std::max(h.contentEnd(), h.tailEnd()) : h.contentEnd()) + place;
  } else {
    pendingFrom_.reset();
  }
  if (h.hasContent()) contentEnd_ = h.contentEnd() + place;
  for (const auto& [lba, stood] : s.placed) jitter(lba, place - stood);
  for (const Hold::Counted& v : s.votes)
    if (v.vote.size() == 1 && !h.fits(v.vote, place)) jitter(v.sector, 0);
  // A segment that waits is confirmed by the next one's checks, which read across the run
  // between: that run is continued, not crossed by a read placed by this segment.
  const bool waits = s.trigger || isolated;
  readings_.clear();
  held_.reset();
  hold_.reset();
  misses_ = 0;
  chooseMode();
  if (waits) mode_ = Mode::Run;
}

}  // namespace qv::ripper
