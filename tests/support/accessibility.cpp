#include "tests/support/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <QWidget>

namespace qv::test {

namespace {


// Parts of a compound control that a reader never meets on their own: the compound
// control's interface stands for them and is checked in their place.
bool innerPart(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  // A spin box's editor: the spin box's interface has no children; the reader reads and
  // sets the value through the spin box itself.
  if (qobject_cast<const QAbstractSpinBox*>(parent) && qobject_cast<const QLineEdit*>(w)) return true;
  // A table's corner button: the table's interface offers cells and headers, not it, and
  // it never takes the focus.
  if (qobject_cast<const QTableView*>(parent) && qobject_cast<const QAbstractButton*>(w)) return true;
  return false;
}

// A control that hands its focus to another (a tab widget to its tab bar) is met as that
// other control; an editable drop-down list's editor is the exception, as the reader meets
// it as the list's child.
bool passesFocusOn(const QWidget* w) {
  const QWidget* proxy = w->focusProxy();
  if (!proxy || proxy == w) return false;
  auto* box = qobject_cast<const QComboBox*>(proxy);
  return !(box && box->lineEdit() == w);
}

// Controls a user reaches: shown in this window (a hidden control is marked invisible
// to the reader and skipped by Tab), and not an inner part of another control. A control
// placed beyond the window's visible area still counts: Tab and the reader's review
// reach it. Disabled controls count too: the reader reads them, dimmed.
bool reachable(const QWidget* w, const QWidget* window) {
  // Another window (a dialog owned by this one) is checked on its own.
  if (w->window() != window) return false;
  return w->isVisibleTo(window) && !innerPart(w);
}

bool focusable(const QWidget* w) {
  return (w->focusPolicy() & (Qt::TabFocus | Qt::ClickFocus)) != 0 && !passesFocusOn(w);
}

// Anything a click works on: Qt's buttons, and every class announcing a click (Qt's
// `clicked`, the picture buttons' `OnClick`).
bool pressable(const QWidget* w) {
  if (qobject_cast<const QAbstractButton*>(w)) return true;
  // A group box announces clicks, but only one with a check box in its title takes them.
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->isCheckable();
  const QMetaObject* mo = w->metaObject();
  for (const char* signal : {"clicked()", "clicked(bool)", "OnClick()"})
    if (mo->indexOfSignal(signal) >= 0) return true;
  return false;
}

// Displays a reader reads in its review though the focus never stops on them: a figure
// without a name ("40 %", "-3") says nothing.
bool showsValue(QAccessible::Role role) {
  return role == QAccessible::ProgressBar || role == QAccessible::Slider || role == QAccessible::Dial;
}

bool buttonRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
      return true;
    default:
      return false;
  }
}

bool canPress(QAccessibleInterface* iface) {
  QAccessibleActionInterface* actions = iface->actionInterface();
  if (!actions) return false;
  const QStringList names = actions->actionNames();
  return names.contains(QAccessibleActionInterface::pressAction()) ||
         names.contains(QAccessibleActionInterface::toggleAction()) ||
         (iface->role() == QAccessible::ButtonMenu && names.contains(QAccessibleActionInterface::showMenuAction()));
}

// A button read by the caption it shows. Two buttons may show one caption (a window that
// offers a command twice); the reader says what the eye sees. Names given for the reader
// alone must tell controls apart.
bool captionedButton(const QWidget* w, const QString& name) {
  auto* button = qobject_cast<const QAbstractButton*>(w);
  return button && QString(button->text()).remove(QLatin1Char('&')).trimmed() == name;
}

// The text a control shows as its value, read from the widget itself (an interface may
// hide it, as a password field does).
QString shownValue(const QWidget* w) {
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  // An editable list's current text is the text in its editor.
  if (auto* box = qobject_cast<const QComboBox*>(w)) return box->currentText();
  return {};
}

}  // namespace

QString describeControl(const QWidget* w) {
  const QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
  return QStringLiteral("%1 (%2)").arg(name, QString::fromLatin1(w->metaObject()->className()));
}

QList<QWidget*> controlsMet(const QWidget* window) {
  QList<QWidget*> out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!reachable(w, window) || qobject_cast<const QTabBar*>(w)) continue;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (focusable(w) || pressable(w) || (iface && showsValue(iface->role()))) out << w;
  }
  return out;
}

QStringList accessibilityFaults(const QWidget* window) {
  QStringList faults;
  // Controls of one role sharing one name: the reader cannot tell them apart.
  QHash<QPair<int, QString>, QStringList> byName;
  // A tab bar is read by the tab that has the focus: each tab needs a caption.
  for (const QTabBar* tabs : window->findChildren<QTabBar*>()) {
    if (!reachable(tabs, window)) continue;
    for (int i = 0; i < tabs->count(); ++i)
      if (QString(tabs->tabText(i)).remove(QLatin1Char('&')).trimmed().isEmpty() && tabs->accessibleTabName(i).isEmpty())
        faults << describeControl(tabs) + QStringLiteral(": tab %1 has no caption").arg(i);
  }
  for (QWidget* w : controlsMet(window)) {
    const bool press = pressable(w);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface) {
      faults << describeControl(w) + QStringLiteral(": no accessible interface");
      continue;
    }
    const QString name = iface->text(QAccessible::Name).trimmed();
    // Qt's list, tree and table interfaces answer every text question with the view's
    // name: a view has no value of its own (its items do).
    const QString value = qobject_cast<const QAbstractItemView*>(w) ? QString() : iface->text(QAccessible::Value).trimmed();
    const QString shown = shownValue(w).trimmed();
    if (name.isEmpty()) {
      faults << describeControl(w) + QStringLiteral(": no accessible name");
    } else if (name == value || name == shown) {
      faults << describeControl(w) + QStringLiteral(": named only by its value \"%1\"").arg(name);
    } else if (!name.contains(QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]")))) {
      // "...", "<<", "||": read aloud as punctuation or not at all.
      faults << describeControl(w) + QStringLiteral(": named only by signs \"%1\"").arg(name);
    } else if (!captionedButton(w, name)) {
      byName[{int(iface->role()), name}] << w->objectName();
    }
    if (press) {
      if (!buttonRole(iface->role()))
        faults << describeControl(w) + QStringLiteral(": can be clicked but is not a button to a screen reader (role 0x%1)")
                                    .arg(int(iface->role()), 0, 16);
      // Qt offers no actions on a disabled button; it is pressed once enabled.
      else if (w->isEnabled() && !canPress(iface))
        faults << describeControl(w) + QStringLiteral(": a button a screen reader cannot press");
    }
  }
  for (auto it = byName.cbegin(); it != byName.cend(); ++it)
    if (it.value().size() > 1)
      faults << QStringLiteral("%1 share the accessible name \"%2\"").arg(it.value().join(QStringLiteral(", ")), it.key().second);
  return faults;
}

bool pressAsReader(QWidget* control) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
  QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
  if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) return false;
  actions->doAction(QAccessibleActionInterface::pressAction());
  return true;
}

}  // namespace qv::test
