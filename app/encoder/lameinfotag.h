#pragma once
// The Info tag LAME writes in a stream's first frame (Xing header plus LAME extension),
// recomputed for a stream that was put together from parts: frame and byte counts,
// seek table, end padding, music length and both CRCs.
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace qv {

// CRC-16 with polynomial 0x8005 (bit-reversed), starting at 0: the one of both tag CRCs.
uint16_t LameTagCrc(const uint8_t* data, size_t size, uint16_t crc = 0);

// Rewrites `tag` (the library's tag frame for the stream's first part) for `stream`,
// whose first frame is the tag's place and the rest the audio frames of `samples`
// sample frames delayed by the tag's encoder delay. False when the tag is not one
// whose layout is known, or carries values that cannot be recomputed from the stream
// (replay gain analysis) or the padding does not fit.
bool RewriteLameInfoTag(QByteArray& tag, const std::vector<uint8_t>& stream, uint64_t samples, uint32_t samplesPerFrame);

}  // namespace qv
