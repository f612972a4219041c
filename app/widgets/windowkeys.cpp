#include "app/widgets/windowkeys.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QRect>
#include <QScrollArea>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

namespace qv {

namespace {

bool takesTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; }

// Qt's own dialogs order their controls themselves.
bool ordersItself(const QWidget* window) {
  for (const char* cls : {"QFileDialog", "QMessageBox", "QPrintDialog", "QPageSetupDialog", "QPrintPreviewDialog",
                          "QColorDialog", "QFontDialog", "QInputDialog", "QProgressDialog", "QErrorMessage", "QWizard"})
    if (window->inherits(cls)) return true;
  return false;
}

// A control whose inner controls Qt moves with it: its focus goes to one of its children
// (spin box, combo box). An item view is none: the editors in its rows follow it only
// where the chain puts them.
bool compound(const QWidget* w) {
  const QWidget* proxy = w->focusProxy();
  return proxy && w->isAncestorOf(proxy);
}

// A control the chain orders as one stop: it takes Tab and no control around it does (a
// scroll area only frames its contents).
bool outermost(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (takesTab(p) && !qobject_cast<const QScrollArea*>(p)) return false;
  return true;
}

// The control's rectangle in the window, clipped by every parent; empty when the window
// keeps it outside what it shows.
QRect shownPart(const QWidget* w, const QWidget* window) {
  QRect r = w->rect();
  for (const QWidget* c = w; c != window; c = c->parentWidget()) {
    r = r.translated(c->pos()).intersected(c->parentWidget()->rect());
    if (r.isEmpty()) return {};
  }
  return r;
}

struct Stop {
  QWidget* w;
  QRect at;
};

// Row by row, each row left to right. A row is the controls that start above the bottom of
// every control already in it, so a tall list beside a column of buttons shares a row with
// the first button only.
void readingOrder(QList<Stop>& stops) {
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.at.top() < b.at.top(); });
  for (qsizetype start = 0; start < stops.size();) {
    int bottom = stops[start].at.bottom();
    qsizetype end = start + 1;
    while (end < stops.size() && stops[end].at.top() <= bottom) {
      bottom = std::min(bottom, stops[end].at.bottom());
      ++end;
    }
    std::stable_sort(stops.begin() + start, stops.begin() + end,
                     [](const Stop& a, const Stop& b) { return a.at.left() < b.at.left(); });
    start = end;
  }
}

class ChainOrderer : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) OrderTabChain(w);
    }
    return false;
  }
};

}  // namespace

void OrderTabChain(QWidget* window, QWidget* firstFocus) {
  if (!window || ordersItself(window)) return;
  // The chain as it stands: every control keeps the inner controls that follow it.
  QList<QWidget*> chain;
  for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
    if (w->window() == window && takesTab(w)) chain << w;
  QList<Stop> inside;
  QList<QWidget*> outside;
  for (QWidget* w : std::as_const(chain)) {
    if (!outermost(w, window)) continue;
    const QRect at = shownPart(w, window);
    if (at.isEmpty()) outside << w;
    else inside << Stop{w, at};
  }
  readingOrder(inside);
  if (firstFocus) {
    const auto at = std::find_if(inside.begin(), inside.end(),
                                 [&](const Stop& s) { return s.w == firstFocus || s.w->isAncestorOf(firstFocus); });
    if (at != inside.end()) std::rotate(inside.begin(), at, inside.end());
  }
  QList<QWidget*> order;
  // Inside a compound control only the control itself: Qt keeps its parts with it.
  auto insideCompound = [&](const QWidget* x, const QWidget* below) {
    for (const QWidget* p = x->parentWidget(); p && p != below; p = p->parentWidget())
      if (compound(p)) return true;
    return false;
  };
  auto add = [&](QWidget* w) {
    order << w;
    if (compound(w)) return;
    for (QWidget* inner : std::as_const(chain))
      if (w->isAncestorOf(inner) && !insideCompound(inner, w)) order << inner;
  };
  for (const Stop& s : std::as_const(inside)) add(s.w);
  for (QWidget* w : std::as_const(outside)) add(w);
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  // Before the window shows, this only marks the control: the focus goes there when the
  // window first becomes active.
  if (firstFocus) firstFocus->setFocus(Qt::OtherFocusReason);
}

void CloseOnEscape(QWidget* window) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_Escape), window, window, &QWidget::close);
  key->setObjectName(QStringLiteral("CloseOnEscape"));
}

void OrderTabChainsOfAllWindows(QObject* application) {
  static const QString kName = QStringLiteral("qv_tab_chain_orderer");
  if (!application || application->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
  auto* orderer = new ChainOrderer(application);
  orderer->setObjectName(kName);
  application->installEventFilter(orderer);
}

}  // namespace qv
