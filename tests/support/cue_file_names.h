#pragma once
// Cue sheets whose FILE line names a file that stands beside others of like names: a
// broken link or a link loop beside a file of the name in capitals, a name holding a
// backslash that stands as written beside the folder and the file the backslash could
// also mean, a folder written with a backslash, a name in other capitals, a Windows
// path. Every reader of cue sheets takes the same file for each, or refuses the same
// ones naming the file. Each file holds a distinct number of audio sectors, so the
// track a reader made tells which file it took.
#include <QDir>
#include <QFile>
#include <QString>
#include <vector>

namespace qv::test {

struct CueFileNameCase {
  const char* label;
  QString fileLine;   // as the sheet writes it
  QString taken;      // the path the reader takes; empty when it must refuse
  int sectors = 0;    // what the taken file holds
  QString refusedAs;  // the path a refusal names
};

// Makes the files in `dir` (ending in "/") and returns the cases, each with a sheet of
// its own written as dir + "case<N>.cue" by cueSheetFor.
inline std::vector<CueFileNameCase> makeCueFileNameCases(const QString& dir) {
  QDir().mkpath(dir + "live");
  QDir().mkpath(dir + "disc");
  auto audio = [&](const QString& name, int sectors) {
    QFile f(dir + name);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(qsizetype(sectors) * 2352, '\x11'));
    return dir + name;
  };
  audio("SONG.bin", 301);
  QFile::link(dir + "gone.bin", dir + "song.bin");
  audio("LOOP.bin", 302);
  QFile::link(dir + "loop.bin", dir + "loop.bin");
  const QString literal = audio("live\\t1.bin", 303);
  audio("live/t1.bin", 304);
  audio("t1.bin", 305);
  const QString inFolder = audio("disc/t2.bin", 306);
  audio("t2.bin", 307);
  const QString lower = audio("upper.bin", 308);
  const QString beside = audio("t3.bin", 309);
  return {
      {"a broken link named exactly", "song.bin", {}, 0, dir + "song.bin"},
      {"a link loop named exactly", "loop.bin", {}, 0, dir + "loop.bin"},
      {"a name with a backslash that stands as written", "live\\t1.bin", literal, 303, {}},
      {"a backslash between folder and file", "disc\\t2.bin", inFolder, 306, {}},
      {"a name in other capitals", "UPPER.BIN", lower, 308, {}},
      {"a Windows path", "C:\\rips\\t3.bin", beside, 309, {}},
  };
}

inline QString cueSheetFor(const QString& dir, size_t index, const CueFileNameCase& c) {
  const QString cue = dir + QStringLiteral("case%1.cue").arg(index);
  QFile f(cue);
  if (f.open(QIODevice::WriteOnly))
    f.write(QStringLiteral("FILE \"%1\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n").arg(c.fileLine).toUtf8());
  return cue;
}

}  // namespace qv::test
