#include "app/widgets/windowkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <QWindow>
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

class EnterPresses : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
      return false;
    static_cast<QAbstractButton*>(watched)->animateClick();
    return true;
  }
};

// A window of its own that takes the keyboard: not a menu, tip or splash picture.
bool takesKeyboard(const QWidget* w) {
  if (!w->isWindow()) return false;
  switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return false;
    default: return true;
  }
}

// The window a popup belongs to: a menu's or drop-down list's parent window, a completion
// list's control (the list has no parent; the control it completes is its focus proxy).
QWidget* ownerOfPopup(const QWidget* popup) {
  if (const QWidget* parent = popup->parentWidget()) return parent->window();
  if (const QWidget* control = popup->focusProxy()) return control->window();
  return nullptr;
}

class ActivationKeeper : public QObject {
 public:
  explicit ActivationKeeper(QObject* application) : QObject(application) {
    if (auto* gui = qobject_cast<QGuiApplication*>(application))
      connect(gui, &QGuiApplication::focusWindowChanged, this, &ActivationKeeper::keyboardMoved);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || event->spontaneous() ||
        !watched->isWidgetType())
      return false;
    auto* window = static_cast<QWidget*>(watched);
    if (window->isWindow() && window->windowType() == Qt::Popup && event->type() == QEvent::Hide) popupClosed(window);
    if (!takesKeyboard(window)) return false;
    if (event->type() == QEvent::Show) {
      opened(window);
    } else {
      closePopupsOf(window);
      // The window had the keyboard, or the desktop had not moved it there yet from the
      // window it was opened from (it may still do so, to a window that is gone by then).
      if (hasKeyboard(window) || hasKeyboard(openers_.value(window))) closed(window);
    }
    return false;
  }

 private:
  void opened(QWidget* window) {
    ++shows_;
    QWidget* opener = QApplication::activeWindow();
    if (!opener || opener == window) opener = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!openers_.contains(window))
      connect(window, &QObject::destroyed, this, [this, window] { openers_.remove(window); });
    openers_[window] = opener;
  }

  // The window of the program that last had the keyboard; none once the user went to
  // another program. A menu or a completion list that takes it for a while does not
  // count: the keyboard goes back to its window, and the desktop may report the list as
  // focused still when its window closes.
  void keyboardMoved(QWindow* focus) {
    QWidget* owner = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (focus && w->windowHandle() == focus) owner = w;
    if (owner && !takesKeyboard(owner)) return;
    keyboard_ = owner;
  }

  // The desktop reports the loss of the keyboard later: at the hide the window that goes
  // still holds it.
  bool hasKeyboard(const QWidget* window) const {
    if (!window) return false;
    if (keyboard_ == window) return true;
    const QWindow* handle = window->windowHandle();
    for (const QWindow* w = QGuiApplication::focusWindow(); handle && w; w = w->parent())
      if (w == handle) return true;
    return false;
  }

  // A window that goes takes its popups with it. A file dialog accepted by Return while
  // its completion list is open would leave the list standing over the next window,
  // holding the keyboard; or, as the dialog is freed, the list goes while the desktop
  // moves the keyboard on, and Qt, still in the list's keeping, never takes the
  // keyboard's move to the next window: no window of the program is active, and no key
  // works until the user switches windows. Closed here, as the window hides, no popup
  // is open when the desktop moves the keyboard.
  static void closePopupsOf(const QWidget* window) {
    for (int guard = 0; guard < 16; ++guard) {
      QWidget* popup = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Popup && ownerOfPopup(w) == window) popup = w;
      if (!popup) return;
      popup->hide();
    }
  }

  // While a popup is open Qt passes over the desktop's moves of the keyboard: when the last
  // one closes with no window active, the window the desktop gave the keyboard to
  // meanwhile becomes the active one, else the window the popup belonged to.
  void popupClosed(const QWidget* popup) {
    QTimer::singleShot(0, this, [owner = QPointer<QWidget>(ownerOfPopup(popup))] {
      if (QApplication::activePopupWidget() || QApplication::activeWindow()) return;
      QWidget* target = nullptr;
      const QWindow* focus = QGuiApplication::focusWindow();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (focus && w->windowHandle() == focus) target = w;
      if (!target || !target->isVisible() || !takesKeyboard(target)) target = owner;
      if (target && target->isVisible() && takesKeyboard(target)) QApplication::setActiveWindow(target);
    });
  }

  void closed(QWidget* window) {
    // After the hide is done, and only if no window showed meanwhile: a command that closes
    // one window to open the next leaves the keyboard with the next.
    QTimer::singleShot(0, this, [this, opener = openers_.value(window), shows = shows_] {
      if (shows != shows_) return;
      if (QWidget* target = heir(opener); target && QApplication::activeWindow() != target) target->activateWindow();
    });
  }

  // The nearest window up the chain of openers that is shown; a modal window holding it
  // takes its place.
  QWidget* heir(QWidget* opener) const {
    QWidget* target = opener;
    for (int depth = 0; target && (!target->isVisible() || target->isMinimized()) && depth < 64; ++depth)
      target = openers_.value(target);
    if (target && (!target->isVisible() || target->isMinimized())) target = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && !ownedBy(target, modal)) target = modal;
    return target;
  }

  // The window is `owner` or one of the windows it owns.
  static bool ownedBy(const QWidget* window, const QWidget* owner) {
    for (const QWidget* w = window; w; w = w->parentWidget())
      if (w == owner) return true;
    return false;
  }

  QHash<QWidget*, QPointer<QWidget>> openers_;
  QPointer<QWidget> keyboard_;
  quint64 shows_ = 0;
};

// Takes the keys a popup works with from the shortcuts of the window beneath it.
class PopupKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride || !QApplication::activePopupWidget()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Accepted, the key is no shortcut: it goes to the popup as a key press.
    event->accept();
    return true;
  }
};

// Watches every event of the application through one filter of the kind, however often
// it is asked for.
template <class Filter>
void installOnce(QObject* application, const QString& name) {
  if (!application || application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* filter = new Filter(application);
  filter->setObjectName(name);
  application->installEventFilter(filter);
}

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

void PressOnEnter(QAbstractButton* button) {
  if (button) button->installEventFilter(new EnterPresses(button));
}

void OrderTabChainsOfAllWindows(QObject* application) {
  installOnce<ChainOrderer>(application, QStringLiteral("qv_tab_chain_orderer"));
}

void KeepKeysInPopups(QObject* application) {
  installOnce<PopupKeys>(application, QStringLiteral("qv_popup_keys"));
}

void ReturnActivationToOpeners(QObject* application) {
  installOnce<ActivationKeeper>(application, QStringLiteral("qv_activation_keeper"));
}

}  // namespace qv
