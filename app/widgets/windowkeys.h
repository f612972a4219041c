#pragma once
// The keyboard order of a window's controls. Several windows keep controls placed outside
// their visible area (lists and buttons the program uses as storage, or reached only by
// Tab), and a chain in creation order would start on those. The order here is what a
// keyboard user expects: the controls inside the window in reading order (row by row, left
// to right), then those outside it.
class QObject;
class QWidget;

namespace qv {

// Puts the window's Tab chain in that order. Compound controls (spin boxes, combo boxes,
// item views with their editors) keep their own inner order.
void OrderTabChain(QWidget* window);

// Escape closes the window while the keyboard is in it, as it closes a dialog. For tool
// windows, which Qt leaves without that key.
void CloseOnEscape(QWidget* window);

// From now on, orders the chain of every window of the program each time it shows, so a
// window made later, or one whose controls moved, is ordered too. Qt's own dialogs (file,
// print, message boxes) keep their order. Idempotent.
void OrderTabChainsOfAllWindows(QObject* application);

}  // namespace qv
