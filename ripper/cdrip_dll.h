#pragma once
// The CD ripping layer of the ripper: the calls the rip component makes, served over
// the CD reader's digital reads with overlap-based jitter correction (see
// overlap_reader.h). One drive is active at a time; one rip may be open.
#include <cstddef>
#include <cstdint>

// Results of CR_RipChunk.
inline constexpr int32_t CR_CHUNK_DATA = 0;
inline constexpr int32_t CR_CHUNK_READ_ERROR = 1;   // the drive could not be read, even after retries
inline constexpr int32_t CR_CHUNK_LOST = 2;         // the drive's blocks could not be placed exactly
inline constexpr int32_t CR_CHUNK_JITTER = 3;       // a jitter error was met; no data this time
inline constexpr int32_t CR_CHUNK_DONE = 4;

// The drive table as the parameter block carries it (13 bytes).
#pragma pack(push, 1)
struct TDriveTable {
  uint8_t DriveType = 0;
  uint8_t ReadMethod = 0;
  uint8_t SetSpeed = 0;
  uint8_t Endian = 0;
  uint8_t EnableMode = 0;
  int32_t Density = 0;
  int32_t Atapi = 0;
};
static_assert(sizeof(TDriveTable) == 13);

// The drive parameter block; the places the component uses lie at fixed offsets.
struct TCDRomParams {
  char DriveId[256] = {};        // 0: vendor and product
  int32_t ReadSectors = 26;      // 256: sectors per read
  int32_t Reserved1[4] = {};     // 260
  int32_t Speed = 0;             // 276: read speed in x
  int32_t Reserved2 = 0;         // 280
  int32_t JitterCorrection = -1; // 284
  int32_t Reserved3 = 0;         // 288
  TDriveTable DriveTable;        // 292
  uint8_t Reserved4[7] = {};     // 305
  uint8_t OutputFormat = 0;      // 312
  uint8_t Reserved5[3] = {};
};
#pragma pack(pop)
static_assert(offsetof(TCDRomParams, Speed) == 276);
static_assert(offsetof(TCDRomParams, JitterCorrection) == 284);
static_assert(offsetof(TCDRomParams, DriveTable) == 292);
static_assert(offsetof(TCDRomParams, OutputFormat) == 312);

int32_t CR_Init();
int32_t CR_GetCDRipVersion();
int32_t CR_GetCDROMParameters(TCDRomParams* params);
int32_t CR_GetActiveCDROM();
int32_t CR_SetActiveCDROM(int32_t drive);
int32_t CR_ReadToc();
int32_t CR_GetNumTocEntries();
// Start sector of entry i in the low 32 bits; entry CR_GetNumTocEntries() is the lead-out.
int64_t CR_GetTocEntry(int32_t index);
// Whether entry i is an audio track (the TOC's control nibble).
bool CR_IsAudioTrack(int32_t index);
int32_t CR_OpenRipper(int32_t* bufferSize, int32_t startSector, int32_t endSector);
int32_t CR_RipChunk(uint8_t* buffer, int32_t* bytes);
int32_t CR_GetPercentCompleted();
int32_t CR_GetLastJitterErrorPosition(uint32_t* sector, uint32_t* offset);
int32_t CR_GetNumberOfJitterErrors();
// The sector the last CR_CHUNK_READ_ERROR could not read, or where the samples stop
// after CR_CHUNK_LOST.
int32_t CR_GetLastReadErrorSector();
int32_t CR_CloseRipper();
