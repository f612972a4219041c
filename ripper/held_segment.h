#pragma once
// Samples no anchor proves (the first sound of a range, sound after silence or a tone too
// long to reach across) are held here, not delivered. They stand in the frame of the
// reading that opened the segment, which may itself have been shifted; later readings are
// placed in that frame by anchors, and each says how far off from it the drive put it.
//
// Which of those places is the disc's is decided by the drive's own record: readings that
// are not shifted agree with each other, and a drive shifts only some of its reads. Each
// window of sectors read votes once, with its latest reading (a fault that passes is read
// again until it is gone), and windows share a vote slot when they start within
// kSlotSectors of each other, so that one faulty stretch of up to 64 sectors can never
// fill kConfirmVotes slots alone. A place is taken when its slots outnumber all others
// three times over by kConfirmVotes: a drive that shifts half its reads the same way
// reaches that by chance about once in 10^8 decisions; one that shifts a fifth of them
// still gets there.
//
// Held samples too short for that many slots (a moment of sound between silences, the
// edge of a tone) are decided by readings instead: every reading counts, and the place must
// outnumber all others three times over by kConfirmReadings, more than the reads one
// faulty stretch of 64 sectors can shift before each of its sectors has fired.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "ripper/sample_anchor.h"

namespace qv::ripper {

class HeldSegment {
 public:
  static constexpr int kSlotSectors = 4;
  static constexpr int kConfirmVotes = 28;
  static constexpr int kVoteWeight = 3;
  static constexpr int kConfirmReadings = 72;

  void open(const FrameSpan& firstReading, int32_t lba);
  void close() { active_ = false; }
  bool active() const { return active_; }

  FrameSpan& frames() { return held_; }
  const FrameSpan& frames() const { return held_; }
  int32_t firstSector() const { return firstSector_; }

  // The reading of the window at lba stands `shift` frames off the segment's frame. A
  // reading taken because its window disagreed before is no fair sample of the readings:
  // it votes for its window but does not count as a reading.
  void vote(int32_t lba, int64_t shift, bool sample = true);
  // Forgets every vote for a place the known samples rule out.
  void dropVotesFor(int64_t shift);
  // The place most windows give, and whether it is decided.
  std::optional<int64_t> leader() const;
  std::optional<int64_t> decided() const;
  int votedSlots() const { return int(votes_.size()); }
  bool voted(int32_t lba) const { return votes_.count(slot(lba)) > 0; }
  bool agreesWithLeader(int32_t lba) const;

  int reads = 0;           // readings taken for this segment
  bool extending = true;   // whether readings still add samples at its end
  int cursor = 0;          // where the search for a window to vote goes on
  std::set<int32_t> barren;  // windows that hold no anchor of the held samples
  std::map<int32_t, int64_t> anchors;  // and the anchor found for the others
  std::map<int32_t, int> rereads;      // readings again of windows that disagreed
  // Every reading placed: where it was read and how far off; reported as jitter once the
  // place is decided.
  std::vector<std::pair<int32_t, int64_t>> placed;

 private:
  static int64_t slot(int32_t lba);
  bool active_ = false;
  FrameSpan held_;
  int32_t firstSector_ = 0;
  std::map<int64_t, int64_t> votes_;  // slot -> shift
  std::map<int64_t, int> readings_;   // shift -> readings that gave it
};

}  // namespace qv::ripper
