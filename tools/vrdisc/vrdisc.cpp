// vrdisc: looks after the disc of a virtual recorder folder, so a person can set one
// up and inspect what a burn left in it.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

#include "platform/aspi/virtual/disc_export.h"
#include "platform/aspi/virtual/virtual_recorder.h"

namespace {

const char kUsage[] =
    "usage: vrdisc create <folder> [74|80]   put a blank CD-R in (80 minutes by default)\n"
    "       vrdisc load <folder> <image.cue>  load a BIN/CUE image read-only\n"
    "       vrdisc toc <folder>               print sessions, tracks and lead-out\n"
    "       vrdisc export <folder> [<to>]     write disc.bin, disc.cue and toc.txt (<to> is created)\n"
    "       vrdisc remove <folder>            take the disc out (tray open, empty)\n"
    "\n"
    "toc and export only read the disc: a changed [disc] in recorder.ini goes in when a\n"
    "program next opens the recorder while no other has it open, or with create or load.\n"
    "create, load and remove are refused while a running program has the folder open.\n";

int fail(const QString& text) {
  std::fprintf(stderr, "vrdisc: %s\n", qPrintable(text));
  return 1;
}

void printDisc(const std::optional<qv::aspi::VirtualDisc>& disc, bool trayOpen) {
  if (!disc) {
    std::printf("no disc\n");
    return;
  }
  std::printf("%s", qPrintable(qv::aspi::tocText(*disc)));
  if (trayOpen) std::printf("tray open\n");
}

// toc and export: the disc as the folder holds it, changing nothing in the folder.
int inspect(const QStringList& args) {
  const QString& command = args[0];
  qv::aspi::VirtualRecorder::FolderView view;
  QString error;
  if (!qv::aspi::VirtualRecorder::inspect(args[1], view, &error)) return fail(error);
  if (command == "export") {
    if (!view.disc) return fail("the recorder holds no disc");
    const QString to = args.size() > 2 ? args[2] : args[1];
    if (!QDir().mkpath(to)) return fail("cannot create " + to);
    if (!qv::aspi::exportDisc(*view.disc, to, &error, QDir(args[1]).absoluteFilePath("disc.data")))
      return fail(error);
  }
  printDisc(view.disc, view.trayOpen);
  if (!view.waitingDisc.isEmpty())
    std::printf("recorder.ini asks for %s: it goes in when a program next opens the recorder while no other has it "
                "open, or with vrdisc create or load\n",
                qPrintable(view.waitingDisc));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const QString command = args[0];
  if (command == "toc" || command == "export") return inspect(args);
  if (command != "create" && command != "load" && command != "remove") {
    std::fputs(kUsage, stderr);
    return 2;
  }
  QString error;
  auto recorder = qv::aspi::VirtualRecorder::open(args[1], &error);
  if (!recorder) return fail(error);

  if (command == "create") {
    const int minutes = args.size() > 2 ? args[2].toInt() : 80;
    if (!recorder->insertBlank(minutes, &error)) return fail(error);
  } else if (command == "load") {
    if (args.size() < 3) return fail("load needs a cue sheet");
    if (!recorder->loadImage(args[2], &error)) return fail(error);
  } else {
    if (!recorder->removeDisc(&error)) return fail(error);
    return 0;
  }
  printDisc(recorder->disc(), recorder->trayOpen());
  return 0;
}
