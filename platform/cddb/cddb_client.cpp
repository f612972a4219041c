/*
 * Runs CDDBP exchanges through a Session that lives for one Query or QuerySites call. open()
 * checks the e-mail, connects and performs greeting, hello and proto 6; command() sends a line,
 * reply() parses its status, and list() collects multi-line bodies. Waiting never blocks the
 * thread: waitUntil spins a local event loop until a line is ready, the deadline passes or Abort()
 * quits it through wake_. Errors reach OnError through failed(), silenced after an abort, and the
 * public result fields change only when a whole exchange succeeds.
 */
#include "platform/cddb/cddb_client.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <utility>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace qv::cddb {

// One connection: the handshake, commands and bounded reading of reply lines.
class CddbClient::Session {
 public:
  // A new exchange starts unaborted.
  explicit Session(CddbClient& client) : c_(client) {
    // Clearing the flag keeps an earlier Abort from ending this exchange. Qt's socket buffer is
    // capped at sixteen lines' worth so a flooding server cannot grow it without limit.
    c_.aborted_ = false;
    socket_.setReadBufferSize(kMaxLineBytes * 16);
  }
  ~Session() {
    // wake_ captures a loop on this session's stack; clearing it stops Abort() from reaching a
    // loop that no longer exists.
    c_.wake_ = nullptr;
    socket_.abort();
  }

  // Checks the e-mail address before anything reaches the network, then connects,
  // reads the greeting, shakes hands and sets protocol level 6.
  bool open() {
    const auto names = helloNames(c_.Email);
    if (!names) return failed(QStringLiteral("Please select Configure CD DataBase and input your E-mail address"));
    const auto& [user, host] = *names;
    const std::optional<CddbSite> server = parseServer(c_.Server, c_.Port);
    if (!server) return failed(QStringLiteral("No CDDB server is set."));
    c_.state(QStringLiteral("Connecting to %1").arg(server->address()));
    socket_.connectToHost(server->host, quint16(server->port));
    if (!waitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; }))
      return failed(QStringLiteral("Cannot connect to %1.").arg(server->address()));
    int code = 0;
    QString text;
    if (!reply(code, text)) return false;
    if (code != 200 && code != 201) return failed(QStringLiteral("The server refused the connection: %1").arg(text));
    c_.state(QStringLiteral("Sending handshake"));
    if (!command(QStringLiteral("cddb hello %1 %2 %3 %4").arg(user, host, c_.AppName, c_.Revision), code, text)) return false;
    // Both 200 and 402 let the exchange go on, as do 201 and 502 for the protocol level below.
    if (code != 200 && code != 402) return failed(QStringLiteral("The server refused the handshake: %1").arg(text));
    if (!command(QStringLiteral("proto 6"), code, text)) return false;
    if (code != 201 && code != 502) return failed(QStringLiteral("The server does not speak protocol level 6: %1").arg(text));
    return true;
  }

  void close() {
    if (socket_.state() == QAbstractSocket::ConnectedState) {
      // The quit line gets 100 ms to leave and its reply is not read; the destructor aborts the
      // socket afterwards.
      socket_.write("quit\r\n");
      socket_.waitForBytesWritten(100);
    }
  }

  // Sends a command and reads the first line of its reply.
  bool command(const QString& line, int& code, QString& text) {
    socket_.write(line.toUtf8() + "\r\n");
    return reply(code, text);
  }

  bool reply(int& code, QString& text) {
    QString line;
    if (!readLine(line)) return false;
    // The reply needs a numeric code in 100..599, and the text starts after the code and one
    // separator: "200 OK" gives 200 and "OK".
    bool ok = line.size() >= 3;
    code = ok ? line.left(3).toInt(&ok) : 0;
    if (!ok || code < 100 || code > 599) return failed(QStringLiteral("The server's reply is not understood."));
    text = line.mid(4);
    return true;
  }

  // The lines of a multi-line reply up to the closing ".".
  bool list(QStringList& lines) {
    for (;;) {
      QString line;
      if (!readLine(line)) return false;
      if (line == QLatin1String(".")) return true;
      // Only lines before the closing dot count, so exactly kMaxReplyLines lines still succeed.
      if (lines.size() >= kMaxReplyLines) return failed(QStringLiteral("The server's reply is too long."));
      lines << line;
    }
  }

  bool failed(const QString& message) {
    // After an abort no error is reported, so cancelling shows no message.
    if (!c_.aborted_) c_.fail(message);
    return false;
  }

 private:
  // A complete line from the buffer; a line longer than kMaxLineBytes is cut there
  // and the rest of it dropped as it arrives.
  bool takeLine(QByteArray& out) {
    for (;;) {
      const qsizetype nl = buffer_.indexOf('\n');
      // In discard mode bytes are dropped up to the next newline, and the prefix saved in pending_
      // is then returned as the line.
      if (discarding_) {
        if (nl < 0) {
          buffer_.clear();
          return false;
        }
        buffer_.remove(0, nl + 1);
        discarding_ = false;
        out = std::exchange(pending_, {});
        return true;
      }
      if (nl >= 0) {
        // A line that arrives whole but is too long is cut to kMaxLineBytes here.
        out = buffer_.left(std::min<qsizetype>(nl, kMaxLineBytes));
        buffer_.remove(0, nl + 1);
        if (out.endsWith('\r')) out.chop(1);
        return true;
      }
      // With no newline yet, a buffer over kMaxLineBytes keeps its first kMaxLineBytes and
      // switches to discarding. The next pass empties the buffer and returns false.
      if (buffer_.size() <= kMaxLineBytes) return false;
      pending_ = buffer_.left(kMaxLineBytes);
      buffer_.clear();
      discarding_ = true;
    }
  }

  bool readLine(QString& line) {
    QByteArray raw;
    // The socket is drained in chunks of at most kMaxLineBytes and reading stops once a line is
    // complete, so later lines stay buffered for the next call.
    const bool got = waitUntil([&] {
      for (;;) {
        if (takeLine(raw)) return true;
        if (socket_.bytesAvailable() <= 0) return false;
        buffer_ += socket_.read(kMaxLineBytes);
      }
    });
    if (!got) {
      // An abort ends quietly; otherwise the socket state tells a time-out from a closed
      // connection.
      if (c_.aborted_) return false;
      return failed(socket_.state() == QAbstractSocket::ConnectedState
                        ? QStringLiteral("The server did not answer in time.")
                        : QStringLiteral("The server closed the connection."));
    }
    line = QString::fromUtf8(raw);
    return true;
  }

  // Runs the event loop until ready() holds; false on abort, time-out or a lost
  // connection.
  template <typename Ready>
  bool waitUntil(Ready ready) {
    // Each wait has its own deadline of ConnectTimeOut ms, at least 1. The 50 ms tick rechecks the
    // abort flag and the deadline when no socket signal comes.
    const QDeadlineTimer deadline(std::max(c_.ConnectTimeOut, 1));
    QEventLoop loop;
    c_.wake_ = [&loop] { loop.quit(); };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket_, &QIODevice::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket_, &QAbstractSocket::stateChanged, &loop, &QEventLoop::quit);
    QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    tick.start(50);
    bool ok = false;
    for (;;) {
      if (c_.aborted_) break;
      if (ready()) {
        ok = true;
        break;
      }
      if (deadline.hasExpired()) break;
      // A disconnect with nothing left to read and a real socket error ends the wait early instead
      // of running out the deadline.
      if (socket_.state() == QAbstractSocket::UnconnectedState && socket_.bytesAvailable() == 0 &&
          socket_.error() != QAbstractSocket::UnknownSocketError)
        break;
      loop.exec();
    }
    c_.wake_ = nullptr;
    return ok;
  }

  CddbClient& c_;
  QTcpSocket socket_;
  QByteArray buffer_, pending_;
  bool discarding_ = false;
};

// Sites is left as it is.
void CddbClient::Clear() {
  DiscTitle.clear();
  Artist.clear();
  Titles.clear();
  Matches.clear();
}

void CddbClient::Abort() {
  aborted_ = true;
  if (wake_) wake_();
}

void CddbClient::fail(const QString& text) {
  if (OnError) OnError(text);
}

std::optional<std::pair<QString, QString>> CddbClient::helloNames(const QString& email) {
  const QString e = email.trimmed();
  for (const QChar ch : e)
    if (ch.isSpace() || ch.category() == QChar::Other_Control) return std::nullopt;
  const qsizetype at = e.indexOf(QLatin1Char('@'));
  if (at <= 0 || at == e.size() - 1 || e.size() > 254) return std::nullopt;
  return std::pair{e.left(at), e.mid(at + 1)};
}

QString CddbClient::queryArguments(const cd::CdToc& toc) {
  // One track at 0 with the lead-out at 150 gives "02000201 1 150 4".
  QString s = QStringLiteral("%1 %2").arg(toc.discId(), 8, 16, QLatin1Char('0')).arg(toc.tracks.size());
  for (const cd::CdTocEntry& t : toc.tracks) s += QStringLiteral(" %1").arg(t.start + 150);
  return s + QStringLiteral(" %1").arg((toc.leadOut + 150) / 75);
}

bool CddbClient::Query(const cd::CdToc& toc) {
  Session s(*this);
  // The Session exists first so failed() can report, and creating it clears aborted_.
  if (toc.tracks.empty() || toc.tracks.size() > 99) return s.failed(QStringLiteral("There is no disc to look up."));
  if (!s.open()) return false;
  state(QStringLiteral("Querying the database"));
  int code = 0;
  QString text;
  if (!s.command(QStringLiteral("cddb query ") + queryArguments(toc), code, text)) return false;
  std::vector<CddbMatch> matches;
  if (code == 200) {
    if (auto m = parseMatch(text)) matches.push_back(*m);
    else return s.failed(QStringLiteral("The server's match is not understood."));
  } else if (code == 210 || code == 211) {
    QStringList lines;
    if (!s.list(lines)) return false;
    for (const QString& line : lines)
      if (auto m = parseMatch(line); m && int(matches.size()) < kMaxMatches) matches.push_back(*m);
    if (matches.empty()) return s.failed(QStringLiteral("The server's matches are not understood."));
  } else if (code == 202) {
    return s.failed(QStringLiteral("No match found for this disc."));
  } else {
    return s.failed(QStringLiteral("The query failed: %1").arg(text));
  }
  Matches = matches;
  int chosen = 0;
  if (matches.size() > 1 && !UseFirstMatch) {
    chosen = -1;
    // No handler, an index out of range or an abort during the choice ends the query as an abort,
    // with no OnError.
    if (OnSelectMatch) OnSelectMatch(Matches, chosen);
    if (aborted_ || chosen < 0 || chosen >= int(Matches.size())) {
      aborted_ = true;
      s.close();
      return false;
    }
  }
  const CddbMatch m = Matches[size_t(chosen)];
  state(QStringLiteral("Reading the disc entry"));
  // The category and disc ID go back to the server only because parseMatch validated them.
  if (!s.command(QStringLiteral("cddb read %1 %2").arg(m.category, m.discId), code, text)) return false;
  if (code != 210) return s.failed(QStringLiteral("The disc entry cannot be read: %1").arg(text));
  QStringList lines;
  if (!s.list(lines)) return false;
  s.close();
  // Only here are the results overwritten, so a failed query keeps the previous ones.
  const CddbEntry entry = parseEntry(lines, int(toc.tracks.size()));
  DiscTitle = entry.discTitle;
  Artist = entry.artist;
  Titles = entry.titles;
  return true;
}

bool CddbClient::QuerySites() {
  Session s(*this);
  if (!s.open()) return false;
  state(QStringLiteral("Reading the site list"));
  int code = 0;
  QString text;
  if (!s.command(QStringLiteral("sites"), code, text)) return false;
  if (code != 210) return s.failed(QStringLiteral("No site list: %1").arg(text));
  QStringList lines;
  if (!s.list(lines)) return false;
  s.close();
  std::vector<CddbSite> sites;
  for (const QString& line : lines)
    if (auto site = parseSite(line); site && int(sites.size()) < kMaxSites) sites.push_back(*site);
  Sites = sites;
  return true;
}

}  // namespace qv::cddb
