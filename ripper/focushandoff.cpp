#include "ripper/focushandoff.h"

#include <QWidget>

namespace {

// Some part of the control lies within its window's visible area, after every parent's
// clipping.
bool withinView(const QWidget* w) {
  QRect r = w->rect();
  for (const QWidget* c = w; !c->isWindow(); c = c->parentWidget()) {
    r = r.translated(c->pos()).intersected(c->parentWidget()->rect());
    if (r.isEmpty()) return false;
  }
  return true;
}

bool usable(const QWidget* w, const QWidget* window) {
  return w != window && w->window() == window && w->isVisibleTo(window) && w->isEnabled() &&
         (w->focusPolicy() & Qt::TabFocus) != 0 && !w->focusProxy() && withinView(w);
}

}  // namespace

QWidget* NextControlOnScreen(QWidget* from, bool next) {
  QWidget* window = from->window();
  // The chain is a ring; a broken one ends the walk as well.
  QWidget* w = from;
  for (int steps = 0; steps < 10000; ++steps) {
    w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == from) return nullptr;
    if (usable(w, window)) return w;
  }
  return nullptr;
}

bool HandOnFocusOfSwitchedOffControl(QWidget* window, bool next) {
  QWidget* from = window->focusWidget();
  // A control keeps no focus key events would reach while it is off: this is the move Qt
  // makes when it is switched off, not a Tab.
  if (!from || from->isEnabled()) return false;
  QWidget* to = NextControlOnScreen(from, next);
  if (!to) return false;
  to->setFocus(Qt::OtherFocusReason);
  return true;
}
