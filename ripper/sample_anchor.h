#pragma once
// What a reading of CD audio proves about the disc. A drive asked for sectors [lba, lba+n)
// returns n*588 contiguous stereo frames of the disc that may start a few frames (the
// shift, unknown per read, at most kMaxShift either way) away from frame lba*588. Frames
// whose place is known (a FrameSpan) prove a reading in two ways:
//  - an anchor: a known pattern found exactly once among every place the reading's shift
//    could put it. The reading then holds the pattern's true place, so its shift is known
//    and every frame of it is the disc's, found off its address or not;
//  - a periodic run (digital silence, DC, a steady tone): a reading that starts inside a
//    known run and repeats its period continues the run, wherever it starts.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::ripper {

// Frames with their place: the first stands at `start` (a frame number of the disc, or of
// a frame of reference that differs from it by a fixed shift). Frames come and go at both
// ends; room kept before the first makes both cheap.
class FrameSpan {
 public:
  FrameSpan() = default;
  FrameSpan(int64_t first, const std::vector<uint32_t>& frames) : start(first), buf_(frames) {}

  int64_t start = 0;

  int64_t size() const { return int64_t(buf_.size() - head_); }
  bool empty() const { return size() == 0; }
  int64_t end() const { return start + size(); }
  bool covers(int64_t from, int64_t to) const { return from >= start && to <= end(); }
  const uint32_t* data() const { return buf_.data() + head_; }
  const uint32_t* at(int64_t pos) const { return data() + (pos - start); }
  uint32_t operator[](int64_t pos) const { return buf_[head_ + size_t(pos - start)]; }

  void append(const uint32_t* from, int64_t count) { buf_.insert(buf_.end(), from, from + count); }
  void push_back(uint32_t frame) { buf_.push_back(frame); }
  void prepend(const uint32_t* from, int64_t count);
  // Forgets the frames before pos.
  void dropBefore(int64_t pos);

 private:
  std::vector<uint32_t> buf_;
  size_t head_ = 0;  // frames before it are room, not frames
};

// One reading: `count` frames asked for at frame `address`.
struct Reading {
  int64_t address = 0;
  const uint32_t* frames = nullptr;
  int64_t count = 0;
};

enum class PlaceKind {
  Placed,      // shift says where the reading stands
  Missing,     // the anchor is nowhere it could be, or the reading contradicts the known frames
  Ambiguous,   // the anchor fits more than one place
  Unprovable,  // the reading does not reach far enough around the anchor to prove anything
};

struct Placement {
  PlaceKind kind = PlaceKind::Missing;
  int64_t shift = 0;  // frame i of the reading stands at address + i + shift
};

// Places the reading by the known frames [anchor, anchor + width), for drives whose shift
// is at most maxShift. The reading must start at least maxShift before the anchor (else a
// late reading could hold a later copy of the pattern and not the pattern itself); a
// reading that ends less than maxShift after it is proved only when the known frames show
// no copy of the pattern within 2*maxShift before it. All of the reading that overlaps the
// known frames must agree with them.
Placement placeByAnchor(const FrameSpan& known, int64_t anchor, int64_t width, const Reading& r, int64_t maxShift);
// Places the reading by all the known frames it overlaps, where no anchor is unique (a
// square wave whose last flat stretch is longer than its half period): the one shift within
// maxShift at which it agrees with them. Every shift is tried, so the reading's true one is
// among those that agree; one alone is the truth.
Placement placeByOverlap(const FrameSpan& known, const Reading& r, int64_t maxShift);

// The period (1 to maxPeriod frames) of the run that ends the known frames: the one that
// repeats the longest way back, the shortest of those; 0 when none repeats for minRun
// frames.
int64_t tailPeriod(const FrameSpan& known, int64_t maxPeriod, int64_t minRun);
// The same at the start of the known frames.
int64_t headPeriod(const FrameSpan& known, int64_t maxPeriod, int64_t minRun);
// Where the run of `period` that ends the known frames begins; where the one that starts
// them ends.
int64_t periodicRunStart(const FrameSpan& known, int64_t period);
int64_t periodicRunEnd(const FrameSpan& known, int64_t period);
// How many frames from the reading's start repeat with `period`.
int64_t periodicPrefix(const Reading& r, int64_t period);
// How many frames at the reading's end repeat with `period`.
int64_t periodicSuffix(const Reading& r, int64_t period);

// An anchor of the known frames: a position x whose `width` frames are not one repeated
// frame and have no copy among the known frames within `reach` either side. The one nearest
// `from`, looking towards `to` (either way); -1 when there is none.
int64_t findAnchor(const FrameSpan& known, int64_t from, int64_t to, int64_t width, int64_t reach);

}  // namespace qv::ripper
