#include "app/media/importlists.h"

#include <gtest/gtest.h>

using namespace qv::import;

TEST(ImportLists, Mp3ExtensionInAnyCase) {
  const struct {
    const char* path;
    bool mp3;
  } cases[] = {
      {"/m/a.mp3", true},     {"/m/b.MP3", true},    {"C:\\m\\c.Mp3", true}, {"song.mp3", true},
      {"/m/c.wav", false},    {"/m/a.mp3.bak", false}, {"/m.mp3/x", false},  {"C:x.mp3\\y", false},
      {"d:file.mp3", true},   {"/m/.mp3", true},     {"", false},           {"/m/mp3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasMp3Extension(QString::fromUtf8(c.path)), c.mp3) << c.path;
}

TEST(ImportLists, TextAfterTheFirstSeparator) {
  EXPECT_EQ(TextAfterComma("#EXTINF:123,Artist - Song, live"), "Artist - Song, live");
  EXPECT_EQ(TextAfterComma("#EXTINF:123"), "");
  EXPECT_EQ(TextAfterEquals("File1=C:\\a=b.mp3"), "C:\\a=b.mp3");
  EXPECT_EQ(TextAfterEquals("File1"), "");
}

TEST(ImportLists, EveryCommonLineEnd) {
  const QStringList expected = {"one", "", "three"};
  for (const char* text : {"one\r\n\r\nthree\r\n", "one\n\nthree\n", "one\r\rthree\r", "one\n\nthree", "\xEF\xBB\xBFone\r\n\nthree"})
    EXPECT_EQ(TextLines(QByteArray(text)), expected) << text;
  // Windows-1252 bytes that are not UTF-8.
  EXPECT_EQ(TextLines(QByteArray("caf\xE9\n")), QStringList{QString::fromUtf8("café")});
  EXPECT_EQ(TextLines(QByteArray()), QStringList());
}

TEST(ImportLists, EntriesResolveAgainstThePlaylistFolder) {
  EXPECT_EQ(ResolveEntry("song.mp3", "/lists"), "/lists/song.mp3");
  EXPECT_EQ(ResolveEntry("sub\\song.mp3", "/lists"), "/lists/sub/song.mp3");
  EXPECT_EQ(ResolveEntry("../m/song.mp3", "/lists/x"), "/lists/m/song.mp3");
  EXPECT_EQ(ResolveEntry("/abs/song.mp3 ", "/lists"), "/abs/song.mp3");
  // Whatever a relative entry opens with, it lies beside the playlist.
  EXPECT_EQ(ResolveEntry(":song.mp3", "/lists"), "/lists/:song.mp3");
  EXPECT_EQ(ResolveEntry(":/song.mp3", "/lists/"), "/lists/:/song.mp3");
  EXPECT_EQ(ResolveEntry("~song.mp3", "/lists"), "/lists/~song.mp3");
}

TEST(ImportLists, M3U) {
  const struct {
    const char* name;
    QByteArray text;
    QStringList paths;
    int unsupported;
  } cases[] = {
      {"extended", "#EXTM3U\r\n#EXTINF:123,Song\r\n/m/song.mp3\r\n", {"/m/song.mp3"}, 0},
      {"relative, LF", "#EXTM3U\n#EXTINF:1,A\nsub\\a.MP3\n#EXTINF:2,B\n/m/b.wav\n#EXTINF:3,C\n/m/c.mp3\n", {"/l/sub/a.MP3", "/m/c.mp3"}, 0},
      {"CR only", "#EXTM3U\r#EXTINF:1,A\r/m/a.mp3\r", {"/m/a.mp3"}, 0},
      {"bare paths", "/m/a.mp3\n/m/b.mp3\n", {}, 2},
      {"EXTINF last", "#EXTM3U\n#EXTINF:1,A", {}, 0},
      {"empty", "", {}, 0},
  };
  for (const auto& c : cases) {
    const TImportEntries e = ReadM3U(c.text, "/l");
    EXPECT_EQ(e.Paths, c.paths) << c.name;
    EXPECT_EQ(e.Unsupported.size(), c.unsupported) << c.name;
  }
}

TEST(ImportLists, PLSKeys) {
  const struct {
    const char* name;
    QByteArray text;
    QStringList paths;
  } cases[] = {
      {"two files", "[playlist]\nFile1=/m/a.mp3\nTitle1=A\nLength1=10\nFile2=/m/b.mp3\nNumberOfEntries=2\n", {"/m/a.mp3", "/m/b.mp3"}},
      // A title that holds "File" names no file.
      {"title with File", "[playlist]\r\nTitle1=My File.mp3\r\nFile1=a.mp3\r\n", {"/l/a.mp3"}},
      {"key case and spaces", "file1 = /m/a.mp3\nFILE2=/m/b.mp3\n", {"/m/a.mp3", "/m/b.mp3"}},
      {"not mp3 and not a key", "File1=/m/a.wav\nFileX=/m/b.mp3\nMyFile1=/m/c.mp3\nFile3=\n", {}},
      {"relative", "File1=..\\m\\a.mp3\n", {"/m/a.mp3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadPLS(c.text, "/l").Paths, c.paths) << c.name;
}
