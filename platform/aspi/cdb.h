#pragma once
// The length of a command descriptor block, which its operation code's group fixes.
// Drives and USB bridges refuse a CDB sent with any other length.
#include <cstdint>

namespace qv::aspi {

// 6, 10, 12 or 16 bytes; 0 for the reserved and vendor-specific groups, whose length
// the operation code does not tell.
constexpr uint8_t cdbLengthOf(uint8_t opcode) {
  switch (opcode >> 5) {
    case 0: return 6;
    case 1:
    case 2: return 10;
    case 4: return 16;
    case 5: return 12;
    default: return 0;
  }
}

}  // namespace qv::aspi
