// How the file system builder window takes a drop of a large tree: some 18,000 entries
// read on a worker while the window goes on answering. Reports the time until the tree has
// taken the drop, next to `find` listing the same tree, and the longest time the window
// thread stood still meanwhile (target at most 50 ms), over five drops, warm cache.
//
//   bench_iso_drop [tree-folder]
//
// The tree (150 folders of 120 empty files) is made once into the tree folder and reused.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/support/runs.h"
#include "bench/support/windowpause.h"
#include "engine/ui/filesystembuilder.h"
#include "engine/ui/fylesystembuilder.h"

namespace {

constexpr int kFolders = 150;
constexpr int kFilesPerFolder = 120;

bool makeTree(const QString& tree) {
  if (QFileInfo::exists(tree + "/.complete")) return true;
  QDir(tree).removeRecursively();
  std::fprintf(stderr, "making %s\n", qPrintable(tree));
  for (int d = 0; d < kFolders; ++d) {
    const QString folder = tree + QString("/folder%1").arg(d, 3, 10, QChar('0'));
    if (!QDir().mkpath(folder)) return false;
    for (int f = 0; f < kFilesPerFolder; ++f)
      if (!QFile(folder + QString("/file%1.txt").arg(f)).open(QIODevice::WriteOnly)) return false;
  }
  QFile mark(tree + "/.complete");
  return mark.open(QIODevice::WriteOnly);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString tree = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/qv-bench-drop-tree";
  if (!makeTree(tree)) {
    std::fprintf(stderr, "cannot make the tree in %s\n", qPrintable(tree));
    return 1;
  }
  TFileSystemBuilderForm form;
  form.show();
  TVisualFileSystemBuilder& builder = *form.VisualFileSystemBuilder;
  // The window is up and painted before anything is dropped on it, as it is for a user.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) app.processEvents(QEventLoop::WaitForMoreEvents, 50);

  qv::bench::toolSeconds("find", {tree});  // warms the cache for both
  std::vector<double> theirs, ours, pauses;
  qv::bench::WindowPause pause;
  for (int round = 0; round < 5; ++round) {
    theirs.push_back(qv::bench::toolSeconds("find", {tree}));
    QElapsedTimer timer;
    pause.Start();
    timer.start();
    form.DropFileTargetDrop({tree});
    while (builder.Scanning()) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    ours.push_back(double(timer.nsecsElapsed()) / 1e9);
    pauses.push_back(pause.LongestMs());
    const uint32_t folders = builder.Tree().Sizes().Folders;
    form.ClearBtn->click();
    if (folders != kFolders + 1) {
      std::fprintf(stderr, "the tree took %u folders\n", folders);
      return 1;
    }
    std::printf("round %d: find %.3f s, drop %.3f s, window still for %.1f ms at most\n", round + 1, theirs.back(),
                ours.back(), pauses.back());
  }
  const double worst = *std::max_element(pauses.begin(), pauses.end());
  std::printf("median: find %.3f s, drop %.3f s; the window stood still for %.1f ms at most (target at most 50 ms)\n",
              qv::bench::median(theirs), qv::bench::median(ours), worst);
  return worst <= 50 ? 0 : 2;
}
