#include "app/tools/filemasks.h"

#include <QFile>
#include <fnmatch.h>

namespace qv {

TMultiMask::TMultiMask(const QString& mask)
    : FMask(mask), FPattern(QFile::encodeName(mask)), FMatchAll(mask == u"*") {}

bool TMultiMask::Matches(const char* name) const {
  // No escapes: a "\" in a mask is an ordinary character, as it is in a file name here.
  return FMatchAll || fnmatch(FPattern.constData(), name, FNM_CASEFOLD | FNM_NOESCAPE) == 0;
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
