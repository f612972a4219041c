// The file system tree's sizes: what one entry adds, the directory placement rule,
// removals, refusals, and random add and delete sequences checked against a
// recomputation from scratch.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <random>

#include "engine/iso9660/filesystemtree.h"
#include "tests/engine/iso9660/isofixture.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

class FileSystemTreeTest : public testing::Test {
 protected:
  void SetUp() override { root = tempDir() + "t" + QString::number(++serial) + "/"; QDir().mkpath(root); }
  QString file(const QString& name, qint64 bytes) {
    EXPECT_TRUE(writePatternFile(root + name, bytes, int(bytes)));
    return root + name;
  }
  // Every folder's kept size equals its records counted again, and siblings are sorted.
  static void expectFoldersSettled(const std::vector<std::unique_ptr<TFsNode>>& nodes) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      const TFsNode& n = *nodes[i];
      if (i > 0) {
        EXPECT_LT(nodes[i - 1]->Record.Identifier, n.Record.Identifier);
      }
      if (!n.Record.IsDirectory()) continue;
      EXPECT_EQ(n.Record.DirectoryBytes, iso::DirectoryBytesFor(n.Children));
      EXPECT_EQ(n.Record.Size, iso::BytesToSectors(n.Record.DirectoryBytes));
      expectFoldersSettled(n.Children);
    }
  }
  static inline int serial = 0;
  QString root;
};

TEST_F(FileSystemTreeTest, OneByteFileMakesATwentyTwoSectorTrack) {
  TFileSystemTree tree;
  EXPECT_EQ(StatusFor(tree).Full, "0% Full");
  EXPECT_EQ(StatusFor(tree).TotalMB, "Total MB: 0");
  EXPECT_EQ(StatusFor(tree).TotalTime, "Total Time: 00:00:00 (Mins:Secs:Frames)");
  tree.AddFiles({file("one.txt", 1)}, nullptr);
  EXPECT_EQ(tree.Sizes().TotalSectors(), 22);
  EXPECT_EQ(tree.Sizes().RootDirBytes, 68u + 40u);  // 33 + "ONE.TXT"
  const TFileSystemStatus s = StatusFor(tree);
  EXPECT_EQ(s.Full, "0 % Full");
  EXPECT_EQ(s.TotalMB, "Total MB: 0.04");
  EXPECT_EQ(s.TotalTime, "Total Time: 00:00:22 (Mins:Secs:Frames)");
  const TDirectoryRecord& r = tree.Roots()[0]->Record;
  EXPECT_EQ(r.Identifier, "ONE.TXT");
  EXPECT_EQ(r.Size, 1u);
  EXPECT_EQ(r.Flags, 0);
}

TEST_F(FileSystemTreeTest, FolderGrowsToASecondSectorAndShrinksBack) {
  QDir().mkpath(root + "many");
  // 40-byte records (7-character names): 68 + 49 x 40 = 2028, the 50th starts sector two.
  for (int i = 0; i < 50; ++i) file(QString("many/f%1.txt").arg(i, 2, 10, QChar('0')), 1);
  TFileSystemTree tree;
  tree.AddFiles({root + "many"}, nullptr);
  TFsNode* many = tree.Roots()[0].get();
  EXPECT_EQ(many->Record.Size, 2u);
  EXPECT_EQ(many->Record.DirectoryBytes, 2048u + 40u);
  EXPECT_EQ(tree.Sizes().DirectoryAreaSectors, 3u);
  EXPECT_EQ(tree.Sizes().PathTableBytes, 10u + 12u);
  tree.Remove(many->Children.back().get());
  EXPECT_EQ(many->Record.Size, 1u);
  EXPECT_EQ(tree.Sizes().DirectoryAreaSectors, 2u);
  while (!many->Children.empty()) tree.Remove(many->Children.front().get());
  EXPECT_EQ(many->Record.DirectoryBytes, 68u);
  EXPECT_EQ(tree.Sizes(), tree.Recomputed());
  tree.Remove(many);
  EXPECT_EQ(tree.Sizes(), TFileSystemSizes{});
}

TEST_F(FileSystemTreeTest, EntriesTheFormatCannotHoldAreRefused) {
  // A sparse file of exactly 4 GiB: one byte over what a single extent holds.
  const QString huge = root + "huge.bin";
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(1) << 32));
  }
  const QString longName = file(QString(222, QChar('n')), 1);
  const QString fitting = file(QString(221, QChar('m')), 1);
  QDir().mkpath(root + "d");
  file("d/Twin.txt", 1);
  file("twin.TXT", 2);
  ::mkfifo(QFile::encodeName(root + "fifo").constData(), 0644);
  TFileSystemTree tree;
  dialogs().expectContaining("is 4 GB or larger");
  dialogs().expectContaining("is 222 bytes long");
  // A pipe is named, never opened: reading it would wait for a writer.
  dialogs().expect("\"" + QDir::cleanPath(root + "fifo") + "\" is a named pipe (FIFO), not a regular file. It was not added.");
  dialogs().expect("Duplicate found in root dir for TWIN.TXT [Aborting]");
  tree.AddFiles({huge, longName, fitting, root + "missing", root + "fifo", root + "d/Twin.txt", root + "twin.TXT"},
                nullptr);
  EXPECT_EQ(dialogs().pending(), 0u);
  ASSERT_EQ(tree.Roots().size(), 2u);
  EXPECT_EQ(tree.Roots()[0]->Record.IdentifierLength, 221);
  EXPECT_EQ(tree.Roots()[0]->Record.RecordLength, 254);
  EXPECT_EQ(tree.Roots()[1]->Record.Identifier, "TWIN.TXT");
  EXPECT_EQ(tree.Roots()[1]->Record.Size, 1u);  // the first one dropped stays
  EXPECT_EQ(tree.Sizes(), tree.Recomputed());
}

TEST_F(FileSystemTreeTest, LinksAreFollowedButNeverIntoALoop) {
  QDir().mkpath(root + "top/inner");
  file("top/inner/x.txt", 5);
  file("elsewhere/y.txt", 6);
  ::symlink("..", QFile::encodeName(root + "top/inner/up").constData());
  ::symlink(QFile::encodeName(root + "top").constData(), QFile::encodeName(root + "top/self").constData());
  ::symlink(QFile::encodeName(root + "elsewhere").constData(), QFile::encodeName(root + "top/there").constData());
  ::symlink("inner/x.txt", QFile::encodeName(root + "top/x-link").constData());
  ::symlink("nowhere", QFile::encodeName(root + "top/dangling").constData());
  TFileSystemTree tree;
  tree.AddFiles({root + "top"}, nullptr);
  QStringList names;
  for (const TFsEntry& e : tree.Snapshot()) names << QString::fromUtf8(e.Record.Identifier);
  EXPECT_EQ(names, QStringList({"TOP", "INNER", "X.TXT", "THERE", "Y.TXT", "X-LINK"}));
  // Dropping the inner folder alone: its link to an ancestor is a loop all the same.
  TFileSystemTree inner;
  inner.AddFiles({root + "top/inner"}, nullptr);
  EXPECT_EQ(inner.Snapshot().size(), 2u);
}

TEST_F(FileSystemTreeTest, RandomAddsAndDeletesKeepTheSizesOfARecomputation) {
  std::mt19937 rng(20);
  // A pool of folders and files of sizes around sector boundaries and names of every
  // length parity.
  for (int d = 0; d < 6; ++d)
    for (int f = 0; f < 12; ++f) {
      const int size = std::uniform_int_distribution<int>(0, 3)(rng) * 2048 + std::uniform_int_distribution<int>(-1, 1)(rng);
      file(QString("pool/d%1/%2.x").arg(d).arg(QString(f + 1, QChar('a' + f))), std::max(0, size));
    }
  QDir().mkpath(root + "pool/d0/sub/subsub");
  file("pool/d0/sub/subsub/z", 9);
  QStringList pool;
  for (int d = 0; d < 6; ++d) pool << root + QString("pool/d%1").arg(d);
  for (int f = 0; f < 12; ++f) pool << root + QString("pool/d1/%1.x").arg(QString(f + 1, QChar('a' + f)));

  TFileSystemTree tree;
  for (int step = 0; step < 300; ++step) {
    std::vector<TFsNode*> all;
    std::vector<TFsNode*> folders;
    std::vector<const TFsNode*> stack;
    for (const auto& r : tree.Roots()) all.push_back(r.get());
    for (size_t i = 0; i < all.size(); ++i) {
      for (const auto& c : all[i]->Children) all.push_back(c.get());
      if (all[i]->Record.IsDirectory()) folders.push_back(all[i]);
    }
    const bool add = all.empty() || std::uniform_int_distribution<int>(0, 2)(rng) > 0;
    if (add) {
      TFsNode* parent = nullptr;
      if (!folders.empty() && std::uniform_int_distribution<int>(0, 1)(rng))
        parent = folders[std::uniform_int_distribution<size_t>(0, folders.size() - 1)(rng)];
      const QString path = pool[std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(rng)];
      dialogs().clear();
      dialogs().onUnexpected = [](const QString&) {};  // duplicates are part of the game
      tree.AddFiles({path}, parent);
    } else {
      tree.Remove(all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)]);
    }
    ASSERT_EQ(tree.Sizes(), tree.Recomputed()) << "after step " << step;
    expectFoldersSettled(tree.Roots());
    if (HasFailure()) return;
  }
  dialogs().onUnexpected = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
}

}  // namespace
}  // namespace qv::test
