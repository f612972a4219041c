#pragma once
// Samples whose place on the disc no content proves: content that begins after a run
// longer than one read can span, or at the range's start. They stand in the frame of the
// reading that opened the segment; the disc holds frame r of that frame at r + place, for
// one place within +-kMaxShift that the votes settle.
//
// Each candidate place says what the disc holds around the segment: the samples before it
// (settled samples and the run they end in, which goes on up to the segment), the
// segment's own samples, the run they end in, and silence beyond the disc's edges. A
// reading is judged against that disc at its own address: it fits a place when it shows
// exactly what the place says is there (a reading that was not shifted fits the true place;
// one that was shifted fits the true place only where the disc looks the same shifted).
// Places that say the same about every sample (a tone, whose place matters only up to its
// period) form one group.
//
// The vote (see overlap_reader.h) counts readings that fit exactly one group, or none: a
// vote for that group, or against every group.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "ripper/frame_hash.h"
#include "ripper/sample_anchor.h"

namespace qv::ripper {

// What stands before a segment on the disc.
struct SegmentContext {
  bool known = false;     // false: nothing is known before it (a range that starts in sound)
  FrameSpan before;       // settled samples just before it, absolute
  int64_t runPeriod = 0;  // they end in a run of this period that goes on up to the segment
  // One past their last frame that is not that run (where the samples before the run end).
  int64_t contentEnd = INT64_MIN;
  int64_t discEnd = 0;  // frames from here on, and before frame 0, are silence
  // The run before is the silence before the disc's first frame, taken to go on into the
  // disc up to the segment (unless the segment opens with a run of its own, see drawHead):
  // a read that shows otherwise opens the segment anew.
  bool atDiscStart = false;
};

class HeldSegment {
 public:
  static constexpr int64_t kSpread = 2400;  // the places: -kSpread..kSpread (the largest shift)

  HeldSegment(const Reading& opening, SegmentContext context);

  FrameSpan& frames() { return rel_; }
  const FrameSpan& frames() const { return rel_; }
  const SegmentContext& context() const { return ctx_; }
  // What stands before it became known (the segment reached the disc's start).
  void setContext(SegmentContext context) { ctx_ = std::move(context); }
  // The run of `period` it opens with is taken to go back as far as any place puts the
  // disc's first frame, in its own phase: a reading at the disc's start that came late by
  // whole periods shows the same as one that did not, and only the segment's content tells
  // their places apart. Frames before the disc's first stay silence at every place.
  void drawHead(int64_t period);
  // One past the last frame (its frame) any place speaks of: its samples and its tail.
  int64_t extentEnd() const { return rel_.start + int64_t(relFrames_.size()); }
  // One past the last frame (its frame) that reads showed or proved: readings are judged
  // only so far; the run drawn on beyond only tells places apart.
  int64_t shownEnd() const;

  // The segment's samples end in a run of `period` proven (in its frame) up to `end`; with
  // toDiscEnd the run is taken to go on to the disc's end, which no read reaches past.
  void setTail(int64_t period, int64_t end, bool toDiscEnd);
  int64_t tailPeriod() const { return tailPeriod_; }
  int64_t tailEnd() const { return tailEnd_; }
  bool tailToDiscEnd() const { return tailToDiscEnd_; }

  // Where the segment's own content lies in its frame: its samples less the run it starts
  // with (the run before it goes on) and the run it ends in. It may be empty where one run
  // gives way to another: its place is then that edge.
  int64_t contentStart() const { return contentStart_; }
  int64_t contentEnd() const { return contentEnd_; }
  // Whether it holds content or an edge at all; one that only goes on the run before it
  // is told apart by nothing but that run's phase.
  bool hasContent() const { return boundary_; }

  // Recomputes what the places say after the samples or the tail changed; the vote so far
  // is forgotten (it judged other samples).
  void refresh();
  // Finds where its content lies again after samples were added, without the rest of
  // refresh (the places): enough to see how far it spans.
  void measure() { findContent(); }

  enum class Fit { Match, Mismatch, Undefined };
  // Whether the reading shows what `place` says the disc holds at its address, frame by
  // frame, where the place says anything; Undefined where it says nothing at all.
  Fit fits(const Reading& r, int64_t place) const;
  // The frame the disc holds at `frame` by `place` (for what a settled segment delivers).
  std::optional<uint32_t> frameAt(int64_t place, int64_t frame) const;

  // Whether the reading shows what `place` says over the frames it says anything about;
  // Undefined where it says nothing about any of them.
  Fit fitsWhereSaid(const Reading& r, const FrameHash& own, int64_t place) const;
  // A reading's vote: the groups it fits (places that say nothing about it fit it too), one
  // bit a group. Not counted when it fits every group.
  struct Vote {
    bool counted = false;
    std::vector<uint64_t> groups;
    // Of them, the groups whose samples here are taken rather than shown: the run before the
    // segment drawn on up to it, or the run it ends in drawn on to the disc's end. A reading
    // there that fits tells that nothing else stands there.
    std::vector<uint64_t> tested;
    int64_t from = 0, to = 0;  // the absolute frames the reading shows
    bool empty() const;
    size_t size() const;
  };
  Vote judge(const Reading& r) const;
  // Whether no place can show the reading: every place says one repeated frame (silence,
  // DC) over all the reading could show, whatever its shift, and it shows another. The
  // segment's samples, or what it takes, are not the disc's.
  bool contradicts(const Reading& r) const;
  void count(const Vote& v);
  bool fits(const Vote& v, int64_t place) const;
  // The group most readings fit (its first place), and its lead: over every other group,
  // the least of (readings that fit it and not the other) less twice (those that fit the
  // other and not it).
  std::optional<int64_t> leader() const;
  int lead() const;
  int counted() const { return int(counted_.size()); }
  int mostFit() const;
  // The group the leader is least ahead of (its first place), and whether two places say
  // different things about absolute frames [from, to): readings there tell them apart.
  std::optional<int64_t> closest() const;
  // Whether the leader's lead is least against there being something else where its places
  // take samples they did not see: readings over [from, to) of absolute frames that meet
  // them raise it.
  bool takenLimits() const;
  bool takenWithin(int64_t from, int64_t to) const;
  bool tellsApart(int64_t a, int64_t b, int64_t from, int64_t to) const;
  int groupOf(int64_t place) const { return group_[size_t(place + kSpread)]; }
  bool alive(int64_t place) const { return alive_[size_t(place + kSpread)] != 0; }
  int aliveGroups() const { return groups_; }
  // The earliest and the latest place alive.
  int64_t firstAlive() const;
  int64_t lastAlive() const;

 private:
  // What `place` says over absolute frames [from, to): its hash, or nothing if it says
  // nothing about some of them.
  std::optional<uint64_t> hashOf(int64_t place, int64_t from, int64_t to) const;
  // Whether absolute frames [from, to) meet what `place` takes rather than saw.
  bool takesWithin(int64_t place, int64_t from, int64_t to) const;
  static bool has(const std::vector<uint64_t>& bits, int g) { return (bits[size_t(g) / 64] >> (g % 64)) & 1; }
  // Brings the leader's tallies against every other group up to the readings counted.
  void tally() const;
  int ownLead() const;
  void findContent();
  void buildContext();

  SegmentContext ctx_;
  FrameSpan rel_;
  int64_t shownStart_ = 0;  // the first frame a reading showed (before it, the run drawn back)
  int64_t headPeriod_ = 0;
  int64_t tailPeriod_ = 0, tailEnd_ = 0;
  bool tailToDiscEnd_ = false;
  int64_t contentStart_ = 0, contentEnd_ = 0;
  bool boundary_ = false;

  // The frames before the segment, as every place may need them: the settled samples and
  // their run drawn on (absolute frames [ctxStart_, ctxStart_ + size)).
  std::vector<uint32_t> ctxFrames_;
  int64_t ctxStart_ = 0, ctxKnownEnd_ = 0;
  FrameHash ctxHash_;
  // The segment's samples and its tail run drawn on (its frame, from rel_.start).
  std::vector<uint32_t> relFrames_;
  FrameHash relHash_;

  std::vector<char> alive_;  // per place: consistent with the settled samples and the disc's edges
  std::vector<int> group_;   // per place: places with the same group say the same
  int groups_ = 0;
  std::vector<int> first_, last_;              // per group: its first and last place
  std::vector<int> fit_;                       // per group: counted readings that fit it
  std::vector<int> fitTested_;                 // of them, those over samples the group takes
  std::vector<std::vector<uint64_t>> counted_;  // the groups each counted reading fits
  int empty_ = 0;                              // counted readings that fit no place
  std::vector<std::pair<int64_t, int64_t>> emptyAt_;  // the frames each of them showed
  // For the group most readings fit: per other group, readings that fit the leader and not
  // it, and that fit it and not the leader (tallied up to `tallied_` readings).
  mutable int leader_ = -1;
  mutable size_t tallied_ = 0;
  mutable std::vector<int> leaderOnly_, otherOnly_;
};

}  // namespace qv::ripper
