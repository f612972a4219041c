#pragma once
// The volume descriptor area: the primary volume descriptor and the set terminator,
// the two sectors at LBA 16 and 17 of the track.
#include <cstdint>

#include "engine/iso9660/isotypes.h"

namespace qv::iso {

inline constexpr uint32_t kDescriptorBytes = 2 * kSectorSize;

// Fills the zero-filled 4096-byte buffer.
void WriteVolumeDescriptors(const TPrimaryVolumeDescriptor& d, uint8_t* buffer);

}  // namespace qv::iso
