/*
 * Reads the headers and side information of MPEG-1 layer III frames to find where two encodings of
 * the same audio can be spliced. ScanLayer3 turns a byte run into Layer3Frame records through
 * ParseFrame. JoinLayer3 scans both streams and looks for a grid frame whose headers and window
 * choices match on both sides and whose bit reservoir fits. It then splices the bytes, using
 * MainDataOffset to walk back through main-data areas that each frame's header and side
 * information interrupt.
 */
#include "app/encoder/layer3join.h"

#include <algorithm>

#include "app/media/mpegframehdr.h"

namespace qv {

namespace {

// Padding (bit 9), private (bit 8) and mode extension (bits 4-5) change from frame to frame.
constexpr uint32_t kVaryingHeaderBits = 0x0200u | 0x0100u | 0x0030u;

// Reads bits most significant first and keeps no length; ParseFrame reads it only after checking
// that the side information lies within `available`.
class BitReader {
 public:
  explicit BitReader(const uint8_t* data) : data_(data) {}
  uint32_t Take(int bits) {
    uint32_t v = 0;
    for (int i = 0; i < bits; ++i, ++at_) v = (v << 1) | ((data_[at_ >> 3] >> (7 - (at_ & 7))) & 1u);
    return v;
  }

 private:
  const uint8_t* data_;
  size_t at_ = 0;
};

std::optional<Layer3Frame> ParseFrame(const uint8_t* p, size_t available) {
  // MPEG-1 layer III at a bit rate (free format has no frame length to go by).
  TMpegFrameHdr hdr;
  if (!hdr.Decode(p, int64_t(available)) || hdr.Version() != 1 || hdr.Layer() != 3 || hdr.Bitrate() <= 0)
    return std::nullopt;
  const uint32_t h = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  Layer3Frame f;
  f.Length = uint32_t(hdr.FrameLength());
  f.FixedHeader = h & ~kVaryingHeaderBits;
  const bool mono = hdr.ChannelMode() == 3;
  // Side information follows the header and the optional 16-bit CRC; it is 17 bytes for a single
  // channel and 32 otherwise.
  const uint32_t sideStart = 4 + (hdr.CRCPresent() ? 2 : 0);
  f.SideEnd = sideStart + (mono ? 17 : 32);
  if (available < f.Length || f.SideEnd > f.Length) return std::nullopt;
  BitReader side(p + sideStart);
  f.MainDataBegin = side.Take(9);
  const int channels = mono ? 1 : 2;
  // Skips the private bits and the scale factor selection bits of each channel.
  side.Take(mono ? 5 : 3);
  side.Take(4 * channels);
  uint32_t bits = 0;
  // For each granule and channel, part2_3_length (the main-data bits) is summed. The window
  // switching flag, block type and mixed flag are packed into one nibble, granule 0 channel 0
  // lowest. The other fields are skipped at their standard widths, which depend on the switching
  // flag.
  for (int gr = 0; gr < 2; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      bits += side.Take(12);
      side.Take(9 + 8 + 4);
      const uint32_t switching = side.Take(1);
      uint32_t window = switching << 3;
      if (switching) {
        window |= side.Take(2) << 1;
        window |= side.Take(1);
        side.Take(10 + 9);
      } else {
        side.Take(15 + 4 + 3);
      }
      side.Take(3);
      f.Windows |= window << (4 * (gr * 2 + ch));
    }
  }
  // Rounded up: 4001 bits give 501 bytes.
  f.MainDataBytes = (bits + 7) / 8;
  return f;
}

// The file offset of main-data byte `back` bytes before frame k's header (back >= 1),
// counting only the frames' main-data areas.
size_t MainDataOffset(const std::vector<Layer3Frame>& frames, size_t k, uint32_t back) {
  size_t j = k;
  // Walks frames k-1, k-2 and so on from their ends. If frame k-1's area is 400 bytes, back 10
  // lands 10 bytes before k-1's end and back 450 lands 50 bytes before k-2's end.
  while (j-- > 0) {
    const uint32_t area = frames[j].Length - frames[j].SideEnd;
    if (back <= area) return frames[j].Offset + frames[j].Length - back;
    back -= area;
  }
  return SIZE_MAX;
}

}  // namespace

std::optional<std::vector<Layer3Frame>> ScanLayer3(const uint8_t* data, size_t size) {
  std::vector<Layer3Frame> frames;
  frames.reserve(size / 400 + 1);
  size_t at = 0;
  while (at < size) {
    std::optional<Layer3Frame> f = ParseFrame(data + at, size - at);
    // Any unparsable bytes anywhere, such as a trailing tag, fail the whole scan; empty input
    // gives an empty list.
    if (!f) return std::nullopt;
    f->Offset = at;
    at += f->Length;
    frames.push_back(*f);
  }
  return frames;
}

int64_t FreeReservoirBefore(const std::vector<Layer3Frame>& frames, size_t k) {
  // k may equal size(), which gives the free space after the last frame.
  if (k == 0 || k > frames.size()) return 0;
  const Layer3Frame& last = frames[k - 1];
  // Example: area 400, MainDataBegin 100 and MainDataBytes 450 leave 50 free bytes; the result can
  // be negative.
  const int64_t area = int64_t(last.Length) - int64_t(last.SideEnd);
  // Frame k - 1's main data runs from MainDataBegin bytes before its own main-data area.
  return area + int64_t(last.MainDataBegin) - int64_t(last.MainDataBytes);
}

bool JoinLayer3(std::vector<uint8_t>& out, int64_t outShift, const std::vector<uint8_t>& next, int64_t nextShift,
                int64_t from, int64_t to) {
  const std::optional<std::vector<Layer3Frame>> a = ScanLayer3(out.data(), out.size());
  const std::optional<std::vector<Layer3Frame>> b = ScanLayer3(next.data(), next.size());
  if (!a || !b) return false;
  for (int64_t k = from; k < to; ++k) {
    const int64_t ka = k + outShift, kb = k + nextShift;
    // Grid frames outside either stream, or without a frame before them, are passed over.
    if (ka < 1 || kb < 1 || ka >= int64_t(a->size()) || kb >= int64_t(b->size())) continue;
    const Layer3Frame &a0 = (*a)[size_t(ka - 1)], &a1 = (*a)[size_t(ka)];
    const Layer3Frame &b0 = (*b)[size_t(kb - 1)], &b1 = (*b)[size_t(kb)];
    // Both the frame at the cut and the one before it must agree, so the splice never pairs
    // unequal windows across the boundary.
    if (a0.FixedHeader != b0.FixedHeader || a1.FixedHeader != b1.FixedHeader || a0.Windows != b0.Windows ||
        a1.Windows != b1.Windows)
      continue;
    // These are the bytes before b1's header that b1's main data takes from next's earlier frames;
    // they must be laid into out.
    const uint32_t reservoir = b1.MainDataBegin;
    if (int64_t(reservoir) > FreeReservoirBefore(*a, size_t(ka))) continue;
    // The reservoir must also exist in full in both streams before the cut.
    const size_t firstA = reservoir ? MainDataOffset(*a, size_t(ka), reservoir) : 0;
    const size_t firstB = reservoir ? MainDataOffset(*b, size_t(kb), reservoir) : 0;
    if (firstA == SIZE_MAX || firstB == SIZE_MAX) continue;
    // Nothing in out changes until every check has passed, so a false result leaves it whole. The
    // records in `a` stay valid for the kept frames because all of them lie before a1.Offset.
    out.resize(a1.Offset);
    // The copy goes byte by byte because the reservoir may span several main-data areas separated
    // by headers and side information.
    for (uint32_t back = reservoir; back >= 1; --back)
      out[MainDataOffset(*a, size_t(ka), back)] = next[MainDataOffset(*b, size_t(kb), back)];
    out.insert(out.end(), next.begin() + std::ptrdiff_t(b1.Offset), next.end());
    return true;
  }
  return false;
}

}  // namespace qv
