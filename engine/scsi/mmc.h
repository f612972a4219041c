#pragma once
// The SCSI-3 MMC commands the engine sends to CD devices. Every routine returns True
// when the command FAILED. Routines with several tries pause 250 ms after each failed
// try and stop at the first success.
#include <QString>
#include <cstdint>

#include "engine/model/packet.h"
#include "engine/scsi/aspierror.h"
#include "engine/scsi/drivedata.h"

// The READ DISC INFORMATION reply.
struct TDiscInformation {
  uint8_t RawData[34] = {};  // the first 34 reply bytes as received
  uint16_t DataLength = 0;
  bool Erasable = false;
  uint8_t LastSessionState = 0;  // 00h empty, 04h incomplete, 0Ch complete (not shifted)
  uint8_t DiscStatus = 0;        // 0 empty, 1 incomplete, 2 complete
  bool DiscIdValid = false;
  bool BarCodeValid = false;
  bool UnrestrictedUse = false;
  uint32_t DiscId = 0;
  int32_t LeadInStart = 0;
  int32_t LastLeadOutStart = 0;
};

// The READ TRACK INFORMATION reply.
struct TTrackInformation {
  uint16_t DataLength = 0;
  uint8_t TrackNumber = 0;
  uint8_t SessionNumber = 0;
  bool Damage = false;
  bool Copy = false;
  uint8_t TrackMode = 0;
  bool RT = false;
  bool Blank = false;
  bool Packet = false;
  bool FP = false;
  uint8_t DataMode = 0;
  bool NWAValid = false;  // the next writable address means something
  uint32_t TrackStart = 0;
  uint32_t NextWritableAddress = 0;
  uint32_t FreeBlocks = 0;
  uint32_t FixedPacketSize = 0;
  uint32_t TrackSize = 0;
};

// READ TOC always moves this many bytes into the caller's buffer.
inline constexpr uint32_t kReadTOCLength = 1024;
// The parameter list MODE SELECT builds the write parameters page in; only the header
// and the page (the length the CDB announces) are sent.
inline constexpr uint32_t kWriteParamsListLength = 155;

bool TestUnitReady(uint8_t adapter, uint8_t target);
// status.TransportError says why when the drive never saw the command (another program
// holds it).
bool TestUnitReady(uint8_t adapter, uint8_t target, TSCSIStatus& status);
bool Inquiry(uint8_t adapter, uint8_t target, uint8_t* buffer, uint8_t length);
// action: "Stop", "Start", "Eject" or "Load" exactly.
bool StartStopUnit(uint8_t adapter, uint8_t target, const QString& action);
bool AllowMediumRemoval(uint8_t adapter, uint8_t target);
bool Write10(uint8_t adapter, uint8_t target, const TPacket& packet, TSCSIStatus& status);
bool Write12(uint8_t adapter, uint8_t target, const TPacket& packet, TSCSIStatus& status);
bool SynchronizeCache(uint8_t adapter, uint8_t target, TSCSIStatus& status);
// format: "TOC", "SESSIONINFO", "TOCFULL", "PMA" or "ATIP" in any case; buffer holds
// kReadTOCLength bytes. Legacy drives take the format in the control byte and know no
// PMA or ATIP.
bool ReadTOC(uint8_t adapter, uint8_t target, const QString& format, bool msf, bool legacy,
             uint8_t* buffer, uint8_t track, TSCSIStatus& status);
bool ReadDiscInformation(uint8_t adapter, uint8_t target, TDiscInformation& info);
// track 255: the invisible, next writable track.
bool ReadTrackInformation(uint8_t adapter, uint8_t target, uint32_t track, TTrackInformation& info);
bool SendOPCInformation(uint8_t adapter, uint8_t target, TSCSIStatus& status);
// burningMode: 1 raw disc at once, 2 session at once, 3 track at once.
bool SetWriteParams(const TDriveData& device, int burningMode, const QString& trackMode,
                    const QString& sessionFormat, bool testWrite, bool multiSession);
bool ModeSense10(uint8_t adapter, uint8_t target, uint8_t pageControl, uint8_t pageCode,
                 uint8_t* buffer, uint16_t length, TSCSIStatus& status);
bool GetModePage(uint8_t adapter, uint8_t target, uint8_t pageControl, uint8_t pageCode,
                 uint8_t* buffer, uint16_t length);
bool CloseSession(uint8_t adapter, uint8_t target, TSCSIStatus& status);
bool SendCueSheet(uint8_t adapter, uint8_t target, uint8_t* buffer, uint16_t length,
                  TSCSIStatus& status);
// Speeds in KB/s; 65535 asks for the fastest.
bool SetCDSpeed(uint8_t adapter, uint8_t target, uint16_t readSpeed, uint16_t writeSpeed,
                TSCSIStatus& status);
// The bytes READ CD returns per sector for CDB byte 9 (`select`) and byte 10.
uint32_t ReadCDSectorBytes(const QString& trackMode, uint8_t select, uint8_t subChannel);
// subChannel is CDB byte 10 as given; the sector count goes in bytes 7-8. The drive
// moves count x ReadCDSectorBytes bytes; a smaller buffer is refused without sending.
bool ReadCD(uint8_t adapter, uint8_t target, const QString& trackMode, bool raw, uint8_t subChannel,
            int32_t lba, uint16_t count, uint8_t* buffer, uint32_t length, TSCSIStatus& status);
