/*
 * Helpers for the main window's playlist events. They read the list only through PlayerPlaylist
 * and check each item index against Count() first. Most return what to change instead of changing
 * controls; PlaylistClicked alone sets the player's knob mode and the view's knob. The column
 * toggles flip the caller's flag through its pointer and read the other column's flag to choose
 * the widths.
 */
#include "app/player/playlistviewhandlers.h"

namespace qv {

namespace {
bool valid(const PlayerPlaylist& list, int item) { return item >= 0 && item < list.Count(); }
}  // namespace

Id3Blink SelectionChanged(const PlayerPlaylist& list, int item, bool selected, QString* selectedPath) {
  // An invalid item or a deselection returns before selectedPath is written, so the caller's path
  // stays as it was.
  if (!selected || !valid(list, item)) return Id3Blink::Unchanged;
  *selectedPath = list.Column(item, kColumnPath);
  return list.Column(item, kColumnArtist) == kNoTag ? Id3Blink::Stop : Id3Blink::Start;
}

void PlaylistClicked(PlayerPlaylist& list, TPlayer& player, PlayerView& view) {
  list.SetMultiSelect(true);
  const int selected = list.SelectedIndex();
  const int count = list.Count();
  // Two items at least, so the knob scale 0..count-1 has a range: with five items and item 2
  // selected, the knob runs 0 to 4 and points at 2.
  if (list.SelectedCount() < 1 || count < 2 || !valid(list, selected)) return;
  player.KnobMode = KnobModes::Selected;
  view.setKnobScale(0, count - 1);
  view.setKnobValue(selected);
}

QString HotTrackText(const PlayerPlaylist& list, int item) {
  const QString caption = valid(list, item) ? list.Caption(item) : QString();
  return caption.isEmpty() ? QStringLiteral("Memory-Loaded:") : caption;
}

PopupItems PlaylistPopupItems(int count, int selectedCount) {
  PopupItems items;
  const bool on = count > 0 && selectedCount > 0;
  items.DeleteSelectedFiles1 = items.EditID31 = items.ScanDecodeFile1 = items.DigitalCompile1 = items.Normalize1 = on;
  // With items but none selected, Clearall2 stays empty and the menu item keeps its state.
  if (count == 0) items.Clearall2 = false;
  else if (on) items.Clearall2 = true;
  return items;
}

SectionWidths ToggleArtistColumn(int* artistShown, int trackTimeShown) {
  SectionWidths w;
  if (*artistShown == 0) {
    if (trackTimeShown == 0) {
      w.TitleWidth = 293;
      w.TimeMin = 0, w.TimeWidth = 0;
    } else {
      w.TitleMin = 225, w.TitleWidth = 233;
      w.TimeMin = 61, w.TimeWidth = 59;
    }
    w.ArtistMin = 60, w.ArtistWidth = 60;
    *artistShown = 1;
  } else {
    w.TitleWidth = 293;
    w.ArtistMin = 0, w.ArtistWidth = 0;
    *artistShown = 0;
  }
  return w;
}

SectionWidths ToggleTrackTimeColumn(int* trackTimeShown, int artistShown) {
  SectionWidths w;
  if (*trackTimeShown == 0) {
    if (artistShown == 0) {
      w.TitleWidth = 293;
    } else {
      w.TitleMin = 225, w.TitleWidth = 233;
      w.ArtistMin = 60, w.ArtistWidth = 60;
    }
    w.TimeMin = 61, w.TimeWidth = 59;
    *trackTimeShown = 1;
  } else {
    w.TimeMin = 0, w.TimeWidth = 0;
    w.TitleWidth = 352;
    *trackTimeShown = 0;
  }
  return w;
}

}  // namespace qv
