/*
 * Builds the CD-Text packs of block 0 and the READ TOC format 5 reply around them. cdTextPacks
 * gathers the disc's text and each track's text in Latin-1, then passes them to one PackWriter. It
 * writes title packs first, then performer and code packs only if any entry is non-empty, and
 * finally the three size-information packs. sequence_ numbers every pack in turn and counts_
 * tallies them by type, so sizeInfo must be called last.
 */
#include "platform/aspi/virtual/cd_text_packs.h"

#include "platform/ecma130/subcode_crc.h"

#include <algorithm>
#include <array>

namespace qv::aspi {

namespace {

constexpr uint8_t kTitle = 0x80, kPerformer = 0x81, kCodes = 0x8E, kSizeInfo = 0x8F;

class PackWriter {
 public:
  explicit PackWriter(std::vector<uint8_t>& out) : out_(out) {}

  // One pack type: the text of the disc (track 0) and then of every track, each ended
  // by a NUL, cut into 12-byte payloads.
  void texts(uint8_t type, const std::vector<QByteArray>& items) {
    std::array<uint8_t, 12> payload{};
    int used = 0;
    // A pack is labelled with the item and character position where its payload starts, even when
    // later bytes belong to the next item.
    int packTrack = 0, packCharPos = 0;
    bool packStarted = false;
    for (size_t item = 0; item < items.size(); ++item) {
      QByteArray text = items[item];
      text.append('\0');
      for (int i = 0; i < text.size(); ++i) {
        if (!packStarted) {
          packTrack = int(item);
          // The field has 4 bits, so positions past 15 are written as 15. For example, a
          // 14-character title fills one pack from position 0, and the next pack starts at
          // position 12 with the last two characters, the NUL and the next item's text.
          packCharPos = std::min(i, 15);
          packStarted = true;
        }
        payload[size_t(used++)] = static_cast<uint8_t>(text[i]);
        if (used == 12) {
          putPack(type, packTrack, packCharPos, payload.data());
          payload.fill(0);
          used = 0;
          packStarted = false;
        }
      }
    }
    // The final partial pack is sent with its unused bytes left zero.
    if (used > 0) putPack(type, packTrack, packCharPos, payload.data());
  }

  void sizeInfo(int firstTrack, int lastTrack) {
    std::array<uint8_t, 36> info{};
    info[0] = 0x00;  // ISO 8859-1
    info[1] = static_cast<uint8_t>(firstTrack);
    info[2] = static_cast<uint8_t>(lastTrack);
    // counts_ is indexed by the type's low nibble, so titles (80h) land in slot 0 and size
    // information (8Fh) in slot 15.
    for (int i = 0; i < 16; ++i) info[size_t(4 + i)] = static_cast<uint8_t>(counts_[i]);
    // The size packs have not been written yet when the counts are copied, so their own three are
    // filled in here.
    info[4 + 15] = 3;  // the size information packs themselves
    // The three size packs will take sequence_, sequence_+1 and sequence_+2.
    info[20] = static_cast<uint8_t>(sequence_ + 2);  // last sequence number of block 0
    info[28] = 0x09;  // English
    // The 36 bytes split into three 12-byte payloads, with the pack index 0 to 2 placed in the
    // track field.
    for (int p = 0; p < 3; ++p) putPack(kSizeInfo, p, 0, info.data() + 12 * p);
  }

 private:
  void putPack(uint8_t type, int track, int charPos, const uint8_t* payload) {
    uint8_t pack[18] = {};
    pack[0] = type;
    pack[1] = static_cast<uint8_t>(track);
    pack[2] = static_cast<uint8_t>(sequence_++);
    pack[3] = static_cast<uint8_t>(charPos & 0x0F);  // block 0, single-byte characters
    std::copy(payload, payload + 12, pack + 4);
    // The CRC covers the 16 header and payload bytes and is stored high byte first.
    const uint16_t crc = qv::ecma130::subcodeCrc(pack, 16);
    pack[16] = static_cast<uint8_t>(crc >> 8);
    pack[17] = static_cast<uint8_t>(crc);
    out_.insert(out_.end(), pack, pack + 18);
    ++counts_[type & 0x0F];
  }

  std::vector<uint8_t>& out_;
  int sequence_ = 0;
  std::array<int, 16> counts_{};
};

}  // namespace

std::vector<uint8_t> cdTextPacks(const VirtualDisc& disc) {
  std::vector<uint8_t> out;
  // Title packs are always written, even when every title is empty.
  if (!disc.hasCdText() || disc.tracks.empty()) return out;
  std::vector<QByteArray> titles{disc.title.toLatin1()}, performers{disc.performer.toLatin1()},
      codes{disc.catalog.toLatin1()};
  bool anyPerformer = !disc.performer.isEmpty(), anyCode = !disc.catalog.isEmpty();
  for (const DiscTrack& t : disc.tracks) {
    titles.push_back(t.title.toLatin1());
    performers.push_back(t.performer.toLatin1());
    codes.push_back(t.isrc.toLatin1());
    anyPerformer |= !t.performer.isEmpty();
    anyCode |= !t.isrc.isEmpty();
  }
  PackWriter w(out);
  w.texts(kTitle, titles);
  if (anyPerformer) w.texts(kPerformer, performers);
  if (anyCode) w.texts(kCodes, codes);
  w.sizeInfo(disc.tracks.front().number, disc.tracks.back().number);
  return out;
}

ScsiReply readCdText(const VirtualDisc& disc) {
  std::vector<uint8_t> b(4, 0);
  const std::vector<uint8_t> packs = cdTextPacks(disc);
  b.insert(b.end(), packs.begin(), packs.end());
  // The length counts everything after the length field itself, so a disc without CD-Text answers
  // with 2.
  put16(b, 0, static_cast<uint32_t>(b.size() - 2));
  return ScsiReply::withData(std::move(b));
}

}  // namespace qv::aspi
