// The file copier and the transfer of a list of files, judged by cmp and stat.
#include "app/tools/copyfile.h"
#include "app/tools/filetransfer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace qv {
namespace {

QByteArray Pattern(int size, char seed) {
  QByteArray b(size, 0);
  for (int i = 0; i < size; ++i) b[i] = char(seed + i * 7);
  return b;
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool Same(const QString& a, const QString& b) { return test::runProgram("cmp", {a, b}).ok; }

struct stat Stat(const QString& path) {
  struct stat st{};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st;
}

bool Exists(const QString& path) { return QFileInfo::exists(path); }

TEST(CopyFile, CopiesInBlocksWithProgress) {
  const QString dir = test::tempDir();
  Write(dir + "src.mp3", Pattern(10000, 1));
  TCopyFile c;
  c.Source = dir + "src.mp3";
  c.Destination = dir + "new/folder/dst.mp3";  // missing folders are made
  c.ProgressOrSilent = swCProgress;
  c.DateOptions = swCSource;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {315532800 - 86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(c.Source).constData(), times, 0), 0);
  QList<int> progress;
  int copies = 0;
  c.OnProgress = [&](int p) { progress << p; };
  c.OnCopy = [&] { ++copies; };
  ASSERT_EQ(c.Execute(), TCopyResult::Done) << c.LastError().toStdString();
  EXPECT_TRUE(Same(c.Source, c.Destination));
  EXPECT_EQ(progress, (QList<int>{0, 33, 66, 100, 100}));
  EXPECT_EQ(copies, 4);  // three blocks and the empty read that ends the loop
  EXPECT_EQ(Stat(c.Destination).st_mtim.tv_sec, 315532800 - 86400);  // 1979 is kept
  EXPECT_FALSE(Exists(c.Destination + ".part"));
}

TEST(CopyFile, NameConflictsNeverAppend) {
  const struct {
    TCopyOrMove mode;
    TConflictChoice choice;
    TBackupOrThrow backup;
    TCopyResult result;
    bool sourceStays;
    const char* destHolds;   // "new" or "old"
    const char* extra;       // another file expected beside it, and what it holds
    const char* extraHolds;
  } rows[] = {
      {swCCopy, TConflictChoice::Replace, swCThrow, TCopyResult::Done, true, "new", nullptr, nullptr},
      {swCCopy, TConflictChoice::Replace, swCBackup, TCopyResult::Done, true, "new", "dst.BAK", "old"},
      {swCCopy, TConflictChoice::Skip, swCThrow, TCopyResult::Skipped, true, "old", nullptr, nullptr},
      {swCCopy, TConflictChoice::KeepBoth, swCThrow, TCopyResult::Done, true, "old", "dst (2).mp3", "new"},
      {swCMove, TConflictChoice::Replace, swCBackup, TCopyResult::Done, false, "new", "dst.BAK", "old"},
      {swCMove, TConflictChoice::Skip, swCThrow, TCopyResult::Skipped, true, "old", nullptr, nullptr},
      {swCMove, TConflictChoice::KeepBoth, swCThrow, TCopyResult::Done, false, "old", "dst (2).mp3", "new"},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(n);
    const QString dir = test::tempDir() + QString::number(n++) + "/";
    QDir().mkpath(dir);
    const QByteArray fresh = Pattern(5000, 3), previous = Pattern(3000, 9);
    Write(dir + "src.mp3", fresh);
    Write(dir + "dst.mp3", previous);
    TCopyFile c;
    c.CopyOrMove = row.mode;
    c.BackupOrThrow = row.backup;
    c.Source = dir + "src.mp3";
    c.Destination = dir + "dst.mp3";
    QString asked;
    c.OnConflict = [&](const QString& d) { asked = d; return row.choice; };
    EXPECT_EQ(c.Execute(), row.result) << c.LastError().toStdString();
    EXPECT_EQ(asked, dir + "dst.mp3");
    EXPECT_EQ(Exists(dir + "src.mp3"), row.sourceStays);
    EXPECT_EQ(Read(dir + "dst.mp3"), QByteArray(row.destHolds) == "new" ? fresh : previous);
    if (row.extra) {
      EXPECT_EQ(Read(dir + row.extra), QByteArray(row.extraHolds) == "new" ? fresh : previous);
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1 + (row.sourceStays ? 1 : 0) + (row.extra ? 1 : 0));
  }
}

TEST(CopyFile, MovesRenameWithinOneFileSystemAndOntoThemselvesDoNothing) {
  const QString dir = test::tempDir();
  const QByteArray data = Pattern(7000, 5);
  Write(dir + "a.mp3", data);
  const ino_t ino = Stat(dir + "a.mp3").st_ino;
  TCopyFile c;
  c.CopyOrMove = swCMove;
  c.Source = dir + "a.mp3";
  c.Destination = dir + "sub/b.mp3";
  ASSERT_EQ(c.Execute(), TCopyResult::Done) << c.LastError().toStdString();
  EXPECT_FALSE(Exists(dir + "a.mp3"));
  EXPECT_EQ(Stat(dir + "sub/b.mp3").st_ino, ino);  // renamed, not copied
  EXPECT_EQ(c.FinalDestination(), dir + "sub/b.mp3");

  c.Source = dir + "sub/b.mp3";
  c.Destination = dir + "sub/../sub/b.mp3";
  c.OnConflict = [](const QString&) { ADD_FAILURE() << "asked"; return TConflictChoice::Replace; };
  EXPECT_EQ(c.Execute(), TCopyResult::Done);
  EXPECT_EQ(Read(dir + "sub/b.mp3"), data);
  c.CopyOrMove = swCCopy;
  EXPECT_EQ(c.Execute(), TCopyResult::Failed);
  EXPECT_EQ(Read(dir + "sub/b.mp3"), data);

  c.Source = dir + "missing.mp3";
  c.RequestOrSilent = swCRequest;
  test::dialogs().expectContaining("missing.mp3");  // the warning box without OnDialog
  EXPECT_EQ(c.Execute(), TCopyResult::Failed);
  QString told;
  c.OnDialog = [&](const QString& m) { told = m; };
  EXPECT_EQ(c.Execute(), TCopyResult::Failed);
  EXPECT_TRUE(told.contains("missing.mp3"));
}

// Runs in its own mount namespace with a 64 KiB tmpfs at QV_SMALL_DISK (see below). The
// originals are kept outside it, so cmp judges every file that must not change and stat
// shows the old target was never replaced.
void SmallDiskCases(const QString& small) {
  const QString dir = test::tempDir(), kept = test::tempDir();
  const struct {
    const char* name;
    int size;
  } files[] = {{"big.mp3", 200 * 1024}, {"mid.mp3", 40 * 1024}, {"fits.mp3", 20 * 1024}};
  char seed = 1;
  for (const auto& f : files) {
    const QByteArray bytes = Pattern(f.size, seed++);
    Write(dir + f.name, bytes);
    Write(kept + f.name, bytes);
  }
  Write(small + "/old.mp3", Pattern(8 * 1024, 9));
  Write(kept + "old.mp3", Pattern(8 * 1024, 9));
  const ino_t oldInode = Stat(small + "/old.mp3").st_ino;
  const auto unchanged = [&](const char* name) {
    EXPECT_TRUE(Same(dir + name, kept + name)) << name;
    EXPECT_TRUE(Same(small + "/old.mp3", kept + "old.mp3"));
    EXPECT_EQ(Stat(small + "/old.mp3").st_ino, oldInode);
    EXPECT_EQ(QDir(small).entryList(QDir::Files), QStringList{"old.mp3"});  // no part file left
  };

  TCopyFile c;
  c.CopyOrMove = swCMove;
  c.Destination = small + "/old.mp3";
  c.OnConflict = [](const QString&) { return TConflictChoice::Replace; };

  // Too big for the disk: refused before anything is written or deleted.
  c.Source = dir + "big.mp3";
  EXPECT_EQ(c.Execute(), TCopyResult::Failed);
  EXPECT_TRUE(c.LastError().contains("disk space")) << c.LastError().toStdString();
  unchanged("big.mp3");

  // Fits when checked, but another writer fills the disk meanwhile: the short write fails
  // the move and the source stays.
  c.Source = dir + "mid.mp3";
  const QString filler = small + "/filler";
  c.OnCopy = [&] {
    if (!Exists(filler)) Write(filler, Pattern(40 * 1024, 7));
  };
  EXPECT_EQ(c.Execute(), TCopyResult::Failed);
  EXPECT_TRUE(c.LastError().contains("Cannot write")) << c.LastError().toStdString();
  ASSERT_TRUE(QFile::remove(filler));
  unchanged("mid.mp3");
  c.OnCopy = nullptr;

  // Across file systems: copied, then deleted.
  c.Source = dir + "fits.mp3";
  EXPECT_EQ(c.Execute(), TCopyResult::Done) << c.LastError().toStdString();
  EXPECT_FALSE(Exists(dir + "fits.mp3"));
  EXPECT_TRUE(Same(small + "/old.mp3", kept + "fits.mp3"));
  EXPECT_EQ(Stat(small + "/old.mp3").st_size, 20 * 1024);
}

TEST(CopyFile, FullDisksLoseNothing) {
  if (const QByteArray small = qgetenv("QV_SMALL_DISK"); !small.isEmpty()) {
    SmallDiskCases(QString::fromLocal8Bit(small));
    return;
  }
  const QString mountPoint = test::tempDir() + "small";
  QDir().mkpath(mountPoint);
  // As root a mount namespace of its own is enough; others need a user namespace too.
  const QString unshare = ::geteuid() == 0 ? "-m" : "-rm";
  if (!test::runProgram("unshare", {unshare, "true"}).ok) GTEST_SKIP() << "no mount namespaces here";
  const test::ProgramRun run = test::runProgram(
      "unshare", {unshare, "sh", "-c",
                  "mount -t tmpfs -o size=64k tmpfs \"$1\" && QV_SMALL_DISK=\"$1\" exec \"$2\" "
                  "--gtest_filter=CopyFile.FullDisksLoseNothing",
                  "sh", mountPoint, QCoreApplication::applicationFilePath()},
      60000, QString(), true);
  EXPECT_TRUE(run.ok) << run.failure.toStdString() << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << run.out.toStdString();
}

// A name conflict is one question with three answers; none of them appends.
TEST(FileTransfer, ConflictsAskOnceAndNeverAppend) {
  const struct {
    MsgResult answer;
    TCopyResult result;
    QByteArray target;  // the old target's content afterwards
    bool keptBoth;
  } rows[] = {
      {MsgResult::Yes, TCopyResult::Done, "new", false},
      {MsgResult::No, TCopyResult::Skipped, "old", false},
      {MsgResult::All, TCopyResult::Done, "old", true},
      {MsgResult::Cancel, TCopyResult::Skipped, "old", false},  // closed: nothing changes
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.answer));
    const QString src = test::tempDir(), dst = test::tempDir();
    Write(src + "song.mp3", "new");
    Write(dst + "song.mp3", "old");
    test::dialogs().expectContaining("song.mp3 already exists", row.answer);
    TFileTransfer t;
    t.Mode = swCCopy;
    t.TargetFolder = dst;
    const QStringList sources{src + "song.mp3"};
    const auto out = t.Run(sources, t.PlanConflicts(sources, AskConflict), {}, {});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Result, row.result);
    EXPECT_EQ(Read(dst + "song.mp3"), row.target);
    EXPECT_EQ(QFileInfo::exists(dst + "song (2).mp3"), row.keptBoth);
    if (row.keptBoth) EXPECT_EQ(out[0].Destination, dst + "song (2).mp3");
    EXPECT_EQ(test::dialogs().pending(), 0u);
    const DialogRequest box = test::dialogs().shown().back();
    EXPECT_EQ(box.buttons, mbYes | mbNo | mbAll);
    ASSERT_EQ(box.buttonTexts.size(), 3u);
    EXPECT_EQ(box.buttonTexts[0].second, "&Replace");
    EXPECT_EQ(box.buttonTexts[1].second, "&Skip");
    EXPECT_EQ(box.buttonTexts[2].second, "&Keep Both");
    test::dialogs().clear();
  }
}

// One file that fails stops nothing but itself; moved files say where they went.
TEST(FileTransfer, AFailedFileStopsOnlyItself) {
  test::dialogs().clear();
  const QString src = test::tempDir(), dst = test::tempDir();
  Write(src + "a.mp3", "aaa");
  Write(src + "c.MP3", "ccc");
  TFileTransfer t;
  t.Mode = swCMove;
  t.TargetFolder = dst;
  QList<int> items;
  const auto out = t.Run({src + "a.mp3", src + "missing.mp3", src + "c.MP3"}, {}, {}, [&](int i, int percent) {
    if (percent == 0) items << i;
  });
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(items, (QList<int>{0, 1, 2}));
  EXPECT_EQ(out[0].Result, TCopyResult::Done);
  EXPECT_EQ(out[0].Destination, dst + "a.mp3");
  EXPECT_EQ(out[1].Result, TCopyResult::Failed);
  EXPECT_TRUE(out[1].Destination.isEmpty());
  EXPECT_FALSE(out[1].Error.isEmpty());
  EXPECT_EQ(out[2].Result, TCopyResult::Done);
  EXPECT_EQ(Read(dst + "c.MP3"), "ccc");
  EXPECT_FALSE(QFileInfo::exists(src + "a.mp3"));
  EXPECT_EQ(test::dialogs().shown().size(), 0u);  // the window tells failures after the run
}

// Conflicts are planned before the run: an existing target and a second file of the same
// name are asked; a file moved onto itself is not.
TEST(FileTransfer, ConflictsArePlannedBeforeTheRun) {
  const QString src = test::tempDir(), dst = test::tempDir();
  QDir().mkpath(src + "x");
  Write(src + "a.mp3", "a");
  Write(src + "x/a.mp3", "xa");
  Write(src + "b.mp3", "b");
  Write(dst + "b.mp3", "old b");
  Write(dst + "self.mp3", "self");
  TFileTransfer t;
  t.TargetFolder = dst;
  QStringList asked;
  const auto choices = t.PlanConflicts({src + "a.mp3", src + "x/a.mp3", src + "b.mp3", dst + "self.mp3"}, [&](const QString& d) {
    asked << d;
    return TConflictChoice::Skip;
  });
  EXPECT_EQ(asked, (QStringList{dst + "a.mp3", dst + "b.mp3"}));
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_EQ(choices[0], TConflictChoice::KeepBoth);
  EXPECT_EQ(choices[1], TConflictChoice::Skip);
  EXPECT_EQ(choices[2], TConflictChoice::Skip);
  EXPECT_EQ(choices[3], TConflictChoice::KeepBoth);
}

// The job on its own thread: a cancel stops it between two blocks with the file under way
// as it was and nothing after it touched; destroying a running job stops and waits.
TEST(FileTransfer, AJobStopsBetweenTwoBlocks) {
  const QString src = test::tempDir(), dst = test::tempDir();
  const QByteArray big = Pattern(32 * 1024 * 1024, 'j');
  for (const char* name : {"one.mp3", "two.mp3"}) Write(src + name, big);
  TFileTransfer t;
  // A copy runs the block loop a move across file systems runs.
  t.Mode = swCCopy;
  t.TargetFolder = dst;
  const QStringList sources{src + "one.mp3", src + "two.mp3"};
  {
    TTransferJob job;
    job.Start(t, sources, t.PlanConflicts(sources, {}));
    while (!job.Finished() && job.Percent() == 0) std::this_thread::yield();
    job.Cancel();
    while (!job.Finished()) std::this_thread::yield();
    const auto out = job.Outcomes();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].Result, TCopyResult::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(dst + "two.mp3"));
    if (out[0].Result == TCopyResult::Cancelled) EXPECT_FALSE(QFileInfo::exists(dst + "one.mp3"));
    else EXPECT_EQ(out[0].Result, TCopyResult::Done);
    EXPECT_TRUE(QDir(dst).entryList({"*.part"}, QDir::Files).isEmpty());
  }
  const QString again = test::tempDir();
  t.TargetFolder = again;
  {
    TTransferJob job;
    job.Start(t, sources, {});
  }  // stops and waits
  EXPECT_TRUE(QDir(again).entryList({"*.part"}, QDir::Files).isEmpty());
  for (const char* name : {"one.mp3", "two.mp3"}) EXPECT_EQ(QFileInfo(src + name).size(), big.size());
}

}  // namespace
}  // namespace qv
