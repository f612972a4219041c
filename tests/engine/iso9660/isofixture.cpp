/*
 * Builds the fixture trees on disk and runs the external judges for the data disc tests. Pattern
 * files give each file distinct, reproducible bytes; makeExpectedTree copies a source tree under
 * upper-cased names, leaving out the entries the builder refuses, so that diffTrees can compare it
 * with what xorriso extracts from an image. makeWritable undoes the read-only permissions the
 * fixture and extraction leave, so a test's folder can be removed.
 */
#include "tests/engine/iso9660/isofixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "tests/support/program_run.h"

namespace qv::test {

void fillJob(TDataDiscJob& job, const TFileSystemTree& tree, const QString& isoFileName, bool imageOnly) {
  // The job receives the tree's nodes and sizes; imageOnly makes it write isoFileName and no disc.
  job.Nodes = tree.Snapshot();
  job.Sizes = tree.Sizes();
  job.ISOFileName = isoFileName;
  job.Options.ISOFileOnly = imageOnly;
}

bool writePatternFile(const QString& path, qint64 bytes, int seed) {
  // The parent folders are made first, so a path in a new folder can be written.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray chunk(1 << 16, '\0');
  for (qint64 done = 0; done < bytes;) {
    // Data goes out in 64 KiB chunks, the last one partial; zero bytes writes nothing and leaves
    // an empty file.
    const int n = int(std::min<qint64>(chunk.size(), bytes - done));
    // Each byte depends on its position and the seed; the /251 term shifts the pattern so bytes do
    // not repeat every 256 positions. Position 0 with seed 1 gives 7.
    for (int i = 0; i < n; ++i) chunk[i] = char((done + i) * 31 + seed * 7 + (done + i) / 251);
    if (f.write(chunk.constData(), n) != n) return false;
    done += n;
  }
  return true;
}

QString makeFixtureTree(const QString& root) {
  const QString src = root + "/src";
  QDir().mkpath(src + "/Level1/level2/Level3");
  writePatternFile(src + "/empty.txt", 0, 1);
  writePatternFile(src + "/four097.bin", 4097, 2);
  writePatternFile(src + "/four096.bin", 4096, 3);
  writePatternFile(src + "/Level1/level2/Level3/deep.dat", 5000, 4);
  writePatternFile(src + "/Level1/one.txt", 10, 5);
  writePatternFile(src + "/Level1/level2/two.txt", 70000, 6);
  writePatternFile(src + "/a file with a rather long name that is far beyond eight dot three.data", 3000, 7);
  writePatternFile(src + "/.hidden", 123, 8);
  writePatternFile(src + "/readonly.txt", 321, 9);
  ::chmod(QFile::encodeName(src + "/readonly.txt").constData(), 0444);
  writePatternFile(src + "/Case.txt", 11, 10);
  writePatternFile(src + "/case.txt", 12, 11);
  QDir().mkpath(src + "/emptyfolder");
  ::symlink("..", QFile::encodeName(src + "/Level1/loop").constData());
  ::mkfifo(QFile::encodeName(src + "/pipe").constData(), 0644);
  return src;
}

namespace {

QString upper(const QString& name) {
  QByteArray b = QFile::encodeName(name);
  for (char& c : b)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return QFile::decodeName(b);
}

bool copyUpper(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  const QDir dir(from);
  for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    // The names are skipped at every level: the link, the pipe and the lower-case twin are absent
    // from the tree, while Case.txt stays as CASE.TXT.
    if (e.fileName() == "loop" || e.fileName() == "pipe" || e.fileName() == "case.txt") continue;
    const QString target = to + "/" + upper(e.fileName());
    if (e.isDir()) {
      if (!copyUpper(e.filePath(), target)) return false;
    } else if (!QFile::copy(e.filePath(), target)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool makeExpectedTree(const QString& source, const QString& expected) { return copyUpper(source, expected); }

QString extractWithXorriso(const QString& image, const QString& into, int sessionStart) {
  QStringList args{"-abort_on", "FAILURE", "-indev", image};
  // With a session start, xorriso reads the volume found at that LBA instead of the first one.
  if (sessionStart > 0) args = QStringList{"-abort_on", "FAILURE", "-load", "sbsector", QString::number(sessionStart),
                                           "-indev", image};
  args << "-osirrox" << "on" << "-extract" << "/" << into;
  const ProgramRun run = runProgram("xorriso", args, 120000, QString(), true);
  // Extracted files can keep read-only permissions, such as READONLY.TXT's; they are made writable
  // so the folder can be removed later.
  makeWritable(into);
  return run.ok ? QString() : run.failure + "\n" + QString::fromLocal8Bit(run.out);
}

QString diffTrees(const QString& a, const QString& b) {
  const ProgramRun run = runProgram("diff", {"-r", a, b}, 60000, QString(), true);
  // diff exits nonzero when the trees differ, so a failed run returns its listing of differences.
  return run.ok ? QString() : QString::fromLocal8Bit(run.out) + run.failure;
}

void makeWritable(const QString& root) {
  ::chmod(QFile::encodeName(root).constData(), 0755);
  // Symbolic links are left out, so chmod never reaches a link's target, such as the folder the
  // loop link points to.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644);
  }
}

}  // namespace qv::test
