#pragma once
// The CDDB client: looks a disc up on a CDDB server over CDDBP (TCP, protocol level 6,
// UTF-8) and fetches the server's site list. Each exchange is synchronous and keeps
// the caller's event loop running while it waits, so a progress window can animate and
// call Abort(); every wait ends at ConnectTimeOut at the latest.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/cd/cd_toc.h"
#include "platform/cddb/cddb_reply.h"

namespace qv::cddb {

class CddbClient : public QObject {
  Q_OBJECT
 public:
  explicit CddbClient(QObject* parent = nullptr) : QObject(parent) {}

  // Settings.
  int ConnectTimeOut = 30000;  // ms, for the connection and for every reply
  QString AppName = QStringLiteral("MMCDDA");
  QString Revision = QStringLiteral("1.0");
  int Port = 888;           // used when Server names no port of its own
  QString Server;           // "host" or "host:port"
  QString Email;            // "user@host"; sent in the handshake
  bool UseFirstMatch = false;

  // Results of the last successful query; kept when a query fails.
  QString DiscTitle, Artist;
  QStringList Titles;                // track i+1 at index i
  std::vector<CddbMatch> Matches;    // the matches of the last query
  std::vector<CddbSite> Sites;       // the site list, once fetched
  bool HasTitles() const { return !Titles.isEmpty(); }
  void Clear();

  // Looks the disc up; true when its entry was read. Errors go to OnError.
  bool Query(const cd::CdToc& toc);
  // Fetches the server's list of CDDBP sites into Sites.
  bool QuerySites();

  // Ends the running exchange (from a handler the waiting loop runs).
  void Abort();
  bool Aborted() const { return aborted_; }

  // "user host" of the handshake; none for an address that could smuggle a
  // command (line ends, spaces, control characters) or has no "@".
  static std::optional<std::pair<QString, QString>> helloNames(const QString& email);
  // The query command's arguments for a TOC: disc ID, track count, frame offsets
  // (with the 150-frame lead-in) and the disc's length in seconds.
  static QString queryArguments(const cd::CdToc& toc);

  std::function<void(const QString&)> OnState;
  // Several matches: set match to the chosen index; leaving it below 0 ends the query.
  std::function<void(const std::vector<CddbMatch>&, int& match)> OnSelectMatch;
  std::function<void(const QString&)> OnError;

 private:
  class Session;
  void state(const QString& text) { if (OnState) OnState(text); }
  void fail(const QString& text);

  bool aborted_ = false;
  std::function<void()> wake_;  // quits the loop a running exchange waits in
};

}  // namespace qv::cddb
