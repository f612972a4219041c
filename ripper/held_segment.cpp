#include "ripper/held_segment.h"

namespace qv::ripper {

void HeldSegment::open(const FrameSpan& firstReading, int32_t lba) {
  active_ = true;
  held_ = firstReading;
  firstSector_ = lba;
  votes_.clear();
  readings_.clear();
  vote(lba, 0);
  reads = 1;
  extending = true;
  cursor = 0;
  barren.clear();
  anchors.clear();
  rereads.clear();
  placed.clear();
}

int64_t HeldSegment::slot(int32_t lba) {
  // Rounded down for sectors before the disc's start too.
  return lba >= 0 ? lba / kSlotSectors : -((-int64_t(lba) + kSlotSectors - 1) / kSlotSectors);
}

void HeldSegment::vote(int32_t lba, int64_t shift, bool sample) {
  votes_[slot(lba)] = shift;
  placed.emplace_back(lba, shift);
  if (sample) ++readings_[shift];
}

void HeldSegment::dropVotesFor(int64_t shift) {
  for (auto it = votes_.begin(); it != votes_.end();) it = it->second == shift ? votes_.erase(it) : std::next(it);
  readings_.erase(shift);
}

std::optional<int64_t> HeldSegment::leader() const {
  std::map<int64_t, int> count;
  for (const auto& [s, shift] : votes_) ++count[shift];
  std::optional<int64_t> best;
  int bestCount = 0;
  for (const auto& [shift, n] : count)
    if (n > bestCount) {
      best = shift;
      bestCount = n;
    }
  return best;
}

std::optional<int64_t> HeldSegment::decided() const {
  const std::optional<int64_t> best = leader();
  if (!best) return {};
  int agree = 0;
  for (const auto& [s, shift] : votes_) agree += shift == *best;
  const int others = int(votes_.size()) - agree;
  if (agree - kVoteWeight * others >= kConfirmVotes) return best;
  // By readings: the place most readings gave.
  int total = 0, most = 0;
  int64_t byReadings = 0;
  for (const auto& [shift, n] : readings_) {
    total += n;
    if (n > most) {
      most = n;
      byReadings = shift;
    }
  }
  if (most - kVoteWeight * (total - most) >= kConfirmReadings) return byReadings;
  return {};
}

bool HeldSegment::agreesWithLeader(int32_t lba) const {
  const auto it = votes_.find(slot(lba));
  const std::optional<int64_t> best = leader();
  return it != votes_.end() && best && it->second == *best;
}

}  // namespace qv::ripper
