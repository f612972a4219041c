// The MP3 explorer's favourites and search history.
#include "app/tools/favourites.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

QStringList Labels(const TFavourites& f) {
  QStringList out;
  for (const TFavourite& i : f.Items) out << i.Label + "|" + i.Folder;
  return out;
}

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
  f.Delete(5);  // nothing selected
  f.Add("/music/Blues");
  EXPECT_EQ(Labels(f), QStringList{"Blues|/music/Blues"});
}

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
