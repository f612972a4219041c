#pragma once
// The directory area: the root's directory and every folder's, each written at its
// own extent with "." and ".." first and the entries in tree order, no record
// crossing a sector boundary.
#include <cstdint>

#include "engine/iso9660/fsnodes.h"

namespace qv::iso {

// Fills the zero-filled buffer of `sectors` sectors that starts at `firstLba`. False
// when a directory does not fit the sectors its size gives it.
bool BuildDirectoryArea(const TFsNodes& nodes, const TDirectoryRecord& root, uint8_t* buffer, uint32_t sectors,
                        uint32_t firstLba);

}  // namespace qv::iso
