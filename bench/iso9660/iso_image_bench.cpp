// How long an ISO image of a large tree takes through the file system builder window
// and the drive chooser ("Output to ISO file only"), next to genisoimage writing an
// image of the same tree in the same run, with a warm file cache for both.
//
//   bench_iso_image [tree-folder] [work-folder]
//   bench_iso_image --once tree-folder image-file
//
// The second form builds one image through the windows and nothing else, for timing the
// whole process from outside next to `genisoimage -quiet -o image-file tree-folder`.
//
// The tree (700 MB in 3000 files over three levels of folders) is made once into the
// tree folder and reused. The images go to the work folder and are removed after each
// run. Our time includes adding the tree to the window, as genisoimage's includes its
// scan of the tree.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/support/runs.h"
#include "engine/ui/drivechooser.h"
#include "engine/ui/filesystembuilder.h"
#include "engine/ui/fylesystembuilder.h"
#include "engine/ui/statusform.h"

namespace {

constexpr int kFolders = 60;
constexpr int kFilesPerFolder = 50;
constexpr qint64 kTreeBytes = 700ll * 1024 * 1024;

bool makeTree(const QString& tree) {
  if (QFileInfo::exists(tree + "/.complete")) return true;
  QDir(tree).removeRecursively();
  std::fprintf(stderr, "making %s\n", qPrintable(tree));
  std::vector<char> block(1 << 20);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (char& c : block) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = char(x);
  }
  const int files = kFolders * kFilesPerFolder;
  const qint64 average = kTreeBytes / files;
  for (int d = 0; d < kFolders; ++d) {
    // Three levels: ten top folders, each with a sub-folder holding a deeper one.
    const QString folder = tree + QString("/top%1/sub%2/deep%3").arg(d / 6).arg(d % 6 / 2).arg(d % 2);
    QDir().mkpath(folder);
    for (int f = 0; f < kFilesPerFolder; ++f) {
      const int n = d * kFilesPerFolder + f;
      // Sizes from a few bytes to twice the average, none a multiple of a sector.
      const qint64 size = (n * 7919ll) % (2 * average) + 1;
      QFile out(folder + QString("/file%1.dat").arg(n, 5, 10, QChar('0')));
      if (!out.open(QIODevice::WriteOnly)) return false;
      for (qint64 done = 0; done < size;) {
        const qint64 piece = std::min<qint64>(size - done, qint64(block.size()) - n % 4096);
        if (out.write(block.data() + n % 4096, piece) != piece) return false;
        done += piece;
      }
    }
  }
  QFile mark(tree + "/.complete");
  return mark.open(QIODevice::WriteOnly);
}

// Reads every file once, so that both tools find the tree in the page cache.
void warmUp(const QString& tree) {
  std::vector<char> buffer(1 << 20);
  QDirIterator it(tree, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly))
      while (f.read(buffer.data(), qint64(buffer.size())) > 0) {
      }
  }
}

double genisoimage(const QString& tree, const QString& image) {
  QElapsedTimer timer;
  timer.start();
  QProcess p;
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start("genisoimage", {"-quiet", "-o", image, tree});
  const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  const double s = double(timer.nsecsElapsed()) / 1e9;
  return ok ? s : -1;
}

double ours(const QString& tree, const QString& image) {
  TFileSystemBuilderForm form;
  form.show();
  bool complete = false;
  form.SaveDialog = [image] { return image; };
  form.VisualFileSystemBuilder->OnDriveChooser = [&](TDriveChooserForm& chooser) {
    QTimer::singleShot(0, &chooser, [&, c = &chooser] {
      c->DebugCheckBox->setChecked(true);
      c->OKButton->click();
      complete = StatusForm->debug->toPlainText().endsWith("Recording complete");
    });
  };
  QElapsedTimer timer;
  timer.start();
  form.DropFileTargetDrop({tree});
  form.BuildButton->click();
  const double s = double(timer.nsecsElapsed()) / 1e9;
  StatusForm->close();
  return complete ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == "--once") {
    const QString work = QFileInfo(args[3]).absolutePath();
    qputenv("QUORVANE_HOME", QFile::encodeName(work + "/home"));
    TStatusForm status;
    StatusForm = &status;
    const bool done = ours(args[2], args[3]) > 0;
    StatusForm = nullptr;
    return done ? 0 : 2;
  }
  const QString tree = args.size() > 1 ? args[1] : QDir::tempPath() + "/qv-bench-iso-tree";
  const QString work = args.size() > 2 ? args[2] : QDir::tempPath() + "/qv-bench-iso-work";
  QDir().mkpath(work);
  qputenv("QUORVANE_HOME", QFile::encodeName(work + "/home"));
  if (!makeTree(tree)) {
    std::fprintf(stderr, "cannot make the tree in %s\n", qPrintable(tree));
    return 1;
  }
  TStatusForm status;
  StatusForm = &status;
  warmUp(tree);
  std::vector<double> theirs, mine;
  for (int round = 0; round < 3; ++round) {
    const QString a = work + "/genisoimage.iso", b = work + "/ours.iso";
    theirs.push_back(genisoimage(tree, a));
    QFile::remove(a);
    mine.push_back(ours(tree, b));
    QFile::remove(b);
    std::printf("round %d: genisoimage %.2f s, ours %.2f s\n", round + 1, theirs.back(), mine.back());
  }
  StatusForm = nullptr;
  const double g = qv::bench::median(theirs), o = qv::bench::median(mine);
  std::printf("median: genisoimage %.2f s, ours %.2f s, ratio %.2f (target at most 1.0)\n", g, o, o / g);
  return g > 0 && o > 0 && o <= g ? 0 : 2;
}
