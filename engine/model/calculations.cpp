/*
 * Converts between LBA and MSF addresses and their BCD form, formats frame counts as time text,
 * and classifies track modes and raw sectors. An address at or above -150 maps to MSF by adding
 * the 150-sector offset. A lower one, in the lead-in, maps by adding 450150, which puts it in
 * minutes 90 to 99. MSFToLBA reverses both, choosing by the minute. splitFrames is the shared step
 * from a frame count to minute, second and frame.
 */
#include "engine/model/calculations.h"

#include <cstring>

#include "platform/dialogs/dialogs.h"

namespace {
// Minutes 90 to 99 address the lead-in: a negative LBA wraps to the top of the MSF range.
constexpr int32_t kLeadInWrap = 450150;
constexpr int32_t kMSFOffset = 150;
constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// There are 4500 frames to a minute and 75 to a second: 4650 frames gives 1, 2, 0. The minute is
// truncated to a byte.
void splitFrames(int64_t v, uint8_t& minute, uint8_t& second, uint8_t& frame) {
  minute = static_cast<uint8_t>(v / 4500);
  second = static_cast<uint8_t>((v % 4500) / 75);
  frame = static_cast<uint8_t>(v % 75);
}
}  // namespace

int32_t MSFToLBA(uint8_t minute, uint8_t second, uint8_t frame) {
  // For example, 00:02:00 is 150 frames and gives LBA 0; 90:00:00 is 405000 frames and gives LBA
  // -45150.
  const int32_t value = (minute * 60 + second) * 75 + frame;
  return minute < 90 ? value - kMSFOffset : value - kLeadInWrap;
}

bool IsAddressableLBA(int64_t lba) { return lba >= kFirstLeadInLBA && lba <= kLastAddressableLBA; }

void LBAToMSF(int32_t lba, uint8_t& minute, uint8_t& second, uint8_t& frame) {
  // Widened first: an address from a drive's reply may lie anywhere in 32 bits, and the
  // offset must not overflow. Such an address gives bytes, never a fault; callers that
  // take addresses from outside check IsAddressableLBA first.
  const int64_t v = lba < -kMSFOffset ? int64_t(lba) + kLeadInWrap : int64_t(lba) + kMSFOffset;
  splitFrames(v, minute, second, frame);
}

void LBAToMSFBCD(int32_t lba, uint8_t& minute, uint8_t& second, uint8_t& frame) {
  LBAToMSF(lba, minute, second, frame);
  // Each field is converted on its own, so 12 seconds becomes 0x12.
  minute = IntToBCD(minute);
  second = IntToBCD(second);
  frame = IntToBCD(frame);
}

void LBAToHeaderMSF(int32_t lba, THeaderMSF& header) {
  LBAToMSFBCD(lba, header.Minute, header.Second, header.Frame);
}

void FramesToMSFBCD(int32_t frames, uint8_t& minute, uint8_t& second, uint8_t& frame) {
  splitFrames(frames, minute, second, frame);
  minute = IntToBCD(minute);
  second = IntToBCD(second);
  frame = IntToBCD(frame);
}

QString FramesToTimeText(int64_t frames) {
  const bool negative = frames < 0;
  const int64_t n = negative ? -frames : frames;
  const auto minute = static_cast<uint8_t>(n / 4500);
  const auto second = static_cast<int>((n % 4500) / 75);
  const auto frame = static_cast<int>(n % 75);
  // The minute is passed as a byte promoted to int, and %.2d pads each field to two digits; -75
  // frames reads "-00:01:00".
  return QString::asprintf("%s%.2d:%.2d:%.2d", negative ? "-" : "", minute, second, frame);
}

// For example, 59 gives 5*16+9, which is 0x59.
uint8_t IntToBCD(uint8_t value) { return static_cast<uint8_t>((value / 10) * 16 + (value % 10)); }

uint8_t ModeToCtlAdr(const QString& mode) { return mode == QLatin1String("Audio") ? 0x01 : 0x41; }

int GetFileSectorSizefromMode(const QString& mode) {
  if (mode == QLatin1String("M1") || mode == QLatin1String("M2"))
    qv::ShowMessage(QStringLiteral("Warning!  Legacy code detected in GetFileSectorSizefromMode"));
  if (mode == QLatin1String("Audio")) return 2352;
  if (mode == QLatin1String("Mode1")) return 2048;
  if (mode == QLatin1String("Mode2")) return 2336;
  return 2352;
}

QString GetTrackModeFromSector(const uint8_t* sector) {
  // A sector that does not start with the 12-byte sync pattern is taken as audio. Otherwise byte
  // 15, the mode byte of the header, decides. For mode 2, bit 0x20 of byte 18, the subheader's
  // submode, marks Form 2.
  if (std::memcmp(sector, kSync, sizeof kSync) != 0) return QStringLiteral("Audio");
  switch (sector[15]) {
    case 1: return QStringLiteral("Mode1");
    case 2: return (sector[18] & 0x20) ? QStringLiteral("M2F2") : QStringLiteral("M2F1");
    default: return QStringLiteral("Unknown");
  }
}

// Uses the GCC/Clang builtin, so the result is the reversed byte order whatever the host order.
uint32_t SwapDWord(uint32_t value) { return __builtin_bswap32(value); }
