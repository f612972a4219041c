/*
 * Builds scenarios and replays them on 127.0.0.1. Each accepted connection is counted and greeted,
 * then answered line by line, and every command is recorded in order for the tests to inspect.
 */
#include "tests/platform/cddb/cddb_test_server.h"

namespace qv::test {

CddbScenario cddbScenario(std::vector<std::pair<QByteArray, QByteArray>> rules) {
  CddbScenario s;
  s.rules = {{"cddb hello ", "200 Hello and welcome user@host running MMCDDA 1.0.\r\n"},
             {"proto 6", "201 OK, CDDB protocol level now: 6\r\n"},
             {"quit", "230 localhost Closing connection.  Goodbye.\r\n"}};
  // The given rules go first and the first matching prefix wins, so a test can override the
  // handshake, as a rule for proto 6 does.
  s.rules.insert(s.rules.begin(), rules.begin(), rules.end());
  return s;
}

CddbTestServer::CddbTestServer(CddbScenario scenario, quint16 port) : scenario_(std::move(scenario)) {
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
  });
  server_.listen(QHostAddress::LocalHost, port);
}

void CddbTestServer::serve(QTcpSocket* socket) {
  ++connections_;
  // The server object becomes the socket's parent, so the socket is freed with it.
  socket->setParent(this);
  if (!scenario_.greeting.isEmpty()) socket->write(scenario_.greeting);
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
    while (socket->canReadLine()) {
      // Only whole lines are taken; trimming removes the CR LF before matching.
      const QByteArray command = socket->readLine().trimmed();
      commands_ << command;
      // A command that no rule matches gets a 500 reply.
      QByteArray reply = "500 Unrecognized command.\r\n";
      for (const auto& [prefix, answer] : scenario_.rules)
        if (command.startsWith(prefix)) {
          reply = answer;
          break;
        }
      if (reply == CddbScenario::kClose) {
        socket->disconnectFromHost();
        // Lines still buffered after a close are not answered.
        return;
      }
      if (reply != CddbScenario::kSilent) socket->write(reply);
    }
  });
}

}  // namespace qv::test
