#include "platform/text/cp1252.h"

#include <QStringDecoder>
#include <array>

namespace qv::text {

namespace {

// 80h..9Fh: the only range where Windows-1252 differs from ISO 8859-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t decodeByte(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return kHighControls[b - 0x80];
  return b;
}

int encodeChar(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == c) return 0x80 + i;
  return -1;
}

}  // namespace

QString fromCp1252(QByteArrayView bytes) {
  QString out;
  out.resize(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i)
    out[i] = QChar(decodeByte(static_cast<unsigned char>(bytes[i])));
  return out;
}

QByteArray toCp1252(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) {
    const int b = encodeChar(c.unicode());
    out.append(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

bool fitsCp1252(QStringView text) {
  for (QChar c : text)
    if (encodeChar(c.unicode()) < 0) return false;
  return true;
}

QString decodeLegacyText(QByteArrayView bytes) {
  // One byte order mark says "UTF-8"; a U+FEFF after it is the text's own first character,
  // which the decoder would otherwise drop as a second mark.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString decoded = utf8(bytes);
  if (!utf8.hasError()) return decoded;
  return fromCp1252(bytes);
}

QByteArray encodeLegacyText(QStringView text) {
  if (fitsCp1252(text)) {
    QByteArray bytes = toCp1252(text);
    if (decodeLegacyText(bytes) == text) return bytes;
  }
  // A text that starts with U+FEFF gets a mark of its own before it, or reading would take
  // its first character for the mark.
  if (text.startsWith(QChar(0xFEFF))) return "\xEF\xBB\xBF" + text.toUtf8();
  return text.toUtf8();
}

}  // namespace qv::text
