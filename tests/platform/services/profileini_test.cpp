#include "platform/ini/profileini.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace {

using qv::ProfileIni;

QString writeFile(const QByteArray& content) {
  const QString name = qv::test::tempDir() + QStringLiteral("test.ini");
  QFile f(name);
  f.open(QIODevice::WriteOnly);
  f.write(content);
  return name;
}

QByteArray readFile(const QString& name) {
  QFile f(name);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

TEST(ProfileIni, ReadsAsTheWindowsProfileCallsDo) {
  ProfileIni ini(writeFile("; comment\r\n[Bands]\r\nBand1 = 12 \r\nband1=99\r\nName=\"  quoted  \"\r\n"
                           "Caf\xE9=\x80uro\n[bands]\nBand2=7\n[Other]\nx=1\n"));
  const struct {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Bands", "Band1", "12"},          // trimmed
      {"BANDS", "BAND1", "12"},          // case-insensitive, first match wins
      {"Bands", "Name", "  quoted  "},   // one pair of quotes removed, inner blanks kept
      {"Bands", "Band2", "fallback"},    // the first section of that name wins
      {"Bands", "Caf\u00e9", "\u20acuro"},  // Windows-1252 on disk
      {"Missing", "x", "fallback"},
      {"Other", "x", "1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), "fallback").toStdString(),
              c.expected)
        << c.section << "/" << c.key;
  EXPECT_EQ(ini.ReadInteger("Bands", "Band1", -1), 12);
  EXPECT_EQ(ini.ReadInteger("Bands", "Name", -1), -1);
  EXPECT_TRUE(ini.ReadBool("Other", "x", false));
  EXPECT_EQ(ini.ReadSections(), (QStringList{"Bands", "Other"}));
  EXPECT_EQ(ini.ReadSection("bands"), (QStringList{"Band1", "Name", QStringLiteral("Caf\u00e9")}));
}

TEST(ProfileIni, WritesInPlaceAndKeepsEverythingElse) {
  const QString name = writeFile("; keep me\r\n[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n");
  ProfileIni ini(name);
  ASSERT_TRUE(ini.WriteString("a", "K", "10"));
  ASSERT_TRUE(ini.WriteInteger("A", "new", 5));
  ASSERT_TRUE(ini.WriteString("C", "z", QStringLiteral("\u20ac")));
  EXPECT_EQ(readFile(name), QByteArray("; keep me\r\n[A]\r\nK=10\r\nnew=5\r\n\r\n[B]\r\nj=2\r\n[C]\r\nz=\x80\r\n"));

  ASSERT_TRUE(ini.DeleteKey("B", "j"));
  ASSERT_TRUE(ini.EraseSection("a"));
  EXPECT_FALSE(ini.SectionExists("A"));
  EXPECT_TRUE(ini.SectionExists("b"));
  EXPECT_FALSE(ini.ValueExists("B", "j"));
  EXPECT_EQ(ini.ReadString("C", "z", ""), QStringLiteral("\u20ac"));
}

TEST(ProfileIni, AMissingFileReadsAsEmptyAndIsCreatedOnWrite) {
  const QString name = qv::test::tempDir() + QStringLiteral("new.ini");
  ProfileIni ini(name);
  EXPECT_EQ(ini.ReadString("S", "k", "d"), QStringLiteral("d"));
  EXPECT_FALSE(QFile::exists(name));
  ASSERT_TRUE(ini.WriteFloat("S", "f", 1.5));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f", 0), 1.5);
}

}  // namespace

namespace {

// Reads are served from what was read last while the file is unchanged; a change made
// through another object (or another program) is seen at the next read.
TEST(ProfileIni, SeesChangesMadeElsewhere) {
  const QString name = writeFile("[S]\r\nk=1\r\n");
  ProfileIni reader(name);
  ProfileIni writer(name);
  EXPECT_EQ(reader.ReadInteger("S", "k", 0), 1);
  ASSERT_TRUE(writer.WriteInteger("S", "k", 2));
  EXPECT_EQ(reader.ReadInteger("S", "k", 0), 2);
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[S]\r\nk=3\r\n");  // same size, written in place
  f.close();
  EXPECT_EQ(reader.ReadInteger("S", "k", 0), 3);
  ASSERT_TRUE(QFile::remove(name));
  EXPECT_EQ(reader.ReadInteger("S", "k", 0), 0);
}

TEST(ProfileIni, AFullDiskKeepsTheOldFileAndNamesTheCause) {
  const QByteArray before("[A]\r\nk=1\r\n");
  const QString name = writeFile(before);
  ProfileIni ini(name);
  {
    qv::test::FileSizeLimit full(before.size() + 4);
    EXPECT_FALSE(ini.WriteString("A", "long", QString(200, QLatin1Char('x'))));
  }
  EXPECT_EQ(ini.ErrorString(), QString::fromLocal8Bit(std::strerror(EFBIG)));
  EXPECT_EQ(readFile(name), before);
  // Nothing is left beside it but the file itself.
  EXPECT_EQ(QDir(QFileInfo(name).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(name).fileName()});
  // With room again, the next write works and the error is gone.
  EXPECT_TRUE(ini.WriteString("A", "k", "2"));
  EXPECT_TRUE(ini.ErrorString().isEmpty());
}

}  // namespace
