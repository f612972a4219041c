#pragma once
// Reads a sector range of CD audio in blocks and corrects jitter: every block after the
// first starts a little before the end of what was already delivered, and the samples
// delivered last (the overlap) must be found again in it, at exactly one place within
// the search range. Found where expected, the block goes on from there; found a few
// samples away, the drive lost its place: the block is read once more, and if it is
// off again the found place is used.
//
// An overlap that fits several places (digital silence, or a pattern that repeats
// within the search range) places nothing: the overlap is widened into the samples
// delivered before it until it fits one place, first within a block, then with one long
// read that reaches back up to kLongSectors. When even that cannot place the block, the
// block is read again until two readings agree, and only then delivered. The first block has no overlap and is taken the same way. Reads that
// fail, or a drive whose blocks cannot be placed, end the range with an error after a
// bounded number of tries; shifted samples are never delivered.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv::ripper {

class OverlapReader {
 public:
  // Reads count sectors of 2352 bytes from lba into out; false on failure.
  using ReadFn = std::function<bool(int32_t lba, int count, uint8_t* out)>;

  // Error: a sector could not be read (failedSector). Lost: the drive's blocks could
  // not be placed (failedSector is where the samples stop).
  enum class Status { Data, Jitter, Done, Error, Lost };

  // first..last inclusive; blockSectors per read.
  OverlapReader(ReadFn read, int32_t first, int32_t last, int blockSectors);

  // Appends the next samples (whole 4-byte frames) to out.
  Status next(std::vector<uint8_t>& out);

  // The largest number of bytes one call delivers.
  int maxChunkBytes() const { return block_ * kSectorBytes; }
  int percent() const;
  int jitterErrors() const { return jitterErrors_; }
  // The last jitter: where the block was read (sector) and how far off, in samples,
  // the delivered samples were found (as an unsigned 32-bit value; 0 when they were
  // not found or two readings disagreed).
  uint32_t lastJitterSector() const { return lastJitterSector_; }
  uint32_t lastJitterOffset() const { return lastJitterOffset_; }
  int32_t failedSector() const { return failedSector_; }

  static constexpr int kSectorBytes = 2352;
  static constexpr int kSectorFrames = 588;
  static constexpr int kCompareFrames = 294;  // the overlap first tried
  static constexpr int kSearchFrames = 588;   // how far off the overlap is looked for
  static constexpr int kTries = 4;            // reads of a failing block; misses of a place
  static constexpr int kVerifyReads = 8;      // readings of a block that must agree
  // The samples kept to place a block after silence, and the longest read that reaches
  // back to them (sectors).
  static constexpr int kLongSectors = 192;

 private:
  bool readBlock(int32_t lba, int count);
  // Places the overlap of `width` frames: its index in the block, or -1 when it is
  // found nowhere, -2 when it is found at more than one place.
  int64_t place(int64_t expected, int64_t width) const;
  // Takes the block at lba only once readings of it agree; with haveFirst, buffer_
  // already holds its first reading.
  Status startVerify(int32_t lba, bool haveFirst, std::vector<uint8_t>& out);
  Status verify(std::vector<uint8_t>& out);
  Status jitter(int32_t lba, int64_t offset);
  Status lost();
  void deliver(std::vector<uint8_t>& out, const uint8_t* from, int64_t frames);
  int maxWidth() const;

  ReadFn read_;
  int32_t first_, last_;
  int block_;
  int64_t next_;      // the absolute frame to deliver next
  int64_t endFrame_;  // one past the last frame of the range
  std::vector<uint8_t> buffer_, check_, probe_;
  std::vector<uint8_t> history_;  // the last samples delivered, up to kLongSectors
  bool longAmbiguous_ = false;    // a long read could not place the samples to deliver next
  bool retried_ = false;          // this block was read again after a jitter
  int misses_ = 0;                // reads in a row whose overlap was found nowhere
  // Two readings of one block must agree: the block, where next_ lies in it, and how
  // many readings were taken.
  bool verifying_ = false;
  int32_t verifyLba_ = 0;
  int verifyCount_ = 0;
  int verifyReads_ = 0;
  int jitterErrors_ = 0;
  uint32_t lastJitterSector_ = 0, lastJitterOffset_ = 0;
  int32_t failedSector_ = 0;
};

}  // namespace qv::ripper
