#include "tests/support/tabchain.h"

#include <QApplication>
#include <QRegion>
#include <QTest>
#include <QWidget>

namespace qv::test {

namespace {

// The control a user thinks of: a spin box, not its line edit.
QWidget* owner(QWidget* w) {
  while (w && w->parentWidget() && w->parentWidget()->focusProxy() == w) w = w->parentWidget();
  return w;
}

QString nameOf(const QWidget* w) {
  if (!w) return QStringLiteral("(none)");
  return w->objectName().isEmpty()
             ? QStringLiteral("(unnamed) %1").arg(QString::fromLatin1(w->metaObject()->className()))
             : w->objectName();
}

// What the control and its children paint where the user sees it, in its own coordinates.
// Qt's visible region is the part its parents do not clip and no opaque sibling above
// covers, less its opaque children; those children give their own part back.
QRegion shownRegion(const QWidget* w) {
  if (!w->isVisible()) return {};
  QRegion shown = w->visibleRegion();
  for (const QObject* o : w->children())
    if (const auto* child = qobject_cast<const QWidget*>(o); child && !child->isWindow())
      shown += shownRegion(child).translated(child->pos());
  return shown;
}

// Some part of the control's rectangle (its corner, for one of no size) lies inside its
// window's, whatever clips it on the way: a control the window keeps beyond its edges does
// not.
bool withinWindow(const QWidget* control) {
  const QWidget* window = control->window();
  const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
  return at.isEmpty() ? window->rect().contains(at.topLeft()) : at.intersects(window->rect());
}

}  // namespace

bool showsSomething(const QWidget* control) { return control && !shownRegion(control).isEmpty(); }

bool onScreen(const QWidget* control) {
  if (!control || !control->isVisible()) return false;
  QRect r = control->rect();
  const QWidget* w = control;
  while (!w->isWindow()) {
    const QWidget* parent = w->parentWidget();
    r = r.translated(w->pos()).intersected(parent->rect());
    if (r.isEmpty()) return false;
    w = parent;
  }
  return true;
}

TabWalk walkTabChain(QWidget* window, int maxStops) {
  TabWalk walk;
  auto focused = [] { return owner(QApplication::focusWidget()); };
  QWidget* current = focused();
  if (!current || current->window() != window) {
    walk.faults << QStringLiteral("the focus is not in the window (%1)").arg(nameOf(current));
    return walk;
  }
  QList<bool> visible;
  for (int i = 0; i < maxStops && current; ++i) {
    walk.stops << current;
    walk.names << nameOf(current);
    visible << onScreen(current);
    // The control that holds the focus (a spin box's editor, not the spin box) must show.
    if (withinWindow(current) && !showsSomething(QApplication::focusWidget())) {
      const QWidget* focus = QApplication::focusWidget();
      walk.faults << QStringLiteral("Tab stops on %1, which shows nothing (%2 at %3,%4, %5x%6 in the window)")
                         .arg(nameOf(current), QString::fromLatin1(focus->metaObject()->className()))
                         .arg(focus->mapTo(window, QPoint(0, 0)).x())
                         .arg(focus->mapTo(window, QPoint(0, 0)).y())
                         .arg(focus->width())
                         .arg(focus->height());
    }
    QWidget* next = current;
    for (int presses = 0; next == current && presses < 1000; ++presses) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      next = focused();
    }
    if (next == current) {
      walk.faults << QStringLiteral("Tab never leaves %1").arg(nameOf(current));
      break;
    }
    if (!next || next->window() != window) {
      walk.faults << QStringLiteral("Tab leaves the window after %1").arg(nameOf(current));
      break;
    }
    if (walk.stops.contains(next)) break;
    current = next;
  }
  // Round the cycle, the stops on screen must be one run and those off screen another;
  // wherever the walk started, more than two changes between the kinds means an off-screen
  // control stands between two on-screen ones.
  int changes = 0;
  for (qsizetype i = 0; i < visible.size(); ++i)
    if (visible[i] != visible[(i + 1) % visible.size()]) ++changes;
  if (changes > 2) {
    QStringList chain;
    for (qsizetype i = 0; i < walk.names.size(); ++i)
      chain << (visible[i] ? walk.names[i] : QStringLiteral("[%1]").arg(walk.names[i]));
    walk.faults << QStringLiteral("controls off screen (in brackets) come between controls on screen: %1")
                       .arg(chain.join(QStringLiteral(" > ")));
  }
  return walk;
}

}  // namespace qv::test
