#pragma once
// The playlist view's small handlers that change no playlist data: the selected path for
// the ID3 windows and the ID3 button's blink, the knob following a click, the status
// texts, the context menu's enabled items and the artist and track time columns. The
// main window calls them from its list's events and applies what they return.
#include <QString>
#include <optional>

#include "app/player/player.h"
#include "app/player/playerplaylist.h"
#include "app/player/playerview.h"

namespace qv {

inline const QString kStatusMemoryLoaded = QStringLiteral("Memory- Loaded");
inline const QString kNoTag = QStringLiteral("[notag]");

// What the selection change asks of the ID3 button.
enum class Id3Blink { Unchanged, Stop, Start };

// mainlistItemSelectedChange: only an item that became selected counts; a deselection
// changes nothing (it must not point the ID3 windows at the item being left).
Id3Blink SelectionChanged(const PlayerPlaylist& list, int item, bool selected, QString* selectedPath);

// mainlistClick: multiple selection on; with a selection and two or more items the knob
// selects tracks and points at the selected one.
void PlaylistClicked(PlayerPlaylist& list, TPlayer& player, PlayerView& view);

// mainlistHotTrack: the status text for the hot item.
QString HotTrackText(const PlayerPlaylist& list, int item);

// PopupMenu20001Popup: the enabled state of DeleteSelectedFiles1, Clearall2 (empty when it
// keeps its state), EditID31, ScanDecodeFile1, DigitalCompile1 and Normalize1.
struct PopupItems {
  bool DeleteSelectedFiles1 = false;
  std::optional<bool> Clearall2;
  bool EditID31 = false, ScanDecodeFile1 = false, DigitalCompile1 = false, Normalize1 = false;
};
PopupItems PlaylistPopupItems(int count, int selectedCount);

// The header sections' widths after a column toggle; an empty value keeps the section's.
struct SectionWidths {
  std::optional<int> TitleWidth, TitleMin, TimeWidth, TimeMin, ArtistWidth, ArtistMin;
};
// Tmaster.ToggleArtistColumn and Tmaster.ToggleTrackTimeColumn: flip the flag (1 shown,
// 0 hidden) and give the widths to set.
SectionWidths ToggleArtistColumn(int* artistShown, int trackTimeShown);
SectionWidths ToggleTrackTimeColumn(int* trackTimeShown, int artistShown);

}  // namespace qv
