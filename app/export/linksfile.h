#pragma once
// The web links file: groups of links as "name=value" lines.
//   item<i>=<group caption>                 i from 0 to 99
//   subitem<i>-<j>=<caption> | <url>        j from 0 to 99, link j of group i
// Names match without regard to case and the first line of a name counts; a group
// without a caption is left out with its links, a link value without "|" is skipped,
// and a URL keeps at most 128 characters.
#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <vector>

namespace qv::links {

inline constexpr int kMaxGroups = 100;
inline constexpr int kMaxLinks = 100;
inline constexpr int kMaxUrlLength = 128;

struct TLink {
  QString Caption;
  QString Url;    // as the file gives it
  int Image = 1;  // 2 for ".zip", 3 for ".exe", else 1
};

struct TLinkGroup {
  QString Caption;
  std::vector<TLink> Links;
};

// The groups of the file's text, in group order.
std::vector<TLinkGroup> ParseLinks(QByteArrayView bytes);
// The image of a link by the text after its URL's last ".".
int LinkImage(const QString& url);
// The address a link opens: its URL resolved against the links file's address. Only
// http and https addresses with a host are opened; anything else gives an empty URL.
QUrl LinkTarget(const QUrl& linksFile, const QString& url);
// The local copy's name: the text after the last "/" of the address.
QString LocalFileName(const QString& url);

}  // namespace qv::links
