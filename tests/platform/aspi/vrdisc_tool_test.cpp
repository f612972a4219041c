// The developer tool on a recorder folder: create, print, export, remove.
#include "tests/platform/aspi/aspi_test_support.h"
#include "tests/support/program_run.h"

namespace qv::test {
namespace {

QString vrdisc(const QStringList& args, int* exitCode = nullptr) {
  const ProgramRun run = runProgram(QStringLiteral(QV_VRDISC_PATH), args, 30000);
  EXPECT_TRUE(run.finished) << run.failure.toStdString();
  if (exitCode) *exitCode = run.exitCode;
  return QString::fromUtf8(run.out + run.err);
}

TEST(VrdiscTool, CreatePrintExportRemove) {
  const QString folder = tempDir() + "tool";
  int code = -1;
  QString out = vrdisc({"create", folder, "74"}, &code);
  EXPECT_EQ(code, 0) << out.toStdString();
  EXPECT_TRUE(out.contains("disc blank")) << out.toStdString();
  EXPECT_TRUE(out.contains("74:00:00")) << out.toStdString();

  const QString image = tempDir() + "img/";
  QDir().mkpath(image);
  QFile bin(image + "a.bin");
  ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
  bin.write(QByteArray(2352 * 200, '\x11'));
  bin.close();
  writeText(image + "a.cue", "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  out = vrdisc({"load", folder, image + "a.cue"}, &code);
  EXPECT_EQ(code, 0) << out.toStdString();
  EXPECT_TRUE(out.contains("track 01 audio")) << out.toStdString();
  EXPECT_TRUE(out.contains("lead-out 00:04:50 (200)")) << out.toStdString();

  out = vrdisc({"export", folder}, &code);
  EXPECT_EQ(code, 0) << out.toStdString();
  QFile exported(folder + "/disc.bin");
  EXPECT_EQ(exported.size(), 2352 * 200);
  EXPECT_TRUE(QFile::exists(folder + "/disc.cue"));
  EXPECT_TRUE(QFile::exists(folder + "/toc.txt"));

  out = vrdisc({"toc", folder}, &code);
  EXPECT_TRUE(out.contains("track 01 audio")) << out.toStdString();
  out = vrdisc({"remove", folder}, &code);
  EXPECT_EQ(code, 0);
  out = vrdisc({"toc", folder}, &code);
  EXPECT_TRUE(out.contains("no disc")) << out.toStdString();
  out = vrdisc({"load", folder, image + "missing.cue"}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(out.contains("missing.cue")) << out.toStdString();
}

}  // namespace
}  // namespace qv::test
