#include "platform/aspi/virtual/mode_pages.h"

#include <algorithm>

namespace qv::aspi {

namespace {

constexpr int kCapabilitiesLength = 0x14;

std::vector<uint8_t> capabilitiesPage(int pageControl, const RecorderConfig& c, const WriteOffer& offer,
                                      const SpeedState& speed, bool locked) {
  std::vector<uint8_t> p(kCapabilitiesLength + 2, 0);
  p[0] = 0x2A;
  p[1] = kCapabilitiesLength;
  if (pageControl == 1) return p;  // nothing in it can be changed
  p[2] = 0x03;                                              // reads CD-R and CD-RW
  p[3] = offer.readerOnly ? 0x00 : offer.testWrite ? 0x05 : 0x01;  // writes CD-R, test write
  p[4] = 0x70;                                              // multi-session, Mode 2 Form 1 and 2
  p[5] = 0x63;                                              // CD-DA, stream accurate, ISRC, UPC
  // Tray loader, eject, lock; the lock state bit tells whether removal is prevented.
  p[6] = static_cast<uint8_t>(0x29 | (pageControl == 0 && locked ? 0x02 : 0x00));
  const int maxRead = c.maxReadSpeedX * 176;
  const int maxWrite = offer.readerOnly ? 0 : c.maxWriteSpeedX * 176;
  put16(p, 8, static_cast<uint32_t>(maxRead));
  put16(p, 10, 0x0100);
  put16(p, 12, static_cast<uint32_t>(c.bufferKb));
  put16(p, 14, static_cast<uint32_t>(pageControl == 0 ? speed.readKBs : maxRead));
  put16(p, 18, static_cast<uint32_t>(maxWrite));
  put16(p, 20, static_cast<uint32_t>(pageControl == 0 ? speed.writeKBs : maxWrite));
  return p;
}

std::vector<uint8_t> writePage(int pageControl, const WriteParametersPage& current) {
  if (pageControl == 1) {
    // Changeable: write type and test bit, track mode and multi-session, data block
    // type, session format, packet size and the audio pause length.
    std::vector<uint8_t> p(kWritePageLength + 2, 0);
    p[0] = 0x05;
    p[1] = kWritePageLength;
    p[2] = 0x7F;
    p[3] = 0xFF;
    p[4] = 0x0F;
    p[8] = 0xFF;
    std::fill(p.begin() + 10, p.begin() + 16, 0xFF);
    return p;
  }
  const WriteParametersPage page = pageControl == 0 ? current : defaultWriteParameters();
  return std::vector<uint8_t>(page.begin(), page.end());
}

}  // namespace

WriteParametersPage defaultWriteParameters() {
  WriteParametersPage p{};
  p[0] = 0x05;
  p[1] = kWritePageLength;
  p[2] = 0x01;  // track at once
  p[3] = 0x04;  // data track
  p[4] = 0x08;  // Mode 1, 2048 bytes
  p[8] = 0x00;  // CD-DA or CD-ROM
  p[14] = 0x00;
  p[15] = 0x96;  // audio pause length 150
  return p;
}

int blockSizeOf(uint8_t type) {
  switch (type) {
    case 0x00: return 2352;
    case 0x01: return 2368;
    case 0x02:
    case 0x03: return 2448;
    case 0x08: return 2048;
    case 0x09: return 2336;
    case 0x0A: return 2048;
    case 0x0B: return 2056;
    case 0x0C: return 2324;
    case 0x0D: return 2332;
    default: return 0;
  }
}

ScsiReply modeSense(const uint8_t* cdb, const RecorderConfig& config, const WriteOffer& offer,
                    const WriteParametersPage& current, const SpeedState& speed, bool locked) {
  const int pageControl = cdb[2] >> 6;
  const int pageCode = cdb[2] & 0x3F;
  if (pageControl == 3) return ScsiReply::sense(0x05, 0x39, 0x00);  // saving not supported
  // The header: mode data length, medium type 0, block descriptor length 0. Its length
  // bytes never equal a page code, since callers find a page by scanning for its code.
  std::vector<uint8_t> reply(8, 0);
  auto append = [&](const std::vector<uint8_t>& page) { reply.insert(reply.end(), page.begin(), page.end()); };
  if (pageCode == 0x2A) {
    append(capabilitiesPage(pageControl, config, offer, speed, locked));
  } else if (pageCode == 0x05) {
    if (offer.readerOnly) return invalidField();
    append(writePage(pageControl, current));
  } else if (pageCode == 0x3F) {
    if (!offer.readerOnly) append(writePage(pageControl, current));
    append(capabilitiesPage(pageControl, config, offer, speed, locked));
  } else {
    return invalidField();
  }
  put16(reply, 0, static_cast<uint32_t>(reply.size() - 2));
  return ScsiReply::withData(std::move(reply));
}

ScsiReply modeSelect(const uint8_t* cdb, const uint8_t* list, uint32_t listLength, const WriteOffer& offer,
                     WriteParametersPage& current) {
  if (!(cdb[1] & 0x10)) return invalidField();  // only page format lists
  if (cdb[1] & 0x01) return invalidField();     // saving pages is not supported
  if (listLength == 0) return ScsiReply::good();
  if (listLength < 8) return ScsiReply::sense(0x05, 0x1A, 0x00);
  const uint32_t descriptors = get16(list + 6);
  const uint32_t at = 8 + descriptors;
  if (at + 2 > listLength) return ScsiReply::sense(0x05, 0x1A, 0x00);
  const uint8_t* p = list + at;
  if ((p[0] & 0x3F) != 0x05 || offer.readerOnly) return invalidParameter();
  if (p[1] != kWritePageLength) return invalidParameter();
  if (at + 2 + p[1] > listLength) return ScsiReply::sense(0x05, 0x1A, 0x00);

  const uint8_t writeType = p[2] & 0x0F;
  const bool test = p[2] & 0x10;
  if (p[2] & 0x80) return invalidParameter();
  const bool typeOffered = (writeType == 0x01 && offer.tao) || (writeType == 0x02 && offer.sao) ||
                           (writeType == 0x03 && offer.raw);
  if (!typeOffered) return invalidParameter();
  if (test && !offer.testWrite) return invalidParameter();
  const int multiSession = p[3] >> 6;
  if (multiSession != 0 && multiSession != 3) return invalidParameter();
  if (p[3] & 0x20) return invalidParameter();  // fixed packets: no packet writing
  const uint8_t trackMode = p[3] & 0x0F;
  if (trackMode != 0x00 && trackMode != 0x04) return invalidParameter();
  if (p[4] & 0xF0) return invalidParameter();
  const uint8_t blockType = p[4] & 0x0F;
  bool blockOk;
  if (writeType == 0x03) blockOk = blockType == 0x01;
  else if (trackMode == 0x00) blockOk = blockType == 0x00;
  else blockOk = blockType >= 0x08 && blockType <= 0x0D;
  if (!blockOk) return invalidParameter();
  if (p[8] != 0x00 && p[8] != 0x10 && p[8] != 0x20) return invalidParameter();

  std::copy(p, p + current.size(), current.begin());
  current[0] = 0x05;
  return ScsiReply::good();
}

}  // namespace qv::aspi
