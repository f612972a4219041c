#pragma once
// Polynomial hashes of runs of CD audio frames, so that a reading can be compared with
// what thousands of candidate places say the disc holds, each in a few operations. The
// reader compares a hash only to pick candidates; a sample it delivers is compared frame by
// frame (see HeldSegment::fits), so a collision can cost a vote, never a wrong sample.
#include <cstdint>
#include <vector>

namespace qv::ripper {

class FrameHash {
 public:
  static constexpr uint64_t kMod = (uint64_t(1) << 61) - 1;

  FrameHash() = default;
  FrameHash(const uint32_t* frames, int64_t count) { assign(frames, count); }
  void assign(const uint32_t* frames, int64_t count);

  // The hash of frames [from, to) of what was assigned.
  uint64_t of(int64_t from, int64_t to) const;
  int64_t size() const { return int64_t(prefix_.size()) - 1; }

  // The hash of all `count` frames, without keeping the prefixes.
  static uint64_t whole(const uint32_t* frames, int64_t count);
  // The hash of a followed by b, b being `lengthB` frames long.
  static uint64_t join(uint64_t a, uint64_t b, int64_t lengthB);
  static uint64_t power(int64_t n);

 private:
  std::vector<uint64_t> prefix_{0};
};

}  // namespace qv::ripper
