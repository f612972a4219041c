// One scan of a folder as a program of its own, so that a whole-process timer can set it
// beside find and grep on the same tree:
//   bench_scanner_run FOLDER '*.mp3'             (like find FOLDER -type f -iname '*.mp3')
//   bench_scanner_run FOLDER '*.mp3' needle      (like LC_ALL=C grep -rlFi --include='*.mp3' needle FOLDER)
// It prints the number of files reported (or of files with a hit) and delivers every
// report to a handler, as a window would get them.
#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>

#include "app/tools/scanner.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FOLDER MASKS [TEXT]\n", argv[0]);
    return 2;
  }
  qv::TContextScanner scanner;
  scanner.setScanStrategy(qv::ssSpecifiedDir);
  scanner.setDirectory(QString::fromLocal8Bit(argv[1]));
  scanner.setFiles(QString::fromLocal8Bit(argv[2]));
  if (argc > 3) {
    scanner.Context().setContextAsString(QString::fromLocal8Bit(argv[3]));
    scanner.Context().setFirstEntryOnly(true);
  }
  unsigned long files = 0, hits = 0;
  QObject::connect(&scanner, &qv::TBaseScanner::OnFileFound, [&] { ++files; });
  QObject::connect(&scanner, &qv::TContextScanner::OnContextFound, [&] { ++hits; });
  QEventLoop loop;
  QString error;
  QObject::connect(&scanner, &qv::TBaseScanner::OnProcessDone, [&](quint64, quint64, const QString& e) {
    error = e;
    loop.quit();
  });
  scanner.Start();
  loop.exec();
  if (!error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  std::printf("%lu\n", argc > 3 ? hits : files);
  return 0;
}
