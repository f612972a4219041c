#pragma once
// Running the independent tools the tests use as judges and fixture makers (sox, lame,
// mpg123, genisoimage, bchunk, cd-info, ...).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv::test {

struct ProgramRun {
  bool ok = false;        // started, finished in time, exit code 0
  bool finished = false;  // started and ended on its own within the time limit
  int exitCode = -1;      // when finished normally; -1 after a signal
  QByteArray out;         // standard output (with standard error when merged)
  QByteArray err;         // standard error, unless merged
  QString failure;        // why it is not ok, for the test's message
};

// Runs a program (looked up in PATH) to its end, with standard input empty. Its output is
// read while it runs, as a large output would otherwise fill the pipe and stall the tool;
// past the time limit it is killed.
//
// The child is started with posix_spawn rather than QProcess: QProcess's fork leaves
// ThreadSanitizer with a stale view of the parent's locks, and it then reports races that
// are not there in every test that makes or judges a fixture with an outside tool.
ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs = 60000,
                      const QString& workDir = QString(), bool mergeErrors = false);

}  // namespace qv::test
