#pragma once
// Escape in an engine window that is no dialog closes it, as Escape closes a dialog. The
// key reaches the window only when nothing in it took the key (an open editor of a
// list, a drop-down list), so it never closes the window behind what Escape closed.
#include <QKeyEvent>
#include <QWidget>

// True when the key was Escape and the window was asked to close.
inline bool CloseOnEscapeKey(QWidget* window, const QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  window->close();
  return true;
}
