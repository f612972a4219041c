#pragma once
// The pieces of a raw disc-at-once frame: 2352 bytes of main channel and the 16-byte
// P/Q block the host sends with it (write parameters data block type 01h).
//
// Q block: 0 CTL/ADR, 1 TNO (BCD; 00h lead-in, AAh lead-out), 2 POINT (lead-in) or
// INDEX (BCD), 3-5 relative MSF (BCD), 6 zero, 7-9 PMIN/PSEC/PFRAME (lead-in) or the
// absolute time of the frame (BCD), 10-14 zero (the recorder adds the CRC), 15 = 80h
// when P is set.
#include <QString>
#include <array>
#include <cstdint>

namespace qv {

inline constexpr int kRawFrameSize = 2368;
inline constexpr int kSubBlockSize = 16;
inline constexpr uint8_t kPFlag = 0x80;
inline constexpr int32_t kLeadOutFrames = 6750;

using TSubBlock = std::array<uint8_t, kSubBlockSize>;

// The Q of a frame in the program area or the lead-out.
TSubBlock ProgramQ(uint8_t ctlAdr, int trackNumber, int index, int32_t relativeFrames, int32_t lba, bool p);
// A lead-out frame's Q (TNO AAh, INDEX 01).
TSubBlock LeadOutQ(uint8_t ctlAdr, int32_t relativeFrames, int32_t lba, bool p);

// A data frame with no user data, as lead-in, pauses, postgaps and lead-out of a data
// track carry: sync, the header's BCD address and mode byte (1 for "Mode1", 2
// otherwise, Mode 2 as Form 2), EDC and parity for Mode 1; then scrambled.
void BuildEmptyDataFrame(uint8_t* main, const QString& mode, uint8_t minute, uint8_t second, uint8_t frame);
// As above, addressed by the absolute time of `lba`.
void BuildEmptyDataFrame(uint8_t* main, const QString& mode, int32_t lba);

}  // namespace qv
