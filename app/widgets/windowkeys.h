#pragma once
// The keyboard order of a window's controls. Several windows keep controls placed outside
// their visible area (lists and buttons the program uses as storage, or reached only by
// Tab), and a chain in creation order would start on those. The order here is what a
// keyboard user expects: the controls inside the window in reading order (row by row, left
// to right), then those outside it.
class QAbstractButton;
class QObject;
class QWidget;

namespace qv {

// Puts the window's Tab chain in that order. Compound controls (spin boxes, combo boxes,
// item views with their editors) keep their own inner order.
//
// The chain is a ring, so where the focus starts decides what Tab meets first. A window
// whose first controls in reading order may be disabled when it opens (and so skipped by
// the first focus) names its first focus: the window opens with the focus on that control
// and the chain starts there, the controls on screen before it in reading order following
// the others on screen, so that Tab from the first focus meets every control on screen
// before one outside.
void OrderTabChain(QWidget* window, QWidget* firstFocus = nullptr);

// Escape closes the window while the keyboard is in it, as it closes a dialog. For tool
// windows, which Qt leaves without that key.
void CloseOnEscape(QWidget* window);

// Return and Enter press the button while it has the focus, as Space does (Qt gives those
// keys to push buttons only).
void PressOnEnter(QAbstractButton* button);

// From now on, orders the chain of every window of the program each time it shows, so a
// window made later, or one whose controls moved, is ordered too. Qt's own dialogs (file,
// print, message boxes) keep their order. Idempotent.
void OrderTabChainsOfAllWindows(QObject* application);

// From now on, while a popup is open (a menu, a drop-down or completion list) the keys it
// works with are its own: a key without Ctrl, Alt or Meta goes to the popup and is no
// shortcut of the window beneath it. The Escape that closes a list never also closes
// the window, nor F4 toggles a command of the window. Idempotent.
void KeepKeysInPopups(QObject* application);

// From now on, a window of the program that has the keyboard when it closes hands it back
// to the window that was active when it opened (or, when that one is gone or hidden, to
// the window that opened that one), and to the window that holds the program modally
// when there is one. Without this the desktop decides: it may give the keyboard to
// another window of the program (the main window, where Escape ends the program) or to
// none, so that no key works until a click. A window that opens in its place keeps the
// keyboard. A window's popups (a completion list left open, say) close with it, and
// when the last popup closes the window the desktop gave the keyboard to meanwhile is
// the active one. Idempotent.
void ReturnActivationToOpeners(QObject* application);

}  // namespace qv
