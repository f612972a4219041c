// Image files built from fixture trees, judged by isoinfo, xorriso, bsdtar and diff:
// the whole road from the tree to the file, with no drive, through the data disc job.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "engine/iso9660/datadiscjob.h"
#include "engine/iso9660/filearea.h"
#include "engine/iso9660/filesystemtree.h"
#include "engine/iso9660/imagefile.h"
#include "tests/engine/iso9660/isofixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

// Counts the process's umask calls (this definition comes before the C library's).
static std::atomic<int> umaskCalls{0};
extern "C" mode_t umask(mode_t mask) {
  ++umaskCalls;
  using Real = mode_t (*)(mode_t);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "umask"));
  return real(mask);
}

namespace qv::test {
namespace {

class IsoImageTest : public testing::Test {
 protected:
  void SetUp() override { root = tempDir() + QString::number(++serial); }
  void TearDown() override { makeWritable(root); }

  // Builds `tree` into `image` as the drive chooser does with "Output to ISO file only".
  bool build(TFileSystemTree& tree, const QString& image) {
    TDataDiscJob job(status);
    fillJob(job, tree, image, true);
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
  dialogs().expect("\"" + QDir::cleanPath(src + "/pipe") + "\" is a named pipe (FIFO), not a regular file. It was not added.");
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
  // A new image has a new file's permissions, not the private ones of its temporary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(image).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);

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

// The descriptor sectors and path tables byte for byte where readers are lenient.
TEST_F(IsoImageTest, DescriptorsAndPathTablesFollowTheFormat) {
  QDir().mkpath(root + "/in/odd");
  QDir().mkpath(root + "/in/even");
  writePatternFile(root + "/in/readme.txt", 1, 1);
  TFileSystemTree tree;
  tree.AddFiles({root + "/in/odd", root + "/in/even", root + "/in/readme.txt"}, nullptr);
  const QString image = root + "/d.iso";
  ASSERT_TRUE(build(tree, image));
  QFile f(image);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray all = f.readAll();
  ASSERT_EQ(all.size(), 300 * 2048);  // padded to the shortest track
  const auto* b = reinterpret_cast<const uint8_t*>(all.constData());
  const uint8_t* pvd = b + 16 * 2048;
  const auto le32 = [](const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
  const auto be32 = [](const uint8_t* p) { return uint32_t(p[3] | p[2] << 8 | p[1] << 16 | uint32_t(p[0]) << 24); };
  EXPECT_EQ(pvd[0], 1);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pvd + 1), 5), "CD001");
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pvd + 8), 64), QByteArray(64, ' '));
  EXPECT_EQ(le32(pvd + 80), 300u);
  EXPECT_EQ(be32(pvd + 84), 300u);
  EXPECT_EQ(le32(pvd + 132), 10u + 12u + 12u);  // the root, "EVEN", and "ODD" with its pad byte
  EXPECT_EQ(le32(pvd + 140), 18u);
  EXPECT_EQ(be32(pvd + 148), 19u);
  EXPECT_EQ(le32(pvd + 158), 20u);  // the root directory follows both tables
  EXPECT_EQ(le32(pvd + 166), 2048u);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pvd + 190), 512), QByteArray(512, ' '));
  // Expiration and effective dates are "not specified": sixteen zero digits, offset 0.
  for (int at : {847, 864}) {
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pvd + at), 16), QByteArray(16, '0'));
    EXPECT_EQ(pvd[at + 16], 0);
  }
  // Creation and modification are now, in UTC.
  const QString year = QString::number(QDateTime::currentDateTimeUtc().date().year());
  for (int at : {813, 830}) {
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(pvd + at), 4) == year.toLatin1());
    EXPECT_EQ(pvd[at + 16], 0);
  }
  EXPECT_EQ(pvd[881], 1);
  const uint8_t* end = b + 17 * 2048;
  EXPECT_EQ(end[0], 255);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(end + 1), 6), QByteArray("CD001\x01"));
  // Path tables: "EVEN" (even) has no pad byte, "ODD" one; the M table is big-endian.
  const uint8_t* l = b + 18 * 2048;
  const uint8_t* m = b + 19 * 2048;
  EXPECT_EQ(l[10], 4);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(l + 18), 4), "EVEN");
  EXPECT_EQ(l[22], 3);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(l + 30), 4), QByteArray("ODD\0", 4));
  EXPECT_EQ(le32(l + 12), be32(m + 12));
  EXPECT_EQ(l[16], 1);  // parent: the root
  EXPECT_EQ(m[17], 1);
  // The root directory: ".", "..", then EVEN, ODD, README.TXT in identifier order; the
  // file's recording date is its modification time in UTC.
  const uint8_t* dir = b + 20 * 2048;
  EXPECT_EQ(dir[0], 34);
  EXPECT_EQ(dir[34 + 33], 1);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dir + 68 + 33), 4), "EVEN");
  EXPECT_EQ(dir[68 + 25], 2);
  const int readme = 68 + 38 + 36;
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dir + readme + 33), 10), "README.TXT");
  const QDateTime modified = QFileInfo(root + "/in/readme.txt").lastModified().toUTC();
  EXPECT_EQ(dir[readme + 18], modified.date().year() - 1900);
  EXPECT_EQ(dir[readme + 21], modified.time().hour());
  EXPECT_EQ(dir[readme + 24], 0);
  EXPECT_EQ(dir[readme + 25], 0);  // no protection flag without an extended attribute record
}

// Opening an image gives its file the permissions of a new file without touching the
// process-wide umask: a file another thread creates meanwhile keeps the umask. Every
// umask call of the process passes through the counter above.
TEST_F(IsoImageTest, ImageFileLeavesTheProcessUmaskAlone) {
  ASSERT_TRUE(QDir().mkpath(root));
  const mode_t saved = ::umask(027);
  const int before = umaskCalls.load();
  {
    qv::iso::TImageFile image;
    ASSERT_TRUE(image.Open(root + "/masked.iso"));
    ASSERT_TRUE(image.Write(reinterpret_cast<const uint8_t*>("x"), 1));
    ASSERT_TRUE(image.Commit());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root + "/masked.iso").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640);  // a new file's: 0666 less the umask
  }
  {
    qv::iso::TImageFile replaced;  // a replaced file keeps its permissions
    ASSERT_TRUE(::chmod(QFile::encodeName(root + "/masked.iso").constData(), 0604) == 0);
    ASSERT_TRUE(replaced.Open(root + "/masked.iso"));
    ASSERT_TRUE(replaced.Commit());
  }
  {
    qv::iso::TImageFile cancelled;
    ASSERT_TRUE(cancelled.Open(root + "/other.iso"));
  }
  EXPECT_EQ(umaskCalls.load(), before);
  ::umask(saved);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(root + "/masked.iso").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604);
  EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList({"masked.iso"}));  // no temporary is left
}

// The image takes file data straight from the source files: from a file on the same
// file system (copied by the kernel) and from one on another kind (/dev/shm, copied
// through a buffer) alike, stopping where a source ends.
TEST_F(IsoImageTest, ImageFileCopiesFromFilesOnAnyFileSystem) {
  QStringList folders = {root + "/src"};
  if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) folders << QStringLiteral("/dev/shm");
  for (const QString& folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    const QString source = folder + QStringLiteral("/qv-image-copy-%1.bin").arg(::getpid());
    ASSERT_TRUE(writePatternFile(source, 300001, 7));
    QFile sourceFile(source);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadOnly));
    const QByteArray data = sourceFile.readAll();
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QString target = root + "/copy.iso";
    {
      qv::iso::TImageFile image;
      ASSERT_TRUE(image.Open(target));
      ASSERT_TRUE(image.Write(reinterpret_cast<const uint8_t*>("abc"), 3));
      EXPECT_EQ(image.CopyFrom(fd, 100000), 100000);
      EXPECT_EQ(image.CopyFrom(fd, 300000), 200001);  // the source ends first
      EXPECT_EQ(image.CopyFrom(fd, 10), 0);
      ASSERT_TRUE(image.WriteZeros(5000));
      ASSERT_TRUE(image.Commit());
    }
    ::close(fd);
    QFile::remove(source);
    QFile result(target);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_TRUE(result.readAll() == QByteArray("abc") + data + QByteArray(5000, '\0'));
  }
}

struct FailedImageCase {
  const char* name;
  bool cancel;
  const char* finalLine;
  const char* reason;
  // The disk takes no file larger than this while the image is written (0: no limit).
  uint64_t diskRoom = 0;
};
void PrintTo(const FailedImageCase& c, std::ostream* os) { *os << c.name; }

class FailedImageTest : public IsoImageTest, public testing::WithParamInterface<FailedImageCase> {};

// A build that does not complete never reports success and leaves the file that was
// there before, and no temporary file beside it.
TEST_P(FailedImageTest, LeavesTheEarlierFileAsItWas) {
  const FailedImageCase c = GetParam();
  writePatternFile(root + "/in/a.bin", 100000, 1);
  writePatternFile(root + "/in/b.bin", 5000, 2);
  TFileSystemTree tree;
  tree.AddFiles({root + "/in"}, nullptr);
  if (!c.cancel && !c.diskRoom) writePatternFile(root + "/in/b.bin", 5001, 2);  // changed after it was added
  const QString image = root + "/out/image.iso";
  writePatternFile(image, 777, 3);

  CancellingStatus cancelling;
  cancelling.cancelAt = c.cancel ? "FTotalSizeinSectors" : "";
  TDataDiscJob job(cancelling);
  fillJob(job, tree, image, true);
  {
    std::optional<FileSizeLimit> fullDisk;
    if (c.diskRoom) fullDisk.emplace(c.diskRoom);
    ASSERT_EQ(job.Start(), TDataDiscJob::StartResult::Started);
    ASSERT_TRUE(job.RunWhileBusy(60000));
  }
  const QStringList log = cancelling.Log();
  EXPECT_EQ(log.last(), c.finalLine) << log.join("\n").toStdString();
  EXPECT_FALSE(log.join("\n").contains("written successfully")) << log.join("\n").toStdString();
  if (*c.reason) {
    EXPECT_TRUE(log.join("\n").contains(c.reason)) << log.join("\n").toStdString();
  }
  if (c.diskRoom) {
    // The image being written failed, not a source file; the system says why.
    const QString expected = "Cannot write " + image + ": " + QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_TRUE(log.contains(expected)) << log.join("\n").toStdString();
    EXPECT_FALSE(log.join("\n").contains(root + "/in/")) << log.join("\n").toStdString();
  }
  EXPECT_EQ(QFileInfo(image).size(), 777);
  EXPECT_EQ(QDir(root + "/out").entryList(QDir::Files | QDir::Hidden), QStringList{"image.iso"});
}

INSTANTIATE_TEST_SUITE_P(
    Images, FailedImageTest,
    testing::Values(FailedImageCase{"Cancelled", true, "Recording cancelled", ""},
                    FailedImageCase{"FileChangedSize", false, "Recording aborted due to error", "has changed size"},
                    // Room for the metadata and part of the first file: the kernel's copy fails.
                    FailedImageCase{"DiskFullInAFile", false, "Recording aborted due to error", "", 80000},
                    // Room for more of the file area: the image fails further on.
                    FailedImageCase{"DiskFullInPadding", false, "Recording aborted due to error", "", 45056 + 100001}),
    [](const testing::TestParamInfo<FailedImageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
