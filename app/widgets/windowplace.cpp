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
  int x;
  int y = frame.top();
  if (frame.right() + kGap + widest <= area.right()) x = frame.right() + 1 + kGap;
  else if (frame.left() - kGap - widest >= area.left()) x = frame.left() - kGap - widest;
  else {
    // No room on either side: along the owner's lower edge, over it.
    x = frame.left();
    y = std::max(area.top(), frame.bottom() - total);
  }
  for (QWidget* w : windows) {
    if (!w) continue;
    moveFrameTo(w, {x, y}, area);
    y += outerSize(w).height() + kGap;
  }
}

}  // namespace qv
