#pragma once
// The texts a CDDB server sends, parsed: query matches, site lists and disc entries.
// Everything here is outside input, so every length and count is bounded and every
// field that is echoed back to the server is checked first.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qv::cddb {

// Bounds on what a server may make us hold.
inline constexpr int kMaxLineBytes = 4096;   // longer lines are cut here
inline constexpr int kMaxReplyLines = 8192;  // lines of one multi-line reply
inline constexpr int kMaxTitleChars = 256;   // a joined title is capped here
inline constexpr int kMaxMatches = 100;
inline constexpr int kMaxSites = 500;

struct CddbMatch {
  QString category, fullTitle, title, artist, discId;
};

struct CddbSite {
  QString host;
  int port = 888;
  QString location;
  // "host" on the standard port, "host:port" elsewhere, as the server setting takes it.
  QString address() const;
};

struct CddbEntry {
  QString discTitle;    // DTITLE, joined and capped
  QString artist;       // the part of the disc title before "/", trimmed
  QStringList titles;   // one per track
};

// A category is lower-case letters, a disc ID eight hex digits.
bool validCategory(const QString& category);
bool validDiscId(const QString& discId);
// A host name: dot-separated labels of ASCII letters, digits and inner hyphens (an
// IPv4 address is one too), at most 253 characters.
bool validHostName(const QString& host);

// "categ discid dtitle" as in a 200 reply or a line of a 210/211 list; none when the
// category or disc ID is not one we may echo back.
std::optional<CddbMatch> parseMatch(const QString& line);

// One line of a "sites" reply, level 3 and above
// ("host protocol port address latitude longitude description"); none for
// anything that is not a CDDBP site with a host name and a sound port.
std::optional<CddbSite> parseSite(const QString& line);

// The lines of an xmcd entry (without the final "."). Repeated DTITLE and TTITLEn
// lines are joined (servers split long titles); TTITLE indexes at or beyond
// trackCount are ignored.
CddbEntry parseEntry(const QStringList& lines, int trackCount);

// Splits "host[:port]"; none for an empty host or a bad port.
std::optional<CddbSite> parseServer(const QString& server, int defaultPort);

}  // namespace qv::cddb
