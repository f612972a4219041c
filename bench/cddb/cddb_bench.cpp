// How the CDDB client ends a lookup that a server leaves waiting: a server on
// 127.0.0.1 that takes the connection and never says a word. Five lookups each:
//  - with a time-out of 300 ms, left to run out (target: the lookup ends within 3 s);
//  - with a time-out of a minute, aborted 100 ms after it began, as the ripper's
//    "&Abort" does (target: the lookup ends within 5 s of its start).
//
//   bench_cddb
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/cddb/cddb_client.h"

namespace {

struct Lookup {
  double seconds = 0;
  bool aborted = false;
  int errors = 0;
};

// One lookup on the silent server; `abortAfterMs` < 0 leaves it to its time-out.
Lookup lookup(quint16 port, int timeOutMs, int abortAfterMs) {
  qv::cddb::CddbClient client;
  client.Server = QStringLiteral("127.0.0.1:%1").arg(port);
  client.Email = QStringLiteral("bench@example.org");
  client.ConnectTimeOut = timeOutMs;
  Lookup result;
  client.OnError = [&result](const QString&) { ++result.errors; };
  if (abortAfterMs >= 0) QTimer::singleShot(abortAfterMs, &client, [&client] { client.Abort(); });
  qv::cd::CdToc toc;
  toc.tracks = {{1, 0, 15000, 0}, {2, 15000, 15000, 0}, {3, 30000, 15000, 0}};
  toc.leadOut = 45000;
  QElapsedTimer timer;
  timer.start();
  client.Query(toc);
  result.seconds = double(timer.nsecsElapsed()) / 1e9;
  result.aborted = client.Aborted();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTcpServer server;
  std::vector<QTcpSocket*> held;  // kept open and silent
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = server.nextPendingConnection()) held.push_back(s);
  });
  if (!server.listen(QHostAddress::LocalHost)) {
    std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  double timedOut = 0, aborted = 0;
  bool right = true;
  for (int round = 0; round < 5; ++round) {
    const Lookup t = lookup(server.serverPort(), 300, -1);
    const Lookup a = lookup(server.serverPort(), 60000, 100);
    right = right && !t.aborted && t.errors == 1 && a.aborted && a.errors == 0;
    timedOut = std::max(timedOut, t.seconds);
    aborted = std::max(aborted, a.seconds);
    std::printf("round %d: time-out of 300 ms ended the lookup after %.3f s; abort after 100 ms, after %.3f s\n",
                round + 1, t.seconds, a.seconds);
  }
  std::printf("slowest: %.3f s for the time-out (target at most 3 s), %.3f s for the abort (target at most 5 s)%s\n",
              timedOut, aborted, right ? "" : "; a lookup ended the wrong way");
  return right && timedOut <= 3 && aborted <= 5 ? 0 : 2;
}
