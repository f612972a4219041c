#pragma once
// The CRC of the sub-channel: CRC-16 with polynomial x^16 + x^12 + x^5 + 1, initial
// value 0, stored inverted. It guards the Q of every frame (ten bytes) and each CD-Text
// pack (sixteen bytes).
#include <cstddef>
#include <cstdint>

namespace qv::ecma130 {

uint16_t subcodeCrc(const uint8_t* bytes, size_t count);

}  // namespace qv::ecma130
