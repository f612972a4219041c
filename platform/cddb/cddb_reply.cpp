/*
 * Turns CDDB server text into bounded, checked values. parseMatch and parseSite take single lines
 * and return none when a field that is echoed or reused fails validCategory, validDiscId or
 * validHostName. parseServer splits the user's server setting, and parseEntry joins the xmcd
 * DTITLE and TTITLEn lines. Titles are capped at kMaxTitleChars and their escapes are turned into
 * plain characters.
 */
#include "platform/cddb/cddb_reply.h"

#include <QRegularExpression>

namespace qv::cddb {

QString CddbSite::address() const {
  // Leaving out 888 lets parseServer read the address back with a default port of 888.
  return port == 888 ? host : QStringLiteral("%1:%2").arg(host).arg(port);
}

bool validCategory(const QString& category) {
  // The patterns are compiled once per process and anchored at both ends.
  static const QRegularExpression re(QStringLiteral("^[a-z]{1,32}$"));
  return re.match(category).hasMatch();
}

bool validDiscId(const QString& discId) {
  static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F]{8}$"));
  return re.match(discId).hasMatch();
}

bool validHostName(const QString& host) {
  static const QRegularExpression re(QStringLiteral(
      "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
  return host.size() <= 253 && re.match(host).hasMatch();
}

static void splitTitle(const QString& full, QString& artist, QString& title) {
  // " / " is preferred over a bare '/': "A / B/C" gives "A" and "B/C", "A/B" gives "A" and "B",
  // and with neither both parts are the whole text.
  const int slash = full.indexOf(QLatin1String(" / "));
  const int at = slash >= 0 ? slash : full.indexOf(QLatin1Char('/'));
  if (at < 0) {
    artist = full.trimmed();
    title = full.trimmed();
    return;
  }
  artist = full.left(at).trimmed();
  title = full.mid(at + (slash >= 0 ? 3 : 1)).trimmed();
}

std::optional<CddbMatch> parseMatch(const QString& line) {
  // Category and disc ID must be split by exactly one space; the title is everything from the
  // third field on, keeping its inner spaces.
  const QStringList parts = line.split(QLatin1Char(' '));
  if (parts.size() < 2 || !validCategory(parts[0]) || !validDiscId(parts[1])) return std::nullopt;
  CddbMatch m;
  m.category = parts[0];
  m.discId = parts[1].toLower();
  m.fullTitle = line.section(QLatin1Char(' '), 2).trimmed().left(kMaxTitleChars);
  splitTitle(m.fullTitle, m.artist, m.title);
  return m;
}

std::optional<CddbSite> parseSite(const QString& line) {
  // simplified() collapses whitespace runs. Six fields are required though only host, protocol and
  // port are checked, and the location runs from the seventh field on.
  const QStringList parts = line.simplified().split(QLatin1Char(' '));
  if (parts.size() < 6 || parts[1].compare(QLatin1String("cddbp"), Qt::CaseInsensitive) != 0) return std::nullopt;
  bool ok = false;
  const int port = parts[2].toInt(&ok);
  // The host becomes the server setting and is shown in the chooser.
  if (!ok || port < 1 || port > 65535 || !validHostName(parts[0])) return std::nullopt;
  CddbSite site;
  site.host = parts[0];
  site.port = port;
  site.location = parts.mid(6).join(QLatin1Char(' ')).left(kMaxTitleChars);
  return site;
}

std::optional<CddbSite> parseServer(const QString& server, int defaultPort) {
  const QString s = server.trimmed();
  CddbSite site;
  site.port = defaultPort;
  // The last colon splits, so "h:1:2" gives host "h:1" and port 2; text after the colon that is
  // not a number gives none.
  const int colon = s.lastIndexOf(QLatin1Char(':'));
  site.host = colon >= 0 ? s.left(colon) : s;
  if (colon >= 0) {
    bool ok = false;
    site.port = s.mid(colon + 1).toInt(&ok);
    if (!ok) return std::nullopt;
  }
  if (site.host.isEmpty() || site.port < 1 || site.port > 65535) return std::nullopt;
  return site;
}

// xmcd values escape newline, tab and backslash; a title shows them as spaces.
static QString unescape(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    // A trailing lone backslash is kept, and any other escaped character, a backslash included,
    // stands for itself.
    if (s[i] != QLatin1Char('\\') || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const QChar c = s[++i];
    out += (c == QLatin1Char('n') || c == QLatin1Char('t')) ? QChar(QLatin1Char(' ')) : c;
  }
  return out;
}

CddbEntry parseEntry(const QStringList& lines, int trackCount) {
  CddbEntry e;
  // One slot per track, none for a negative count.
  std::vector<QString> titles(size_t(std::max(trackCount, 0)));
  auto append = [](QString& to, QStringView part) {
    // Each piece adds at most 2*kMaxTitleChars and nothing is added once kMaxTitleChars is
    // reached, so a joined value stays below 3*kMaxTitleChars before the final cut.
    if (to.size() < kMaxTitleChars) to += part.left(kMaxTitleChars * 2);
  };
  static const QRegularExpression ttitle(QStringLiteral("^TTITLE([0-9]{1,3})=(.*)$"));
  for (const QString& line : lines) {
    if (line.startsWith(QLatin1String("DTITLE="))) {
      append(e.discTitle, QStringView(line).mid(7));
      continue;
    }
    const QRegularExpressionMatch m = ttitle.match(line);
    if (!m.hasMatch()) continue;
    const int index = m.captured(1).toInt();
    // The pattern rules out negative indexes and this check rules out indexes past the vector.
    if (index < trackCount) append(titles[size_t(index)], m.capturedView(2));
  }
  // Unescaping after joining decodes an escape split across two lines; the artist is the text
  // before the first '/', and empty without one.
  e.discTitle = unescape(e.discTitle).left(kMaxTitleChars).trimmed();
  const int slash = e.discTitle.indexOf(QLatin1Char('/'));
  e.artist = slash >= 0 ? e.discTitle.left(slash).trimmed() : QString();
  for (QString& t : titles) e.titles << unescape(t).left(kMaxTitleChars).trimmed();
  return e;
}

}  // namespace qv::cddb
