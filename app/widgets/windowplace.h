#pragma once
// Where a secondary window first appears: centred on the window that owns it, or beside
// it, and always inside the screen's free area. A window manager places a window that
// names no position wherever it likes (often the desktop's top left corner, away from
// the window the user works in), so every secondary window names one before it shows.
#include <initializer_list>

class QWidget;

namespace qv {

// Centres `window` (a top-level window not yet shown) on its owner's window; without an
// owner, on the screen.
void PlaceOnOwner(QWidget* window);
// Centres the window on its owner the first time it shows, whichever command shows it;
// later it opens where the user left it.
void PlaceOnOwnerWhenFirstShown(QWidget* window);
// Shows the window in front and gives it the keyboard: a window manager leaves a tool
// window it maps behind the window the user works in, without the focus.
void ShowActive(QWidget* window);
// Puts the tool windows beside the owner, one below the other in the order given: to its
// right, left, below or above it, wherever they fit whole (else to its right, over part
// of it).
void PlaceBesideOwner(QWidget* owner, std::initializer_list<QWidget*> windows);

}  // namespace qv
