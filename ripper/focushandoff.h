#pragma once
// Where the focus goes when the control that has it is switched off. Qt hands it to the
// next control in the window's Tab chain that takes it; the main window's chain ends with
// the controls it keeps out of sight (the hidden track rows, "copy"), so from the last
// control on screen the focus would land where no focus mark shows, and the next Tab
// would go on among the hidden ones.
class QWidget;

// The next control after `from` in its window's Tab chain (the one before it, with
// next false) that the user sees and can use: shown, enabled, taking Tab, and some part
// of it within the window's visible area. None when there is no such control.
QWidget* NextControlOnScreen(QWidget* from, bool next);

// For a window's focusNextPrevChild: when the control with the focus is switched off,
// moves the focus to NextControlOnScreen and returns true; otherwise (a Tab, or no such
// control) returns false and leaves the move to Qt.
bool HandOnFocusOfSwitchedOffControl(QWidget* window, bool next);
