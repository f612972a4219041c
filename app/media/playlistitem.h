#pragma once
// One item of the playlist as the playlist files store it: the caption, the six column
// texts (time text, artist, path, length in ms, identifier, normalized copy) and the
// display fields of the list control's item record, which a file carries and a save
// writes back unchanged.
#include <QString>
#include <QStringList>
#include <cstdint>

// Playlist column indexes.
enum TPlaylistColumn : int {
  kColTime = 0,
  kColArtist = 1,
  kColPath = 2,
  kColLength = 3,
  kColId = 4,
  kColNormalized = 5,
  kPlaylistColumns = 6,
};

// Item images of the playlist.
enum TPlaylistImage : int32_t {
  kImageNone = -1,
  kImagePlaying = 0,
  kImageBlink = 1,
  kImageIdle = 3,
};

struct TPlaylistItem {
  // State word bits as stored.
  static constexpr uint16_t kStateFocused = 1u << 1;
  static constexpr uint16_t kStateSelected = 1u << 2;
  static constexpr uint16_t kStateExpanded = 1u << 7;

  QString Text;
  uint16_t State = 0;
  int32_t ImageIndex = -1;
  int32_t StateImageIndex = -1;
  bool ForceButtons = false;
  uint32_t Color = 0;
  uint32_t RowBkColor = 0;
  uint32_t BkColor = 0;
  bool ParentColors = true;
  bool ParentStyle = true;
  bool CheckBoxEnabled = true;
  uint8_t CheckBoxState = 0;  // 0 unchecked, 1 checked, 2 grayed
  bool ShowCheckBox = false;
  uint8_t CheckBoxType = 0;  // 0 check box, 1 three-state, 2 radio button
  int32_t ImageIndex2 = -1;
  int32_t StateImageIndex2 = -1;
  bool Enabled = true;
  bool Hidden = false;
  bool UseBkColor = true;
  bool Multiline = false;
  bool OwnerHeight = true;
  int32_t Height = 0;
  bool SuppressLines = false;
  bool IsHTML = false;
  QString Hint;
  QStringList ColumnText;

  // Run-time state, never stored.
  // Marked by a delete command for removal.
  bool DeleteMark = false;
  // Its length is part of the playlist total (a load leaves tracks with missing files out).
  bool Counted = true;

  // A column text, empty when the item has fewer columns (a foreign or damaged file).
  QString Column(int index) const { return index < ColumnText.size() ? ColumnText.at(index) : QString(); }
  void SetColumn(int index, const QString& text) {
    while (ColumnText.size() <= index) ColumnText.append(QString());
    ColumnText[index] = text;
  }
};

// The display flags the list control derives from a stored state word.
uint16_t ConvertOldItemFlags(uint16_t state);
