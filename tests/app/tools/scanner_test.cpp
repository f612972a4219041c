// The scanners against fixture trees, judged by find and grep.
#include "app/tools/scanner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace qv {
namespace {

// Everything one scan reported, filled in by RunScan: paths are cleaned full paths so they compare
// with find's output, and hits are "path:offset" strings to compare with grep's.
struct ScanResult {
  bool done = false;
  QString error;
  quint64 count = 0, size = 0;
  QSet<QString> files;  // full paths
  QMap<QString, qint64> sizes;
  QMap<QString, QDateTime> dates;
  QStringList hits;  // "path:offset"
};

// An assertion failing inside a void helper ends only the helper, not the test that called it.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// Sets both access and modification time; AT_SYMLINK_NOFOLLOW would act on a link itself, though
// the callers pass regular files.
void SetMtime(const QString& path, time_t t) {
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A tree with the awkward entries: a symbolic-link loop, a FIFO named like an MP3, a
// folder named like an MP3, dates before 1980 and after 2107, a path far beyond 255
// characters, a hidden file and a sparse file over 4 GB.
QString MakeTree() {
  const QString root = test::tempDir() + "tree";
  QDir().mkpath(root + "/a/b/c");
  QDir().mkpath(root + "/folder.mp3");
  Write(root + "/a/Song One.mp3", "xx abc ABC aBc");
  Write(root + "/a/b/deep.MP3", "aaaa");
  Write(root + "/a/b/c/x.wav", "ab");
  Write(root + "/note.txt", "abc");
  Write(root + "/.hidden.mp3", "");
  Write(root + "/folder.mp3/inner.mp3", "a");
  Write(root + "/old.mp3", "abc");
  // A negative time_t reaches before 1970; the scanner must report the year as it is.
  SetMtime(root + "/old.mp3", -157766400);  // 1965
  Write(root + "/future.mp3", "");
  SetMtime(root + "/future.mp3", 7258118400);  // 2200
  EXPECT_EQ(::mkfifo(QFile::encodeName(root + "/pipe.mp3").constData(), 0644), 0);
  EXPECT_EQ(::symlink("..", QFile::encodeName(root + "/a/b/loop").constData()), 0);
  EXPECT_EQ(::symlink("a/Song One.mp3", QFile::encodeName(root + "/link.mp3").constData()), 0);
  QString deep = root;
  // Three folders of 120 characters each and a 204-character file name put the full path past 560
  // characters, while each component stays under the usual 255-byte name limit.
  for (int i = 0; i < 3; ++i) deep += "/" + QString(120, QChar(u'd' + i));
  QDir().mkpath(deep);
  Write(deep + "/" + QString(200, u'n') + ".mp3", "abc");
  const int fd = ::open(QFile::encodeName(root + "/big.mp3").constData(), O_CREAT | O_WRONLY, 0644);
  EXPECT_GE(fd, 0);
  // Truncating up to 5 GiB leaves a hole, so the file has that size while taking almost no disk
  // space; its size is beyond 32 bits.
  EXPECT_EQ(::ftruncate(fd, 5LL << 30), 0);
  ::close(fd);
  return root;
}

// Built once on first use and shared by every test in the run, so no test may change it.
const QString& Tree() {
  static const QString root = MakeTree();
  return root;
}

// Runs one scan in a local event loop: the slots fill the result and OnProcessDone quits the loop,
// while a 20-second timer also quits it and leaves done false, so a hung scan fails instead of
// blocking.
ScanResult RunScan(TBaseScanner& scanner) {
  ScanResult r;
  QEventLoop loop;
  QObject::connect(&scanner, &TBaseScanner::OnFileFound,
                   [&](const QString& name, const QString& path, int, qint64 size, const QDateTime& dt) {
                     // cleanPath removes the doubled slash when the reported path already ends in
                     // one.
                     const QString full = QDir::cleanPath(path + "/" + name);
                     r.files.insert(full);
                     r.sizes[full] = size;
                     r.dates[full] = dt;
                   });
  // Only a context scanner sends hits, and each hit must come after the OnFileFound of its file.
  if (auto* cs = qobject_cast<TContextScanner*>(&scanner))
    QObject::connect(cs, &TContextScanner::OnContextFound, [&](const QString& file, qint64, qint64 pos) {
      EXPECT_TRUE(r.files.contains(file)) << "a hit before its file: " << file.toStdString();
      r.hits << QStringLiteral("%1:%2").arg(file).arg(pos);
    });
  QObject::connect(&scanner, &TBaseScanner::OnProcessDone, [&](quint64 count, quint64 size, const QString& error) {
    r.done = true;
    r.count = count;
    r.size = size;
    r.error = error;
    loop.quit();
  });
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  scanner.Start();
  loop.exec();
  return r;
}

QSet<QString> Find(const QString& root, const QStringList& args) {
  // -mindepth 1 leaves the root itself out; the lines go into a set since only membership is
  // compared.
  const test::ProgramRun run = test::runProgram("find", QStringList{root, "-mindepth", "1"} + args);
  EXPECT_TRUE(run.ok) << run.failure.toStdString() << run.err.toStdString();
  QSet<QString> out;
  for (const QByteArray& line : run.out.split('\n'))
    if (!line.isEmpty()) out.insert(QFile::decodeName(line));
  return out;
}

TEST(Scanner, FileScansMatchFind) {
  // Each row pairs scanner settings with find arguments that should list the same entries:
  // faArchive keeps regular files, faDirectory keeps folders, 0 takes every kind, and an empty
  // mask list takes nothing; find does not follow links, so the loop under a/b is not entered on
  // either side.
  const struct {
    const char* files;
    int attributes;
    bool recursive;
    QStringList find;
  } rows[] = {
      {"*.mp3", faArchive, true, {"-type", "f", "-iname", "*.mp3"}},
      {"*.mp3; *.wav", 0, true, {"(", "-iname", "*.mp3", "-o", "-iname", "*.wav", ")"}},
      {"*", faDirectory, true, {"-type", "d"}},
      {"*.mp3", faArchive, false, {"-maxdepth", "1", "-type", "f", "-iname", "*.mp3"}},
      {"[ab]*", 0, true, {"-iname", "[ab]*"}},
      {".*", faHidden | faArchive, true, {"-type", "f", "-iname", ".*"}},
      {"", 0, true, {"-false"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.files);
    TBaseScanner scanner;
    scanner.setScanStrategy(ssSpecifiedDir);
    scanner.setDirectory(Tree());
    scanner.setFiles(row.files);
    scanner.setAttributes(row.attributes);
    scanner.setRecursive(row.recursive);
    const ScanResult r = RunScan(scanner);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.error, "");
    // The reported count must equal the number of distinct paths, so no entry may be reported
    // twice.
    EXPECT_EQ(r.files, Find(Tree(), row.find));
    EXPECT_EQ(r.count, quint64(r.files.size()));
  }
}

// Folders with more entries than one thread looks at alone, files and folders mixed, so
// that the looks are shared and the walk still has to come back in the kernel's order.
QString MakeWideTree() {
  // Each of three folders holds 40 MP3 files of 0 to 39 bytes, 40 text files, five folders named
  // like MP3s (i = 0, 8, 16, 24, 32) and an inner folder of 40 mixed-case ".Mp3" files, and the
  // root holds one MP3 per folder.
  const QString root = test::tempDir() + "wide";
  for (int f = 0; f < 3; ++f) {
    const QString folder = QStringLiteral("%1/s%2").arg(root).arg(f);
    QDir().mkpath(folder + "/inner");
    for (int i = 0; i < 40; ++i) {
      Write(QStringLiteral("%1/f%2.mp3").arg(folder).arg(i), QByteArray(i, 'a'));
      Write(QStringLiteral("%1/g%2.txt").arg(folder).arg(i), "b");
      if (i % 8 == 0) QDir().mkpath(QStringLiteral("%1/d%2.mp3").arg(folder).arg(i));
      Write(QStringLiteral("%1/inner/F%2.Mp3").arg(folder).arg(i), "c");
    }
    Write(QStringLiteral("%1/top%2.mp3").arg(root).arg(f), "d");
  }
  return root;
}

const QString& WideTree() {
  static const QString root = MakeWideTree();
  return root;
}

// Every report in the order it came, as find walks: a folder's entries in the order the
// file system gives them, each folder's contents at its place among them.
QStringList ScanInOrder(const QString& root, const char* files, int attributes) {
  TBaseScanner scanner;
  scanner.setScanStrategy(ssSpecifiedDir);
  scanner.setDirectory(root);
  scanner.setFiles(files);
  scanner.setAttributes(attributes);
  QStringList order;
  // A second slot on OnFileFound keeps the order, which the sets in RunScan lose; both slots run
  // for each report.
  QObject::connect(&scanner, &TBaseScanner::OnFileFound,
                   [&](const QString& name, const QString& path) { order << QDir::cleanPath(path + "/" + name); });
  const ScanResult r = RunScan(scanner);
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.error, "");
  return order;
}

QStringList FindInOrder(const QString& root, const QStringList& args) {
  // Unlike Find, a list in find's output order, where each folder comes before its contents.
  const test::ProgramRun run = test::runProgram("find", QStringList{root, "-mindepth", "1"} + args);
  EXPECT_TRUE(run.ok) << run.failure.toStdString() << run.err.toStdString();
  QStringList out;
  for (const QByteArray& line : run.out.split('\n'))
    if (!line.isEmpty()) out << QFile::decodeName(line);
  return out;
}

TEST(Scanner, ReportsComeInFindsOrder) {
  const struct {
    // A reference is enough here because Tree and WideTree return static strings that outlive the
    // table.
    const QString& root;
    const char* files;
    int attributes;
    QStringList find;
  } rows[] = {
      {WideTree(), "*.mp3", faArchive, {"-type", "f", "-iname", "*.mp3"}},
      {WideTree(), "*", 0, {}},
      {WideTree(), "*.mp3", 0, {"-iname", "*.mp3"}},
      {Tree(), "*.mp3", faArchive, {"-type", "f", "-iname", "*.mp3"}},
      {Tree(), "*", 0, {}},
  };
  // Empty find arguments list every entry, the counterpart of a bare star with no attribute
  // filter.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.root.toStdString() + " " + row.files);
    const QStringList found = ScanInOrder(row.root, row.files, row.attributes);
    EXPECT_EQ(found, FindInOrder(row.root, row.find));
    // Two empty lists would also compare equal, so the scan must have found something.
    EXPECT_FALSE(found.isEmpty());
  }
}

ScanResult ScanSizesAndDates(const QString& root) {
  TBaseScanner scanner;
  scanner.setScanStrategy(ssSpecifiedDir);
  // The trailing slash checks that a root given with one still yields the same cleaned paths.
  scanner.setDirectory(root + "/");
  scanner.setFiles("*.mp3");
  const ScanResult r = RunScan(scanner);
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.error, "");
  EXPECT_FALSE(r.files.isEmpty());
  quint64 total = 0;
  for (const QString& f : r.files) {
    struct stat st;
    EXPECT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0) << f.toStdString();
    EXPECT_EQ(r.sizes[f], qint64(st.st_size)) << f.toStdString();
    // Only whole seconds are compared, as stat's tv_sec; nanoseconds are not checked.
    EXPECT_EQ(r.dates[f].toSecsSinceEpoch(), qint64(st.st_mtim.tv_sec)) << f.toStdString();
    total += quint64(st.st_size);
  }
  EXPECT_EQ(r.size, total);
  return r;
}

TEST(Scanner, SizesAndDatesAreTheFileSystemsOwn) {
  const ScanResult r = ScanSizesAndDates(Tree());
  // 5 << 30 is 5 GiB, past 32 bits, and the dates in 1965 and 2200 lie far from the present on
  // both sides.
  EXPECT_EQ(r.sizes[Tree() + "/big.mp3"], 5LL << 30);
  EXPECT_EQ(r.dates[Tree() + "/old.mp3"].date().year(), 1965);
  EXPECT_EQ(r.dates[Tree() + "/future.mp3"].date().year(), 2200);
  ScanSizesAndDates(WideTree());  // looked at by several threads
}

TEST(Scanner, ErrorsAreReportedNotCompleted) {
  const QString missing = test::tempDir() + "no-such-folder";
  // A missing folder is refused with an open error, the kernel's trees with a system-folder error,
  // "/dev/" with its slash the same as "/proc"; each ends with OnProcessDone and no entries.
  const struct { TScanStrategy strategy; QString dir; const char* expected; } rows[] = {
      {ssSpecifiedDir, missing, "Cannot open folder"},
      {ssSpecifiedDir, "/proc", "system folder"},
      {ssSpecifiedDir, "/dev/", "system folder"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dir.toStdString());
    TBaseScanner scanner;
    scanner.setScanStrategy(row.strategy);
    scanner.setDirectory(row.dir);
    const ScanResult r = RunScan(scanner);
    ASSERT_TRUE(r.done);
    EXPECT_TRUE(r.error.contains(row.expected)) << r.error.toStdString();
    EXPECT_TRUE(r.files.isEmpty());
  }
}

TEST(Scanner, RootsOfDiskAndGlobalScans) {
  // ScanRoots is given this table rather than the live one, so the chosen roots are fixed.
  const auto mounts = ParseMounts(
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/sr0 /media/cd iso9660 ro 0 0\n"
      "devtmpfs /dev devtmpfs rw 0 0\n"
      "tmpfs /dev/shm tmpfs rw 0 0\n");
  // Each root becomes its folder, marked " (folder)" when it is walked as a folder and not as a
  // mount.
  const auto dirs = [&](TScanStrategy strategy, const QString& dir, TScanDrives drives) {
    TScanSettings s;
    s.ScanStrategy = strategy;
    s.Directory = dir;
    s.ScanDrives = drives;
    QList<QByteArray> out;
    for (const TScanRoot& r : ScanRoots(s, mounts)) out << r.Dir + (r.MountWalk ? "" : " (folder)");
    return out;
  };
  const TScanDrives all = TScanSettings().ScanDrives;
  // The default drive set takes the disk, RAM and CD mounts in table order, leaving out proc,
  // devtmpfs and the tmpfs mounted under /dev.
  EXPECT_EQ(dirs(ssGlobal, "", all), (QList<QByteArray>{"/", "/tmp", "/media/cd"}));
  EXPECT_EQ(dirs(ssGlobal, "", ScanDrive(sdCDROM)), (QList<QByteArray>{"/media/cd"}));
  EXPECT_EQ(dirs(ssSpecifiedDisk, "/tmp/x/y", all), (QList<QByteArray>{"/tmp"}));
  // /home has no mount of its own, so its disk is the root mount.
  EXPECT_EQ(dirs(ssSpecifiedDisk, "/home", all), (QList<QByteArray>{"/"}));
  EXPECT_EQ(dirs(ssSpecifiedDir, "/home/ann", all), (QList<QByteArray>{"/home/ann (folder)"}));
}

TEST(Scanner, StopAndDestroyWhileScanningReturn) {
  TBaseScanner scanner;
  scanner.setScanStrategy(ssSpecifiedDir);
  scanner.setDirectory(Tree());
  // Stop is called from inside the first report; the scan must still send OnProcessDone and end
  // with IsScanning false.
  QObject::connect(&scanner, &TBaseScanner::OnFileFound, [&] { scanner.Stop(); });
  const ScanResult r = RunScan(scanner);
  EXPECT_TRUE(r.done);
  EXPECT_FALSE(scanner.IsScanning());
  {
    TBaseScanner wide;  // stopped while helpers look at a folder's entries
    wide.setScanStrategy(ssSpecifiedDir);
    wide.setDirectory(WideTree());
    QObject::connect(&wide, &TBaseScanner::OnFileFound, [&] { wide.Stop(); });
    const ScanResult w = RunScan(wide);
    EXPECT_TRUE(w.done);
    EXPECT_EQ(w.error, "");
  }
  {
    TBaseScanner running;
    running.setScanStrategy(ssSpecifiedDir);
    running.setDirectory(WideTree());
    // Going out of scope right after Start checks that destroying a running scanner returns.
    running.Start();
  }  // destroyed at once
  {
    TContextScanner running;
    running.setScanStrategy(ssSpecifiedDir);
    running.setDirectory(Tree());
    running.Context().setContextAsString("zzz");
    running.Start();
    EXPECT_TRUE(running.IsScanning());
  }  // destroyed mid-scan (the 5 GB sparse file is being read): must not hang or crash
}

// Offsets of every start of `text` in a file, overlapping ones included, as grep sees them.
QStringList Grep(const QString& file, const QByteArray& text, bool caseSensitive, bool firstOnly) {
  QByteArray pattern = caseSensitive ? "" : "(?i)";
  pattern += "\\Q" + text.left(1) + "\\E(?=\\Q" + text.mid(1) + "\\E)";
  // -o prints each match, -b its byte offset, -U and -a read the file as binary bytes, and -P
  // takes the Perl syntax.
  QStringList args{"-obUaP", QString::fromLatin1(pattern), file};
  if (firstOnly) args.prepend("-m1");
  // LC_ALL=C makes grep work byte by byte, so offsets and case folding do not depend on the user's
  // locale.
  const test::ProgramRun run = test::runProgram("env", QStringList{"LC_ALL=C", "grep"} + args);
  QStringList hits;
  for (const QByteArray& line : run.out.split('\n')) {
    if (line.isEmpty()) continue;
    // grep prints the offset before the first colon; the matched text after it is dropped.
    hits << QStringLiteral("%1:%2").arg(file, QString::fromLatin1(line.left(line.indexOf(':'))));
    // -m1 stops after the first matching line, but that line may hold several hits, so only the
    // first is kept.
    if (firstOnly) break;
  }
  return hits;
}

TEST(ContextScanner, HitsMatchGrep) {
  const QString root = test::tempDir() + "content";
  QDir().mkpath(root);
  QByteArray block(1024, 'x');
  QByteArray straddle = block;
  straddle.replace(1022, 3, "abc");  // ends at the block's last byte
  QByteArray lastByte = block + "bc" + block;
  lastByte[1023] = 'a';  // the hit's first byte is the block's last one
  // 'A' at offset 1023 and "Bc" after it put a mixed-case "abc" across the 1 KB boundary, found
  // only when case is ignored.
  QByteArray across = block;
  across.replace(1023, 1, "A");
  across += "Bc";
  Write(root + "/straddle.mp3", straddle);
  Write(root + "/lastbyte.mp3", lastByte);
  Write(root + "/across.mp3", across);
  Write(root + "/tail.mp3", block + "ab");  // the candidate runs past the end
  Write(root + "/aaaa.mp3", "aaaa");
  Write(root + "/one.mp3", "a");
  Write(root + "/empty.mp3", "");
  Write(root + "/mixed.mp3", "xx abc ABC aBc abcabc");
  // Rows vary case sensitivity and first-hit-only; "xa" is found only where a run of x meets an a.
  const struct {
    const char* context;
    bool caseSensitive;
    bool firstOnly;
  } rows[] = {
      {"abc", false, false}, {"abc", true, false}, {"aa", false, false}, {"aa", false, true},
      {"a", false, false},   {"ABC", true, true},  {"xa", false, false},
  };
  const QStringList names = QDir(root).entryList(QDir::Files, QDir::Name);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.context);
    TContextScanner scanner;
    scanner.setScanStrategy(ssSpecifiedDir);
    scanner.setDirectory(root);
    scanner.setFiles("*.mp3");
    scanner.Context().setContextAsString(row.context);
    scanner.Context().setCaseSensitive(row.caseSensitive);
    scanner.Context().setFirstEntryOnly(row.firstOnly);
    // A 1 KB buffer puts the 1024-byte blocks above on the buffer's edges.
    scanner.Context().setBufferSizeKb(1);
    ScanResult r = RunScan(scanner);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.error, "");
    QStringList expected;
    // Both lists are sorted because the order in which files are reported is not compared here.
    for (const QString& n : names) expected += Grep(root + "/" + n, row.context, row.caseSensitive, row.firstOnly);
    expected.sort();
    r.hits.sort();
    EXPECT_EQ(r.hits, expected);
    // The context must be left unlocked once the scan is done.
    EXPECT_FALSE(scanner.Context().Locked());
  }
}

TEST(ContextScanner, SearchesRegularFilesOnly) {
  TContextScanner scanner;
  scanner.setScanStrategy(ssSpecifiedDir);
  scanner.setDirectory(Tree());
  scanner.setFiles("pipe.mp3;link.mp3;folder.mp3;old.mp3");
  scanner.setAttributes(0);  // the FIFO, the link and the folder are reported, never opened
  scanner.Context().setContextAsString("abc");
  scanner.Context().setFirstEntryOnly(true);
  const ScanResult r = RunScan(scanner);
  ASSERT_TRUE(r.done);
  EXPECT_TRUE(r.files.contains(Tree() + "/pipe.mp3"));
  EXPECT_TRUE(r.files.contains(Tree() + "/link.mp3"));
  for (const QString& h : r.hits) EXPECT_FALSE(h.contains("pipe") || h.contains("link")) << h.toStdString();
  // old.mp3 holds "abc" from byte 0, so a regular file in the same list is still searched.
  EXPECT_TRUE(r.hits.contains(Tree() + "/old.mp3:0"));
}

// A search with more hits than the scanner may report ends after its limit, says it was
// cut, and leaves a search within the limit whole.
TEST(ContextScanner, HitsStopAtTheLimit) {
  const QString root = test::tempDir() + "many";
  QDir().mkpath(root);
  // a.mp3 holds 5000 one-byte hits and b.mp3 10, 5010 in all: a limit equal to the total is not
  // cut, one less is, and 0 means no limit.
  Write(root + "/a.mp3", QByteArray(5000, 'a'));
  Write(root + "/b.mp3", QByteArray(10, 'a'));
  for (const auto& [limit, hits, truncated] : {std::tuple<quint64, int, bool>{100, 100, true}, {5010, 5010, false},
                                               {5009, 5009, true}, {0, 5010, false}}) {
    SCOPED_TRACE(limit);
    TContextScanner scanner;
    scanner.setScanStrategy(ssSpecifiedDir);
    scanner.setDirectory(root);
    scanner.setFiles("*.mp3");
    scanner.Context().setContextAsString("a");
    scanner.setMaxHits(limit);
    const ScanResult r = RunScan(scanner);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.hits.size(), hits);
    EXPECT_EQ(scanner.Truncated(), truncated);
  }
}

// The queue between the worker and the window never holds much more than its capacity:
// a taker that does not come holds the reporter, and a stop releases it.
TEST(ScanReports, TheQueueIsBoundedAndAStopReleasesTheReporter) {
  // The reporter adds 100 batches of 1000 items and ends when Add returns false, which must happen
  // once the stop is requested.
  TScanReportQueue queue;
  std::atomic<size_t> added{0};
  std::stop_source stop;
  std::thread reporter([&] {
    for (int batch = 0; batch < 100; ++batch) {
      TScanEvents events;
      for (int i = 0; i < 1000; ++i) events.Items.push_back({TScanEvents::ContextFound, events.Put("d", 1), events.Put("n", 1), 0, 1, i});
      if (!queue.Add(events, stop.get_token())) return;
      added += 1000;
    }
  });
  // Let the reporter fill the queue; it must stop at the capacity.
  while (added.load() < TScanReportQueue::kCapacity) std::this_thread::yield();
  // The pause gives the reporter time to overrun the capacity if it could; at most one batch
  // beyond it may have been added.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const size_t before = added.load();
  EXPECT_LT(before, TScanReportQueue::kCapacity + 1000);
  // Taking lets it go on.
  size_t taken = 0;
  // Take hands over everything queued, so the items taken equal all the reporter has added.
  for (const TScanEvents& e : queue.Take().Events) taken += e.Items.size();
  EXPECT_EQ(taken, before);
  while (added.load() == before) std::this_thread::yield();
  // The reporter is likely held in Add again, so the stop must release it or join would hang.
  stop.request_stop();
  reporter.join();
  // Fewer than all 100000 items shows the reporter ended through the stop rather than by
  // finishing.
  EXPECT_LT(added.load(), 100000u);
}

}  // namespace
}  // namespace qv
