#pragma once
// Where a secondary window first appears: centred on the window that owns it, or beside
// it, and always inside the screen's free area. A window manager places a window that
// names no position wherever it likes (often the desktop's top left corner, away from
// the window the user works in), so every secondary window names one before it shows.
#include <initializer_list>

class QWidget;

namespace qv {

// Centres `window` (a top-level window not yet shown) on `owner`, by default the window
// of its parent; without an owner, on the screen.
void PlaceOnOwner(QWidget* window, const QWidget* owner = nullptr);
// Centres the window on its owner the first time it shows, whichever command shows it;
// later it opens where the user left it.
void PlaceOnOwnerWhenFirstShown(QWidget* window);
// Shows the window in front and gives it the keyboard: a window manager leaves a tool
// window it maps behind the window the user works in, without the focus.
void ShowActive(QWidget* window);
// Puts the tool windows beside the owner in the order given, each below, right of, left
// of or above the owner or a window placed before it, wherever it fits whole without
// covering another (else to the owner's right, over part of it).
void PlaceBesideOwner(QWidget* owner, std::initializer_list<QWidget*> windows);

}  // namespace qv
