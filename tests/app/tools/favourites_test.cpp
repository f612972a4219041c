// The MP3 explorer's favourites, search history, settings file and Napster folders.
#include "app/tools/favourites.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/tools/explorersettings.h"
#include "platform/registry/registry.h"
#include "tests/support/test_env.h"

namespace qv {
namespace {

// Joins each item's label and folder as "Label|Folder", so one comparison checks both fields and
// their order.
QStringList Labels(const TFavourites& f) {
  QStringList out;
  for (const TFavourite& i : f.Items) out << i.Label + "|" + i.Folder;
  return out;
}

// An empty list holds only the placeholder "Empty..." with no folder. The first Add takes its
// place, and deleting the last real item brings it back. The label kept for "/music/Rock and Roll"
// is "Rock and".
TEST(Favourites, PlaceholderComesAndGoes) {
  TFavourites f;
  EXPECT_EQ(Labels(f), QStringList{"Empty...|"});
  EXPECT_EQ(f.FolderOf(0), "");  // the placeholder opens nothing
  f.Add("/music/Rock and Roll");
  EXPECT_EQ(Labels(f), QStringList{"Rock and|/music/Rock and Roll"});
  f.Add("/music/Jazz");
  EXPECT_EQ(Labels(f), (QStringList{"Rock and|/music/Rock and Roll", "Jazz|/music/Jazz"}));
  EXPECT_EQ(f.FolderOf(1), "/music/Jazz");
  f.Delete(0);
  f.Delete(0);
  EXPECT_EQ(Labels(f), QStringList{"Empty...|"});
  // An index past the end, here 5 on a list of one, changes nothing.
  f.Delete(5);  // nothing selected
  f.Add("/music/Blues");
  EXPECT_EQ(Labels(f), QStringList{"Blues|/music/Blues"});
}

TEST(Favourites, DroppedFilesAddTheFolder) {
  TFavourites f;
  // The dropped root replaces the placeholder, and "/" is used as its label.
  f.AddDropped("/");  // a root has no label: the placeholder shows the path itself
  EXPECT_EQ(Labels(f), QStringList{"/|/"});
  f.AddDropped("/music/Jazz");
  EXPECT_EQ(Labels(f), (QStringList{"/|/", "Jazz|/music/Jazz"}));
}

// Load returns false when the file is missing and leaves every field as it was. A save then a load
// must bring back each field, including a folder that holds a semicolon. The file starts with the
// "[kestravaHEXC]" section and has a "ViewSmallIcon1.Checked=" key.
TEST(ExplorerSettings, RoundTripAndDefaults) {
  const QString file = test::tempDir() + "explorer.gex";
  TExplorerSettings none;
  none.LastFolder = "/kept";
  EXPECT_FALSE(none.Load(file));  // no file: the values stay
  EXPECT_EQ(none.LastFolder, "/kept");

  TExplorerSettings saved;
  saved.Favourites = {{"Rock and", "/music/Rock and Roll"}, {"Jazz", "/music/Jazz; live"}};
  saved.SearchHistory = {"needle", "Song = Band"};
  saved.LastFolder = "/music";
  saved.SpeedButtons = {false, true, false, false};
  saved.ViewItems = {false, true, false, false};
  ASSERT_TRUE(saved.Save(file));
  TExplorerSettings loaded;
  ASSERT_TRUE(loaded.Load(file));
  ASSERT_EQ(loaded.Favourites.size(), 2u);
  EXPECT_EQ(loaded.Favourites[1].Label, "Jazz");
  EXPECT_EQ(loaded.Favourites[1].Folder, "/music/Jazz; live");
  EXPECT_EQ(loaded.SearchHistory, saved.SearchHistory);
  EXPECT_EQ(loaded.LastFolder, "/music");
  EXPECT_EQ(loaded.SpeedButtons, saved.SpeedButtons);
  EXPECT_EQ(loaded.ViewItems, saved.ViewItems);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("[kestravaHEXC]")) << text.toStdString();
  EXPECT_TRUE(text.contains("ViewSmallIcon1.Checked=")) << text.toStdString();

  // An empty list comes back as the placeholder.
  saved.Favourites.clear();
  ASSERT_TRUE(saved.Save(file));
  ASSERT_TRUE(loaded.Load(file));
  ASSERT_EQ(loaded.Favourites.size(), 1u);
  EXPECT_TRUE(loaded.Favourites[0].Placeholder());
}

// NapsterSharedFolders reads "CurrentUser" under \Software\Napster, then the value names under
// that user's Shared key. Of five names stored there, only the first four come back. When nothing
// is stored, the call writes no registry file.
TEST(ExplorerSettings, NapsterFoldersComeFromTheRegistry) {
  const QString file = test::tempDir() + "registry.ini";
  Registry machine(Registry::Root::LocalMachine, file);
  EXPECT_EQ(NapsterSharedFolders(machine), QStringList{});
  EXPECT_FALSE(QFile::exists(file));  // reading created nothing
  ASSERT_TRUE(machine.OpenKey("\\Software\\Napster", true));
  machine.WriteString("CurrentUser", "kim");
  ASSERT_TRUE(machine.OpenKey("\\Software\\Napster\\kim\\Shared", true));
  for (const char* folder : {"/m/a", "/m/b", "/m/c", "/m/d", "/m/e"}) machine.WriteString(folder, "");
  machine.CloseKey();
  EXPECT_EQ(NapsterSharedFolders(machine), (QStringList{"/m/a", "/m/b", "/m/c", "/m/d"}));
}

// AddSearchHistory keeps at most six texts, oldest first. A text already present is not added
// again, so the second "a" leaves the first one where it was.
TEST(Favourites, SearchHistoryKeepsSix) {
  QStringList history;
  for (const char* t : {"a", "b", "a", "c", "d", "e", "f"}) AddSearchHistory(history, t);
  EXPECT_EQ(history, (QStringList{"a", "b", "c", "d", "e", "f"}));
  AddSearchHistory(history, "g");  // a seventh text pushes the oldest out
  EXPECT_EQ(history, (QStringList{"b", "c", "d", "e", "f", "g"}));
  AddSearchHistory(history, "G");  // only an exact equal is a repeat
  EXPECT_EQ(history.size(), 6);
  EXPECT_EQ(history.last(), "G");
}

}  // namespace
}  // namespace qv
