// The one check every reader of a chosen file makes: only a regular file is opened, and
// nothing in it waits for another process.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstring>

#include "platform/paths/regularfile.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/test_env.h"

namespace {

// Builds one path of each kind in a fresh temporary folder. RegularFileProblem, FileKindProblem
// and OpenRegularFile are then checked against the same table, so all three must agree on every
// case.
TEST(RegularFile, OnlyARegularFileIsOpened) {
  const QString dir = qv::test::tempDir();
  // The pipe's open count is checked to be zero at the very end, so no call under test may open
  // the FIFO, not even to look at it.
  qv::test::FifoWatch pipe(dir + "/pipe");
  ASSERT_TRUE(pipe.Made());
  QFile plain(dir + "/plain.bin");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  ASSERT_EQ(plain.write("abc"), 3);
  plain.close();
  // One link leads to the plain file and must read like it, one leads to a device and is judged by
  // its target, and one leads to a name that was never created.
  ASSERT_TRUE(QFile::link(dir + "/plain.bin", dir + "/link.bin"));
  ASSERT_TRUE(QFile::link("/dev/zero", dir + "/zero.bin"));
  ASSERT_TRUE(QFile::link(dir + "/gone", dir + "/broken.bin"));
  // Two links that lead to each other.
  ASSERT_TRUE(QFile::link(dir + "/loop2.bin", dir + "/loop1.bin"));
  ASSERT_TRUE(QFile::link(dir + "/loop1.bin", dir + "/loop2.bin"));
  ASSERT_TRUE(QDir().mkpath(dir + "/folder"));
  // A socket bound in the folder.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray socketPath = QFile::encodeName(dir + "/sock");
  ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
  // The zero-filled address and the size check above keep sun_path NUL-terminated, and bind
  // creates the socket file at dir/sock.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // problem is both what RegularFileProblem returns and what OpenRegularFile puts in why. kind
  // stays empty for missing, broken and looping paths, and names only the kind of an existing
  // entry that is not a regular file.
  struct Case {
    QString path;
    QString problem;  // empty: read
    QString kind;     // FileKindProblem's words
  } cases[] = {
      {dir + "/plain.bin", "", ""},
      {dir + "/link.bin", "", ""},
      {dir + "/missing.bin", "does not exist", ""},
      // A link the user sees listed says why it cannot be read.
      {dir + "/broken.bin", "is a broken link: what it points to does not exist", ""},
      {dir + "/loop1.bin", "is a link that leads round in a loop", ""},
      {dir + "/plain.bin/below", "does not exist", ""},
      {"", "does not exist", ""},
      {dir + "/pipe", "is a named pipe (FIFO), not a regular file", "is a named pipe (FIFO), not a regular file"},
      {"/dev/zero", "is a device, not a regular file", "is a device, not a regular file"},
      {dir + "/zero.bin", "is a device, not a regular file", "is a device, not a regular file"},
      {dir + "/folder", "is a folder, not a file", "is a folder, not a file"},
      {dir + "/sock", "is a socket, not a regular file", "is a socket, not a regular file"},
  };
  for (const Case& c : cases) {
    // Each failure inside the loop is tagged with the path it was checked for.
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(qv::RegularFileProblem(c.path), c.problem);
    EXPECT_EQ(qv::FileKindProblem(c.path), c.kind);
    QFile file;
    QString why;
    const bool opened = qv::OpenRegularFile(file, c.path, &why);
    // The open succeeds exactly when no problem is expected, and why is left empty on success.
    EXPECT_EQ(opened, c.problem.isEmpty());
    EXPECT_EQ(why, c.problem);
    // Both the plain file and the link to it read back the three bytes written above.
    if (opened) EXPECT_EQ(file.readAll(), QByteArray("abc"));
  }
  ::close(sock);
  // Checked after every case has run, so a single open of the pipe by any call fails the test.
  EXPECT_EQ(pipe.Opened(), 0);
}

}  // namespace
