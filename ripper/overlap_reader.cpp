#include "ripper/overlap_reader.h"

#include <algorithm>
#include <cstring>

namespace qv::ripper {

OverlapReader::OverlapReader(ReadFn read, int32_t first, int32_t last, int blockSectors)
    : read_(std::move(read)),
      first_(first),
      last_(last),
      // A block must reach well past the widest overlap and its search range.
      block_(std::max(blockSectors, 8)),
      next_(int64_t(first) * kSectorFrames),
      endFrame_((int64_t(last) + 1) * kSectorFrames) {}

int OverlapReader::percent() const {
  const int64_t total = endFrame_ - int64_t(first_) * kSectorFrames;
  if (total <= 0) return 100;
  return int((next_ - int64_t(first_) * kSectorFrames) * 100 / total);
}

// Half a block: the other half leaves room for the search range and for new samples.
int OverlapReader::maxWidth() const { return block_ * kSectorFrames / 2; }

bool OverlapReader::readBlock(int32_t lba, int count) {
  buffer_.resize(size_t(count) * kSectorBytes);
  for (int t = 0; t < kTries; ++t)
    if (read_(lba, count, buffer_.data())) return true;
  // The error names the sector that fails, not the block it lies in.
  failedSector_ = lba;
  probe_.resize(kSectorBytes);
  for (int32_t s = lba; s < lba + count; ++s) {
    bool ok = false;
    for (int t = 0; t < 2 && !ok; ++t) ok = read_(s, 1, probe_.data());
    if (!ok) {
      failedSector_ = s;
      break;
    }
  }
  return false;
}

void OverlapReader::deliver(std::vector<uint8_t>& out, const uint8_t* from, int64_t frames) {
  frames = std::min(frames, endFrame_ - next_);
  if (frames <= 0) return;
  const size_t bytes = size_t(frames) * 4;
  out.insert(out.end(), from, from + bytes);
  next_ += frames;
  misses_ = 0;
  candidate_.clear();
  longAmbiguous_ = false;
  // Keep the last samples delivered, across calls that deliver fewer than that.
  history_.insert(history_.end(), from, from + bytes);
  // The silence these samples end with, added to what came before when they are silent.
  int64_t tail = 0;
  for (uint32_t sample = 0; tail < frames; ++tail) {
    std::memcpy(&sample, from + (frames - 1 - tail) * 4, 4);
    if (sample != 0) break;
  }
  silentFrames_ = tail == frames ? silentFrames_ + tail : tail;
  const size_t keep = size_t(kLongSectors) * kSectorBytes;
  if (history_.size() > keep) history_.erase(history_.begin(), history_.end() - ptrdiff_t(keep));
}

int64_t OverlapReader::place(int64_t expected, int64_t width) const {
  const int64_t frames = int64_t(buffer_.size()) / 4;
  const uint8_t* overlap = history_.data() + history_.size() - size_t(width) * 4;
  int64_t found = -1;
  for (int64_t at = std::max<int64_t>(0, expected - kSearchFrames);
       at <= expected + kSearchFrames && at + width <= frames; ++at) {
    if (std::memcmp(buffer_.data() + at * 4, overlap, size_t(width) * 4) != 0) continue;
    if (found >= 0) return -2;
    found = at;
  }
  return found;
}

OverlapReader::Status OverlapReader::jitter(int32_t lba, int64_t offset) {
  ++jitterErrors_;
  lastJitterSector_ = uint32_t(lba);
  lastJitterOffset_ = uint32_t(int32_t(offset));
  return Status::Jitter;
}

OverlapReader::Status OverlapReader::lost() {
  failedSector_ = int32_t(next_ / kSectorFrames);
  verifying_ = false;
  return Status::Lost;
}

OverlapReader::Status OverlapReader::verify(std::vector<uint8_t>& out, bool haveFirst) {
  const int64_t histFrames = int64_t(history_.size()) / 4;
  const int64_t commonEnd = std::min(
      {endFrame_, (int64_t(verifyLba_[0]) + verifyCount_[0]) * kSectorFrames,
       (int64_t(verifyLba_[1]) + verifyCount_[1]) * kSectorFrames});
  for (;;) {
    const int shape = verifyReads_ % 2;
    const int32_t lba = verifyLba_[shape];
    if (!(haveFirst && verifyReads_ == 0) && !readBlock(lba, verifyCount_[shape])) return Status::Error;
    ++verifyReads_;
    const int64_t startFrame = int64_t(lba) * kSectorFrames;
    // The samples delivered last must stand where this reading says they do.
    const int64_t width = std::min(histFrames, next_ - startFrame);
    const bool consistent =
        width <= 0 || std::memcmp(buffer_.data() + (next_ - width - startFrame) * 4,
                                  history_.data() + history_.size() - size_t(width) * 4, size_t(width) * 4) == 0;
    const uint8_t* from = buffer_.data() + (next_ - startFrame) * 4;
    const size_t bytes = size_t(commonEnd - next_) * 4;
    const bool agrees = consistent && verifyStreak_ > 0 && std::memcmp(check_.data(), from, bytes) == 0;
    const bool disagrees = !agrees && (verifyStreak_ > 0 || !consistent);
    verifyStreak_ = agrees ? verifyStreak_ + 1 : (consistent ? 1 : 0);
    if (!agrees) check_.assign(from, from + bytes);
    if (verifyStreak_ >= kAgreeReadings) {
      verifying_ = false;
      // Sound placed without an overlap waits for a block placed by one to confirm it.
      const auto sound = std::find_if(check_.begin(), check_.end(), [](uint8_t b) { return b != 0; });
      if (sound != check_.end() && unconfirmed_ < 0)
        unconfirmed_ = int32_t((next_ + (sound - check_.begin()) / 4) / kSectorFrames);
      deliver(out, check_.data(), int64_t(bytes / 4));
      return Status::Data;
    }
    if (verifyReads_ >= kVerifyReads) return lost();
    if (disagrees) return jitter(lba, 0);
  }
}

OverlapReader::Status OverlapReader::startVerify(int32_t lba, bool haveFirst, std::vector<uint8_t>& out) {
  verifying_ = true;
  verifyReads_ = 0;
  verifyStreak_ = 0;
  verifyLba_[0] = lba;
  verifyCount_[0] = int(std::min<int64_t>(block_, int64_t(last_) - lba + 1));
  // The second start is the sector of the next sample, so the two readings share only
  // what is to be delivered; where that is the first sector read (the range's start),
  // a shorter reading from it.
  const auto nextSector = int32_t(next_ / kSectorFrames);
  if (nextSector > lba) {
    verifyLba_[1] = nextSector;
    verifyCount_[1] = int(std::min<int64_t>(block_, int64_t(last_) - nextSector + 1));
  } else {
    verifyLba_[1] = lba;
    verifyCount_[1] = std::max(1, verifyCount_[0] / 2);
  }
  return verify(out, haveFirst);
}

OverlapReader::Status OverlapReader::offPlace(int32_t lba, int64_t found, int64_t expected, int64_t from,
                                              int64_t frames, std::vector<uint8_t>& out) {
  const uint8_t* placed = buffer_.data() + from * 4;
  const size_t bytes = size_t(std::min<int64_t>(frames - from, int64_t(block_) * kSectorFrames)) * 4;
  const size_t common = std::min(bytes, candidate_.size());
  // Sound placed only by agreeing readings before is confirmed by nothing but a block
  // found where its address says: readings that agree it lies elsewhere may be shifted
  // alike, or show that sound is off.
  if (unconfirmed_ < 0 && common > 0 && std::memcmp(candidate_.data(), placed, common) == 0) {
    // Two readings from different sectors agree the drive's address is off here.
    deliver(out, placed, int64_t(common / 4));
    return Status::Data;
  }
  // The first reading placed off its address, or one that disagrees with the reading
  // before it: no match, read again.
  candidate_.assign(placed, placed + bytes);
  if (++misses_ > kTries) {
    if (unconfirmed_ < 0) return lost();
    failedSector_ = unconfirmed_;
    return Status::Lost;
  }
  return jitter(lba, found - expected);
}

OverlapReader::Status OverlapReader::next(std::vector<uint8_t>& out) {
  if (next_ >= endFrame_) return Status::Done;
  if (verifying_) return verify(out, false);

  const int64_t delivered = int64_t(history_.size()) / 4;
  if (delivered == 0) {
    // Nothing delivered yet to find again: readings of the first block must agree.
    return startVerify(int32_t(next_ / kSectorFrames), false, out);
  }

  int64_t width = std::min<int64_t>(kCompareFrames, delivered);
  bool longRead = false;
  for (;;) {
    const int64_t overlapStart = next_ - width;
    const auto base = int32_t(std::max<int64_t>(first_, (overlapStart - kSearchFrames) / kSectorFrames));
    // Every other reading after one placed off its address starts a sector earlier:
    // readings from the same sector are often shifted alike.
    const int32_t lba = !candidate_.empty() && misses_ % 2 == 1 && !longRead && base > first_ ? base - 1 : base;
    int count = int(std::min<int64_t>(block_, int64_t(last_) - lba + 1));
    if (longRead) {
      // From before the overlap to a block past the samples delivered.
      const int64_t reach = (next_ + kSearchFrames - int64_t(lba) * kSectorFrames + kSectorFrames - 1) / kSectorFrames;
      count = int(std::min<int64_t>(reach + block_ / 2, int64_t(last_) - lba + 1));
      buffer_.resize(size_t(count) * kSectorBytes);
      if (!read_(lba, count, buffer_.data())) {
        // A drive that does not take so long a read: two readings of a block decide.
        longRead = false;
        longAmbiguous_ = true;
        width = std::min<int64_t>(delivered, maxWidth());
        continue;
      }
    } else if (!readBlock(lba, count)) {
      return Status::Error;
    }
    const int64_t frames = int64_t(count) * kSectorFrames;
    const int64_t expected = overlapStart - int64_t(lba) * kSectorFrames;  // where the overlap should be
    const int64_t found = place(expected, width);

    if (found == -2) {
      // Silence or a repeating pattern: a wider overlap reaches samples that place it,
      // unless all that is kept is silence.
      const int64_t kept = int64_t(history_.size()) / 4;
      const bool silent = silentFrames_ >= kept;
      // Silence as long as the widest overlap a block holds: no wider one in a block helps.
      const bool silentBlock = silentFrames_ >= std::min<int64_t>(kept, maxWidth());
      // An overlap that starts at the range's start leaves no room to find a late read.
      const int64_t room = std::max<int64_t>(width, next_ - int64_t(first_) * kSectorFrames - kSearchFrames);
      const int64_t wider = std::min<int64_t>({width * 2, delivered, maxWidth(), room});
      if (!silentBlock && !longRead && wider > width) {
        width = wider;
        continue;
      }
      // Longer than a block holds: one long read reaches back to what was delivered
      // before the silence.
      if (!silent && !longRead && !longAmbiguous_ && std::min(delivered, room) > width) {
        longRead = true;
        width = std::min(delivered, room);
        continue;
      }
      // Not even all that is kept places it: no long read again until something is
      // delivered.
      if (longRead) longAmbiguous_ = true;
      // Nothing delivered places it: two readings of a block must agree. The block just
      // read is the first of them, unless it was a long read.
      if (!longRead) return startVerify(lba, true, out);
      return startVerify(int32_t(std::max<int64_t>(first_, (next_ - maxWidth() - kSearchFrames) / kSectorFrames)),
                         false, out);
    }
    if (found == -1) {
      // Found nowhere: a read far off, or one that returned other samples.
      if (++misses_ > kTries) return lost();
      return jitter(lba, 0);
    }
    const int64_t from = found + width;
    if (from >= frames) {
      // Nothing follows the overlap (a read early at the range's end): read again.
      if (++misses_ > kTries) return lost();
      return jitter(lba, found - expected);
    }
    if (found != expected) return offPlace(lba, found, expected, from, frames, out);
    // Content and address agree: what was placed without an overlap before is confirmed.
    unconfirmed_ = -1;
    deliver(out, buffer_.data() + from * 4, std::min<int64_t>(frames - from, int64_t(block_) * kSectorFrames));
    return Status::Data;
  }
}

}  // namespace qv::ripper
