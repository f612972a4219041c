#include "app/mainwindow/playlistmodel.h"

#include <gtest/gtest.h>

#include "app/mainwindow/playlisttotals.h"
#include "app/mainwindow/timetext.h"

namespace {

TEST(PlaylistTimeText, Forms) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0:00.000"},           {225500, "3:45.500"},          {4380000, "73:00.000"},
      {4740000, "79:00.000"},    {5999999, "99:59.999"},        {6000000, "1:40:00.000"},
      {86399999, "23:59:59.999"},
      {86400000, "1:00:00:00.000"}, {90061001, "1:01:01:01.001"}, {-5, "0:00.000"},
  };
  for (auto [ms, text] : cases) EXPECT_EQ(TimeText(ms), text) << ms;
}

TEST(PlaylistTotals, AgainstBothCapacities) {
  struct Case {
    int64_t total;
    TCdrMode mode;
    int gauge1, gauge2;
    const char* label5;
  } cases[] = {
      {3000, TCdrMode::Min74, 3000, 3000, "DD74]-72:57.000"},
      {4380000, TCdrMode::Min74, 4380000, 4380000, "DD74]-0:00.000"},
      {4380001, TCdrMode::Min74, 4380000, 4380001, "DD74]-OVERTIME"},
      {4380000, TCdrMode::Min80, 4380000, 4380000, "DD80]-6:00.000"},
      {4500000, TCdrMode::Min80, 4380000, 4500000, "DD80]-4:00.000"},
      {4740001, TCdrMode::Min80, 4380000, 4740000, "DD80]-OVERTIME"},
      {0, TCdrMode::Min80, 0, 0, "DD80]-79:00.000"},
  };
  for (const Case& c : cases) {
    const TTotalsDisplay d = TotalsDisplay(c.total, 7, c.mode);
    EXPECT_EQ(d.Gauge1, c.gauge1) << c.total;
    EXPECT_EQ(d.Gauge2, c.gauge2) << c.total;
    EXPECT_EQ(d.Label5, c.label5) << c.total;
    EXPECT_EQ(d.Label3, "Total Tracks: 7");
    EXPECT_EQ(d.Label4, "GLTime- " + TimeText(c.total));
  }
}

TEST(PlaylistModel, CaptionNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"/music/a.mp3", "a"},
      {"/music/My.Song.mp3", "My.Song"},
      {"/music/noext", "noext"},
      {"/music/Artist: Song.mp3", "Artist: Song"},
      {"/music/back\\slash.mp3", "back\\slash"},
      {"C:\\Music\\My.Song.mp3", "My.Song"},
      {"D:track.mp3", "track"},
      {"\\\\server\\share\\x.y.mp3", "x.y"},
      {"relative.mp3", "relative"},
  };
  for (auto [path, name] : cases) EXPECT_EQ(TPlaylistModel::CaptionName(path), name) << path;
}

std::vector<TPlaylistItem> items(std::initializer_list<std::pair<const char*, int64_t>> tracks) {
  TPlaylistModel model;
  for (auto [path, ms] : tracks) model.AppendTrack("x", path, ms, "[notag]");
  return model.Items();
}

TEST(PlaylistModel, CaptionsIdsAndDeletes) {
  TPlaylistModel model;
  model.SetItems(items({{"/m/a.mp3", 1000}, {"/m/b.mp3", 2000}, {"/m/c.mp3", 3000}}));
  model.RenumberCaptions();
  ASSERT_EQ(model.Count(), 3);
  EXPECT_EQ(model.Item(0).Text, "1. a");
  EXPECT_EQ(model.Item(2).Text, "3. c");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(model.Item(i).Column(kColId), QString::number(i));
  EXPECT_EQ(model.Item(1).ColumnText, QStringList({"0:02.000", "[notag]", "/m/b.mp3", "2000", "1", ""}));

  // A delete marked by its own flag; a column 5 that says "delete" is only a path.
  model.EditItem(1, [](TPlaylistItem& it) { it.SetColumn(kColNormalized, "/work/delete.mp3"); });
  model.EditItem(0, [](TPlaylistItem& it) { it.DeleteMark = true; });
  EXPECT_EQ(model.DeleteMarked(), 1000);
  model.RenumberCaptions();
  ASSERT_EQ(model.Count(), 2);
  EXPECT_EQ(model.Item(0).Text, "1. b");
  EXPECT_EQ(model.Item(1).Text, "2. c");
  // The next identifier is one above the highest, never one already in use.
  model.AppendTrack("x", "/m/d.mp3", 500, "[notag]");
  EXPECT_EQ(model.Item(2).Column(kColId), "3");

  // A track left out of the total is not subtracted from it.
  model.EditItem(0, [](TPlaylistItem& it) {
    it.Counted = false;
    it.DeleteMark = true;
  });
  model.EditItem(2, [](TPlaylistItem& it) { it.DeleteMark = true; });
  EXPECT_EQ(model.DeleteMarked(), 500);
  EXPECT_EQ(model.Count(), 1);
  EXPECT_EQ(model.SumLengths(), 3000);
}

// The next identifier is kept from one append to the next (an import appends thousands),
// and still follows edits and deletes.
TEST(PlaylistModel, NextIdentifierFollowsEditsAndDeletes) {
  TPlaylistModel model;
  model.SetItems(items({{"/m/a.mp3", 1}, {"/m/b.mp3", 2}}));
  model.AppendTrack("c", "/m/c.mp3", 3, "[notag]");
  EXPECT_EQ(model.Item(2).Column(kColId), "2");
  model.EditItem(0, [](TPlaylistItem& it) { it.SetColumn(kColId, "10"); });
  model.AppendTrack("d", "/m/d.mp3", 4, "[notag]");
  EXPECT_EQ(model.Item(3).Column(kColId), "11");
  model.EditItem(0, [](TPlaylistItem& it) { it.DeleteMark = true; });
  model.EditItem(3, [](TPlaylistItem& it) { it.DeleteMark = true; });
  model.DeleteMarked();
  model.AppendTrack("e", "/m/e.mp3", 5, "[notag]");
  EXPECT_EQ(model.Item(2).Column(kColId), "3");
  model.Clear();
  model.AppendTrack("f", "/m/f.mp3", 6, "[notag]");
  EXPECT_EQ(model.Item(0).Column(kColId), "0");
}

TEST(PlaylistModel, MovesFindsAndSorts) {
  TPlaylistModel model;
  model.SetItems(items({{"/m/b.mp3", 1}, {"/m/a.mp3", 2}, {"/m/c.mp3", 3}}));
  EXPECT_FALSE(model.MoveItem(0, -1));
  EXPECT_FALSE(model.MoveItem(2, 3));
  EXPECT_TRUE(model.MoveItem(0, 2));
  EXPECT_EQ(model.Item(2).Column(kColPath), "/m/b.mp3");
  EXPECT_TRUE(model.MoveItem(2, 0));
  EXPECT_EQ(model.Item(0).Column(kColPath), "/m/b.mp3");
  // The last of several items with one identifier wins; none gives -1.
  model.EditItem(2, [](TPlaylistItem& it) { it.SetColumn(kColId, "0"); });
  EXPECT_EQ(model.FindItemById("0"), 2);
  EXPECT_EQ(model.FindItemById("9"), -1);

  model.EditItem(0, [](TPlaylistItem& it) { it.SetColumn(kColArtist, "Same"); });
  model.EditItem(1, [](TPlaylistItem& it) { it.SetColumn(kColArtist, "Same"); });
  model.EditItem(2, [](TPlaylistItem& it) { it.SetColumn(kColArtist, "Alpha"); });
  model.sort(TPlaylistModel::kSectionArtist, Qt::AscendingOrder);
  // Stable: the two "Same" keep their order.
  EXPECT_EQ(model.Item(0).Column(kColPath), "/m/c.mp3");
  EXPECT_EQ(model.Item(1).Column(kColPath), "/m/b.mp3");
  EXPECT_EQ(model.Item(2).Column(kColPath), "/m/a.mp3");
  model.sort(TPlaylistModel::kSectionTime, Qt::DescendingOrder);
  EXPECT_EQ(model.Item(0).Column(kColPath), "/m/c.mp3");
}

TEST(PlaylistModel, LengthsThatAreNotNumbersNameTheirTrack) {
  TPlaylistModel model;
  model.SetItems(items({{"/m/a.mp3", 1000}}));
  model.EditItem(0, [](TPlaylistItem& it) { it.SetColumn(kColLength, "12x"); });
  try {
    model.SumLengths();
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Track 1 has no valid length: \"12x\"");
  }
  // Every such track at once, in list order.
  model.SetItems(items({{"/m/a.mp3", 1000}, {"/m/b.mp3", 2000}, {"/m/c.mp3", 3000}, {"/m/d.mp3", 4000}}));
  for (int row : {0, 2, 3}) model.EditItem(row, [](TPlaylistItem& it) { it.SetColumn(kColLength, ""); });
  try {
    model.SumLengths();
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Track 1 has no valid length: \"\"\nTrack 3 has no valid length: \"\"\n"
                           "Track 4 has no valid length: \"\"");
  }
}

}  // namespace
