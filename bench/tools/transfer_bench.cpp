// The file transfer window copying a playlist of 20 files of 10 MB (200 MB) into a
// folder, next to cp copying the same files, with a warm cache: the time of each, and
// the longest time the window thread stood still while the window copied (target at
// most 50 ms), over five runs.
//
//   bench_transfer [source-folder] [work-folder]
//
// The files are made once into the source folder and reused; the copies go to the work
// folder and are removed after each run.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/mainwindow/playlistmodel.h"
#include "app/tools/forms/filexfer.h"
#include "bench/support/runs.h"
#include "bench/support/windowpause.h"

namespace {

constexpr int kFiles = 20;
constexpr qint64 kFileBytes = 10 * 1024 * 1024;

QStringList makeFiles(const QString& folder) {
  QDir().mkpath(folder);
  QStringList files;
  QByteArray block(kFileBytes, '\0');
  for (int i = 0; i < kFiles; ++i) {
    const QString name = folder + QString("/big%1.mp3").arg(i);
    files << name;
    if (QFileInfo(name).size() == kFileBytes) continue;
    for (qsizetype b = 0; b < block.size(); b += 4096) block[b] = char(i + b / 4096);
    QFile out(name);
    if (!out.open(QIODevice::WriteOnly) || out.write(block) != block.size()) return {};
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/qv-bench-transfer-files";
  const QString work = (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath()) + "/qv-bench-transfer-out";
  qputenv("QUORVANE_HOME", QFile::encodeName(work + "/home"));
  const QStringList files = makeFiles(source);
  if (files.isEmpty()) {
    std::fprintf(stderr, "cannot make the files in %s\n", qPrintable(source));
    return 1;
  }
  TPlaylistModel playlist;
  for (const QString& file : files) playlist.AppendTrack(QFileInfo(file).baseName(), file, 1000, QString());

  std::vector<double> theirs, ours, pauses;
  qv::bench::WindowPause pause;
  for (int round = 0; round < 5; ++round) {
    const QString byCp = work + "/cp", byWindow = work + "/window";
    QDir(byCp).removeRecursively();
    QDir(byWindow).removeRecursively();
    QDir().mkpath(byCp);
    theirs.push_back(qv::bench::toolSeconds("cp", files + QStringList{byCp}));
    QDir(byCp).removeRecursively();

    Tfilexfer window(playlist);
    window.FlatComboBox1->setCurrentText("Copy Files");
    window.ChooseFolder = [&] { return byWindow; };
    window.KamButton1->click();
    window.show();
    // The window is up and painted first, as it is for a user.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    pause.Start();
    timer.restart();
    window.KamButton2->click();
    while (window.Transferring()) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    ours.push_back(double(timer.nsecsElapsed()) / 1e9);
    pauses.push_back(pause.LongestMs());
    const qsizetype copied = QDir(byWindow).entryList(QDir::Files).size();
    QDir(byWindow).removeRecursively();
    if (copied != kFiles || theirs.back() < 0) {
      std::fprintf(stderr, "the window copied %lld files\n", static_cast<long long>(copied));
      return 1;
    }
    std::printf("round %d: cp %.3f s, window %.3f s, window still for %.1f ms at most\n", round + 1, theirs.back(),
                ours.back(), pauses.back());
  }
  QDir(work).removeRecursively();
  const double worst = *std::max_element(pauses.begin(), pauses.end());
  std::printf("median: cp %.3f s, window %.3f s (%.2f x); the window stood still for %.1f ms at most "
              "(target at most 50 ms)\n",
              qv::bench::median(theirs), qv::bench::median(ours), qv::bench::median(ours) / qv::bench::median(theirs),
              worst);
  return worst <= 50 ? 0 : 2;
}
