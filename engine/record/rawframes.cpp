#include "engine/record/rawframes.h"

#include <cstring>

#include "engine/model/calculations.h"
#include "engine/sector/edc_ecc.h"
#include "engine/sector/scramble.h"

namespace qv {

namespace {

uint8_t bcd(int value) { return IntToBCD(uint8_t(value)); }

void putRelative(TSubBlock& q, int32_t frames) { FramesToMSFBCD(frames, q[3], q[4], q[5]); }
void putAbsolute(TSubBlock& q, int32_t lba) { LBAToMSFBCD(lba, q[7], q[8], q[9]); }

}  // namespace

TSubBlock ProgramQ(uint8_t ctlAdr, int trackNumber, int index, int32_t relativeFrames, int32_t lba, bool p) {
  TSubBlock q{};
  q[0] = ctlAdr;
  q[1] = bcd(trackNumber);
  q[2] = bcd(index);
  putRelative(q, relativeFrames);
  putAbsolute(q, lba);
  q[15] = p ? kPFlag : 0x00;
  return q;
}

TSubBlock LeadOutQ(uint8_t ctlAdr, int32_t relativeFrames, int32_t lba, bool p) {
  TSubBlock q = ProgramQ(ctlAdr, 0, 1, relativeFrames, lba, p);
  q[1] = 0xAA;
  return q;
}

void BuildEmptyDataFrame(uint8_t* main, const QString& mode, uint8_t minute, uint8_t second, uint8_t frame) {
  std::memset(main, 0, 2352);
  std::memcpy(main, SyncPattern.data(), SyncPattern.size());
  main[12] = minute;
  main[13] = second;
  main[14] = frame;
  if (mode == QLatin1String("Mode1")) {
    main[15] = 0x01;
    const uint32_t edc = CalcEDC(main, 2064);
    std::memcpy(main + 2064, &edc, 4);
    ComputeECCP(main);
    ComputeECCQ(main + 12);
  } else {
    main[15] = 0x02;
    main[18] = 0x20;  // Form 2, in both copies of the sub-header
    main[22] = 0x20;
  }
  ScrambleSector(main);
}

void BuildEmptyDataFrame(uint8_t* main, const QString& mode, int32_t lba) {
  uint8_t m = 0, s = 0, f = 0;
  LBAToMSFBCD(lba, m, s, f);
  BuildEmptyDataFrame(main, mode, m, s, f);
}

}  // namespace qv
