// Image files built from fixture trees, judged by isoinfo, xorriso, bsdtar and diff:
// the whole road from the tree to the file, with no drive, through the data disc job.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/iso9660/datadiscjob.h"
#include "engine/iso9660/filearea.h"
#include "engine/iso9660/filesystemtree.h"
#include "tests/engine/iso9660/isofixture.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

class IsoImageTest : public testing::Test {
 protected:
  void SetUp() override { root = tempDir() + QString::number(++serial); }
  void TearDown() override { makeWritable(root); }

  // Builds `tree` into `image` as the drive chooser does with "Output to ISO file only".
  bool build(TFileSystemTree& tree, const QString& image) {
    TDataDiscJob job(status);
    job.Nodes = tree.Snapshot();
    job.Sizes = tree.Sizes();
    job.ISOFileName = image;
    job.Options.ISOFileOnly = true;
    job.Options.EjectCD = true;
    bool finished = false;
    job.Finished = [&] { finished = true; };
    if (job.Start() != TDataDiscJob::StartResult::Started) return false;
    EXPECT_TRUE(job.RunWhileBusy(60000));
    return finished;
  }
  QString isoinfo(const QStringList& args) {
    const ProgramRun run = runProgram("isoinfo", args, 60000);
    EXPECT_TRUE(run.ok) << run.failure.toStdString() << run.err.toStdString();
    return QString::fromLocal8Bit(run.out);
  }

  static inline int serial = 0;
  QString root;
  RecordingJobStatus status;
};

TEST_F(IsoImageTest, FixtureTreeReadsBackEqualInEveryJudge) {
  const QString src = makeFixtureTree(root);
  TFileSystemTree tree;
  dialogs().expect("Duplicate found in tree for CASE.TXT [Aborting]");
  tree.AddFiles({src}, nullptr);
  EXPECT_EQ(dialogs().pending(), 0u);
  ASSERT_EQ(tree.Sizes(), tree.Recomputed());

  const QString image = root + "/out.iso";
  ASSERT_TRUE(build(tree, image)) << status.Log().join("\n").toStdString();
  const QStringList log = status.Log();
  EXPECT_TRUE(log.contains(image + " written successfully")) << log.join("\n").toStdString();
  EXPECT_EQ(log.last(), "Recording complete");
  EXPECT_TRUE(log.contains("Start LBA is 0"));
  EXPECT_TRUE(status.CanClose.IsSet());

  // The volume is the file: its size is the volume space size.
  const QString d = isoinfo({"-d", "-i", image});
  const qint64 blocks = QFileInfo(image).size() / 2048;
  EXPECT_EQ(QFileInfo(image).size() % 2048, 0);
  EXPECT_TRUE(d.contains(QString("Volume size is: %1").arg(blocks))) << d.toStdString();
  EXPECT_GE(blocks, 300);  // padded to the shortest track

  const QString l = isoinfo({"-l", "-i", image});
  for (const char* name : {"EMPTY.TXT", "FOUR097.BIN", "DEEP.DAT", ".HIDDEN", "READONLY.TXT", "CASE.TXT",
                           "A FILE WITH A RATHER LONG NAME THAT IS FAR BEYOND EIGHT DOT THREE.DATA"})
    EXPECT_TRUE(l.contains(name)) << name << "\n" << l.toStdString();
  EXPECT_FALSE(l.contains("LOOP")) << l.toStdString();
  EXPECT_FALSE(l.contains("PIPE")) << l.toStdString();

  // The path table: the root, SRC and its folders, parents before children.
  const QString p = isoinfo({"-p", "-i", image});
  for (const char* name : {"SRC", "LEVEL1", "LEVEL2", "LEVEL3", "EMPTYFOLDER"})
    EXPECT_TRUE(p.contains(name)) << name << "\n" << p.toStdString();
  EXPECT_LT(p.indexOf("LEVEL1"), p.indexOf("LEVEL2"));
  EXPECT_LT(p.indexOf("LEVEL2"), p.indexOf("LEVEL3"));

  const ProgramRun tar = runProgram("bsdtar", {"-tf", image}, 60000);
  ASSERT_TRUE(tar.ok) << tar.failure.toStdString() << tar.err.toStdString();
  const QString listing = QString::fromLocal8Bit(tar.out);
  for (const char* name : {"SRC/LEVEL1/LEVEL2/LEVEL3/DEEP.DAT", "SRC/EMPTY.TXT", "SRC/.HIDDEN", "SRC/EMPTYFOLDER"})
    EXPECT_TRUE(listing.contains(name)) << name << "\n" << listing.toStdString();

  const ProgramRun find = runProgram("xorriso", {"-indev", image, "-find", "/", "-type", "f"}, 60000);
  ASSERT_TRUE(find.ok) << find.failure.toStdString() << find.err.toStdString();
  EXPECT_EQ(QString::fromLocal8Bit(find.out).count('\n'), 10) << find.out.toStdString();

  ASSERT_TRUE(makeExpectedTree(src, root + "/expected/SRC"));
  const QString extracted = root + "/extracted";
  const QString error = extractWithXorriso(image, extracted);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QString diff = diffTrees(root + "/expected", extracted);
  EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();

  // The trace of the build sits in the program folder.
  QFile trace(iso::TraceFilePath());
  ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
  const QByteArray text = trace.readAll();
  EXPECT_TRUE(text.startsWith("Successful initialization\n"));
  EXPECT_TRUE(text.endsWith("Done caching File Area\n"));
  EXPECT_TRUE(text.contains("PaddingBytes: 2047\n"));
}

}  // namespace
}  // namespace qv::test
