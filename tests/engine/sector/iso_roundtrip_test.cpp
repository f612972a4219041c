// An ISO image from genisoimage, turned into raw Mode 1 sectors by the engine and cut
// back to an ISO by bchunk, must come back byte for byte and be readable by isoinfo.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>

#include "engine/sector/edc_ecc.h"
#include "engine/sector/sectorencoder.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace {

struct RunResult {
  bool finished = false;
  int exitCode = -1;
  QString output;
};

RunResult run(const QString& program, const QStringList& args, const QString& workDir) {
  const qv::test::ProgramRun p = qv::test::runProgram(program, args, 30000, workDir, true);
  RunResult r;
  r.finished = p.finished;
  r.exitCode = p.exitCode;
  r.output = p.finished ? QString::fromLocal8Bit(p.out) : p.failure;
  return r;
}

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(IsoRoundTrip, GenisoimageThroughRawMode1AndBchunk) {
  const QString dir = qv::test::tempDir();
  ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("src/docs")));
  std::mt19937 rng(2352);
  QByteArray noise(150000, '\0');
  for (auto& c : noise) c = static_cast<char>(rng());
  ASSERT_TRUE(writeFile(dir + "src/readme.txt", "Raw sectors, read back.\n"));
  ASSERT_TRUE(writeFile(dir + "src/noise.dat", noise));
  ASSERT_TRUE(writeFile(dir + "src/docs/empty.txt", QByteArray()));
  ASSERT_TRUE(writeFile(dir + "src/docs/odd.bin", noise.left(2049)));

  RunResult r = run(QStringLiteral("genisoimage"),
                    {"-quiet", "-r", "-V", "QVSECTOR", "-o", dir + "source.iso", dir + "src"}, dir);
  ASSERT_TRUE(r.finished && r.exitCode == 0) << r.output.toStdString();
  const QByteArray iso = readFile(dir + "source.iso");
  ASSERT_GT(iso.size(), 0);
  ASSERT_EQ(iso.size() % 2048, 0);

  const int sectors = static_cast<int>(iso.size() / 2048);
  QByteArray bin(sectors * 2352, '\0');
  QStringList log;
  for (int i = 0; i < sectors; ++i) {
    auto* raw = reinterpret_cast<uint8_t*>(bin.data()) + i * 2352;
    qv::BuildMode1Sector(raw, reinterpret_cast<const uint8_t*>(iso.constData()) + i * 2048, i);
    CheckMode1Sector(raw, i, log);
  }
  EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
  ASSERT_TRUE(writeFile(dir + "track.bin", bin));
  ASSERT_TRUE(writeFile(dir + "track.cue",
                        "FILE \"track.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"));

  r = run(QStringLiteral("bchunk"), {"track.bin", "track.cue", "cut"}, dir);
  ASSERT_TRUE(r.finished && r.exitCode == 0) << r.output.toStdString();
  const QByteArray back = readFile(dir + "cut01.iso");
  EXPECT_EQ(back.size(), iso.size());
  EXPECT_TRUE(back == iso) << "bchunk's ISO differs from genisoimage's";

  r = run(QStringLiteral("isoinfo"), {"-d", "-i", dir + "cut01.iso"}, dir);
  ASSERT_TRUE(r.finished && r.exitCode == 0) << r.output.toStdString();
  EXPECT_TRUE(r.output.contains(QStringLiteral("Volume id: QVSECTOR"))) << r.output.toStdString();
  EXPECT_TRUE(r.output.contains(QStringLiteral("Volume size is: %1").arg(sectors))) << r.output.toStdString();
}

}  // namespace
