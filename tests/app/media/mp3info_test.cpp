// The MP3 information component: tags written by lame are read, tags it writes are read
// by mutagen's mid3v2; every problem is an Error text, never an exception.
#include "app/media/mp3info.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

using namespace qv::test;

namespace {

QString TaggedMp3(const QString& name, const QStringList& tagOptions) {
  const QString wav = MakeWav(tempDir() + name + ".wav", 44100, 1, 0.3);
  return MakeMp3(tempDir() + name + ".mp3", wav, QStringList{"-b", "64", "--id3v1-only"} + tagOptions);
}

// mid3v2's listing of the tag as "FRAME=value" lines.
QString Mid3v2(const QString& path) {
  QByteArray out;
  RunTool("mid3v2", {"-l", path}, &out);
  return QString::fromUtf8(out);
}

struct Events {
  int changeFile = 0, change = 0, error = 0;
  void bind(TMP3Info& info) {
    info.OnChangeFile = [this](TMP3Info&) { ++changeFile; };
    info.OnChange = [this](TMP3Info&) { ++change; };
    info.OnError = [this](TMP3Info&) { ++error; };
  }
};

}  // namespace

TEST(MP3Info, ReadsWhatLameWrote) {
  const QString mp3 = TaggedMp3("lame", {"--tt", "A Title", "--ta", "Some Artist", "--tl", "An Album", "--ty", "1987",
                                         "--tc", "Remark", "--tg", "17"});
  ASSERT_FALSE(mp3.isEmpty());
  TMP3Info info;
  Events ev;
  ev.bind(info);
  info.SetFilename(mp3);
  EXPECT_TRUE(info.Valid());
  EXPECT_EQ(info.Error(), "");
  EXPECT_EQ(info.Title(), "A Title");
  EXPECT_EQ(info.Artist(), "Some Artist");
  EXPECT_EQ(info.Album(), "An Album");
  EXPECT_EQ(info.Year(), "1987");
  EXPECT_EQ(info.Comment(), "Remark");
  EXPECT_EQ(info.GenreID(), 17);
  EXPECT_EQ(info.Genre(), "Rock");
  EXPECT_EQ(ev.changeFile, 1);
  EXPECT_EQ(ev.error, 0);
}

TEST(MP3Info, ProblemsAreErrorsNotExceptions) {
  struct Case {
    const char* name;
    QByteArray content;  // empty name: the file is missing
    QString error;
  } cases[] = {
      {"missing", {}, "File doesn`t exist !"},
      {"empty", QByteArray(""), "Wrong file format or no ID3 Tag !"},
      {"short", QByteArray("TAG short file"), "Wrong file format or no ID3 Tag !"},
      {"untagged", QByteArray(500, '\x55'), "Wrong file format or no ID3 Tag !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = tempDir() + c.name + ".mp3";
    if (!c.content.isNull()) WriteAll(path, c.content);
    TMP3Info info;
    Events ev;
    ev.bind(info);
    info.SetTitle("left over");
    ASSERT_NO_THROW(info.SetFilename(path));
    EXPECT_FALSE(info.Valid());
    EXPECT_EQ(info.Error(), c.error);
    EXPECT_EQ(ev.error, 1);
    EXPECT_EQ(ev.changeFile, 0);
    if (!c.content.isNull()) {
      EXPECT_EQ(info.Title(), "");
      EXPECT_EQ(info.GenreID(), 12);
      EXPECT_EQ(info.Genre(), "Other");
      ASSERT_NO_THROW(info.RemoveID3());
      EXPECT_EQ(info.Error(), "File is already untagged !");
    }
  }
}

TEST(MP3Info, TextsEndAtTheFirstZeroAndUnknownGenresAreOther) {
  QByteArray tag(128, ' ');
  tag.replace(0, 3, "TAG");
  tag.replace(3, 9, QByteArray("Title\0xyz", 9));
  tag.replace(33, 6, QByteArray("Art\0\0\0", 6));
  tag[127] = char(255);
  const QString path = tempDir() + "nul.mp3";
  WriteAll(path, QByteArray(1000, '\0') + tag);
  TMP3Info info;
  info.SetFilename(path);
  EXPECT_TRUE(info.Valid());
  EXPECT_EQ(info.Title(), "Title");
  EXPECT_EQ(info.Artist(), "Art");
  EXPECT_EQ(info.GenreID(), 12);
  EXPECT_EQ(info.Genre(), "Other");
  info.SetGenreID(116);
  EXPECT_EQ(info.GenreID(), 12);
  info.SetGenreID(115);
  EXPECT_EQ(info.Genre(), "Folklore");
}

TEST(MP3Info, SaveAndRemoveAsAnotherReaderSeesThem) {
  const QString mp3 = TaggedMp3("plain", {});
  ASSERT_FALSE(mp3.isEmpty());
  // lame wrote no tag without tag options: remove any it might have added anyway.
  TMP3Info info;
  info.SetFilename(mp3);
  if (info.Valid()) info.RemoveID3();
  const qint64 audioSize = QFileInfo(mp3).size();
  QFile::setPermissions(mp3, QFileDevice::ReadOwner | QFileDevice::ReadGroup);

  info.SetTitle(QString("A title much longer than thirty characters"));
  info.SetArtist("Artist");
  info.SetAlbum("Album");
  info.SetYear("20245");
  info.SetComment("Comment");
  info.SetGenreID(84);
  info.Save();
  EXPECT_TRUE(info.Saved()) << info.Error().toStdString();
  info.Save();  // a second save replaces the tag it wrote
  EXPECT_TRUE(info.Saved());
  EXPECT_EQ(QFileInfo(mp3).size(), audioSize + 128);
  EXPECT_TRUE(QFile::permissions(mp3) & QFileDevice::WriteOwner) << "saving clears the read-only mark";

  const QString listed = Mid3v2(mp3);
  EXPECT_TRUE(listed.contains("TIT2=A title much longer than thirt\n")) << listed.toStdString();
  EXPECT_TRUE(listed.contains("TPE1=Artist\n")) << listed.toStdString();
  EXPECT_TRUE(listed.contains("TALB=Album\n")) << listed.toStdString();
  EXPECT_TRUE(listed.contains("TDRC=2024\n")) << listed.toStdString();
  EXPECT_TRUE(listed.contains("Fast")) << listed.toStdString();

  TMP3Info again;
  again.SetFilename(mp3);
  EXPECT_EQ(again.Title(), "A title much longer than thirt");
  EXPECT_EQ(again.GenreID(), 84);

  QFile::setPermissions(mp3, QFileDevice::ReadOwner);
  again.RemoveID3();
  EXPECT_FALSE(again.Valid());
  EXPECT_EQ(QFileInfo(mp3).size(), audioSize);
  EXPECT_TRUE(QFile::permissions(mp3) & QFileDevice::WriteOwner);
  EXPECT_FALSE(Mid3v2(mp3).contains("TIT2"));

  TMP3Info missing;
  missing.SetFilename(tempDir() + "gone.mp3");
  missing.Save();
  EXPECT_FALSE(missing.Saved());
  EXPECT_EQ(missing.Error(), "File doesn`t exist or is not valid !");
}
