#include "tests/support/test_env.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace qv::test {

namespace {
std::unique_ptr<QTemporaryDir> home;
std::vector<std::unique_ptr<QTemporaryDir>> temps;
ScriptedDialogs scripted;
}  // namespace

ScriptedDialogs& dialogs() { return scripted; }

QString homeDir() { return home ? home->path() + QLatin1Char('/') : QString(); }

QString tempDir() {
  temps.push_back(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qvtest-XXXXXX")));
  return temps.back()->path() + QLatin1Char('/');
}

QString artifactsDir(const QString& name) {
  QString base = QString::fromLocal8Bit(qgetenv("QV_TEST_ARTIFACTS"));
  if (base.isEmpty()) base = QDir::tempPath() + QStringLiteral("/qv-test-artifacts");
  QDir dir(base + QLatin1Char('/') + name);
  dir.removeRecursively();
  QDir().mkpath(dir.path());
  return dir.path() + QLatin1Char('/');
}

void setUpTestEnvironment() {
  home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qvhome-XXXXXX"));
  qputenv("QUORVANE_HOME", home->path().toLocal8Bit());
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Tests own the recorder folders they use; a developer's own setting must not leak in.
  qunsetenv("QUORVANE_VIRTUAL_RECORDER");
  // No test plays through a sound device: the player's output stays on the silent sink.
  qputenv("QUORVANE_AUDIO_OUTPUT", "silent");
  Dialogs::install(&scripted);
}

void tearDownTestEnvironment() {
  Dialogs::install(nullptr);
  temps.clear();
  home.reset();
}

}  // namespace qv::test
