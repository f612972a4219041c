#include "ripper/overlap_reader.h"

#include <algorithm>
#include <cstring>

namespace qv::ripper {

OverlapReader::OverlapReader(ReadFn read, int32_t first, int32_t last, int blockSectors)
    : read_(std::move(read)),
      first_(first),
      last_(last),
      // A block must reach past the overlap it starts with.
      block_(std::max(blockSectors, 4)),
      next_(int64_t(first) * kSectorFrames),
      endFrame_((int64_t(last) + 1) * kSectorFrames) {}

int OverlapReader::percent() const {
  const int64_t total = endFrame_ - int64_t(first_) * kSectorFrames;
  if (total <= 0) return 100;
  return int((next_ - int64_t(first_) * kSectorFrames) * 100 / total);
}

bool OverlapReader::readBlock(int32_t lba, int count) {
  buffer_.resize(size_t(count) * kSectorBytes);
  for (int t = 0; t < kTries; ++t)
    if (read_(lba, count, buffer_.data())) return true;
  failedSector_ = lba;
  return false;
}

void OverlapReader::deliver(std::vector<uint8_t>& out, const uint8_t* from, int64_t frames) {
  frames = std::min(frames, endFrame_ - next_);
  if (frames <= 0) return;
  const size_t bytes = size_t(frames) * 4;
  out.insert(out.end(), from, from + bytes);
  next_ += frames;
  // Keep the last samples delivered, across calls that deliver fewer than that.
  tail_.insert(tail_.end(), from, from + bytes);
  const size_t keep = size_t(kCompareFrames) * 4;
  if (tail_.size() > keep) tail_.erase(tail_.begin(), tail_.end() - ptrdiff_t(keep));
}

OverlapReader::Status OverlapReader::firstBlock(std::vector<uint8_t>& out) {
  // Nothing delivered yet to find again: two reads of the first block must agree.
  const int count = int(std::min<int64_t>(block_, last_ - first_ + 1));
  if (!readBlock(first_, count)) return Status::Error;
  check_ = buffer_;
  if (!readBlock(first_, count)) return Status::Error;
  if (check_ != buffer_ && firstRetries_ < kTries) {
    ++firstRetries_;
    ++jitterErrors_;
    lastJitterSector_ = uint32_t(first_);
    lastJitterOffset_ = 0;
    return Status::Jitter;
  }
  deliver(out, buffer_.data(), int64_t(count) * kSectorFrames);
  return Status::Data;
}

OverlapReader::Status OverlapReader::next(std::vector<uint8_t>& out) {
  if (next_ >= endFrame_) return Status::Done;
  if (tail_.size() < size_t(kCompareFrames) * 4) return firstBlock(out);

  const int64_t tailStart = next_ - kCompareFrames;
  const int32_t lba = std::max<int32_t>(first_, int32_t((tailStart - kSearchFrames) / kSectorFrames));
  const int count = int(std::min<int64_t>(block_, int64_t(last_) - lba + 1));
  if (!readBlock(lba, count)) return Status::Error;
  const int64_t frames = int64_t(count) * kSectorFrames;
  const int64_t expected = tailStart - int64_t(lba) * kSectorFrames;  // where the tail should be

  auto matchesAt = [&](int64_t at) {
    return at >= 0 && at + kCompareFrames <= frames &&
           std::memcmp(buffer_.data() + at * 4, tail_.data(), size_t(kCompareFrames) * 4) == 0;
  };
  int64_t found = -1;
  if (matchesAt(expected)) {
    found = expected;
  } else {
    for (int d = 1; d <= kSearchFrames && found < 0; ++d) {
      if (matchesAt(expected - d)) found = expected - d;
      else if (matchesAt(expected + d)) found = expected + d;
    }
  }
  if (found != expected) {
    if (!retried_) {
      // Counted once per place: the block is read again before anything is delivered.
      retried_ = true;
      ++jitterErrors_;
      lastJitterSector_ = uint32_t(lba);
      lastJitterOffset_ = uint32_t(int32_t(found < 0 ? 0 : found - expected));
      return Status::Jitter;
    }
    if (found < 0) {
      failedSector_ = lba;
      return Status::Error;
    }
  }
  retried_ = false;
  const int64_t from = found + kCompareFrames;
  if (from >= frames) {
    // Found so late in the block that nothing follows: the drive cannot be followed.
    failedSector_ = lba;
    return Status::Error;
  }
  deliver(out, buffer_.data() + from * 4, frames - from);
  return Status::Data;
}

}  // namespace qv::ripper
