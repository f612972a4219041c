#pragma once
// Joining two MPEG-1 layer III streams that encode overlapping stretches of the same
// audio on the same frame grid into one stream, at a frame where the second stream's
// main data fits the first stream's unused bit reservoir.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

struct Layer3Frame {
  size_t Offset = 0;
  uint32_t Length = 0;
  // Header with the padding, mode extension and private bits cleared: equal for every
  // frame of one encoder configuration.
  uint32_t FixedHeader = 0;
  // Bytes of header, CRC and side information before the frame's share of main data.
  uint32_t SideEnd = 0;
  // Bytes before this frame's header where its main data starts.
  uint32_t MainDataBegin = 0;
  // Bytes of Huffman data (scale factors and spectrum) of both granules, rounded up.
  uint32_t MainDataBytes = 0;
  // Window switching, block type and mixed flag of every granule and channel: the
  // filterbank's overlap only cancels its aliasing between equal windows.
  uint32_t Windows = 0;
};

// Parses a run of whole MPEG-1 layer III frames; nullopt when the data are anything else.
std::optional<std::vector<Layer3Frame>> ScanLayer3(const uint8_t* data, size_t size);

// Bytes after the main data of frame k - 1 up to frame k's header that no frame before
// k uses (the reservoir frame k may take, plus drained stuffing).
int64_t FreeReservoirBefore(const std::vector<Layer3Frame>& frames, size_t k);

// Grid frame j is frame j + outShift of `out` and frame j + nextShift of `next`. Tries grid frames from..to-1 in turn for the
// first where both streams chose the same windows for it and the frame before, and
// next's main data fits out's free reservoir; there out is cut, next's reservoir bytes
// are laid into out's free ones, and next is appended from that frame. False, with out
// unchanged, when no frame qualifies.
bool JoinLayer3(std::vector<uint8_t>& out, int64_t outShift, const std::vector<uint8_t>& next, int64_t nextShift,
                int64_t from, int64_t to);

}  // namespace qv
