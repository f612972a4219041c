#pragma once
// Disc addressing: LBA and MSF with the 150-sector offset and the lead-in wrap,
// packed BCD, frame counts as time texts, the CTL/ADR byte and sector size of a
// track mode, the mode of a raw sector, and the byte swap for big-endian SCSI fields.
// A frame is one sector, 1/75 second; LBA 0 is MSF 00:02:00.
#include <QString>
#include <cstdint>

struct THeaderMSF {
  uint8_t Minute;
  uint8_t Second;
  uint8_t Frame;
};

// The addresses an MSF time can name: 90:00:00 (the lead-in's first, -45150) to
// 89:59:74 (404849) and on up to 99:59:74 read as a program-area address (449849).
inline constexpr int32_t kFirstLeadInLBA = -45150;
inline constexpr int32_t kLastAddressableLBA = 449849;
bool IsAddressableLBA(int64_t lba);

int32_t MSFToLBA(uint8_t minute, uint8_t second, uint8_t frame);
void LBAToMSF(int32_t lba, uint8_t& minute, uint8_t& second, uint8_t& frame);
void LBAToMSFBCD(int32_t lba, uint8_t& minute, uint8_t& second, uint8_t& frame);
void LBAToHeaderMSF(int32_t lba, THeaderMSF& header);
// A relative time (no 150 offset), such as the running time inside a track.
void FramesToMSFBCD(int32_t frames, uint8_t& minute, uint8_t& second, uint8_t& frame);
// "mm:ss:ff"; minutes wrap at 256 as the byte they are kept in. A negative count
// reads as its magnitude with a leading "-".
QString FramesToTimeText(int64_t frames);
uint8_t IntToBCD(uint8_t value);
// 01h for "Audio", 41h for every other mode.
uint8_t ModeToCtlAdr(const QString& mode);
// 2352 "Audio", 2048 "Mode1", 2336 "Mode2", 2352 otherwise (the legacy "M1"/"M2" warn first).
int GetFileSectorSizefromMode(const QString& mode);
// "Audio", "Mode1", "M2F1", "M2F2" or "Unknown" for a 2352-byte raw sector.
QString GetTrackModeFromSector(const uint8_t* sector);
uint32_t SwapDWord(uint32_t value);
