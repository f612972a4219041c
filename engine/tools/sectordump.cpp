#include "engine/tools/sectordump.h"

#include <algorithm>

QString DumpBytes(const uint8_t* buffer, size_t count, int perLine, int firstOffset) {
  static const char kHex[] = "0123456789ABCDEF";
  QString text;
  const size_t step = size_t(std::max(1, perLine));
  text.reserve(qsizetype((count / step + 1) * (8 + step * 4 + 3)));
  for (size_t at = 0; at < count; at += step) {
    const size_t n = std::min(step, count - at);
    text += QStringLiteral("%1:  ").arg(qulonglong(firstOffset) + at, 4, 10, QLatin1Char('0'));
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = buffer[at + i];
      text += QLatin1Char(kHex[b >> 4]);
      text += QLatin1Char(kHex[b & 15]);
      text += QLatin1Char(' ');
    }
    text += QStringLiteral(" ; ");
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = buffer[at + i];
      text += b < 0x20 ? QChar(u'.') : QChar(char16_t(b));
    }
    text += QLatin1Char('\n');
  }
  return text;
}
