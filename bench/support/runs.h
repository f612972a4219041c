#pragma once
// What the benchmarks that time themselves next to an independent tool share: the tool's
// run timed, and the median of a few rounds.
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace qv::bench {

// The seconds `program` takes to run to a good end, its output thrown away; negative
// when it fails.
inline double toolSeconds(const QString& program, const QStringList& args) {
  QElapsedTimer timer;
  timer.start();
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(program, args);
  const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  return ok ? double(timer.nsecsElapsed()) / 1e9 : -1;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace qv::bench
