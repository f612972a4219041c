#include "app/mainwindow/masterlayout.h"

#include <QHash>
#include <QPushButton>

namespace qv::masterlayout {

namespace {

// The window in four regions under the menu bar, with the status bar along the bottom:
// - the playlist on the left, down to the settings grid;
// - the right-hand column beside the playlist: the disc time, editing the list, the banks,
//   making discs, the exports and the tools, one row each;
// - under the grid, the playlist's own buttons;
// - beside the grid, the player: time and title, position, transport, meters and knob.
// Rows are 24 high with 4 pixels between them; the column starts at x 376 and is 228 wide.
// The playlist is as wide as its three columns with the frame and the scroll bar.
struct Slot {
  const char* name;
  QRect at;
};

constexpr int kColumn = 376;
constexpr int kDeck = 212;  // the player's left half
constexpr int kMeters = 410;  // the player's right half

const Slot kSlots[] = {
    {"MainMenu", {0, 0, 608, 24}},
    {"mainlist", {0, 26, 370, 314}},
    {"dxInspector1", {-1, 344, 207, 105}},
    {"ElStatusBar1", {0, 512, 608, 22}},

    // The disc time: the CD-R mode, both capacities and the totals.
    {"ExplorerButton1", {kColumn, 28, 228, 24}},
    {"Label74", {kColumn, 56, 78, 16}},
    {"Gauge1", {kColumn + 80, 57, 148, 14}},
    {"Label80", {kColumn, 74, 78, 16}},
    {"Gauge2", {kColumn + 80, 75, 148, 14}},
    {"label5", {kColumn, 94, 228, 16}},
    {"Label3", {kColumn, 110, 228, 16}},
    {"Label4", {kColumn, 126, 228, 16}},
    // Editing the list.
    {"ImgBtn4", {kColumn, 148, 74, 24}},
    {"DFWImageButton6", {kColumn + 77, 148, 74, 24}},
    {"DFWImageButton9", {kColumn + 154, 148, 74, 24}},
    // The four banks and their assign window.
    {"DFWImageButton1", {kColumn, 176, 40, 24}},
    {"DFWImageButton2", {kColumn + 44, 176, 40, 24}},
    {"DFWImageButton3", {kColumn + 88, 176, 40, 24}},
    {"DFWImageButton4", {kColumn + 132, 176, 40, 24}},
    {"DFWImageButton10", {kColumn + 176, 176, 52, 24}},
    // Making discs.
    {"DFWImageButton25", {kColumn, 204, 112, 24}},
    {"DFWImageButton21", {kColumn + 116, 204, 112, 24}},
    {"FlatButton4", {kColumn, 232, 228, 24}},
    // The exports and the cover.
    {"ImageButton4", {kColumn, 260, 54, 24}},
    {"ImageButton2", {kColumn + 58, 260, 54, 24}},
    {"ImageButton3", {kColumn + 116, 260, 54, 24}},
    {"ImageButton1", {kColumn + 174, 260, 54, 24}},
    {"FlatButton5", {kColumn, 288, 132, 24}},
    {"ImgBtn2", {kColumn + 136, 288, 92, 24}},
    // The tools.
    {"DFWImageButton15", {kColumn, 316, 50, 24}},
    {"FlatButton6", {kColumn + 54, 316, 62, 24}},
    {"ImageButton13xz", {kColumn + 120, 316, 40, 24}},
    {"FlatButton8", {kColumn + 164, 316, 64, 24}},

    // Under the grid: filling and saving the list, its columns and its tag button.
    {"FlatButton3", {2, 454, 116, 24}},
    {"ImgBtn5", {122, 454, 82, 24}},
    {"DFWImageButton5", {2, 482, 64, 24}},
    {"DFWImageButton8", {70, 482, 64, 24}},
    {"id3but", {138, 482, 66, 24}},

    // The player, left half: time, track data, title, position, transport, displays.
    {"quorvanex", {kDeck, 346, 192, 24}},
    {"Label7", {kDeck, 374, 94, 16}},
    {"Label8", {kDeck + 98, 374, 94, 16}},
    {"ALScrollingText1", {kDeck, 394, 192, 18}},
    {"MMSliderx1", {kDeck, 418, 192, 22}},
    {"DFWImageButton12", {kDeck, 448, 36, 28}},
    {"DFWImageButton11", {kDeck + 39, 448, 36, 28}},
    {"DFWImageButton16", {kDeck + 78, 448, 36, 28}},
    {"DFWImageButton14", {kDeck + 117, 448, 36, 28}},
    {"DFWImageButton13", {kDeck + 156, 448, 36, 28}},
    {"ImageButton5", {kDeck, 482, 94, 24}},
    {"DFWImageButton17", {kDeck + 98, 482, 94, 24}},
    // Right half: the meters and the spectrum, the knob with its two modes, the tool windows.
    {"MMLevel2", {kMeters, 346, 10, 100}},
    {"MMLevel1", {kMeters + 12, 346, 10, 100}},
    {"MMSpectrum1", {kMeters + 26, 346, 168, 100}},
    {"Knob1", {kMeters, 452, 54, 54}},
    {"ImgBtn1", {kMeters + 60, 454, 60, 24}},
    {"ImgBtn3", {kMeters + 60, 482, 60, 24}},
    {"ImageButton8", {kMeters + 126, 454, 68, 24}},
    {"FlatButton9", {kMeters + 126, 482, 68, 24}},
};

}  // namespace

QRect PlaceOf(const QString& name) {
  static const QHash<QString, QRect> table = [] {
    QHash<QString, QRect> t;
    for (const Slot& slot : kSlots) t.insert(QLatin1String(slot.name), slot.at);
    return t;
  }();
  return table.value(name);
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = Place(new QPushButton(text, parent), name);
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

}  // namespace qv::masterlayout
