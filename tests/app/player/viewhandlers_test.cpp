// The playlist view's handlers: selection, click, hot tracking, context menu, columns.
#include <gtest/gtest.h>

#include "app/player/playlistviewhandlers.h"
#include "tests/app/player/fake_playlist.h"

namespace qv {
namespace {

TEST(PlaylistView, SelectionActsOnTheSelectedItemOnly) {
  test::FakePlaylist list;
  list.setPaths({"/m/a.mp3", "/m/b.mp3"});
  // kColumnArtist indexes the columns list, and "[notag]" marks a row without tags.
  list.items[1].columns[kColumnArtist] = "[notag]";
  QString path = "unchanged";
  // An item with a normal artist starts the blink and writes its path into the out-parameter.
  EXPECT_EQ(SelectionChanged(list, 0, true, &path), Id3Blink::Start);
  EXPECT_EQ(path, "/m/a.mp3");
  // Leaving item 0 for item 1: the deselection of 0 neither moves the path nor the blink.
  EXPECT_EQ(SelectionChanged(list, 0, false, &path), Id3Blink::Unchanged);
  EXPECT_EQ(path, "/m/a.mp3");
  // The "[notag]" row stops the blink and still updates the path.
  EXPECT_EQ(SelectionChanged(list, 1, true, &path), Id3Blink::Stop);
  EXPECT_EQ(path, "/m/b.mp3");
  // An index past the rows changes neither the path nor the blink.
  EXPECT_EQ(SelectionChanged(list, 5, true, &path), Id3Blink::Unchanged);
  EXPECT_EQ(path, "/m/b.mp3");
}

TEST(PlaylistView, ClickPointsTheKnobWithTwoOrMoreItems) {
  VirtualAudioClock clock;
  test::FakePlaylist list;
  test::FakeView view;
  TPlayer player(list, view);
  player.setClock(&clock);
  player.KnobMode = KnobModes::Volume;
  list.setPaths({"/a.mp3"});
  list.select({0});
  // With one row, the click only switches multiple selection back on. Knob mode and knob value
  // (-1, the fake's initial value) stay as they were.
  list.multiSelect = false;
  PlaylistClicked(list, player, view);
  EXPECT_TRUE(list.multiSelect);
  EXPECT_EQ(player.KnobMode, KnobModes::Volume);
  EXPECT_EQ(view.knob, -1);
  list.setPaths({"/a.mp3", "/b.mp3", "/c.mp3"});
  list.select({1});
  PlaylistClicked(list, player, view);
  // With three rows, the knob goes to selection mode with range 0..Count()-1 and points at the
  // selected row.
  EXPECT_EQ(player.KnobMode, KnobModes::Selected);
  EXPECT_EQ(view.knobMin, 0);
  EXPECT_EQ(view.knobMax, 2);
  EXPECT_EQ(view.knob, 1);
}

TEST(PlaylistView, HotTrackText) {
  test::FakePlaylist list;
  list.setPaths({"/a.mp3", "/b.mp3"});
  list.items[1].caption.clear();
  EXPECT_EQ(HotTrackText(list, 0), "1. a.mp3");
  // An empty caption and an index past the rows both give the fallback text.
  EXPECT_EQ(HotTrackText(list, 1), "Memory-Loaded:");
  EXPECT_EQ(HotTrackText(list, 9), "Memory-Loaded:");
}

TEST(PlaylistView, PopupItems) {
  // The arguments are (item count, selected count).
  const PopupItems empty = PlaylistPopupItems(0, 0);
  EXPECT_FALSE(empty.DeleteSelectedFiles1 || empty.EditID31 || empty.ScanDecodeFile1 || empty.DigitalCompile1 ||
               empty.Normalize1);
  // On an empty list, Clearall2 is set and false.
  EXPECT_EQ(empty.Clearall2, false);
  const PopupItems none = PlaylistPopupItems(3, 0);
  EXPECT_FALSE(none.DeleteSelectedFiles1 || none.Normalize1);
  // With items but no selection, Clearall2 carries no value at all.
  EXPECT_FALSE(none.Clearall2.has_value());
  const PopupItems some = PlaylistPopupItems(3, 1);
  EXPECT_TRUE(some.DeleteSelectedFiles1 && some.EditID31 && some.ScanDecodeFile1 && some.DigitalCompile1 &&
              some.Normalize1);
  // With one or more selected, every entry is enabled and Clearall2 is true.
  EXPECT_EQ(some.Clearall2, true);
}

TEST(PlaylistView, ColumnToggles) {
  struct Case {
    // true tests ToggleArtistColumn, false tests ToggleTrackTimeColumn. `other` is the other
    // column's flag.
    bool artist;  // which toggle
    int flag, other;
    // Expected widths and minimums; {} means the field is left without a value.
    SectionWidths expect;
    int flagAfter;
  } cases[] = {
      {true, 0, 0, {293, {}, 0, 0, 60, 60}, 1},
      {true, 1, 0, {293, {}, {}, {}, 0, 0}, 0},
      {true, 0, 1, {233, 225, 59, 61, 60, 60}, 1},
      {true, 1, 1, {293, {}, {}, {}, 0, 0}, 0},
      {false, 0, 0, {293, {}, 59, 61, {}, {}}, 1},
      {false, 0, 1, {233, 225, 59, 61, 60, 60}, 1},
      {false, 1, 0, {352, {}, 0, 0, {}, {}}, 0},
      {false, 1, 1, {352, {}, 0, 0, {}, {}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.artist << c.flag << c.other);
    // The toggle flips the flag through the pointer: 0 becomes 1 when the column is shown, and 1
    // becomes 0 when it is hidden.
    int flag = c.flag;
    const SectionWidths w = c.artist ? ToggleArtistColumn(&flag, c.other) : ToggleTrackTimeColumn(&flag, c.other);
    EXPECT_EQ(flag, c.flagAfter);
    EXPECT_EQ(w.TitleWidth, c.expect.TitleWidth);
    EXPECT_EQ(w.TitleMin, c.expect.TitleMin);
    EXPECT_EQ(w.TimeWidth, c.expect.TimeWidth);
    EXPECT_EQ(w.TimeMin, c.expect.TimeMin);
    EXPECT_EQ(w.ArtistWidth, c.expect.ArtistWidth);
    EXPECT_EQ(w.ArtistMin, c.expect.ArtistMin);
  }
  // Hide the artist, then the time: title 352; show the artist again: title 293, artist 60.
  int artist = 1, time = 1;
  // The artist flag goes from 1 to 0.
  ToggleArtistColumn(&artist, time);
  // The time flag goes from 1 to 0, with the artist already hidden, giving title 352.
  EXPECT_EQ(ToggleTrackTimeColumn(&time, artist).TitleWidth, 352);
  const SectionWidths back = ToggleArtistColumn(&artist, time);
  EXPECT_EQ(back.TitleWidth, 293);
  EXPECT_EQ(back.ArtistWidth, 60);
  EXPECT_EQ(time, 0);
}

}  // namespace
}  // namespace qv
