#pragma once
// What the player needs of the playlist control. The main window implements it over its
// list; the player checks every index against Count() before it asks, so an
// implementation may assume indexes inside the list.
#include <QString>

namespace qv {

// Image indexes of the playlist's items.
enum PlaylistImage { kImagePlaying = 0, kImageBlink = 1, kImageIdle = 3 };
// The item columns the player reads.
enum PlaylistColumn { kColumnTime = 0, kColumnArtist = 1, kColumnPath = 2, kColumnIdentifier = 4 };

class PlayerPlaylist {
 public:
  virtual ~PlayerPlaylist() = default;
  virtual int Count() const = 0;
  // The item the control reports as selected (the first of several), -1 when none.
  virtual int SelectedIndex() const = 0;
  virtual int SelectedCount() const = 0;
  virtual QString Caption(int item) const = 0;
  virtual QString Column(int item, int column) const = 0;
  virtual int ImageIndex(int item) const = 0;
  virtual void SetImageIndex(int item, int image) = 0;
  virtual void SetSelected(int item, bool selected) = 0;
  virtual void DeselectAll() = 0;
  // The focused item; with multiple selection off this makes it the only selected one.
  virtual void SetFocused(int item) = 0;
  virtual void SetMultiSelect(bool on) = 0;
};

}  // namespace qv
