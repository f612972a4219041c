// Dropped paths read on a worker and adopted into the tree: the same tree and sizes as
// adding them directly, at the root and inside a folder; refusals collected, not shown;
// a cancel stops the worker; the one box's text for many refusals.
#include "engine/iso9660/filesystemscan.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <thread>

#include "tests/engine/iso9660/isofixture.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Runs the scan to its end handler, which comes through the main loop.
void runScan(TFileSystemScan& scan) {
  bool done = false;
  scan.Start([&done] { done = true; });
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!done && std::chrono::steady_clock::now() < limit) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(done);
}

QStringList describe(const TFsNodes& nodes) {
  QStringList out;
  for (const TFsEntry& e : nodes)
    out << QStringLiteral("%1 %2 L%3 P%4 S%5 D%6")
               .arg(QString::fromLatin1(e.Record.Identifier))
               .arg(e.Record.SourcePath)
               .arg(e.Level)
               .arg(e.Parent)
               .arg(e.Record.Size)
               .arg(e.Record.DirectoryBytes);
  return out;
}

TEST(FileSystemScan, AdoptedTreeEqualsOneAddedDirectly) {
  const QString root = tempDir() + "scan";
  const QString src = makeFixtureTree(root);
  writePatternFile(root + "/base/keep.txt", 100, 1);
  for (const bool intoFolder : {false, true}) {
    SCOPED_TRACE(intoFolder ? "into a folder" : "at the root");
    TFileSystemTree direct, adopted;
    direct.OnRefused = [](const QString&, const QString&) {};
    adopted.OnRefused = [](const QString&, const QString&) {};
    TFsNode* directParent = nullptr;
    TFsNode* adoptedParent = nullptr;
    if (intoFolder) {
      directParent = direct.AddFiles({root + "/base"}, nullptr).at(0);
      adoptedParent = adopted.AddFiles({root + "/base"}, nullptr).at(0);
    }
    direct.AddFiles({src, root + "/base/keep.txt"}, directParent);

    TFileSystemScan scan({src, root + "/base/keep.txt"}, intoFolder, adopted.Sizes().Folders);
    runScan(scan);
    ASSERT_FALSE(scan.Cancelled());
    EXPECT_GT(scan.Entries(), 10);
    // The fixture's two names that differ only in case: one is refused, with its path; so is
    // its pipe, which is never opened.
    ASSERT_EQ(scan.Refusals().size(), size_t(2));
    EXPECT_EQ(scan.Refusals()[0].Reason, QString("Duplicate found in tree for CASE.TXT [Aborting]"));
    EXPECT_TRUE(scan.Refusals()[0].Path.endsWith("/case.txt")) << scan.Refusals()[0].Path.toStdString();
    EXPECT_EQ(scan.Refusals()[1].Reason, "\"" + QDir::cleanPath(src + "/pipe") + "\" is a named pipe (FIFO), not a regular file. It was not added.");
    QStringList adoptRefusals;
    adopted.OnRefused = [&](const QString& reason, const QString&) { adoptRefusals << reason; };
    adopted.Adopt(std::move(scan.Tree()), adoptedParent);
    // keep.txt is in base already when adopted into it.
    EXPECT_EQ(adoptRefusals, intoFolder ? QStringList({"Duplicate found in tree for KEEP.TXT [Aborting]"})
                                        : QStringList());
    EXPECT_EQ(describe(adopted.Snapshot()), describe(direct.Snapshot()));
    EXPECT_TRUE(adopted.Sizes() == direct.Sizes());
    EXPECT_TRUE(adopted.Sizes() == adopted.Recomputed());
  }
  makeWritable(root);
}

TEST(FileSystemScan, CancelStopsTheWorker) {
  const QString root = tempDir() + "many";
  for (int d = 0; d < 20; ++d) {
    QDir().mkpath(root + QStringLiteral("/d%1").arg(d));
    for (int f = 0; f < 50; ++f) QFile(root + QStringLiteral("/d%1/f%2").arg(d).arg(f)).open(QIODevice::WriteOnly);
  }
  TFileSystemScan cancelled({root}, false, 0);
  cancelled.Cancel();
  runScan(cancelled);
  EXPECT_TRUE(cancelled.Cancelled());
  EXPECT_EQ(cancelled.Entries(), 1);  // the first entry asked, and stopped
  EXPECT_TRUE(cancelled.Tree().Empty());

  // Gone while it reads: the worker stops at its next entry and is joined.
  auto running = std::make_unique<TFileSystemScan>(QStringList{root}, false, 0);
  running->Start([] {});
  running.reset();
}

TEST(FileSystemScan, OneBoxNamesEveryRefusal) {
  EXPECT_EQ(RefusalsText({{"Duplicate found in root dir for A [Aborting]", "/x/a"}}),
            QString("Duplicate found in root dir for A [Aborting]"));
  TFsRefusals many;
  for (int i = 0; i < 20; ++i) many.push_back({QStringLiteral("Reason %1").arg(i), QStringLiteral("/p/%1").arg(i)});
  const QString text = RefusalsText(many);
  EXPECT_TRUE(text.startsWith("20 entries were not added:\n\nReason 0\n    /p/0\nReason 1\n    /p/1")) << text.toStdString();
  EXPECT_TRUE(text.contains("Reason 14\n    /p/14"));
  EXPECT_FALSE(text.contains("Reason 15"));
  EXPECT_TRUE(text.endsWith("\n\n... and 5 more.")) << text.toStdString();
  // A reason that names its path is not followed by it again.
  const QString named = RefusalsText({{"\"/p/pipe\" is a named pipe (FIFO), not a regular file. It was not added.", "/p/pipe"},
                                      {"Duplicate found in tree for B [Aborting]", "/p/b"}});
  EXPECT_EQ(named, QString("2 entries were not added:\n\n\"/p/pipe\" is a named pipe (FIFO), not a regular file. It was not "
                           "added.\nDuplicate found in tree for B [Aborting]\n    /p/b"));
}

}  // namespace
}  // namespace qv::test
