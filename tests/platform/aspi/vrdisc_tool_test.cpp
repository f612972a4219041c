// The developer tool on a recorder folder: create, print, export, remove.
#include <QCoreApplication>
#include <map>

#include "tests/platform/aspi/write_test_support.h"
#include "tests/support/program_run.h"

namespace qv::test {
namespace {

QString vrdisc(const QStringList& args, int* exitCode = nullptr) {
  const ProgramRun run = runProgram(QStringLiteral(QV_VRDISC_PATH), args, 30000);
  EXPECT_TRUE(run.finished) << run.failure.toStdString();
  if (exitCode) *exitCode = run.exitCode;
  return QString::fromUtf8(run.out + run.err);
}

// One audio track of `sectors` sectors filled with `fill`: a.bin and a.cue in `image`.
bool writeAudioImage(const QString& image, int sectors, char fill) {
  QDir().mkpath(image);
  QFile bin(image + "a.bin");
  if (!bin.open(QIODevice::WriteOnly)) return false;
  bin.write(QByteArray(2352 * sectors, fill));
  bin.close();
  writeText(image + "a.cue", "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  return true;
}

TEST(VrdiscTool, CreatePrintExportRemove) {
  const QString folder = tempDir() + "tool";
  int code = -1;
  QString out = vrdisc({"create", folder, "74"}, &code);
  EXPECT_EQ(code, 0) << out.toStdString();
  EXPECT_TRUE(out.contains("disc blank")) << out.toStdString();
  EXPECT_TRUE(out.contains("74:00:00")) << out.toStdString();

  const QString image = tempDir() + "img/";
  ASSERT_TRUE(writeAudioImage(image, 200, '\x11'));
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

// A program holding the folder keeps its own disc: the tool refuses to change it under
// the program, naming the cause, and the disc stays what the program has. Once the
// program lets go, the change goes through.
TEST(VrdiscTool, ChangesRefusedWhileAProgramHoldsTheFolder) {
  const QString folder = tempDir() + "held";
  int code = -1;
  ASSERT_EQ((vrdisc({"create", folder, "80"}, &code), code), 0);
  QString error;
  auto program = qv::aspi::VirtualRecorder::open(folder, &error);
  ASSERT_TRUE(program) << error.toStdString();
  const QString image = tempDir() + "img/";
  ASSERT_TRUE(writeAudioImage(image, 200, '\x11'));
  for (const QStringList& args : {QStringList{"create", folder, "74"}, QStringList{"load", folder, image + "a.cue"},
                                  QStringList{"remove", folder}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const QString out = vrdisc(args, &code);
    EXPECT_EQ(code, 1) << out.toStdString();
    EXPECT_TRUE(out.contains("in use by a running program (process " + QString::number(QCoreApplication::applicationPid())))
        << out.toStdString();
  }
  // Reading is never refused.
  EXPECT_TRUE(vrdisc({"toc", folder}, &code).contains("last possible lead-out 359849"));
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(program->disc());
  EXPECT_EQ(program->disc()->lastLeadOut, 359849);  // still the 80-minute blank

  program.reset();
  const QString out = vrdisc({"create", folder, "74"}, &code);
  EXPECT_EQ(code, 0) << out.toStdString();
  EXPECT_TRUE(out.contains("74:00:00")) << out.toStdString();
}

// Looking is all toc and export do: with a program on the folder after a burn and a
// changed [disc] in recorder.ini, they print and export the burned disc, say which disc
// waits, and leave every file of the disc as it was. The new disc goes in when a
// program opens the recorder with no other program on it.
TEST(VrdiscTool, TocAndExportOnlyRead) {
  using namespace qv::test::writing;
  const QString folder = tempDir() + "burned";
  auto program = makeRecorder("[disc]\nlead_in=99:40:00\n", folder);
  ASSERT_TRUE(selectPage(0x01, 0x04, 0x08).good());
  ASSERT_TRUE(writeAll(0, pattern(0, 300, 2048), 2048));
  ASSERT_TRUE(synchronizeCache().good());
  ASSERT_TRUE(closeSession().good());
  writeText(folder + "/recorder.ini", "[disc]\nmedium=blank\n");
  const QStringList kept = {"disc.ini", "disc.data", "disc.bin", "disc.cue", "toc.txt"};
  std::map<QString, QByteArray> before;
  for (const QString& name : kept) before[name] = readFile(folder + "/" + name);
  ASSERT_FALSE(before["disc.bin"].isEmpty());

  int code = -1;
  const QString elsewhere = tempDir() + "out";
  for (const QStringList& args : {QStringList{"toc", folder}, QStringList{"export", folder},
                                  QStringList{"export", folder, elsewhere}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const QString out = vrdisc(args, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("disc complete, 1 session(s)")) << out.toStdString();
    EXPECT_TRUE(out.contains("recorder.ini asks for a blank 80-minute CD-R: it goes in when a program next opens")) << out.toStdString();
    for (const QString& name : kept) EXPECT_EQ(readFile(folder + "/" + name), before[name]) << name.toStdString();
  }
  EXPECT_EQ(readFile(elsewhere + "/disc.bin"), before["disc.bin"]);
  EXPECT_TRUE(program->disc()->status == qv::aspi::VirtualDisc::Status::Complete);

  program.reset();
  qv::aspi::AspiBus::close();
  const QString out = vrdisc({"create", folder}, &code);
  EXPECT_EQ(code, 0) << out.toStdString();
  EXPECT_TRUE(out.contains("disc blank")) << out.toStdString();
  EXPECT_FALSE(vrdisc({"toc", folder}, &code).contains("recorder.ini asks"));
}

// An export describes one disc: a new disc takes the old one's away. An export to a
// folder that does not exist yet creates it.
TEST(VrdiscTool, ExportGoesWithItsDisc) {
  const QString folder = tempDir() + "stale";
  const QString image = tempDir() + "img/";
  ASSERT_TRUE(writeAudioImage(image, 300, '\x22'));
  int code = -1;
  const QStringList exported = {"disc.bin", "disc.cue", "toc.txt"};
  for (const char* change : {"create", "remove", "load"}) {
    SCOPED_TRACE(change);
    ASSERT_EQ((vrdisc({"load", folder, image + "a.cue"}, &code), code), 0);
    ASSERT_EQ((vrdisc({"export", folder}, &code), code), 0);
    for (const QString& name : exported) ASSERT_TRUE(QFile::exists(folder + "/" + name)) << name.toStdString();
    const QStringList args = QString(change) == "load" ? QStringList{"load", folder, image + "a.cue"} : QStringList{change, folder};
    ASSERT_EQ((vrdisc(args, &code), code), 0);
    for (const QString& name : exported) EXPECT_FALSE(QFile::exists(folder + "/" + name)) << name.toStdString();
  }

  const QString to = tempDir() + "not/yet/there";
  const QString out = vrdisc({"export", folder, to}, &code);
  EXPECT_EQ(code, 0) << out.toStdString();
  EXPECT_EQ(QFileInfo(to + "/disc.bin").size(), 2352 * 300);
  for (const QString& name : exported) EXPECT_TRUE(QFile::exists(to + "/" + name)) << name.toStdString();
}

}  // namespace
}  // namespace qv::test
