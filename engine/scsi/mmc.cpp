#include "engine/scsi/mmc.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/model/calculations.h"
#include "engine/scsi/modepage.h"
#include "engine/scsi/scsiexec.h"
#include "platform/aspi/cdb.h"
#include "platform/dialogs/dialogs.h"

namespace {

// A drive that failed a command is given a quarter second before the next try.
constexpr int kTryPauseMs = 250;
constexpr uint8_t kNoData = 0;
constexpr uint16_t kInformationLength = 100;
constexpr uint32_t kRawSectorBytes = 2352;
constexpr uint32_t kMode1SectorBytes = 2048;
constexpr uint32_t kMode2SectorBytes = 2336;

// A request for `opcode`: the CDB goes out in its group's length whatever the buffer,
// and `length` is the transfer the CDB announces (out) or allows (in).
SRB_ExecSCSICmd makeRequest(uint8_t adapter, uint8_t target, uint8_t opcode, uint8_t direction, uint8_t* data,
                            uint32_t length) {
  SRB_ExecSCSICmd r;
  r.adapter = adapter;
  r.target = target;
  r.cdb[0] = opcode;
  r.cdbLength = qv::aspi::cdbLengthOf(opcode);
  r.flags = SRB_EVENT_NOTIFY | direction;
  r.data = length > 0 ? data : nullptr;
  r.dataLength = length;
  return r;
}

void putBE16(uint8_t* p, uint16_t value) {
  p[0] = uint8_t(value >> 8);
  p[1] = uint8_t(value);
}

void putBE32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

uint16_t getBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

uint32_t getBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool bit(uint8_t byte, int n) { return (byte >> n) & 1; }

// Sends a fresh copy of the request up to `tries` times; True when every try failed.
bool sendWithTries(const SRB_ExecSCSICmd& request, int tries, TSCSIStatus& status) {
  for (int i = 0; i < tries; ++i) {
    SRB_ExecSCSICmd r = request;
    if (!ExecSCSICommandWithRetry(r, status)) return false;
    if (qv::scsi::cancelRequested()) return true;
    if (tries > 1) qv::scsi::sleepMs(kTryPauseMs);
  }
  return true;
}

bool sendWithTries(const SRB_ExecSCSICmd& request, int tries) {
  TSCSIStatus ignored;
  return sendWithTries(request, tries, ignored);
}

bool sendNoData(uint8_t adapter, uint8_t target, std::initializer_list<uint8_t> cdb, int tries,
                TSCSIStatus& status) {
  SRB_ExecSCSICmd r = makeRequest(adapter, target, *cdb.begin(), kNoData, nullptr, 0);
  std::copy(cdb.begin(), cdb.end(), r.cdb);
  return sendWithTries(r, tries, status);
}

// A request the drive must not get, answered here as the bus answers a malformed one.
bool refuse(const QString& why, TSCSIStatus& status) {
  status = TSCSIStatus{};
  status.AspiStatus = SS_INVALID_SRB;
  status.TransportError = why;
  return true;
}

bool sendWrite(uint8_t adapter, uint8_t target, const TPacket& packet, bool twelve, TSCSIStatus& status) {
  SRB_ExecSCSICmd r = makeRequest(adapter, target, twelve ? 0xAA : 0x2A, SRB_DIR_OUT, packet.Buffer, packet.Size);
  putBE32(r.cdb + 2, uint32_t(packet.LBA));
  if (twelve) {
    putBE32(r.cdb + 6, packet.Sectors);
  } else {
    putBE16(r.cdb + 7, uint16_t(packet.Sectors));
  }
  return ExecSCSICommandWithRetry(r, status);
}

// Sends READ DISC/TRACK INFORMATION until the drive answers with data; True when it never did.
bool readInformation(const SRB_ExecSCSICmd& request, uint8_t* reply) {
  uint16_t dataLength = 0;
  for (int i = 0; i < 3; ++i) {
    std::memset(reply, 0, kInformationLength);
    SRB_ExecSCSICmd r = request;
    TSCSIStatus status;
    const bool failed = ExecSCSICommandWithRetry(r, status);
    dataLength = getBE16(reply);
    if (!failed && dataLength > 0) return false;
    if (qv::scsi::cancelRequested()) return true;
    qv::scsi::sleepMs(kTryPauseMs);
  }
  return true;
}

// These boxes only inform, and the commands may run on a job's worker thread.
void showError(const char* text) {
  qv::NotifyDlg(QString::fromLatin1(text), qv::MsgType::Error);
}

}  // namespace

bool TestUnitReady(uint8_t adapter, uint8_t target) {
  TSCSIStatus status;
  return TestUnitReady(adapter, target, status);
}

bool TestUnitReady(uint8_t adapter, uint8_t target, TSCSIStatus& status) {
  return sendNoData(adapter, target, {0x00}, 3, status);
}

bool Inquiry(uint8_t adapter, uint8_t target, uint8_t* buffer, uint8_t length) {
  std::memset(buffer, 0, length);
  SRB_ExecSCSICmd r = makeRequest(adapter, target, 0x12, SRB_DIR_IN, buffer, length);
  r.cdb[4] = length;
  return sendWithTries(r, 1);
}

bool StartStopUnit(uint8_t adapter, uint8_t target, const QString& action) {
  uint8_t code;
  if (action == QLatin1String("Stop")) {
    code = 0;
  } else if (action == QLatin1String("Start")) {
    code = 1;
  } else if (action == QLatin1String("Eject")) {
    code = 2;
  } else if (action == QLatin1String("Load")) {
    code = 3;
  } else {
    showError("Illegal Use of Start/Stop Unit Command - Please notify Vantro");
    return true;
  }
  TSCSIStatus status;
  return sendNoData(adapter, target, {0x1B, 0, 0, 0, code}, 3, status);
}

bool AllowMediumRemoval(uint8_t adapter, uint8_t target) {
  TSCSIStatus status;
  return sendNoData(adapter, target, {0x1E, 0, 0, 0, 0}, 3, status);
}

bool Write10(uint8_t adapter, uint8_t target, const TPacket& packet, TSCSIStatus& status) {
  return sendWrite(adapter, target, packet, false, status);
}

bool Write12(uint8_t adapter, uint8_t target, const TPacket& packet, TSCSIStatus& status) {
  return sendWrite(adapter, target, packet, true, status);
}

bool SynchronizeCache(uint8_t adapter, uint8_t target, TSCSIStatus& status) {
  // Flushing a whole track can take the drive many seconds; nine tries ride it out.
  return sendNoData(adapter, target, {0x35}, 9, status);
}

bool ReadTOC(uint8_t adapter, uint8_t target, const QString& format, bool msf, bool legacy,
             uint8_t* buffer, uint8_t track, TSCSIStatus& status) {
  status = TSCSIStatus{};
  std::memset(buffer, 0, kReadTOCLength);
  SRB_ExecSCSICmd r = makeRequest(adapter, target, 0x43, SRB_DIR_IN, buffer, kReadTOCLength);
  r.cdb[1] = msf ? 0x02 : 0x00;
  const QString word = format.toUpper();
  if (!legacy) {
    if (word == QLatin1String("SESSIONINFO")) {
      r.cdb[2] = 1;
    } else if (word == QLatin1String("TOCFULL")) {
      r.cdb[2] = 2;
    } else if (word == QLatin1String("PMA")) {
      r.cdb[2] = 3;
    } else if (word == QLatin1String("ATIP")) {
      r.cdb[2] = 4;
    }
  } else {
    if (word == QLatin1String("SESSIONINFO")) {
      r.cdb[9] = 0x40;
    } else if (word == QLatin1String("TOCFULL")) {
      r.cdb[9] = 0x80;
    } else if (word == QLatin1String("PMA") || word == QLatin1String("ATIP")) {
      // An old drive would answer with the plain TOC, which the caller would take
      // for the PMA or ATIP it asked for.
      qv::ShowMessage(QStringLiteral("PMA or ATIP Read TOC command not supported on legacy devices"));
      return true;
    }
  }
  r.cdb[6] = track;
  putBE16(r.cdb + 7, kReadTOCLength);
  return ExecSCSICommandWithRetry(r, status);
}

bool ReadDiscInformation(uint8_t adapter, uint8_t target, TDiscInformation& info) {
  uint8_t reply[kInformationLength] = {};
  SRB_ExecSCSICmd r = makeRequest(adapter, target, 0x51, SRB_DIR_IN, reply, kInformationLength);
  putBE16(r.cdb + 7, kInformationLength);
  if (readInformation(r, reply)) return true;
  info = TDiscInformation{};
  std::memcpy(info.RawData, reply, sizeof info.RawData);
  info.DataLength = getBE16(reply);
  info.Erasable = bit(reply[2], 4);
  info.LastSessionState = reply[2] & 0x0C;
  info.DiscStatus = reply[2] & 0x03;
  info.DiscIdValid = bit(reply[7], 7);
  info.BarCodeValid = bit(reply[7], 6);
  info.UnrestrictedUse = bit(reply[7], 5);
  info.DiscId = getBE32(reply + 12);
  info.LeadInStart = MSFToLBA(reply[17], reply[18], reply[19]);
  info.LastLeadOutStart = MSFToLBA(reply[21], reply[22], reply[23]);
  return false;
}

bool ReadTrackInformation(uint8_t adapter, uint8_t target, uint32_t track, TTrackInformation& info) {
  uint8_t reply[kInformationLength] = {};
  SRB_ExecSCSICmd r = makeRequest(adapter, target, 0x52, SRB_DIR_IN, reply, kInformationLength);
  r.cdb[1] = 0x01;
  putBE32(r.cdb + 2, track);
  putBE16(r.cdb + 7, kInformationLength);
  if (readInformation(r, reply)) return true;
  info = TTrackInformation{};
  info.DataLength = getBE16(reply);
  info.TrackNumber = reply[2];
  info.SessionNumber = reply[3];
  info.Damage = bit(reply[5], 5);
  info.Copy = bit(reply[5], 4);
  info.TrackMode = reply[5] & 0x0F;
  info.RT = bit(reply[6], 7);
  info.Blank = bit(reply[6], 6);
  info.Packet = bit(reply[6], 5);
  info.FP = bit(reply[6], 4);
  info.DataMode = reply[6] & 0x0F;
  info.NWAValid = bit(reply[7], 0);
  info.TrackStart = getBE32(reply + 8);
  info.NextWritableAddress = getBE32(reply + 12);
  info.FreeBlocks = getBE32(reply + 16);
  info.FixedPacketSize = getBE32(reply + 20);
  info.TrackSize = getBE32(reply + 24);
  return false;
}

bool SendOPCInformation(uint8_t adapter, uint8_t target, TSCSIStatus& status) {
  return sendNoData(adapter, target, {0x54, 0x01}, 3, status);
}

bool SetWriteParams(const TDriveData& device, int burningMode, const QString& trackMode,
                    const QString& sessionFormat, bool testWrite, bool multiSession) {
  // The page template is the drive's own page 05h as discovery read it.
  constexpr size_t kHeader = 8;
  constexpr size_t kClearFrom = 24;  // page byte 16 on: catalog number, ISRC, sub-header
  if (!device.PageBuffer) return true;
  const TModePageBuffer& saved = *device.PageBuffer;
  qv::scsi::ModePageSpan span;
  if (!qv::scsi::FindModePage(saved.data(), saved.size(), 0x05, span)) return true;
  const size_t pageBytes = size_t(span.pageLength) + 2;
  // The whole page must be in the reply, and the page plus the cleared tail must fit
  // the parameter list; a longer page is not one a CD recorder sends.
  if (span.available < pageBytes) return true;
  if (kClearFrom + pageBytes > kWriteParamsListLength) return true;

  std::vector<uint8_t> list(kWriteParamsListLength, 0);
  std::memcpy(list.data() + kHeader, saved.data() + span.offset, pageBytes);
  std::memset(list.data() + kClearFrom, 0, pageBytes);
  uint8_t* page = list.data() + kHeader;
  page[0] = 0x05;
  switch (burningMode) {
    case 1: page[2] = 0x03; break;
    case 2: page[2] = 0x02; break;
    case 3: page[2] = 0x01; break;
    default: showError("Critical error - Illegal burning mode in setwriteparams"); break;
  }
  const bool audio = trackMode == QLatin1String("Audio");
  page[3] = audio ? 0x00 : 0x04;
  if (multiSession) page[3] |= 0xC0;
  if (page[2] == 0x03) {
    page[4] = 0x01;  // 2352 bytes of raw data plus 16 bytes of P and Q
  } else if (audio) {
    page[4] = 0x00;
  } else if (trackMode == QLatin1String("Mode1")) {
    page[4] = 0x08;
  } else if (trackMode == QLatin1String("Mode2")) {
    page[4] = 0x09;  // 2336 bytes; 0Dh would be 2332
  } else {
    page[4] = 0x00;
  }
  if (testWrite) page[2] |= 0x10;
  if (sessionFormat == QLatin1String("CD-DA or CD-ROM")) {
    page[8] = 0x00;
  } else if (sessionFormat == QLatin1String("CD-ROM XA")) {
    page[8] = 0x20;
  }
  std::memset(page + 10, 0, 4);
  page[15] = 150;  // two seconds of pause before an audio track

  // Exactly the parameter list the CDB announces goes out: header and page.
  const uint16_t listLength = uint16_t(span.pageLength + 10);
  SRB_ExecSCSICmd r = makeRequest(device.HostAdapter, device.Target, 0x55, SRB_DIR_OUT, list.data(), listLength);
  r.cdb[1] = 0x10;
  putBE16(r.cdb + 7, listLength);
  return sendWithTries(r, 1);
}

bool ModeSense10(uint8_t adapter, uint8_t target, uint8_t pageControl, uint8_t pageCode,
                 uint8_t* buffer, uint16_t length, TSCSIStatus& status) {
  SRB_ExecSCSICmd r = makeRequest(adapter, target, 0x5A, SRB_DIR_IN, buffer, length);
  r.cdb[2] = uint8_t(pageControl + pageCode);
  putBE16(r.cdb + 7, length);
  return ExecSCSICommandWithRetry(r, status);
}

bool GetModePage(uint8_t adapter, uint8_t target, uint8_t pageControl, uint8_t pageCode,
                 uint8_t* buffer, uint16_t length) {
  if (length > 255) showError("Warning!  Mode Sense input buffer exceeds 255 bytes");
  std::memset(buffer, 0, length);
  TSCSIStatus status;
  return ModeSense10(adapter, target, pageControl, pageCode, buffer, length, status);
}

bool CloseSession(uint8_t adapter, uint8_t target, TSCSIStatus& status) {
  return sendNoData(adapter, target, {0x5B, 0x00, 0x02}, 3, status);
}

bool SendCueSheet(uint8_t adapter, uint8_t target, uint8_t* buffer, uint16_t length, TSCSIStatus& status) {
  SRB_ExecSCSICmd r = makeRequest(adapter, target, 0x5D, SRB_DIR_OUT, buffer, length);
  putBE16(r.cdb + 7, length);
  return ExecSCSICommandWithRetry(r, status);
}

bool SetCDSpeed(uint8_t adapter, uint8_t target, uint16_t readSpeed, uint16_t writeSpeed,
                TSCSIStatus& status) {
  return sendNoData(adapter, target,
                    {0xBB, 0, uint8_t(readSpeed >> 8), uint8_t(readSpeed), uint8_t(writeSpeed >> 8),
                     uint8_t(writeSpeed)},
                    3, status);
}

uint32_t ReadCDSectorBytes(const QString& trackMode, uint8_t select, uint8_t subChannel) {
  uint32_t bytes = 0;
  switch (select) {
    case 0xF8: bytes = kRawSectorBytes; break;
    case 0x58: bytes = kMode2SectorBytes; break;  // sub-header 8 + data and EDC/ECC
    default: bytes = trackMode == QLatin1String("Audio") ? kRawSectorBytes : kMode1SectorBytes; break;
  }
  switch (subChannel & 0x07) {
    case 0x01:  // raw P-W
    case 0x04:  // R-W
      return bytes + 96;
    case 0x02:  // formatted Q
      return bytes + 16;
    default:
      return bytes;
  }
}

bool ReadCD(uint8_t adapter, uint8_t target, const QString& trackMode, bool raw, uint8_t subChannel,
            int32_t lba, uint16_t count, uint8_t* buffer, uint32_t length, TSCSIStatus& status) {
  std::memset(buffer, 0, length);
  uint8_t select = 0x10;  // user data
  if (trackMode != QLatin1String("Audio")) {
    if (raw) {
      select = 0xF8;  // sync, headers, user data, EDC/ECC: the whole sector
    } else if (trackMode == QLatin1String("Mode2")) {
      select = 0x58;  // sub-header, user data, EDC/ECC
    }
  }
  // The drive is allowed exactly what the sectors asked for bring; a buffer too small
  // for them is refused here rather than cut short by the kernel.
  const uint32_t expected = uint32_t(count) * ReadCDSectorBytes(trackMode, select, subChannel);
  if (expected > length) {
    return refuse(QStringLiteral("READ CD of %1 sectors needs %2 bytes; the buffer holds %3")
                      .arg(count)
                      .arg(expected)
                      .arg(length),
                  status);
  }
  SRB_ExecSCSICmd r = makeRequest(adapter, target, 0xBE, SRB_DIR_IN, buffer, expected);
  putBE32(r.cdb + 2, uint32_t(lba));
  putBE16(r.cdb + 7, count);
  r.cdb[9] = select;
  r.cdb[10] = subChannel;
  return ExecSCSICommandWithRetry(r, status);
}
