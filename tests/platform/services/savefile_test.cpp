/*
 * Tests TSaveFile and SaveWholeFile: bytes go to a temporary file in the target's folder, and the
 * target appears only when Commit succeeds. The tests also cover patching bytes already written,
 * the file mode under a umask, and keeping an existing file's mode. They check what a full disk,
 * Cancel, destruction without commit and a missing folder leave behind. After each run, othersIn
 * lists the folder so that any leftover temporary file fails the test.
 */
#include "platform/paths/savefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cstring>

#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace {

// An empty array when the file cannot be opened, so a missing target never equals the expected
// content.
QByteArray readAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every name in `folder` but `keep`: a temporary file left behind shows here.
QStringList othersIn(const QString& folder, const QString& keep) {
  // Hidden is included so that a temporary whose name starts with a dot is still counted.
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  names.removeAll(keep);
  return names;
}

TEST(SaveFile, WritesThroughATemporaryNameAndPatchesInPlace) {
  const QString dir = qv::test::tempDir();
  const QString target = dir + "/out.bin";
  qv::TSaveFile f;
  ASSERT_TRUE(f.Open(target));
  ASSERT_TRUE(f.Write(QByteArray("....body")));
  // Until Commit the bytes live only under the temporary name.
  EXPECT_FALSE(QFile::exists(target)) << "the target appears only at the commit";
  // WriteAt overwrites in place without moving the append point: "....body" becomes "headbody",
  // and the next Write appends after it, giving 9 bytes.
  ASSERT_TRUE(f.WriteAt(0, "head", 4));
  ASSERT_TRUE(f.Write(QByteArray("!")));
  EXPECT_EQ(f.Size(), 9u);
  ASSERT_TRUE(f.Commit()) << f.ErrorString().toStdString();
  EXPECT_EQ(readAll(target), "headbody!");
  EXPECT_TRUE(othersIn(dir, "out.bin").isEmpty());
}

TEST(SaveFile, NewFileTakesTheUmaskAndAReplacedFileKeepsItsMode) {
  const QString dir = qv::test::tempDir();
  // With a mask of 022 a new file gets 0666 & ~022 = 0644; the old mask is put back at the end of
  // the test.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(qv::SaveWholeFile(dir + "/new", "x"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(dir + "/new").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  writeFile(dir + "/old", "old");
  ::chmod(QFile::encodeName(dir + "/old").constData(), 0640);
  ASSERT_TRUE(qv::SaveWholeFile(dir + "/old", "new"));
  ASSERT_EQ(::stat(QFile::encodeName(dir + "/old").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(readAll(dir + "/old"), "new");
  ::umask(mask);
}

TEST(SaveFile, AFullDiskLeavesTheOldFileAndNoTemporary) {
  const QString dir = qv::test::tempDir();
  const QString target = dir + "/list.zrc";
  writeFile(target, "the playlist the user had");
  QString error;
  {
    // The limit makes the 64 KiB write fail with EFBIG. The scope ends before the checks, so the
    // reads below are not limited.
    qv::test::FileSizeLimit full(4096);
    EXPECT_FALSE(qv::SaveWholeFile(target, QByteArray(64 * 1024, 'x'), &error));
  }
  EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
  EXPECT_EQ(readAll(target), "the playlist the user had");
  EXPECT_TRUE(othersIn(dir, "list.zrc").isEmpty());
}

TEST(SaveFile, CancelAndAbandonLeaveNothing) {
  const QString dir = qv::test::tempDir();
  {
    qv::TSaveFile f;
    ASSERT_TRUE(f.Open(dir + "/a"));
    ASSERT_TRUE(f.Write(QByteArray("partial")));
    f.Cancel();
    // Once cancelled, Commit refuses and creates nothing.
    EXPECT_FALSE(f.Commit());
  }
  {
    qv::TSaveFile f;
    ASSERT_TRUE(f.Open(dir + "/b"));
    // f is destroyed without Commit or Cancel, and that must remove its temporary file too.
    ASSERT_TRUE(f.Write(QByteArray("partial")));
  }
  EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(SaveFile, AFolderThatTakesNoFileIsNamed) {
  QString error;
  // Two folder levels are missing, so the temporary file cannot be created and the error is the
  // system's text for ENOENT.
  EXPECT_FALSE(qv::SaveWholeFile(qv::test::tempDir() + "/missing/folder/x", "x", &error));
  EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

}  // namespace
