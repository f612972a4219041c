#pragma once
// A CDDB server for tests on 127.0.0.1 that replays a scenario: a greeting, then for
// each command the reply of the first rule whose prefix it starts with. It runs in
// the test's own thread; the client's waiting loop serves it.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <utility>
#include <vector>

namespace qv::test {

struct CddbScenario {
  // Sent on connection; empty for a server that never speaks.
  QByteArray greeting = "201 localhost CDDBP server v1.5PL3 ready at Mon Dec 14 12:00:00 2026\r\n";
  // Command prefix and raw reply. kClose drops the connection, kSilent answers nothing.
  std::vector<std::pair<QByteArray, QByteArray>> rules;
  static inline const QByteArray kClose = "<close>";
  static inline const QByteArray kSilent = "<silent>";
};

// The usual handshake rules followed by the given ones.
CddbScenario cddbScenario(std::vector<std::pair<QByteArray, QByteArray>> rules);

class CddbTestServer : public QObject {
  Q_OBJECT
 public:
  // port 0: any free port.
  explicit CddbTestServer(CddbScenario scenario, quint16 port = 0);
  bool listening() const { return server_.isListening(); }
  quint16 port() const { return server_.serverPort(); }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
  const QList<QByteArray>& commands() const { return commands_; }
  int connections() const { return connections_; }

 private:
  void serve(QTcpSocket* socket);
  CddbScenario scenario_;
  QTcpServer server_;
  QList<QByteArray> commands_;
  int connections_ = 0;
};

}  // namespace qv::test
