#pragma once
// Reads a sector range of CD audio in blocks and corrects jitter: every block after the
// first starts a little before the end of what was already delivered, and the samples
// delivered last must be found again in it. Found where expected, the block goes on
// from there; found a few samples away, the drive lost its place: the block is read
// once more, and if it is off again the found place is used. The first block is read
// twice and must agree (after a few disagreements the last reading stands). A read that keeps failing ends the range with an error after a
// bounded number of tries.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv::ripper {

class OverlapReader {
 public:
  // Reads count sectors of 2352 bytes from lba into out; false on failure.
  using ReadFn = std::function<bool(int32_t lba, int count, uint8_t* out)>;

  enum class Status { Data, Jitter, Done, Error };

  // first..last inclusive; blockSectors per read.
  OverlapReader(ReadFn read, int32_t first, int32_t last, int blockSectors);

  // Appends the next samples (whole 4-byte frames) to out.
  Status next(std::vector<uint8_t>& out);

  // The largest number of bytes one call delivers.
  int maxChunkBytes() const { return block_ * kSectorBytes; }
  int percent() const;
  int jitterErrors() const { return jitterErrors_; }
  // The last jitter: where the block was read (sector) and how far off, in samples,
  // the delivered samples were found (as an unsigned 32-bit value).
  uint32_t lastJitterSector() const { return lastJitterSector_; }
  uint32_t lastJitterOffset() const { return lastJitterOffset_; }
  int32_t failedSector() const { return failedSector_; }

  static constexpr int kSectorBytes = 2352;
  static constexpr int kSectorFrames = 588;
  static constexpr int kCompareFrames = 294;  // the samples that must be found again
  static constexpr int kSearchFrames = 588;   // how far off they are looked for
  static constexpr int kTries = 4;

 private:
  bool readBlock(int32_t lba, int count);
  Status firstBlock(std::vector<uint8_t>& out);
  void deliver(std::vector<uint8_t>& out, const uint8_t* from, int64_t frames);

  ReadFn read_;
  int32_t first_, last_;
  int block_;
  int64_t next_;      // the absolute frame to deliver next
  int64_t endFrame_;  // one past the last frame of the range
  std::vector<uint8_t> buffer_, check_;
  std::vector<uint8_t> tail_;  // the last kCompareFrames frames delivered
  bool retried_ = false;       // this block was read again after a jitter
  int firstRetries_ = 0;
  int jitterErrors_ = 0;
  uint32_t lastJitterSector_ = 0, lastJitterOffset_ = 0;
  int32_t failedSector_ = 0;
};

}  // namespace qv::ripper
