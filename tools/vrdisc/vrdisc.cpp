// vrdisc: looks after the disc of a virtual recorder folder, so a person can set one
// up and inspect what a burn left in it.
#include <QCoreApplication>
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
    "       vrdisc remove <folder>            take the disc out (tray open, empty)\n";

int fail(const QString& text) {
  std::fprintf(stderr, "vrdisc: %s\n", qPrintable(text));
  return 1;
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
  QString error;
  auto recorder = qv::aspi::VirtualRecorder::open(args[1], &error);
  if (!recorder) return fail(error);

  if (command == "create") {
    const int minutes = args.size() > 2 ? args[2].toInt() : 80;
    if (!recorder->insertBlank(minutes, &error)) return fail(error);
  } else if (command == "load") {
    if (args.size() < 3) return fail("load needs a cue sheet");
    if (!recorder->loadImage(args[2], &error)) return fail(error);
  } else if (command == "export") {
    if (!recorder->exportDisc(&error, args.size() > 2 ? args[2] : QString())) return fail(error);
  } else if (command == "remove") {
    if (!recorder->removeDisc(&error)) return fail(error);
    return 0;
  } else if (command != "toc") {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const auto disc = recorder->disc();
  if (!disc) {
    std::printf("no disc\n");
    return 0;
  }
  std::printf("%s", qPrintable(qv::aspi::tocText(*disc)));
  if (recorder->trayOpen()) std::printf("tray open\n");
  return 0;
}
