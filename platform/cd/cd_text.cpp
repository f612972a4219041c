#include "platform/cd/cd_text.h"

#include "platform/ecma130/subcode_crc.h"

#include <algorithm>
#include <map>

namespace qv::cd {

namespace {

constexpr int kMaxText = 160;

int fieldOf(uint8_t packType) {
  if (packType >= 0x80 && packType <= 0x87) return packType - 0x80;
  if (packType == 0x8E) return int(CdTextField::UpcIsrc);
  return -1;
}

bool crcGood(const uint8_t* pack) {
  const uint16_t crc = qv::ecma130::subcodeCrc(pack, 16);
  return pack[16] == (crc >> 8) && pack[17] == (crc & 0xFF);
}

QString clean(const QByteArray& bytes) {
  QString out;
  for (char c : bytes.left(kMaxText)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) out += QChar(u);  // ISO 8859-1
  }
  return out.trimmed();
}

}  // namespace

std::vector<CdTextBlock> parseCdText(const uint8_t* data, size_t size) {
  std::vector<CdTextBlock> blocks;
  if (!data || size < 4) return blocks;
  const size_t length = std::min<size_t>(((size_t(data[0]) << 8) | data[1]) + 2, size);
  // The text of each field, in pack order, with the track of its first character.
  std::map<int, std::vector<std::pair<int, QByteArray>>> streams;
  for (size_t at = 4; at + 18 <= length; at += 18) {
    const uint8_t* p = data + at;
    const int field = fieldOf(p[0]);
    if (field < 0 || !crcGood(p) || (p[3] & 0x80) || ((p[3] >> 4) & 0x07) != 0) continue;
    streams[field].push_back({p[1] & 0x7F, QByteArray(reinterpret_cast<const char*>(p + 4), 12)});
  }
  auto blockFor = [&](int track) -> CdTextBlock* {
    if (track < 0 || track > 99) return nullptr;
    if (blocks.size() <= size_t(track)) blocks.resize(size_t(track) + 1);
    return &blocks[size_t(track)];
  };
  for (auto& [field, packs] : streams) {
    int track = packs.front().first;
    QByteArray text;
    QString previous;
    for (size_t i = 0; i < packs.size(); ++i) {
      // A pack that starts a new item resynchronises the track count.
      if (text.isEmpty() && packs[i].first > track) track = packs[i].first;
      for (char c : packs[i].second) {
        if (c != '\0') {
          if (text.size() < 4 * kMaxText) text.append(c);
          continue;
        }
        // "\t" repeats the text of the track before.
        const QString value = text == "\t" ? previous : clean(text);
        // Padding after the last item names no track.
        if (!value.isEmpty() || size_t(track) < blocks.size())
          if (CdTextBlock* b = blockFor(track)) (*b)[size_t(field)] = value;
        previous = value;
        text.clear();
        if (++track > 99) break;
      }
      if (track > 99) break;
    }
  }
  const bool any = std::any_of(blocks.begin(), blocks.end(), [](const CdTextBlock& b) {
    return std::any_of(b.begin(), b.end(), [](const QString& s) { return !s.isEmpty(); });
  });
  if (!any) blocks.clear();
  return blocks;
}

}  // namespace qv::cd
