#pragma once
// The file masks of a scan: "*", "?" and bracketed sets, letters compared without
// regard to case, as `find -iname` compares them.
#include <QByteArray>
#include <QString>
#include <vector>

namespace qv {

class TMultiMask {
 public:
  explicit TMultiMask(const QString& mask);
  // name: a file name in the file system's own encoding.
  bool Matches(const char* name) const;
  QString Mask() const { return FMask; }

 private:
  QString FMask;
  QByteArray FPattern;
  bool FMatchAll = false;  // "*": no need to ask fnmatch
  // "*" and a plain ending ("*.mp3"): compared directly, the common case of a scan.
  QByteArray FSuffix;
  bool FSuffixOnly = false;
};

using TMultiMasks = std::vector<TMultiMask>;

// Splits Files at ";": blanks before a mask are skipped, blanks inside it kept, blanks
// after it removed; empty pieces are dropped, so "" gives no masks (nothing matches).
TMultiMasks ParseFileMasks(const QString& Files);
bool MatchesMasks(const TMultiMasks& masks, const char* name);

}  // namespace qv
