#include "app/tools/filemasks.h"

#include <QFile>
#include <cstring>
#include <fnmatch.h>

namespace qv {

namespace {
// An ending that compares byte by byte, ASCII letters without regard to case, exactly as
// fnmatch compares it: no wildcard, nothing beyond ASCII, and no "i" or "k", whose
// lower case is also that of a letter beyond ASCII (the dotted capital I, the Kelvin sign).
bool PlainEnding(const QByteArray& s) {
  for (const char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || u == 0 || c == '*' || c == '?' || c == '[' || c == 'i' || c == 'I' || c == 'k' || c == 'K')
      return false;
  }
  return true;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
}  // namespace

TMultiMask::TMultiMask(const QString& mask)
    : FMask(mask), FPattern(QFile::encodeName(mask)), FMatchAll(mask == u"*") {
  if (!FMatchAll && FPattern.startsWith('*') && PlainEnding(FPattern.mid(1))) {
    FSuffixOnly = true;
    FSuffix = FPattern.mid(1).toLower();
  }
}

bool TMultiMask::Matches(const char* name) const {
  if (FMatchAll) return true;
  if (FSuffixOnly) {
    const size_t n = std::strlen(name);
    const size_t k = size_t(FSuffix.size());
    if (n < k) return false;
    const char* tail = name + (n - k);
    for (size_t i = 0; i < k; ++i)
      if (LowerAscii(tail[i]) != FSuffix[qsizetype(i)]) return false;
    return true;
  }
  // No escapes: a "\" in a mask is an ordinary character, as it is in a file name here.
  return fnmatch(FPattern.constData(), name, FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

TMultiMasks ParseFileMasks(const QString& Files) {
  TMultiMasks masks;
  for (const QString& piece : Files.split(u';')) {
    qsizetype b = 0, e = piece.size();
    while (b < e && piece[b] == u' ') ++b;
    while (e > b && piece[e - 1] == u' ') --e;
    if (e > b) masks.emplace_back(piece.mid(b, e - b));
  }
  return masks;
}

bool MatchesMasks(const TMultiMasks& masks, const char* name) {
  for (const TMultiMask& m : masks)
    if (m.Matches(name)) return true;
  return false;
}

}  // namespace qv
