#pragma once
// One piece of sectors on its way from a producer to the recorder.
#include <cstdint>

struct TPacket {
  uint8_t* Buffer = nullptr;
  uint32_t Size = 0;     // bytes in Buffer
  uint32_t Sectors = 0;  // sectors the bytes hold
  int32_t LBA = 0;       // address of the first sector
};
