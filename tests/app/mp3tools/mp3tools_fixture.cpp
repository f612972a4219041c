/*
 * Builds test audio with sox and lame and reads it back for judging: MakeToneMp3 chains MakeWav
 * and MakeMp3 in the temp directory, the Sox helpers run sox or soxi and parse what they print,
 * and RunOnTrigger drives a TMMTrigger work to its end by pumping the Qt event loop. The helpers
 * do not assert on tool failure. Instead they return a value a test's own check will reject: an
 * empty path, or -1.
 */
#include "tests/app/mp3tools/mp3tools_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

namespace qv::test {

// The WAV stays beside the MP3 under the same base name. An empty path from MakeWav returns empty
// without running lame.
QString MakeToneMp3(const QString& name, int rate, int channels, double seconds, const QStringList& lameOptions) {
  const QString dir = tempDir();
  const QString wav = MakeWav(dir + name + ".wav", rate, channels, seconds);
  if (wav.isEmpty()) return {};
  return MakeMp3(dir + name + ".mp3", wav, lameOptions);
}

QByteArray SoxSamples(const QString& path) {
  QByteArray out;
  RunTool("sox", {path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"}, &out);
  return out;
}

SoxInfo Soxi(const QString& path) {
  SoxInfo info;
  // Each option runs soxi once and parses its trimmed output. A failed run gives -1 for that
  // field, which the int casts keep as -1.
  auto value = [&](const char* option) {
    QByteArray out;
    return RunTool("soxi", {option, path}, &out) ? out.trimmed().toLongLong() : -1;
  };
  info.rate = int(value("-r"));
  info.channels = int(value("-c"));
  info.bits = int(value("-b"));
  info.samples = value("-s");
  return info;
}

double SoxRms(const QString& path) {
  QByteArray err;
  RunTool("sox", {path, "-n", "stat"}, nullptr, &err);
  // sox writes its stat report to stderr, which is why err is captured. The result is -1 when no
  // "RMS amplitude" line is found.
  const auto m = QRegularExpression(R"(RMS\s+amplitude:\s+([0-9.eE+-]+))").match(QString::fromLatin1(err));
  return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

TriggerRun RunOnTrigger(const TMMTrigger::Work& work, bool cancelAtOnce, int timeoutMs) {
  TriggerRun run;
  TMMTrigger trigger;
  trigger.setInterval(5);
  // The handler writes into run by reference, which works because trigger and run both live until
  // the function returns. If the work never ends, ended stays false and ending stays empty.
  QObject::connect(&trigger, &TMMTrigger::OnStop, [&](TMMTrigger::Ending ending, const QString& error) {
    run.ended = true;
    run.ending = ending;
    run.error = error;
  });
  trigger.Start(work);
  if (cancelAtOnce) trigger.Cancel();
  QElapsedTimer clock;
  clock.start();
  // The trigger's own timer wakes the loop every few milliseconds.
  while (!run.ended && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Count is read after the loop, so it holds the work's final AddCount total.
  run.count = trigger.Count();
  return run;
}

}  // namespace qv::test
