#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace qv::test {
namespace {

// Both ends closed on scope exit unless handed on.
struct Pipe {
  int fd[2] = {-1, -1};
  bool open() { return pipe2(fd, O_CLOEXEC) == 0; }
  void closeEnd(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
  ~Pipe() {
    closeEnd(0);
    closeEnd(1);
  }
};

// Drains what is there now; false once the writer has closed its end.
bool drain(int fd, QByteArray& into) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, n);
      if (size_t(n) < sizeof buf) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs, const QString& workDir,
                      bool mergeErrors) {
  ProgramRun run;
  const auto fail = [&](const QString& why) {
    run.failure = why + QStringLiteral(": ") + program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    return run;
  };

  std::vector<std::string> argStore;
  argStore.push_back(program.toStdString());
  for (const QString& a : args) argStore.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  Pipe out, err;
  if (!out.open() || (!mergeErrors && !err.open())) return fail(QStringLiteral("cannot make pipes"));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, mergeErrors ? out.fd[1] : err.fd[1], 2);
  const std::string dir = workDir.toStdString();
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return fail(QStringLiteral("cannot start (") + QString::fromLocal8Bit(std::strerror(spawned)) + ')');
  out.closeEnd(1);
  err.closeEnd(1);
  fcntl(out.fd[0], F_SETFL, O_NONBLOCK);
  if (!mergeErrors) fcntl(err.fd[0], F_SETFL, O_NONBLOCK);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool outOpen = true, errOpen = !mergeErrors;
  bool timedOut = false;
  while (outOpen || errOpen) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd fds[2];
    nfds_t n = 0;
    if (outOpen) fds[n++] = {out.fd[0], POLLIN, 0};
    if (errOpen) fds[n++] = {err.fd[0], POLLIN, 0};
    const int ready = ::poll(fds, n, int(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    for (nfds_t i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == out.fd[0]) outOpen = drain(out.fd[0], run.out);
      else errOpen = drain(err.fd[0], run.err);
    }
  }

  // A tool may close its output early and keep running: the limit still holds.
  int status = 0;
  for (;;) {
    if (!timedOut && std::chrono::steady_clock::now() >= deadline) timedOut = true;
    if (timedOut) ::kill(pid, SIGKILL);
    const pid_t w = ::waitpid(pid, &status, timedOut ? 0 : WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) return fail(QStringLiteral("lost the child"));
    if (w == 0) ::usleep(10000);
  }
  if (timedOut) return fail(QStringLiteral("did not finish in time"));

  run.finished = true;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.ok = run.exitCode == 0;
  if (!run.ok)
    run.failure = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
                  QString::fromLocal8Bit(mergeErrors ? run.out : run.err);
  return run;
}

}  // namespace qv::test
