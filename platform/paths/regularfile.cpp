#include "platform/paths/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace qv {

namespace {

// The errno a refusal of this kind leaves.
int kindErrno(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

QString kindProblem(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return QStringLiteral("is a folder, not a file");
  if (S_ISFIFO(mode)) return QStringLiteral("is a named pipe (FIFO), not a regular file");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("is a device, not a regular file");
  if (S_ISSOCK(mode)) return QStringLiteral("is a socket, not a regular file");
  return QStringLiteral("is not a regular file");
}

QString errnoProblem(int error) {
  if (error == ENOENT || error == ENOTDIR) return QStringLiteral("does not exist");
  return QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(error));
}

// Why `name` could not be looked at: a link that leads nowhere is named as such, since
// the user sees it listed and "does not exist" would not say why it is refused.
QString statProblem(const QByteArray& name, int error) {
  struct stat link {};
  if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (error == ELOOP) return QStringLiteral("is a link that leads round in a loop");
    if (error == ENOENT || error == ENOTDIR) return QStringLiteral("is a broken link: what it points to does not exist");
  }
  return errnoProblem(error);
}

}  // namespace

int OpenRegularFile(const QString& path, QString* problem) {
  auto refuse = [&](const QString& why, int error) {
    if (problem) *problem = why;
    errno = error;
    return -1;
  };
  if (path.isEmpty()) return refuse(QStringLiteral("does not exist"), ENOENT);
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  // Looked at before anything opens it: opening a device can itself act (a tape
  // rewinds, a modem line is taken).
  if (::stat(name.constData(), &st) != 0) {
    const int error = errno;
    return refuse(statProblem(name, error), error);
  }
  if (const QString why = kindProblem(st.st_mode); !why.isEmpty()) return refuse(why, kindErrno(st.st_mode));
  // O_NONBLOCK: should the file have become a pipe since, the open still returns at once.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    return refuse(errnoProblem(error), error);
  }
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return refuse(errnoProblem(error), error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(kindProblem(st.st_mode), kindErrno(st.st_mode));
  }
  // A regular file never waits; reads go on as ordinary blocking reads.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (problem) problem->clear();
  return fd;
}

bool OpenRegularFile(QFile& file, const QString& path, QString* problem, QIODevice::OpenMode mode) {
  const int fd = OpenRegularFile(path, problem);
  if (fd < 0) return false;
  file.setFileName(path);
  if (file.open(fd, mode, QFileDevice::AutoCloseHandle)) return true;
  ::close(fd);
  if (problem) *problem = QStringLiteral("cannot be read: ") + file.errorString();
  return false;
}

QString RegularFileProblem(const QString& path) {
  QString problem;
  const int fd = OpenRegularFile(path, &problem);
  if (fd >= 0) ::close(fd);
  return problem;
}

QString FileKindProblem(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return kindProblem(st.st_mode);
}

}  // namespace qv
