/*
 * Serves the CR_ calls from one process-wide Library. CR_Init lists the drives and selects the
 * first. CR_SetActiveCDROM builds a CdDrive and clears the TOC, and CR_ReadToc fills it.
 * CR_OpenRipper needs that TOC before it creates an OverlapReader, which CR_RipChunk then drains
 * chunk by chunk. The progress, jitter and error queries read the open reader and give 0 while
 * none is open.
 */
#include "ripper/cdrip_dll.h"

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/cd/cd_drive.h"
#include "platform/cd/cd_reader.h"
#include "platform/cd/cd_toc.h"
#include "ripper/overlap_reader.h"

namespace {

// Shared by every call; rip is null whenever no rip is open, and chunk is reused across
// CR_RipChunk calls.
struct Library {
  bool initialised = false;
  std::vector<qv::cd::CdDevice> devices;
  int active = 0;
  qv::cd::CdDrive drive;
  qv::cd::CdToc toc;
  int32_t jitterFlag = -1;
  std::unique_ptr<qv::ripper::OverlapReader> rip;
  std::vector<uint8_t> chunk;
};

Library& lib() {
  static Library l;
  return l;
}

}  // namespace

int32_t CR_Init() {
  Library& l = lib();
  l.devices = qv::cd::listCdDevices();
  l.initialised = !l.devices.empty();
  // With no drive found, every call that checks initialised returns 1.
  if (!l.initialised) return 1;
  CR_SetActiveCDROM(0);
  return 0;
}

int32_t CR_GetCDRipVersion() { return 111; }

int32_t CR_GetCDROMParameters(TCDRomParams* params) {
  Library& l = lib();
  if (!params || !l.initialised) return 1;
  *params = TCDRomParams{};
  // Kept to 255 bytes so the zeroed DriveId[256] still ends in a NUL.
  const QByteArray id = l.devices[size_t(l.active)].name.toLatin1().left(255);
  std::memcpy(params->DriveId, id.constData(), size_t(id.size()));
  std::vector<uint8_t> page;
  // Bytes 16–17 of the capabilities page are a big-endian speed in kB/s, divided by 176 kB/s per
  // 1x: 0x1B90 = 7056 gives 40.
  if (l.drive.capabilities(page)) params->Speed = int32_t(((uint32_t(page[16]) << 8) | page[17]) / 176);
  params->JitterCorrection = l.jitterFlag;
  params->DriveTable.Density = 16777216;
  params->DriveTable.Atapi = -1;
  params->OutputFormat = 0;  // 44,100 Hz stereo: what CD audio is
  return 0;
}

int32_t CR_GetActiveCDROM() { return lib().active; }

int32_t CR_SetActiveCDROM(int32_t drive) {
  Library& l = lib();
  // An out-of-range index returns 1 and leaves the active drive and any open rip as they were.
  if (!l.initialised || drive < 0 || drive >= int32_t(l.devices.size())) return 1;
  // The open reader holds a copy of the old drive, so it is closed before that drive is replaced.
  CR_CloseRipper();
  l.active = drive;
  l.drive = qv::cd::CdDrive(l.devices[size_t(drive)].adapter, l.devices[size_t(drive)].target);
  l.toc = {};
  return 0;
}

int32_t CR_ReadToc() {
  Library& l = lib();
  // Cleared first, so a failed read leaves an empty TOC and CR_OpenRipper refuses to open.
  l.toc = {};
  if (!l.initialised) return 1;
  std::vector<uint8_t> reply;
  if (!l.drive.readToc(0, 1, reply)) return 1;
  const std::optional<qv::cd::CdToc> toc = qv::cd::parseFormattedToc(reply.data(), reply.size());
  if (!toc) return 1;
  l.toc = *toc;
  return 0;
}

int32_t CR_GetNumTocEntries() { return int32_t(lib().toc.tracks.size()); }

int64_t CR_GetTocEntry(int32_t index) {
  const qv::cd::CdToc& toc = lib().toc;
  if (index >= 0 && size_t(index) < toc.tracks.size()) return uint32_t(toc.tracks[size_t(index)].start);
  // Any index outside the tracks, including the count itself, yields the lead-out.
  return uint32_t(toc.leadOut);
}

bool CR_IsAudioTrack(int32_t index) {
  const qv::cd::CdToc& toc = lib().toc;
  return index >= 0 && size_t(index) < toc.tracks.size() && toc.tracks[size_t(index)].audio();
}

int32_t CR_OpenRipper(int32_t* bufferSize, int32_t startSector, int32_t endSector) {
  Library& l = lib();
  CR_CloseRipper();
  if (!l.initialised || !bufferSize || l.toc.tracks.empty() || startSector < 0 || endSector < startSector ||
      endSector >= l.toc.leadOut)
    return 1;
  qv::cd::CdDrive drive = l.drive;
  // The lambda owns its own copy of the drive, and mutable lets it call readAudio on that copy.
  auto read = [drive](int32_t lba, int count, uint8_t* out) mutable { return drive.readAudio(lba, count, out); };
  const qv::cd::AudioArea area = qv::cd::audioAreaAround(l.toc, startSector);
  // The reader reads 26 sectors at a time and stays within the audio area that holds startSector.
  l.rip = std::make_unique<qv::ripper::OverlapReader>(read, startSector, endSector, 26, area.first, area.end);
  *bufferSize = l.rip->maxChunkBytes();
  return 0;
}

int32_t CR_RipChunk(uint8_t* buffer, int32_t* bytes) {
  Library& l = lib();
  // Zeroed first, so every result other than data reports 0 bytes.
  if (bytes) *bytes = 0;
  if (!l.rip || !buffer || !bytes) return CR_CHUNK_READ_ERROR;
  l.chunk.clear();
  switch (l.rip->next(l.chunk)) {
    case qv::ripper::OverlapReader::Status::Data:
      // A call may deliver nothing while the reader holds samples it has not yet placed.
      if (!l.chunk.empty()) std::memcpy(buffer, l.chunk.data(), l.chunk.size());
      *bytes = int32_t(l.chunk.size());
      return CR_CHUNK_DATA;
    case qv::ripper::OverlapReader::Status::Jitter: return CR_CHUNK_JITTER;
    case qv::ripper::OverlapReader::Status::Done: return CR_CHUNK_DONE;
    case qv::ripper::OverlapReader::Status::Error: return CR_CHUNK_READ_ERROR;
    case qv::ripper::OverlapReader::Status::Lost: return CR_CHUNK_LOST;
  }
  return CR_CHUNK_READ_ERROR;
}

int32_t CR_GetPercentCompleted() { return lib().rip ? lib().rip->percent() : 0; }

int32_t CR_GetLastJitterErrorPosition(uint32_t* sector, uint32_t* offset) {
  const Library& l = lib();
  if (sector) *sector = l.rip ? l.rip->lastJitterSector() : 0;
  if (offset) *offset = l.rip ? l.rip->lastJitterOffset() : 0;
  return 0;
}

int32_t CR_GetNumberOfJitterErrors() { return lib().rip ? lib().rip->jitterErrors() : 0; }

int32_t CR_GetLastReadErrorSector() { return lib().rip ? lib().rip->failedSector() : 0; }

int32_t CR_CloseRipper() {
  lib().rip.reset();
  return 0;
}
