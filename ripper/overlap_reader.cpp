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
  retried_ = false;
  longAmbiguous_ = false;
  // Keep the last samples delivered, across calls that deliver fewer than that.
  history_.insert(history_.end(), from, from + bytes);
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

OverlapReader::Status OverlapReader::verify(std::vector<uint8_t>& out) {
  check_.swap(buffer_);
  if (!readBlock(verifyLba_, verifyCount_)) return Status::Error;
  ++verifyReads_;
  const int64_t from = next_ - int64_t(verifyLba_) * kSectorFrames;
  // The samples delivered last must stand where the agreeing readings say they do.
  const int64_t width = std::min<int64_t>(int64_t(history_.size()) / 4, from);
  const bool consistent =
      width == 0 || std::memcmp(buffer_.data() + (from - width) * 4, history_.data() + history_.size() - size_t(width) * 4,
                                size_t(width) * 4) == 0;
  if (buffer_ == check_ && consistent) {
    verifying_ = false;
    deliver(out, buffer_.data() + from * 4, int64_t(buffer_.size()) / 4 - from);
    return Status::Data;
  }
  if (verifyReads_ >= kVerifyReads) return lost();
  return jitter(verifyLba_, 0);
}

OverlapReader::Status OverlapReader::startVerify(int32_t lba, bool haveFirst, std::vector<uint8_t>& out) {
  verifying_ = true;
  verifyLba_ = lba;
  verifyCount_ = int(std::min<int64_t>(block_, int64_t(last_) - lba + 1));
  verifyReads_ = 1;
  if (!haveFirst && !readBlock(verifyLba_, verifyCount_)) return Status::Error;
  return verify(out);
}

OverlapReader::Status OverlapReader::next(std::vector<uint8_t>& out) {
  if (next_ >= endFrame_) return Status::Done;
  if (verifying_) return verify(out);

  const int64_t delivered = int64_t(history_.size()) / 4;
  if (delivered == 0) {
    // Nothing delivered yet to find again: two readings of the first block must agree.
    return startVerify(int32_t(next_ / kSectorFrames), false, out);
  }

  int64_t width = std::min<int64_t>(kCompareFrames, delivered);
  bool longRead = false;
  for (;;) {
    const int64_t overlapStart = next_ - width;
    const auto lba = int32_t(std::max<int64_t>(first_, (overlapStart - kSearchFrames) / kSectorFrames));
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
      auto zero = [](uint8_t b) { return b == 0; };
      const bool silent = std::all_of(history_.begin(), history_.end(), zero);
      // Silence as long as the widest overlap a block holds: no wider one in a block helps.
      const bool silentBlock = std::all_of(history_.end() - std::min<ptrdiff_t>(ptrdiff_t(history_.size()),
                                                                                ptrdiff_t(maxWidth()) * 4),
                                           history_.end(), zero);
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
    if (found != expected && !retried_) {
      // Counted once per place: the block is read again before anything is delivered.
      retried_ = true;
      return jitter(lba, found - expected);
    }
    const int64_t from = found + width;
    if (from >= frames) return lost();  // nothing follows the overlap: the drive cannot be followed
    deliver(out, buffer_.data() + from * 4, std::min<int64_t>(frames - from, int64_t(block_) * kSectorFrames));
    return Status::Data;
  }
}

}  // namespace qv::ripper
