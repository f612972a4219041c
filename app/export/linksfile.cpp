/*
 * Parses the links file's name=value lines into captioned groups of links, and maps a link's URL
 * to an icon number, a web target and a local file name.
 */
#include "app/export/linksfile.h"

#include <QHash>
#include <QStringList>

#include "platform/text/cp1252.h"

namespace qv::links {

std::vector<TLinkGroup> ParseLinks(QByteArrayView bytes) {
  QHash<QString, QString> values;
  const QString text = qv::text::decodeLegacyText(bytes);
  // Names are trimmed and lower-cased while values are kept as written. A line without '=' or
  // starting with it is skipped, and the first of duplicate names wins.
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    const QString name = line.left(eq).trimmed().toString().toLower();
    if (!values.contains(name)) values.insert(name, line.mid(eq + 1).toString());
  }
  std::vector<TLinkGroup> groups;
  // A missing or empty itemN is passed over without ending the loop, and so is a subitem without
  // '|'.
  for (int i = 0; i < kMaxGroups; ++i) {
    const QString caption = values.value(QStringLiteral("item%1").arg(i));
    if (caption.isEmpty()) continue;
    TLinkGroup group{caption, {}};
    for (int j = 0; j < kMaxLinks; ++j) {
      const QString value = values.value(QStringLiteral("subitem%1-%2").arg(i).arg(j));
      const qsizetype bar = value.indexOf(u'|');
      if (bar < 0) continue;
      // The part after '|' is cut to kMaxUrlLength before trimming: "subitem2-0=Docs|setup.exe"
      // gives caption "Docs", URL "setup.exe" and image 3.
      const QString url = value.mid(bar + 1, kMaxUrlLength).trimmed();
      group.Links.push_back({value.left(bar).trimmed(), url, LinkImage(url)});
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

int LinkImage(const QString& url) {
  // The comparison is case-sensitive, and a URL without a dot is compared whole.
  const qsizetype dot = url.lastIndexOf(u'.');
  const QString ext = dot < 0 ? url : url.mid(dot + 1);
  if (ext == QLatin1String("zip")) return 2;
  if (ext == QLatin1String("exe")) return 3;
  return 1;
}

QUrl LinkTarget(const QUrl& linksFile, const QString& url) {
  const QUrl given(url, QUrl::StrictMode);
  // Relative URLs resolve against the links file's own URL. Only http or https with a host is
  // returned; anything else gives an empty QUrl.
  if (url.isEmpty() || !given.isValid()) return {};
  const QUrl target = linksFile.resolved(given);
  const QString scheme = target.scheme().toLower();
  if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || target.host().isEmpty()) return {};
  return target;
}

// Returns everything after the last slash: the whole string when there is none, and empty when it
// ends in one.
QString LocalFileName(const QString& url) { return url.mid(url.lastIndexOf(u'/') + 1); }

}  // namespace qv::links
