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
// read that reaches back up to kLongSectors. When even that cannot place the block (all
// that was delivered is silence, or nothing was: the range's start), readings that start
// at two different sectors are taken in turn until kAgreeReadings in a row agree: a drive
// shifts reads that cover a faulty stretch alike, so agreement of two is no proof. Sound
// placed that way stays unconfirmed until a block placed by its overlap is found where the
// drive's address says; when later readings keep finding it elsewhere, the range ends as
// lost at that sector. Reads that fail, or a drive whose blocks cannot be placed, end the
// range with an error after a bounded number of tries; shifted samples are never
// delivered.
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
  // Readings in a row that must agree where nothing delivered places a block: one more
  // than the equally shifted reads in a row a faulty stretch is expected to give.
  static constexpr int kAgreeReadings = 4;
  static constexpr int kVerifyReads = 16;     // readings of such a block before it is lost
  // The samples kept to place a block after silence, and the longest read that reaches
  // back to them (sectors).
  static constexpr int kLongSectors = 192;

 private:
  bool readBlock(int32_t lba, int count);
  // Places the overlap of `width` frames: its index in the block, or -1 when it is
  // found nowhere, -2 when it is found at more than one place.
  int64_t place(int64_t expected, int64_t width) const;
  // Takes the samples from next_ on only once readings from two starts agree; with
  // haveFirst, buffer_ already holds the first reading of the block at lba.
  Status startVerify(int32_t lba, bool haveFirst, std::vector<uint8_t>& out);
  Status verify(std::vector<uint8_t>& out, bool haveFirst);
  // The block placed by its overlap at found, not where expected: delivered only when an
  // earlier reading placed the same samples.
  Status offPlace(int32_t lba, int64_t found, int64_t expected, int64_t from, int64_t frames,
                  std::vector<uint8_t>& out);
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
  int64_t silentFrames_ = 0;      // how many of the samples delivered last are silence
  bool longAmbiguous_ = false;    // a long read could not place the samples to deliver next
  int misses_ = 0;                // reads in a row that placed nothing to deliver
  // The samples from next_ on as the last reading placed off its address put them.
  std::vector<uint8_t> candidate_;
  // The sector of sound placed by agreeing readings and not yet confirmed by a block
  // found where the drive's address says; -1 when there is none.
  int32_t unconfirmed_ = -1;
  // Readings from two starts must agree: each start and count, how many readings were
  // taken, how many in a row agree, and the samples the last one gives from next_ on.
  bool verifying_ = false;
  int32_t verifyLba_[2] = {};
  int verifyCount_[2] = {};
  int verifyReads_ = 0;
  int verifyStreak_ = 0;
  int jitterErrors_ = 0;
  uint32_t lastJitterSector_ = 0, lastJitterOffset_ = 0;
  int32_t failedSector_ = 0;
};

}  // namespace qv::ripper
