#include "tests/support/window_audit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include "tests/support/accessibility.h"

namespace qv::test {

namespace {


QString windowName(const QWidget* w) {
  return w->windowTitle().isEmpty() ? describeControl(w) : QStringLiteral("\"%1\"").arg(w->windowTitle());
}

// A caption as the eye reads it: without the mnemonic's "&", blanks run together.
QString readable(QString text) {
  text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
  return text.simplified();
}

// What a voice command says to reach a control by its caption: the caption's words,
// without the signs around them ("Album-" is said "Album", "&Ok>>" is said "Ok").
QString spokenCaption(const QString& caption) {
  static const QRegularExpression signsAtEnds(QStringLiteral("^[^\\p{L}\\p{N}]+|[^\\p{L}\\p{N}]+$"));
  return readable(caption).remove(signsAtEnds);
}

// The caption the control shows of its own, where it shows one: a button's text, a
// checkable group's title, the text of the label tied to it.
QString visibleCaption(const QWidget* w, const QWidget* window) {
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
    // A tool button showing only its picture shows no words.
    auto* tool = qobject_cast<const QToolButton*>(w);
    if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull()) return button->text();
    return {};
  }
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
  for (const QLabel* label : window->findChildren<QLabel*>())
    if (label->buddy() == w && label->isVisibleTo(window)) return label->text();
  return {};
}

QString accessibleName(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  return iface ? iface->text(QAccessible::Name).simplified() : QString();
}

// Two controls that carry one action run one command, whatever they are called; an
// editable drop-down list and its editor are one control; the controls the caller names
// as one command are one.
const QObject* command(const QWidget* w, const QStringList& oneCommand) {
  if (!w->objectName().isEmpty() && oneCommand.contains(w->objectName()))
    for (const QString& first : oneCommand)
      if (QWidget* c = w->window()->findChild<QWidget*>(first)) return c;
  if (auto* tool = qobject_cast<const QToolButton*>(w); tool && tool->defaultAction()) return tool->defaultAction();
  if (auto* box = qobject_cast<const QComboBox*>(w->parentWidget()); box && box->lineEdit() == w) return box;
  return w;
}

// The name starts with the caption's words: "Vol, IDE Volume" for "Vol", not "Volume"
// and not "XMonitor" for "XMon".
bool startsWithWords(const QString& name, const QString& caption) {
  if (!name.startsWith(caption, Qt::CaseInsensitive)) return false;
  return name.size() == caption.size() || !name.at(caption.size()).isLetterOrNumber();
}

// The shown windows other than `window` and those it owns (they go with it).
QList<QPointer<QWidget>> otherWindows(const QWidget* window) {
  QList<QPointer<QWidget>> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!window->isAncestorOf(w) && w != window && w->isVisible() && w->windowType() != Qt::Popup &&
        w->windowType() != Qt::ToolTip)
      out << w;
  return out;
}

bool giveKeyboard(QWidget* window) {
  if (QApplication::activeWindow() == window) return true;
  window->raise();
  window->activateWindow();
  return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
}

QWidget* keyTarget(QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  return focus && focus->window() == window ? focus : window;
}

}  // namespace

QStringList namingFaults(const QWidget* window, const QStringList& oneCommand) {
  QStringList faults;
  QHash<QString, QList<QWidget*>> byName;
  for (QWidget* w : controlsMet(window)) {
    const QString name = accessibleName(w);
    if (name.isEmpty()) {
      faults << describeControl(w) + QStringLiteral(": no accessible name");
      continue;
    }
    const QString caption = spokenCaption(visibleCaption(w, window));
    if (!caption.isEmpty() && !startsWithWords(name, caption))
      faults << describeControl(w) + QStringLiteral(": shows \"%1\" but is named \"%2\"").arg(caption, name);
    byName[name.toCaseFolded()] << w;
  }
  for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
    const QList<QWidget*>& same = it.value();
    QStringList names;
    for (QWidget* w : same)
      if (command(w, oneCommand) != command(same.first(), oneCommand) || w == same.first()) names << describeControl(w);
    if (names.size() > 1)
      faults << QStringLiteral("%1 do different things but share the name \"%2\"")
                    .arg(names.join(QStringLiteral(", ")), accessibleName(same.first()));
  }
  return faults;
}

QStringList escapeFaults(QWidget* window, EscapeCloses closes) {
  QStringList faults;
  const QString name = windowName(window);
  if (!window->isVisible()) return {name + QStringLiteral(": not shown, so no key reaches it")};
  const QList<QPointer<QWidget>> others = otherWindows(window);
  auto othersClosed = [&](const QString& after) {
    for (const QPointer<QWidget>& other : others)
      if (other && !other->isVisible()) faults << QStringLiteral("%1 closed %2").arg(after, windowName(other));
  };
  if (!giveKeyboard(window)) return {name + QStringLiteral(": never has the keyboard")};

  // Each drop-down list: its popup goes, the window stays.
  for (QComboBox* box : window->findChildren<QComboBox*>()) {
    if (!box->isVisibleTo(window) || !box->isEnabled() || box->count() == 0) continue;
    box->showPopup();
    QWidget* popup = nullptr;
    if (!QTest::qWaitFor([&] { return (popup = QApplication::activePopupWidget()) != nullptr; }, 3000)) {
      faults << describeControl(box) + QStringLiteral(": its list does not open");
      continue;
    }
    QTest::keyClick(QApplication::focusWidget() && QApplication::focusWidget()->window() == popup ? QApplication::focusWidget() : popup,
                    Qt::Key_Escape);
    const QString after = QStringLiteral("Escape in the list of ") + describeControl(box);
    if (!QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 3000)) {
      faults << after + QStringLiteral(" leaves it open");
      QApplication::activePopupWidget()->close();
    }
    QTest::qWait(20);
    if (!window->isVisible()) {
      faults << after + QStringLiteral(" closed ") + name;
      return faults;
    }
    othersClosed(after);
    if (!giveKeyboard(window)) return faults << name + QStringLiteral(": never has the keyboard back after its list closed");
  }

  QPointer<QWidget> kept(window);
  QTest::keyClick(keyTarget(window), Qt::Key_Escape);
  const QString after = QStringLiteral("Escape in ") + name;
  if (closes == EscapeCloses::Yes) {
    if (!QTest::qWaitFor([&] { return !kept || !kept->isVisible(); }, 5000)) faults << after + QStringLiteral(" leaves it open");
  } else {
    QTest::qWait(50);
    if (!kept || !kept->isVisible()) faults << after + QStringLiteral(" closes it, where it must stay");
  }
  othersClosed(after);
  return faults;
}

QStringList windowAuditFaults(QWidget* window, EscapeCloses closes, const QStringList& oneCommand) {
  QStringList faults = namingFaults(window, oneCommand) + accessibilityFaults(window);
  faults.removeDuplicates();
  return faults + escapeFaults(window, closes);
}

}  // namespace qv::test
