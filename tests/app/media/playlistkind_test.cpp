// Which reader a playlist file gets: its extension decides, then its first bytes, and only
// then the filter the user happened to leave chosen.
#include "app/media/playlistkind.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/media/playlistfile.h"
#include "tests/support/test_env.h"

namespace {

using qv::playlist::TPlaylistKind;

struct Case {
  const char* name;  // the file's name
  QByteArray content;
  TPlaylistKind guess;
  TPlaylistKind expected;
};

QByteArray playlistBytes() { return qv::playlist::WriteItems({}); }

TEST(PlaylistKind, TheExtensionThenTheContentThenTheGuess) {
  const Case cases[] = {
      // The extension wins over the filter and over the content.
      {"mix.m3u", "#EXTM3U\n", TPlaylistKind::Playlist, TPlaylistKind::M3U},
      {"MIX.M3U8", "", TPlaylistKind::PLS, TPlaylistKind::M3U},
      {"radio.PLS", "[playlist]\n", TPlaylistKind::Playlist, TPlaylistKind::PLS},
      {"album.ksv", "#EXTM3U\n", TPlaylistKind::M3U, TPlaylistKind::Playlist},
      {"digitalhold.zrc", "", TPlaylistKind::PLS, TPlaylistKind::Playlist},
      // No extension of a kind: the first bytes.
      {"saved-without-extension", playlistBytes(), TPlaylistKind::M3U, TPlaylistKind::Playlist},
      {"list.txt", "\xEF\xBB\xBF  #extm3u\r\n#EXTINF:1,a\r\na.mp3\r\n", TPlaylistKind::Playlist, TPlaylistKind::M3U},
      {"list", "#EXTINF:12,Song\n/m/song.mp3\n", TPlaylistKind::PLS, TPlaylistKind::M3U},
      {"stream", "\n[Playlist]\nFile1=a.mp3\n", TPlaylistKind::Playlist, TPlaylistKind::PLS},
      // An unmarked record (the oldest files) starts with the root's empty text.
      {"old", QByteArray(4, '\0') + QByteArray(8, '\0'), TPlaylistKind::M3U, TPlaylistKind::Playlist},
      // Nothing to go by: the guess.
      {"noise", "hello", TPlaylistKind::PLS, TPlaylistKind::PLS},
      {"short", "ab", TPlaylistKind::M3U, TPlaylistKind::M3U},
      {"empty", "", TPlaylistKind::Playlist, TPlaylistKind::Playlist},
      {"big-number", QByteArray("\x10\x00\x00\x00", 4), TPlaylistKind::M3U, TPlaylistKind::M3U},
      {"other-marker", QByteArray("\xF5\xFF\xFF\xFF", 4), TPlaylistKind::PLS, TPlaylistKind::Playlist},
      // Text whose fourth byte is 80h or above is still text: a plain M3U list, whatever the guess.
      {"cafe.txt", "Caf\xC3\xA9.mp3\n", TPlaylistKind::M3U, TPlaylistKind::M3U},
      {"cafe1252.txt", "Caf\xE9.mp3\r\n", TPlaylistKind::M3U, TPlaylistKind::M3U},
      {"cafe-ext.txt", "\xEF\xBB\xBF#EXTM3U\n", TPlaylistKind::Playlist, TPlaylistKind::M3U},
  };
  const QString dir = qv::test::tempDir();
  for (const Case& c : cases) {
    const QString path = dir + QLatin1String(c.name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.content);
    f.close();
    EXPECT_EQ(qv::playlist::KindOfPlaylistFile(path, c.guess), c.expected) << c.name;
  }
  // A file that cannot be read goes by its name, else by the guess.
  EXPECT_EQ(qv::playlist::KindOfPlaylistFile(dir + "missing", TPlaylistKind::PLS), TPlaylistKind::PLS);
  EXPECT_EQ(qv::playlist::KindOfPlaylistFile(dir + "missing.m3u", TPlaylistKind::PLS), TPlaylistKind::M3U);
}

}  // namespace
