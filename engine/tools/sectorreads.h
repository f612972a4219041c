#pragma once
// The sector browsers' reads: one raw sector of a disc by LBA, and one sector of a
// layout track from its image file. Both fill the browsers' 2448-byte buffer and never
// more; both may block (the drive retries, the file may sit on a slow disk), so the
// windows run them off the GUI thread.
#include <QString>
#include <array>
#include <cstdint>

#include "engine/scsi/aspierror.h"
#include "engine/scsi/drivedata.h"

// A raw sector (2352 bytes) and up to 96 sub-channel bytes after it.
inline constexpr size_t kSectorBufferBytes = 2448;
using TSectorBuffer = std::array<uint8_t, kSectorBufferBytes>;

// READ CD of the whole sector at lba, whatever the track's type, with the formatted Q
// sub-channel after it when asked. True on failure; status says why.
bool ReadDiscSector(const TDriveData& drive, int32_t lba, bool qSubchannel, TSectorBuffer& buffer, TSCSIStatus& status);

// Where a layout track's sectors lie in its image file.
struct TImageTrack {
  QString FileName;
  int64_t FileOffset = 0;
  int32_t SectorCount = 0;
  int BytesPerSector = 0;
  // A track continued from the FILE before (TTrackImageData's lead): its first
  // LeadSectors come from LeadFileName.
  QString LeadFileName;
  int64_t LeadFileOffset = 0;
  int32_t LeadSectors = 0;
};

// Sectors 0 to SectorCount - 1 exist.
inline bool ImageSectorInRange(const TImageTrack& track, int64_t sector) {
  return sector >= 0 && sector < track.SectorCount;
}
// The bytes of one sector that the buffer can show: the track's sector size, at most
// the buffer's.
int ImageSectorShownBytes(const TImageTrack& track);
// Reads sector `sector` (in range) into the zeroed buffer; the part the file does not
// hold stays zero. False with the reason when the file cannot be opened or read.
bool ReadImageSector(const TImageTrack& track, int64_t sector, TSectorBuffer& buffer, QString* error);
