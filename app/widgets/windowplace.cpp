#include "app/widgets/windowplace.h"

#include <QEvent>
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
  const QSize inner = window->testAttribute(Qt::WA_Resized) ? window->size()
                                                            : window->sizeHint().expandedTo(window->minimumSize());
  return {inner.width() + 2 * kBorder, inner.height() + kTitleBar + kBorder};
}

// Moves the window so its frame's top left is `topLeft`, kept inside `area`.
void moveFrameTo(QWidget* window, QPoint topLeft, const QRect& area) {
  const QSize outer = outerSize(window);
  topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
  topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
  window->move(topLeft);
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

void PlaceOnOwner(QWidget* window) {
  if (!window) return;
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  const QRect area = screenArea(owner && owner->isVisible() ? owner : window);
  const QRect around = owner && owner->isVisible() ? owner->frameGeometry() : area;
  const QSize outer = outerSize(window);
  moveFrameTo(window, around.center() - QPoint(outer.width() / 2, outer.height() / 2), area);
}

void PlaceBesideOwner(QWidget* owner, std::initializer_list<QWidget*> windows) {
  if (!owner) return;
  const QRect area = screenArea(owner);
  const QRect frame = owner->frameGeometry();
  int widest = 0, total = 0;
  for (QWidget* w : windows) {
    if (!w) continue;
    widest = std::max(widest, outerSize(w).width());
    total += outerSize(w).height() + kGap;
  }
  const QSize block(widest, std::max(0, total - kGap));
  // Right, left, below, above: the first side where the windows fit whole. Where none
  // does, to the right, pushed in from the screen's edge: over part of the owner, but
  // above it, as a tool window stays.
  const QPoint sides[] = {
      {frame.right() + 1 + kGap, frame.top()},
      {frame.left() - kGap - block.width(), frame.top()},
      {frame.left(), frame.bottom() + 1 + kGap},
      {frame.left(), frame.top() - kGap - block.height()},
  };
  QPoint at = sides[0];
  for (const QPoint& side : sides)
    if (area.contains(QRect(side, block))) {
      at = side;
      break;
    }
  at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - block.width())));
  int y = at.y();
  for (QWidget* w : windows) {
    if (!w) continue;
    moveFrameTo(w, {at.x(), y}, area);
    y += outerSize(w).height() + kGap;
  }
}

}  // namespace qv
