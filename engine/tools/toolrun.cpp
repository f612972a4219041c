/*
 * Shared helpers of the track tools: a read loop that accepts short files, an output-name picker
 * that never reuses a taken name, and the closing log lines of a chain of track workers.
 */
#include "engine/tools/toolrun.h"

#include <QFileInfo>
#include <QIODevice>

// Loops because read may return fewer bytes than asked; a 0 return ends the loop with true, so a
// truncated file is not an error, and only a negative return fails.
bool ReadUpTo(QIODevice& source, char* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const qint64 got = source.read(buffer + done, count - done);
    if (got < 0) return false;
    if (got == 0) break;  // end of file: the rest stays zero
    done += got;
  }
  return true;
}

QString FreeOutputName(const QString& wanted, const TToolRun& run) {
  if (!QFileInfo::exists(wanted)) return wanted;
  const QFileInfo info(wanted);
  const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
  // Counts up without bound until a name is free, e.g. "a.iso" and "a (2).iso" taken gives "a
  // (3).iso".
  for (int n = 2;; ++n) {
    const QString candidate = stem + QStringLiteral(" (%1).").arg(n) + info.suffix();
    if (!QFileInfo::exists(candidate)) {
      run.AddLogLine(wanted + QStringLiteral(" already exists; saving as ") + candidate);
      return candidate;
    }
  }
}

TToolOutcome FinishChain(bool aborted, const TToolRun& run, const QStringList& abortedLines,
                         const QString& cancelledLine, const QString& doneLine) {
  if (aborted) {
    for (const QString& line : abortedLines) run.AddLogLine(line);
    return TToolOutcome::Aborted;
  }
  if (run.IsCancelled()) {
    run.AddLogLine(cancelledLine);
    return TToolOutcome::Cancelled;
  }
  run.AddLogLine(doneLine);
  return TToolOutcome::Done;
}
