#include "ripper/overlap_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace qv::ripper {

namespace {

constexpr int64_t kFrames = OverlapReader::kSectorFrames;

// The sector that holds a frame, rounded down for frames before the disc's start too.
int32_t sectorOf(int64_t frame) { return int32_t(frame >= 0 ? frame / kFrames : -((-frame + kFrames - 1) / kFrames)); }

// Sectors read at the disc's edge, where nothing lies beyond to anchor to: long enough for
// a silence that a later read can continue (twice the shift and a sector).
constexpr int kEdgeSectors = 10;
// The shortest read that leaves room for the shift of a held segment around an anchor.
constexpr int kMinReadSectors = 18;

// Whether the pattern of kAnchorFrames at x is an anchor: not one repeated frame, and found
// nowhere else within `reach` either side among the known frames. Nearest first: a tone's
// copy lies a period away, found long before the far end. `copy` carries the distance of
// the last copy found from one call to the next: along a tone, the next pattern has its copy
// there too.
bool uniqueAround(const FrameSpan& known, int64_t x, int64_t reach, int64_t& copy) {
  constexpr int64_t width = OverlapReader::kAnchorFrames;
  const uint32_t* f = known.at(x);
  if (std::all_of(f + 1, f + width, [&](uint32_t v) { return v == f[0]; })) return false;
  const int64_t lo = std::max(known.start, x - reach), hi = std::min(known.end(), x + reach + width) - width;
  const auto copyAt = [&](int64_t q) { return q >= lo && q <= hi && known[q] == f[0] && std::equal(f, f + width, known.at(q)); };
  if (copy != 0 && std::abs(copy) <= reach && copyAt(x + copy)) return false;
  for (int64_t d = 1; d <= reach; ++d) {
    if (copyAt(x - d)) return copy = -d, false;
    if (copyAt(x + d)) return copy = d, false;
  }
  return true;
}

// The first anchor at from, from + step, ... up to last (step may be negative), or -1.
int64_t firstAnchor(const FrameSpan& known, int64_t from, int64_t last, int64_t step, int64_t reach) {
  int64_t copy = 0;
  for (int64_t x = from; step > 0 ? x <= last : x >= last; x += step)
    if (uniqueAround(known, x, reach, copy)) return x;
  return -1;
}

}  // namespace

OverlapReader::OverlapReader(ReadFn read, int32_t first, int32_t last, int blockSectors)
    : read_(std::move(read)),
      first_(first),
      last_(last),
      block_(std::max(blockSectors, 1)),
      readSectors_(std::max(block_ + kLeadSectors, kMinReadSectors)),
      next_(int64_t(first) * kSectorFrames),
      endFrame_((int64_t(last) + 1) * kSectorFrames) {
  proven_.start = next_;
}

int OverlapReader::percent() const {
  const int64_t total = endFrame_ - int64_t(first_) * kSectorFrames;
  if (total <= 0) return 100;
  return int((next_ - int64_t(first_) * kSectorFrames) * 100 / total);
}

OverlapReader::Status OverlapReader::next(std::vector<uint8_t>& out) {
  if (terminal_) return *terminal_;
  if (!heldJitters_.empty()) {
    const auto [lba, offset] = heldJitters_.front();
    heldJitters_.pop_front();
    return jitter(lba, offset);
  }
  if (next_ >= endFrame_) return Status::Done;
  if (deliverableEnd() > next_) {
    deliver(out);
    return Status::Data;
  }
  // A drive that never settles still ends: far more reads than any fault that passes needs.
  if (reads_ > 1000 + 60 * (last_ - first_ + 1)) return *(terminal_ = lost(next_));
  const Status s = held_.active() ? stepHeld() : stepProven();
  if (s == Status::Error || s == Status::Lost) terminal_ = s;
  if (s == Status::Data && deliverableEnd() > next_) deliver(out);
  return s;
}

// ---- reading -----------------------------------------------------------------------------

bool OverlapReader::tryRead(int32_t lba, int count) {
  frames_.resize(size_t(count) * kSectorFrames);
  ++reads_;
  if (!read_(lba, count, reinterpret_cast<uint8_t*>(frames_.data()))) return false;
  readLba_ = lba;
  return true;
}

OverlapReader::ReadResult OverlapReader::readWindow(int32_t lba, int count) {
  // Nothing lies before the disc's start; sides the drive refused once are not asked again.
  if (lba < 0) {
    count += lba;
    lba = 0;
  }
  if (beforeRefused_ && lba < first_) {
    count -= first_ - lba;
    lba = first_;
  }
  if (afterRefused_ && lba + count - 1 > last_) count = last_ - lba + 1;
  if (count <= 0) return ReadResult::Refused;
  const int32_t from = std::max(lba, first_), to = std::min(lba + count - 1, last_);
  if (from > to) {
    // Wholly outside the range (room for a held segment's votes): a refusal is the disc's edge.
    if (tryRead(lba, count)) return ReadResult::Read;
    (lba < first_ ? beforeRefused_ : afterRefused_) = true;
    return ReadResult::Refused;
  }
  if (tryRead(lba, count)) return ReadResult::Read;
  // Room outside the range that the drive does not give: the edge of the disc.
  if ((from != lba || to != lba + count - 1) && tryRead(from, to - from + 1)) {
    beforeRefused_ = beforeRefused_ || from != lba;
    afterRefused_ = afterRefused_ || to != lba + count - 1;
    return ReadResult::Read;
  }
  // A drive that takes no read longer than a block.
  if (to - from + 1 > block_ && tryRead(from, block_)) {
    readSectors_ = block_;
    longRefused_ = true;
    return ReadResult::Read;
  }
  for (int t = 2; t < kTries; ++t)
    if (tryRead(from, to - from + 1)) return ReadResult::Read;
  // The error names the sector that fails, not the block it lies in.
  failedSector_ = from;
  probe_.resize(kSectorBytes);
  for (int32_t s = from; s <= to; ++s) {
    bool ok = false;
    for (int t = 0; t < 2 && !ok; ++t) {
      ++reads_;
      ok = read_(s, 1, probe_.data());
    }
    if (!ok) {
      failedSector_ = s;
      break;
    }
  }
  return ReadResult::Failed;
}

void OverlapReader::deliver(std::vector<uint8_t>& out) {
  const int64_t frames = std::min({int64_t(block_) * kSectorFrames, deliverableEnd() - next_, endFrame_ - next_});
  if (frames <= 0) return;
  const auto* from = reinterpret_cast<const uint8_t*>(proven_.at(next_));
  out.insert(out.end(), from, from + frames * 4);
  next_ += frames;
  keepHistory();
}

void OverlapReader::keepHistory() {
  // Enough before the proven end for the longest read back to an anchor, and for the check
  // that an anchor has no copy within twice the shift before it.
  const int64_t keep = int64_t(kLongSectors + 2) * kSectorFrames + 4 * kMaxShift;
  const int64_t from = std::min(next_, proven_.end() - keep);
  // Dropped in large steps: each drop moves what is kept.
  if (from - proven_.start >= keep) proven_.dropBefore(from);
}

OverlapReader::Status OverlapReader::jitter(int32_t lba, int64_t offset) {
  // Reads wholly past the range only confirm where its last samples stand (see
  // provisional_): what the drive does there is the next track's, not this one's.
  if (lba > last_) return Status::Data;
  ++jitterErrors_;
  lastJitterSector_ = uint32_t(lba);
  lastJitterOffset_ = uint32_t(int32_t(offset));
  return Status::Jitter;
}

OverlapReader::Status OverlapReader::lost(int64_t frame) {
  failedSector_ = std::clamp(sectorOf(frame), first_, last_);
  return Status::Lost;
}

OverlapReader::Status OverlapReader::failed() { return Status::Error; }

// ---- one step on from what is known ------------------------------------------------------

OverlapReader::Step OverlapReader::take(FrameSpan& known, const Step& placed) {
  if (&known == &proven_ && provisional_ && placed.shift != 0) return {Step::Displaced, placed.lba, placed.shift};
  const Reading r = reading();
  const int64_t from = known.end() - r.address - placed.shift;  // the reading's first new frame
  // Nothing new: a reading late by its shift at the disc's last sector reaches no further.
  if (from >= r.count && afterRefused_ && r.address + r.count >= endFrame_) return {Step::Stuck};
  if (from < 0 || from >= r.count) return {Step::Missing, placed.lba};
  known.append(r.frames + from, r.count - from);
  return placed;
}

OverlapReader::Step OverlapReader::extend(FrameSpan& known, int64_t margin) {
  const int64_t end = known.end();
  // What is known ends in a repeating run (silence, DC, a tone) longer than any anchor at
  // its end: continued while readings repeat it, or placed by an anchor just before it.
  if (const int64_t period = tailPeriod(known, kMaxPeriod, 2 * kAnchorFrames)) {
    const int64_t runStart = periodicRunStart(known, period);
    if (runStart < end - kWideAnchor) {
      if (runStart <= end - 2 * margin - period - kFrames) {
        const Step s = continueRun(known, margin, period, runStart);
        if (s.kind != Step::Stuck) return s;
      }
      if (runStart - kAnchorFrames >= known.start) return reachBack(known, margin, runStart - kAnchorFrames);
      return {Step::Stuck};
    }
  }
  if (const ReadResult got = readWindow(sectorOf(end - margin - kWideAnchor), readSectors_); got != ReadResult::Read)
    return {got == ReadResult::Failed ? Step::Failed : Step::Stuck};
  const Reading r = reading();
  // A window cut at the disc's edge that ends before what is known adds nothing.
  if (r.address + r.count <= end) return {Step::Stuck};
  // The last known frames, then as many as the read's lead leaves room for.
  for (const int64_t width : {kAnchorFrames, kWideAnchor}) {
    const Placement p = placeByAnchor(known, end - width, width, r, margin);
    if (p.kind == PlaceKind::Placed) return take(known, {Step::Placed, readLba_, p.shift});
    if (p.kind == PlaceKind::Missing) return {Step::Missing, readLba_};
    if (p.kind == PlaceKind::Unprovable) break;
  }
  return {Step::Stuck};
}

OverlapReader::Step OverlapReader::continueRun(FrameSpan& known, int64_t margin, int64_t period, int64_t runStart) {
  const int64_t end = known.end();
  if (const ReadResult got = readWindow(sectorOf(end - margin - period), readSectors_); got != ReadResult::Read)
    return {got == ReadResult::Failed ? Step::Failed : Step::Stuck};
  const Reading r = reading();
  // The reading starts inside the known run whatever its shift, and its first period lies
  // within it: the run goes on as far as the reading repeats it, less the shift.
  if (r.address - margin < runStart || r.address + margin + period > end) return {Step::Stuck};
  const int64_t to = r.address - margin + periodicPrefix(r, period);
  if (to <= end) return {Step::Stuck};
  for (int64_t y = end; y < to; ++y) known.push_back(known[y - period]);
  return {Step::Continued, readLba_};
}

OverlapReader::Step OverlapReader::reachBack(FrameSpan& known, int64_t margin, int64_t anchor) {
  if (longRefused_) return {Step::Stuck};
  const int64_t end = known.end();
  const int32_t lba = std::max(sectorOf(anchor - margin), 0);
  // From room before the anchor to a block past what is known.
  const int64_t reach = end + int64_t(block_) * kSectorFrames + margin - int64_t(lba) * kSectorFrames;
  int count = int((reach + kFrames - 1) / kFrames);
  if (count > kLongSectors) return {Step::Stuck};
  // Nothing lies past the disc's last sector: the read stops there.
  if (afterRefused_ && lba + count - 1 > last_) count = last_ - lba + 1;
  if (count <= 0) return {Step::Stuck};  // the anchor lies past the disc's end
  if (!tryRead(lba, count)) {
    // Refused past the range's end: the disc's edge, read up to it. Otherwise a drive that
    // takes no long reads: held instead.
    if (lba + count - 1 > last_ && lba <= last_ && tryRead(lba, last_ - lba + 1)) {
      afterRefused_ = true;
    } else {
      longRefused_ = true;
      return {Step::Stuck};
    }
  }
  const Placement p = placeByAnchor(known, anchor, kAnchorFrames, reading(), margin);
  if (p.kind == PlaceKind::Placed) return take(known, {Step::Placed, readLba_, p.shift});
  if (p.kind == PlaceKind::Missing) return {Step::Missing, readLba_};
  return {Step::Stuck};
}

// ---- proven samples ----------------------------------------------------------------------

OverlapReader::Status OverlapReader::stepProven() {
  if (startSound_) return settleStartSound();
  if (edgeReadings_ > 0) return settleEdge(proven_.empty());
  if (proven_.empty()) return openStart();
  // The run to the disc's end first: the one from its start may reach it.
  if (endRun_)
    if (const std::optional<Status> s = confirmEdgeRun(endRun_)) return *s;
  if (startRun_)
    if (const std::optional<Status> s = confirmEdgeRun(startRun_)) return *s;
  if (provisional_ && provisional_->unlinked && proven_.end() >= endFrame_) {
    if (const std::optional<Status> s = confirmProvisional()) return *s;
    return Status::Data;
  }
  const Step s = extend(proven_, kMaxShift);
  switch (s.kind) {
    case Step::Placed:
      misses_ = 0;
      if (provisional_) {
        provisional_->displaced = 0;
        if (s.lba > provisional_->confirmAfter && !provisional_->unlinked) provisional_.reset();
      }
      return s.shift != 0 ? jitter(s.lba, s.shift) : Status::Data;
    case Step::Continued:
      misses_ = 0;
      // A run read far past the readings: all that reads covering them could show there.
      if (provisional_ && s.lba > provisional_->confirmAfter + kLongSectors && !provisional_->unlinked) provisional_.reset();
      return Status::Data;
    case Step::Missing:
      if (++misses_ > kMisses) return lost(proven_.end());
      return jitter(s.lba, 0);
    case Step::Displaced:
      // Each reading of a window fires at least one of its sectors' passing faults.
      if (++provisional_->displaced > int(frames_.size() / kFrames) + kCheckReads) return lost(proven_.end());
      return jitter(s.lba, s.shift);
    case Step::Failed:
      return failed();
    case Step::Stuck:
      // Nothing reads on past the range: long reads back over the provisional samples show
      // them. Inside it, the next held segment bridges to them.
      if (provisional_ && proven_.end() >= endFrame_) {
        if (const std::optional<Status> s = confirmProvisional()) return *s;
        return Status::Data;
      }
      break;
  }
  // Silence up to the disc's last frame, which no read can reach past.
  if (afterRefused_ && tailPeriod(proven_, 1, 2 * kAnchorFrames) == 1 &&
      proven_.end() + 2 * kMaxShift + kFrames >= endFrame_)
    return settleEdge(false);
  return openHeld();
}

OverlapReader::Status OverlapReader::openStart() {
  const int64_t start = int64_t(first_) * kSectorFrames;
  if (readWindow(sectorOf(start - 2 * kMaxShift - kAnchorFrames), readSectors_) != ReadResult::Read) return failed();
  const Reading r = reading();
  const int64_t run = periodicPrefix(r, 1);
  const int64_t provenTo = r.address + run - kMaxShift;
  if (run >= 2 * kMaxShift + kFrames && provenTo > start) {
    // Silence (or DC) from before the range's start, whatever the reading's shift: it
    // proves itself. At the disc's start nothing lies before it to read.
    if (r.address + kMaxShift <= start) {
      // Proven from where the reading shows it whatever its shift, before the range too: a
      // run that starts before the range is long enough for readings to continue it.
      proven_.start = r.address + kMaxShift;
      for (int64_t y = proven_.start; y < provenTo; ++y) proven_.push_back(r.frames[0]);
      return Status::Data;
    }
    return settleEdge(true);
  }
  held_.open(FrameSpan{r.address, frames_}, readLba_);
  return Status::Data;
}

// At the disc's first or last sectors a late (or early) read shows silence where the disc
// may hold something else, and nothing beyond can place it: the edge window is read until
// kEdgeSectors + 1 readings show the same silence there. A faulty stretch shifts at most one
// read per sector of the window, so one of them was not shifted.
OverlapReader::Status OverlapReader::settleEdge(bool atStart) {
  const int32_t lba = atStart ? first_ : std::max(first_, last_ - kEdgeSectors + 1);
  if (readWindow(lba, std::min(kEdgeSectors, last_ - lba + 1)) != ReadResult::Read) return failed();
  const Reading r = reading();
  const bool fromStart = atStart && r.address == int64_t(first_) * kSectorFrames;
  const bool toEnd = !atStart && r.address + r.count == endFrame_;
  const int64_t run = atStart ? periodicPrefix(r, 1) : periodicSuffix(r, 1);
  const uint32_t value = atStart ? r.frames[0] : r.frames[r.count - 1];
  const bool agrees = (fromStart || toEnd) && run >= std::min<int64_t>(r.count, 2 * kMaxShift + kFrames) &&
                      (edgeReadings_ == 0 || value == edgeValue_) && (atStart || value == proven_[proven_.end() - 1]);
  if (!agrees) {
    const bool disagreed = edgeReadings_ > 0;
    edgeReadings_ = 0;
    if (!atStart) return openHeld();
    // Sound at the range's start: held like any sound nothing places.
    held_.open(FrameSpan{r.address, frames_}, readLba_);
    return disagreed ? jitter(readLba_, 0) : Status::Data;
  }
  edgeLength_ = edgeReadings_ == 0 ? run : std::min(edgeLength_, run);
  edgeValue_ = value;
  if (++edgeReadings_ <= r.count / kSectorFrames) return Status::Data;
  edgeReadings_ = 0;
  if (atStart) {
    for (int64_t i = 0; i < edgeLength_; ++i) proven_.push_back(value);
    startRun_ = EdgeRun{true, value, proven_.start};
    return Status::Data;
  }
  if (endFrame_ - edgeLength_ > proven_.end()) return openHeld();
  endRun_ = EdgeRun{false, value};
  return Status::Data;
}

// The disc's first sectors hold sound that nothing before them can place: their window is
// read until one reading more than it has sectors are the same, in a row. A faulty stretch
// shifts at most one read per sector of the window, so one of them was not shifted, and
// neither were the others. Against a stretch shifted on every read, the samples are
// provisional. The window holds sound shorter than an anchor's room for the shift and
// enough of a silence or tone after it for a reading to continue (twice the shift, a period
// and a sector).
OverlapReader::Status OverlapReader::settleStartSound() {
  StartSound& e = *startSound_;
  if (++e.tries > kHeldReads) return lost(int64_t(first_) * kSectorFrames);
  constexpr int kSoundSectors = int((4 * kMaxShift + kMaxPeriod) / kSectorFrames) + 2;
  const int count = std::min(kSoundSectors, last_ - first_ + 1);
  if (readWindow(first_, count) != ReadResult::Read) return failed();
  const Reading r = reading();
  if (r.address != int64_t(first_) * kSectorFrames || r.count != int64_t(count) * kSectorFrames) {
    startSound_.reset();
    return lost(int64_t(first_) * kSectorFrames);
  }
  if (e.same == 0 || frames_ != e.frames) {
    const bool changed = e.same > 0;
    e.frames = frames_;
    e.same = 1;
    return changed ? jitter(first_, 0) : Status::Data;
  }
  if (++e.same <= count) return Status::Data;
  proven_.start = r.address;
  proven_.append(e.frames.data(), int64_t(e.frames.size()));
  startSound_.reset();
  makeProvisional(proven_.start, first_ + count + kLongSectors);
  return Status::Data;
}

// A stretch that the drive shifts on every read covering it shifts every reading of the
// edge window alike, so their agreement proves nothing against it: the first (last) frames
// of the disc may lie beyond every such reading. One read from the disc's start to an anchor
// past the run (from an anchor before the run to the disc's end) shows whether reads there
// stand where they are asked; a fault that passes is waited out, one that never does ends
// the range as Lost. Where no read reaches from the edge to an anchor, every read that
// covers the edge shows the run alone, and the run is taken as the readings show it.
std::optional<OverlapReader::Status> OverlapReader::confirmEdgeRun(std::optional<EdgeRun>& run) {
  EdgeRun& e = *run;
  const int64_t half = kAnchorFrames / 2;
  const int64_t reachable = int64_t(kLongSectors) * kSectorFrames - kAnchorFrames - kMaxShift;
  int64_t anchor = -1;  // none: the reading is compared frame by frame where it was asked
  int32_t lba = 0;
  int count = 0;
  if (e.atStart) {
    // Where the run ends, once the proven samples show it and room for the shift past it.
    while (e.scanned < proven_.end() && proven_[e.scanned] == e.value) ++e.scanned;
    if (e.scanned == proven_.end() && proven_.end() < endFrame_) return std::nullopt;
    // A run longer than a long read: no read reaches from the disc's start past it, but one
    // that starts in a stretch shifted on every read covering the start and reaches past
    // the run is shifted too. Once the samples past the run are known as far as such reads
    // reach, each of them must show them.
    if (e.scanned - proven_.start > reachable && !e.pastRunShown) {
      const int32_t runEnd = sectorOf(e.scanned);
      if (proven_.end() < std::min(endFrame_, (int64_t(runEnd) + kLongSectors) * kSectorFrames)) return std::nullopt;
      for (int32_t k = std::max(first_, runEnd - kLongSectors + 1); k < std::min(runEnd, first_ + kEdgeSectors + kLongSectors); ++k)
        if (!showsProven(k, kLongSectors)) return lost(int64_t(first_) * kSectorFrames);
      e.pastRunShown = true;
    }
    if (e.scanned < proven_.end() && e.scanned - proven_.start <= reachable) {
      anchor = e.scanned - half;
      if (proven_.end() < anchor + kAnchorFrames + kMaxShift && proven_.end() < endFrame_) return std::nullopt;
    }
    // As far as one read goes: where the disc ends within it, a read that takes in its last
    // sector is not shifted past it.
    lba = first_;
    count = std::min(discEnd().value_or(last_) - first_ + 1, kLongSectors);
    if (anchor >= 0)
      count = std::max(count, sectorOf(std::min(anchor + kAnchorFrames + kMaxShift, proven_.end()) - 1) - first_ + 1);
  } else {
    anchor = periodicRunStart(proven_, 1) - half;
    lba = sectorOf(anchor - kMaxShift);
    if (anchor - kMaxShift < proven_.start || last_ - lba + 1 > kLongSectors) {
      anchor = -1;
      lba = std::max({first_, last_ - kLongSectors + 1, sectorOf(proven_.start) + 1});
    }
    count = last_ - lba + 1;
  }
  if (count > kLongSectors || count <= 0 || longRefused_) return acceptEdgeRun(run);
  if (const ReadResult got = readWindow(lba, count); got != ReadResult::Read)
    return got == ReadResult::Failed ? failed() : acceptEdgeRun(run);
  const Reading r = reading();
  Placement p{PlaceKind::Placed, 0};
  if (anchor >= 0) p = placeByAnchor(proven_, anchor, kAnchorFrames, r, kMaxShift);
  if (p.kind == PlaceKind::Ambiguous || p.kind == PlaceKind::Unprovable) return acceptEdgeRun(run);
  bool holds = p.kind == PlaceKind::Placed && p.shift == 0;
  // Where it was asked, the reading shows the proven samples and, to the disc's end, the run.
  for (int64_t x = std::max(r.address, proven_.start); x < r.address + r.count && holds; ++x)
    if (x < proven_.end()) holds = r.frames[x - r.address] == proven_[x];
    else if (!e.atStart && x < endFrame_) holds = r.frames[x - r.address] == e.value;
  if (!e.atStart) holds = holds && r.address + r.count >= endFrame_;
  if (holds) return acceptEdgeRun(run);
  // Each read fires at least one sector of a fault that passes: as many reads as it has
  // sectors wait any such fault out.
  if (++e.tries > count + kCheckReads) return lost(e.atStart ? int64_t(first_) * kSectorFrames : proven_.end());
  return jitter(readLba_, p.kind == PlaceKind::Placed ? p.shift : 0);
}

OverlapReader::Status OverlapReader::acceptEdgeRun(std::optional<EdgeRun>& run) {
  const bool atStart = run->atStart;
  if (!atStart)
    while (proven_.end() < endFrame_) proven_.push_back(run->value);
  run.reset();
  // Every read of the edge window may have covered one stretch shifted on every read; a
  // read of one sector outside it is not shifted, and shows the sector where it stands.
  const int32_t from = atStart ? first_ : std::max(first_, last_ - kEdgeSectors + 1);
  const int32_t to = atStart ? std::min(last_, first_ + kEdgeSectors - 1) : last_;
  for (int32_t k = from; k <= to; ++k)
    if (proven_.covers(int64_t(k) * kSectorFrames, int64_t(k + 1) * kSectorFrames) && !showsProven(k, 1))
      return lost(int64_t(k) * kSectorFrames);
  return Status::Data;
}

// ---- held samples ------------------------------------------------------------------------

OverlapReader::Status OverlapReader::openHeld() {
  // Room before the proven end for the shift of the held frame and of a reading in it, and
  // a whole read past it (one long read, where the drive takes them).
  const int32_t lba = sectorOf(proven_.end() - 4 * kMaxShift - kAnchorFrames);
  const int lead = int(proven_.end() / kSectorFrames - lba);
  if (readWindow(lba, longRefused_ ? readSectors_ : lead + readSectors_) != ReadResult::Read) return failed();
  held_.open(FrameSpan{reading().address, frames_}, readLba_);
  return Status::Data;
}

OverlapReader::Status OverlapReader::heldPlaced(int32_t lba, int64_t shift, bool sample) {
  // Whether this reading was off is known only once the place is decided.
  held_.vote(lba, shift, sample);
  return Status::Data;
}

OverlapReader::Status OverlapReader::stepHeld() {
  if (const std::optional<int64_t> d = held_.decided()) return decide(*d);
  if (++held_.reads > kHeldReads) return lost(proven_.end());
  // Held samples that end in a long repeating run gain no votes by going on: the run is
  // continued once they are delivered.
  if (held_.extending) {
    const FrameSpan& h = held_.frames();
    const int64_t period = tailPeriod(h, kMaxPeriod, 2 * kAnchorFrames);
    // Past the range's end only as far as the shift reaches: more windows are read inside it.
    held_.extending = h.size() < kHeldMaxFrames && h.end() < endFrame_ + 4 * kMaxShift &&
                      (period == 0 || periodicRunStart(h, period) >= h.end() - kWideAnchor);
  }
  if (held_.extending) {
    const Step s = extend(held_.frames(), 2 * kMaxShift);
    switch (s.kind) {
      case Step::Placed:
        return heldPlaced(s.lba, s.shift);
      case Step::Continued:
        return Status::Data;
      case Step::Missing:
      case Step::Displaced:
        return jitter(s.lba, 0);
      case Step::Failed:
        return failed();
      case Step::Stuck:
        held_.extending = false;
        break;
    }
  }
  return gatherVote();
}

// Reads one more window of the held samples for its vote: first windows that have none,
// then those that disagree with most (a fault that passes is gone on the next reading),
// then any.
OverlapReader::Status OverlapReader::gatherVote() {
  const FrameSpan& h = held_.frames();  // (grows at its start below)
  const int64_t margin = 2 * kMaxShift;
  const int64_t length = int64_t(readSectors_) * kSectorFrames;
  // Windows that hold an anchor of the held samples with room for the shift on both sides,
  // inside the range or out of it where the drive reads.
  const int32_t lo = std::max({sectorOf(h.start + kAnchorFrames + margin - length) + 1, int32_t(0),
                               beforeRefused_ ? first_ : int32_t(0)});
  const int32_t hi = std::min(sectorOf(h.end() - kAnchorFrames), afterRefused_ ? last_ - readSectors_ + 1 : last_ + 100000);
  // First windows without a vote, the earliest first (a window before the held samples adds
  // to them, and so to the windows there are); then, in turn, those that disagree with most;
  // then any, for their readings.
  const int32_t span = std::max(hi - lo + 1, 1);
  int32_t pick = -1;
  int64_t anchor = 0;
  int pass = 0;
  for (; pass < 3 && pick < 0; ++pass)
    for (int32_t k = 0; k < span && pick < 0; ++k) {
      const int32_t lba = pass == 0 ? lo + k : lo + (held_.cursor + k) % span;
      const bool grows = int64_t(lba) * kSectorFrames < h.start;
      // A fault that passes is gone after as many readings as the window has sectors.
      if (held_.barren.count(lba) || (pass == 0 && held_.voted(lba) && !grows) ||
          (pass == 1 && (held_.agreesWithLeader(lba) || held_.rereads[lba] > readSectors_)))
        continue;
      const auto known = held_.anchors.find(lba);
      anchor = known != held_.anchors.end() ? known->second : heldAnchor(int64_t(lba) * kSectorFrames, length);
      if (anchor < 0) {
        held_.barren.insert(lba);
      } else {
        held_.anchors[lba] = anchor;
        pick = lba;
      }
    }
  if (pick < 0) {
    // Sound too short at the disc's start for any window to hold it with room for the
    // shift before it: its edge window is settled by readings instead.
    if (proven_.empty() && (first_ == 0 || beforeRefused_)) {
      held_.close();
      startSound_ = StartSound{};
      return settleStartSound();
    }
    return lost(proven_.end());
  }
  const bool again = pass == 2;  // found by the pass for windows that disagree
  if (again) ++held_.rereads[pick];
  held_.cursor = (pick - lo + 1) % span;
  if (const ReadResult got = readWindow(pick, readSectors_); got != ReadResult::Read) {
    if (got == ReadResult::Failed) return failed();
    held_.barren.insert(pick);
    return Status::Data;
  }
  const Reading r = reading();
  if (r.address != int64_t(pick) * kSectorFrames || r.count != length) {
    held_.barren.insert(pick);
    return Status::Data;
  }
  const Placement p = placeByAnchor(h, anchor, kAnchorFrames, r, margin);
  if (p.kind == PlaceKind::Placed) {
    // A window that starts before the held samples adds to them: more windows to vote.
    if (r.address + p.shift < h.start) held_.frames().prepend(r.frames, h.start - (r.address + p.shift));
    return heldPlaced(readLba_, p.shift, !again);
  }
  if (p.kind == PlaceKind::Missing) return jitter(readLba_, 0);
  held_.barren.insert(pick);
  return Status::Data;
}

// A held window needs room for the shift before its anchor, so when the sound after the
// proven end is short every window that places it starts before it, and a stretch that
// every read covering it shifts alike moves them all the same way: their agreement proves
// nothing there. Unless a window that agrees starts past the sectors checked here, the
// decided samples from the proven end on are compared sector by sector with short reads of
// one sector each: a sector outside such
// a stretch shows the disc, and one that never agrees over reads that any passing fault
// leaves alone means the windows were shifted alike.
bool OverlapReader::agreesPastEdge(int64_t shift) {
  const FrameSpan& h = held_.frames();
  const int64_t end = proven_.end();
  const int32_t edge = sectorOf(end);
  for (const auto& [lba, off] : held_.placed)
    if (off == shift && lba > edge + kCheckSectors) return true;
  const int64_t decidedEnd = std::min(h.end() - shift, endFrame_);
  const int32_t lastSector = std::min(sectorOf(decidedEnd) - 1, edge + kCheckSectors);
  std::vector<uint32_t> expected(kSectorFrames);
  for (int32_t k = std::max(edge, first_); k <= lastSector; ++k) {
    const int64_t at = int64_t(k) * kSectorFrames;
    if (at < proven_.start || at < h.start - shift) continue;
    for (int64_t i = 0; i < kSectorFrames; ++i) expected[size_t(i)] = at + i < end ? proven_[at + i] : h[at + i + shift];
    bool agrees = false, readable = false;
    for (int t = 0; t < kCheckReads && !agrees; ++t) {
      if (!tryRead(k, 1)) continue;
      readable = true;
      agrees = std::equal(expected.begin(), expected.end(), frames_.begin());
    }
    // A sector that cannot be read tells nothing here; reading on names it.
    if (readable && !agrees) return false;
  }
  return true;
}

void OverlapReader::makeProvisional(int64_t from, int32_t confirmAfter) {
  if (provisional_) {
    provisional_->confirmAfter = std::max(provisional_->confirmAfter, confirmAfter);
    return;
  }
  provisional_ = Provisional{from, confirmAfter};
}

std::optional<OverlapReader::Status> OverlapReader::bridgeProvisional(int64_t from) {
  // Samples no reading ties to the new ones: a reading placed past them shows nothing of
  // the earlier ones, which wait for the reads back over them at the range's end.
  const auto unlink = [this]() -> std::optional<Status> {
    provisional_->unlinked = true;
    return std::nullopt;
  };
  // The last change in the provisional samples: a single repeated frame after it reads the
  // same wherever it stands. Samples that are all one frame give nothing to bridge from;
  // where their run begins is still to be confirmed.
  int64_t change = from - 1;
  while (change > std::max(provisional_->from, proven_.start) && proven_[change] == proven_[change - 1]) --change;
  if (change <= std::max(provisional_->from, proven_.start)) return unlink();
  // An anchor of the new samples: where they first change, unique around it.
  int64_t anchor = -1;
  for (int64_t d = from + 1; d < proven_.end() && anchor < 0; ++d) {
    if (proven_[d] == proven_[d - 1]) continue;
    // Unique among every place the read's shift could put it (near the disc's end, among
    // the samples there are).
    anchor = firstAnchor(proven_, std::max(d - kAnchorFrames / 2, proven_.start + 2 * kMaxShift),
                         std::min(proven_.end() - kAnchorFrames, d + 4 * kMaxShift), kAnchorFrames, 2 * kMaxShift);
    break;
  }
  // Nothing new to bridge to: they stay provisional, for what follows to confirm.
  if (anchor < 0) return std::nullopt;
  // From the change, and room for the shift before the anchor.
  const int32_t lba = std::min(sectorOf(change) - 1, sectorOf(anchor - kMaxShift));
  const int count = sectorOf(std::min(anchor + kAnchorFrames + kMaxShift, proven_.end()) - 1) - lba + 1;
  if (count > kLongSectors || longRefused_) return unlink();
  // A fault that passes fires at least one of the read's sectors each time. A reading that
  // cannot tell leaves them provisional.
  for (int t = 0; t < count + kCheckReads; ++t) {
    if (const ReadResult got = readWindow(lba, count); got != ReadResult::Read)
      return got == ReadResult::Failed ? std::optional<Status>(failed()) : std::nullopt;
    const Placement p = placeByAnchor(proven_, anchor, kAnchorFrames, reading(), kMaxShift);
    if (p.kind != PlaceKind::Missing) return std::nullopt;
  }
  return lost(provisional_->from);
}

// Nothing reads on past the range's end (a run there longer than a long read, or the disc's
// end): the provisional samples are shown at their address by long reads, each placed by an
// anchor among the samples the one before showed, down to where they begin. A reading
// placed there where it was asked was not shifted, unless the anchor's place was wrong too,
// and the first read stands where it was asked: at the disc's end, one that takes in its
// last sector is not shifted past it; elsewhere, the first read is placed by the last
// anchor, and one that covers no stretch shifted on every read stands at its address.
std::optional<OverlapReader::Status> OverlapReader::confirmProvisional() {
  const std::optional<int32_t> end = discEnd();
  const bool atDiscEnd = end.has_value();
  const int32_t discEnd = end.value_or(last_ + kLongSectors);
  const int32_t from = std::max(sectorOf(provisional_->from), 0);
  // Sectors from `shown` on are shown at their address (none of them before the first
  // read; only the range's are delivered).
  int32_t shown = std::min(sectorOf(proven_.end() - 1) + 1, last_ + 1);
  if (atDiscEnd) {
    shown = std::max({from, discEnd - kLongSectors + 1, first_});
    if (!showsProven(shown, discEnd - shown + 1)) return lost(provisional_->from);
  }
  // A read that takes in the disc's last sector may still be early; one from its first
  // sector is not shifted before it, and shows them where they stand if it reaches them.
  if (from < kLongSectors && !showsProven(0, std::min(kLongSectors, discEnd + 1))) return lost(provisional_->from);
  while (shown > from && !longRefused_) {
    // The nearest anchor among the samples shown (the last of all, before the first read)
    // with room for the shift on both sides, from which a long read reaches below them.
    int64_t anchor = -1;
    if (!atDiscEnd && shown == std::min(sectorOf(proven_.end() - 1) + 1, last_ + 1)) {
      const int64_t top = std::min(proven_.end(), endFrame_ + kMaxShift + kAnchorFrames) - kMaxShift - kAnchorFrames;
      const int64_t lowest = std::max(top - int64_t(kLongSectors - 2) * kSectorFrames, proven_.start + 2 * kMaxShift);
      anchor = firstAnchor(proven_, top, lowest, -kAnchorFrames / 2, 2 * kMaxShift);
    } else {
      const int64_t highest = std::min(proven_.end(), (int64_t(shown) + kLongSectors - 1) * kSectorFrames) - kMaxShift - kAnchorFrames;
      anchor = firstAnchor(proven_, std::max(int64_t(shown) * kSectorFrames, proven_.start + 2 * kMaxShift), highest,
                           kAnchorFrames / 2, 2 * kMaxShift);
    }
    if (anchor < 0) break;
    const int32_t to = sectorOf(anchor + kAnchorFrames + kMaxShift - 1);
    const int32_t lba = std::min(std::max(from, to - kLongSectors + 1), sectorOf(anchor - kMaxShift));
    if (lba >= shown) break;
    // Read as asked: past the range too, where the disc goes on. A read the drive refuses
    // leaves the rest to the reads below.
    bool placed = false, refused = false;
    for (int t = 0; t < to - lba + 1 + kCheckReads && !placed && !refused; ++t) {
      refused = !tryRead(lba, to - lba + 1);
      if (refused) break;
      const Placement p = placeByAnchor(proven_, anchor, kAnchorFrames, reading(), kMaxShift);
      placed = p.kind == PlaceKind::Placed && p.shift == 0;
    }
    if (refused) break;
    if (!placed) return lost(provisional_->from);
    shown = lba;
  }
  // No anchor within reach of what is left (a run longer than a long read follows it):
  // every long read that holds a sector of it shows it, wherever it stands. One that does
  // not cover a stretch shifted on every read stands at its address; one that does shows,
  // past the stretch, what the disc holds a shift away, which a wrong place shows as well
  // only where the disc repeats itself that far off. Near the disc's start, reads from it
  // that end at each sector, clear of a stretch after them.
  if (shown > from) {
    for (int32_t lba = std::max(from - kLongSectors + 1, 0); lba < shown; ++lba)
      if (!showsProven(lba, atDiscEnd ? std::min(kLongSectors, discEnd - lba + 1) : kLongSectors))
        return lost(provisional_->from);
    for (int32_t to = from; to < std::min(shown, kLongSectors - 1); ++to)
      if (!showsProven(0, to + 1)) return lost(provisional_->from);
  }
  provisional_.reset();
  return std::nullopt;
}

std::optional<int32_t> OverlapReader::discEnd() {
  // Probed once: the confirmations that ask for it read again and again.
  if (discEndProbed_) return discEnd_;
  discEndProbed_ = true;
  // A read refused past the range may only have reached too far: the last sector is found
  // by halving, in steps of powers of two so that every sector up to their sum is reached.
  int32_t end = last_, reach = 0;
  for (int32_t step = int32_t(std::bit_floor(unsigned(kLongSectors))); step > 0; step /= 2) {
    ++reads_;
    reach += step;
    probe_.resize(kSectorBytes);
    if (read_(end + step, 1, probe_.data())) end += step;
  }
  if (end < last_ + reach) discEnd_ = end;
  return discEnd_;
}

bool OverlapReader::showsProven(int32_t lba, int count) {
  // Each read fires at least one sector of a fault that passes. A read the drive refuses
  // leaves nothing to check against: the samples are taken as read.
  for (int t = 0; t < count + kCheckReads; ++t) {
    if (count <= 0 || !tryRead(lba, count)) return true;
    const Reading r = reading();
    const int64_t from = std::max(r.address, proven_.start), to = std::min(r.address + r.count, proven_.end());
    if (from >= to || std::memcmp(r.frames + (from - r.address), proven_.at(from), size_t(to - from) * 4) == 0)
      return true;
  }
  return false;
}

int64_t OverlapReader::heldAnchor(int64_t address, int64_t length) const {
  const FrameSpan& h = held_.frames();
  const int64_t margin = 2 * kMaxShift;
  // Room for the shift after the anchor too, unless the disc ends there: then the held
  // samples before it must show no copy of it (see placeByAnchor).
  const int64_t after = afterRefused_ && address + length >= endFrame_ ? 0 : margin;
  // Silence, DC and tones fit more than one place: a pattern the held samples show only
  // once around it may be unique.
  return firstAnchor(h, std::max(h.start, address + margin), std::min(address + length - after, h.end()) - kAnchorFrames,
                     kAnchorFrames, 2 * margin);
}

// The held samples stand `shift` frames off the disc: delivered from the proven end on,
// once they agree with the proven samples they meet and reach back to it.
OverlapReader::Status OverlapReader::decide(int64_t shift) {
  FrameSpan& h = held_.frames();
  const int64_t end = proven_.end();
  const int64_t from = std::max(proven_.start, h.start - shift), to = std::min(end, h.end() - shift);
  if (from < to && std::memcmp(h.at(from + shift), proven_.at(from), size_t(to - from) * 4) != 0) {
    held_.dropVotesFor(shift);
    return jitter(held_.firstSector(), shift);
  }
  if (h.start > end + shift) {
    // The held samples begin after the proven end (a segment opened at the disc's start):
    // a reading from the proven end placed where the agreeing readings stand reaches back.
    if (++held_.reads > kHeldReads) return lost(end);
    if (readWindow(sectorOf(end), readSectors_) != ReadResult::Read) return failed();
    const Reading r = reading();
    const int64_t margin = 2 * kMaxShift;
    for (int64_t x = std::max(h.start, r.address + margin);
         x + kAnchorFrames + margin <= r.address + r.count && x + kAnchorFrames <= h.end(); x += 1021) {
      const Placement p = placeByAnchor(h, x, kAnchorFrames, r, margin);
      if (p.kind == PlaceKind::Ambiguous || p.kind == PlaceKind::Unprovable) continue;
      if (p.kind == PlaceKind::Placed && p.shift == shift) {
        h.prepend(r.frames, h.start - (r.address + shift));
        break;
      }
      return jitter(readLba_, p.kind == PlaceKind::Placed ? p.shift : 0);
    }
    if (h.start > end + shift) return Status::Data;
  }
  if (!agreesPastEdge(shift)) return lost(end);
  // A place that takes the samples no further, again and again: the readings past the
  // proven end never show what a reading at its address would.
  barrenDecisions_ = h.end() - shift > end ? 0 : barrenDecisions_ + 1;
  if (barrenDecisions_ > kCheckReads) return lost(end);
  if (h.end() - shift > end) proven_.append(h.at(end + shift), h.end() - shift - end);
  // What they hold before the proven samples is proven now too: anchors before the range's
  // start, or before a run that begins at it.
  if (h.start - shift < proven_.start) proven_.prepend(h.data(), proven_.start - (h.start - shift));
  // Samples still provisional from an earlier segment must stand where this one does.
  if (provisional_)
    if (const std::optional<Status> s = bridgeProvisional(end)) return *s;
  // Wrong, they were all shifted alike: every reading that agrees covers one stretch of up
  // to kLongSectors sectors, which then ends within that of the earliest one's end.
  int32_t earliest = std::numeric_limits<int32_t>::max();
  for (const auto& [lba, off] : held_.placed)
    if (off == shift) earliest = std::min(earliest, lba);
  const int longestVote = int((4 * kMaxShift + kAnchorFrames) / kFrames) + 2 + readSectors_;
  makeProvisional(end, earliest + longestVote + kLongSectors);
  // The readings that stood elsewhere than the decided place were jitter: reported one a call.
  for (const auto& [lba, off] : held_.placed)
    if (off != shift) heldJitters_.emplace_back(lba, off - shift);
  held_.close();
  return Status::Data;
}

}  // namespace qv::ripper
