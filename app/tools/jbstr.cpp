/*
 * Text helpers: upper case for a fixed list of accented letters and for a..z, trimming and
 * reversing of strings, and an 8.4 label that ShortPathLabel builds by reading a path backwards
 * with ReverseStr.
 */
#include "app/tools/jbstr.h"

#include <algorithm>

namespace qv {

namespace {
// The lower-case letters and their upper-case forms, position by position.
constexpr char16_t kLower[] = u"üéďäčěĺľžôöůýťáíóúňšřŕ";
constexpr char16_t kUpper[] = u"ÜÉĎÄČĚĹĽŽÔÖŮÝŤÁÍÓÚŇŠŘŔ";
static_assert(sizeof(kLower) == sizeof(kUpper));

bool IsSeparator(QChar c) { return c == u'/' || c == u'\\'; }
}  // namespace

QChar UpCaseNational(QChar c) {
  // The bound stops before the closing NUL that std::size counts in each array; the static_assert
  // keeps both arrays the same length.
  for (size_t i = 0; i + 1 < std::size(kLower); ++i)
    if (c.unicode() == kLower[i]) return QChar(kUpper[i]);
  if (c >= u'a' && c <= u'z') return QChar(c.unicode() - u'a' + u'A');
  return c;
}

QString CutRight(const QString& S, int N) {
  if (N <= 0) return S;
  return S.left(std::max<qsizetype>(0, S.size() - N));
}

QString ReverseStr(const QString& S) {
  QString r = S;
  std::reverse(r.begin(), r.end());
  return r;
}

// For "/music/Concertos.flac" the reversed text has its dot at 4, so ext is ".flac"; the separator
// then leaves "Concertos", giving "Concerto.fla". With no dot, ext stays ".", so "/bin/tool" gives
// "tool.".
QString ShortPathLabel(const QString& path) {
  QString r = ReverseStr(path);
  QString ext = QStringLiteral(".");
  const qsizetype dot = r.indexOf(u'.');
  if (dot >= 0) {
    ext = ReverseStr(r.left(dot + 1));
    r.remove(0, dot + 1);
  }
  QString name;
  const auto sep = std::find_if(r.cbegin(), r.cend(), IsSeparator);
  const qsizetype colon = r.indexOf(u':', 1);
  if (sep != r.cend()) name = ReverseStr(r.left(sep - r.cbegin()));
  else if (colon > 0) name = ReverseStr(r.left(colon));
  else name = ReverseStr(r);
  return name.left(8) + ext.left(4);
}

}  // namespace qv
