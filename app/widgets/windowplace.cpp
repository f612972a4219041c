#include "app/widgets/windowplace.h"

#include <QEvent>
#include <QList>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <initializer_list>

namespace qv {

namespace {

// Room the window manager's frame takes around a window (title bar and borders), for
// windows not yet shown, whose frame is not known.
constexpr int kTitleBar = 28;
constexpr int kBorder = 4;
constexpr int kGap = 6;

QRect screenArea(const QWidget* near) {
  QScreen* screen = near ? near->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The outer size the window will have with its frame.
QSize outerSize(const QWidget* window) {
  if (window->isVisible()) return window->frameGeometry().size();
  QSize inner = (window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint()).expandedTo(window->minimumSize());
  // A window whose layout asks for more than its size grows to that when it shows (one of
  // fixed size keeps the size it was given).
  if (window->minimumSize() != window->maximumSize()) inner = inner.expandedTo(window->minimumSizeHint());
  return {inner.width() + 2 * kBorder, inner.height() + kTitleBar + kBorder};
}

// The top left nearest `topLeft` at which a frame of `outer` size lies inside `area`.
QPoint inside(QPoint topLeft, QSize outer, const QRect& area) {
  return {std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
          std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()))};
}

// Moves the window so its frame's top left is `topLeft`, kept inside `area`.
void moveFrameTo(QWidget* window, QPoint topLeft, const QRect& area) {
  window->move(inside(topLeft, outerSize(window), area));
}

class FirstShowPlacer : public QObject {
 public:
  explicit FirstShowPlacer(QWidget* window) : QObject(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      PlaceOnOwner(static_cast<QWidget*>(watched));
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }
};

}  // namespace

void ShowActive(QWidget* window) {
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

void PlaceOnOwnerWhenFirstShown(QWidget* window) {
  if (window) new FirstShowPlacer(window);
}

void PlaceOnOwner(QWidget* window, const QWidget* owner) {
  if (!window) return;
  if (!owner) owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  const QRect area = screenArea(owner && owner->isVisible() ? owner : window);
  const QRect around = owner && owner->isVisible() ? owner->frameGeometry() : area;
  const QSize outer = outerSize(window);
  moveFrameTo(window, around.center() - QPoint(outer.width() / 2, outer.height() / 2), area);
}

void PlaceBesideOwner(QWidget* owner, std::initializer_list<QWidget*> windows) {
  if (!owner) return;
  const QRect area = screenArea(owner);
  // Each window takes the first place below, right of, left of or above a window already
  // placed (the owner first) that the screen holds whole and that covers none of them.
  // Where there is none, it goes to the owner's right, pushed in from the screen's edge:
  // over part of the owner, but above it, as a tool window stays.
  // Until the window manager has framed the owner its frame is the window itself. The
  // manager then puts the frame where the window was and the window inside it, lower
  // by the title bar: that frame is assumed, or the window below would slide under it.
  QRect frame = owner->frameGeometry();
  if (frame == owner->geometry()) frame = QRect(owner->pos(), owner->size() + QSize(2 * kBorder, kTitleBar + kBorder));
  QList<QRect> taken = {frame};
  for (QWidget* w : windows) {
    if (!w) continue;
    const QSize outer = outerSize(w);
    QPoint at(taken.front().right() + 1 + kGap, taken.front().top());
    bool found = false;
    for (qsizetype i = 0; i < taken.size() && !found; ++i) {
      const QRect r = taken[i];
      for (const QPoint p : {QPoint(r.left(), r.bottom() + 1 + kGap), QPoint(r.right() + 1 + kGap, r.top()),
                             QPoint(r.left() - outer.width() - kGap, r.top()),
                             QPoint(r.left(), r.top() - outer.height() - kGap)}) {
        // Pushed inside the screen first: a side that lies partly off it may still have room.
        const QPoint in = inside(p, outer, area);
        const QRect candidate(in, outer);
        if (!area.contains(candidate)) continue;
        if (std::any_of(taken.begin(), taken.end(), [&](const QRect& t) { return t.intersects(candidate); })) continue;
        at = in;
        found = true;
        break;
      }
    }
    moveFrameTo(w, at, area);
    taken << QRect(w->pos(), outer);
  }
}

}  // namespace qv
