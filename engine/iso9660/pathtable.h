#pragma once
// The little-endian and big-endian path tables (ECMA-119 9.4). Folders are numbered
// level by level in tree order, so every parent is numbered before its children.
#include <cstdint>

#include "engine/iso9660/fsnodes.h"

namespace qv::iso {

// Numbers the folders (DirectoryNumber, ParentNumber) and fills the two zero-filled
// buffers of whole path table sectors. False when a table would not fit its buffer.
bool BuildPathTables(TFsNodes& nodes, int deepestLevel, uint32_t rootExtent, uint8_t* lTable, uint8_t* mTable,
                     uint32_t tableBytes);

}  // namespace qv::iso
