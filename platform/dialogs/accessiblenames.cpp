#include "platform/dialogs/accessiblenames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>

#include "platform/dialogs/plainlabel.h"

namespace qv {

namespace {

// A drop-down list as Qt shows it elsewhere (a combo box holding its list and, when
// editable, its editor; opened by its press action), but named by its own name. A list
// without one (Qt's own dialogs have such) still reads its item, as Qt reads it.
class DropDownInterface : public QAccessibleWidget {
 public:
  explicit DropDownInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->currentText();
    const QString own = QAccessibleWidget::text(t);
    return t == QAccessible::Name && own.isEmpty() ? box()->currentText() : own;
  }
  int childCount() const override { return box()->lineEdit() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->lineEdit()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == box()->view()) return 0;
    if (box()->lineEdit() && child->object() == box()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = box()->view()->isVisible();
    s.editable = box()->isEditable();
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action != showMenuAction() && action != pressAction()) return QAccessibleWidget::doAction(action);
    if (box()->view()->isVisible()) box()->hidePopup();
    else box()->showPopup();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// A widget that acts as a push button: pressed through `press`, named by its accessible
// name or else by its tool tip.
class PushButtonInterface : public QAccessibleWidget {
 public:
  PushButtonInterface(QWidget* button, PressFunction press) : QAccessibleWidget(button, QAccessible::Button), press_(press) {}

  QString text(QAccessible::Text t) const override {
    const QString own = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && own.isEmpty()) return widget()->toolTip();
    // A tip that already names the button is not read a second time as its description.
    if (t == QAccessible::Description && widget()->accessibleName().isEmpty() && own == widget()->toolTip()) return {};
    return own;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& action) override {
    if (action != pressAction()) return QAccessibleWidget::doAction(action);
    if (widget()->isEnabled()) press_(widget());
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  PressFunction press_;
};

// The press of each picture-button class, by class name.
QHash<QString, PressFunction>& presses() {
  static QHash<QString, PressFunction> table;
  return table;
}

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String("QComboBox")) return new DropDownInterface(static_cast<QComboBox*>(object));
  if (const PressFunction press = presses().value(className)) return new PushButtonInterface(static_cast<QWidget*>(object), press);
  return nullptr;
}

// Puts the factory in place and makes sure `w` is read through it. Qt asks the factory
// installed last first, and QApplication installs its own when it starts, so ours goes in
// once a window is being built. A reader already listening may have had Qt's interface
// made for the widget before; that one is dropped so the next question gets ours.
template <class Interface>
void readThroughFactory(QWidget* w) {
  QAccessible::installFactory(factory);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  if (iface && !dynamic_cast<Interface*>(iface)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

// The caption of the label whose buddy `w` is, as Qt's own interfaces find it.
QString BuddyCaption(const QWidget* w) {
  if (!w->parentWidget()) return {};
  for (const QLabel* label : w->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (label->buddy() == w) return QString(label->text()).remove(QLatin1Char('&'));
  return {};
}

}  // namespace

void NameDropDown(QComboBox* box, const QString& name) {
  if (!name.isEmpty()) box->setAccessibleName(name);
  if (QLineEdit* edit = box->lineEdit())
    edit->setAccessibleName(box->accessibleName().isEmpty() ? BuddyCaption(box) : box->accessibleName());
  readThroughFactory<DropDownInterface>(box);
}

QLabel* CaptionFor(QWidget* control, const QString& text) {
  QLabel* caption = PlainLabel(text, control->parentWidget());
  caption->setBuddy(control);
  if (auto* box = qobject_cast<QComboBox*>(control)) NameDropDown(box);
  return caption;
}

QString CaptionAndJob(const QString& caption, const QString& job) {
  const QString shown = QString(caption).remove(QLatin1Char('&')).simplified();
  bool words = false;
  for (const QChar c : shown) words = words || c.isLetterOrNumber();
  if (!words) return job;
  const bool startsWithCaption = job.startsWith(shown, Qt::CaseInsensitive) &&
                                 (job.size() == shown.size() || !job.at(shown.size()).isLetterOrNumber());
  return startsWithCaption ? job : shown + QStringLiteral(", ") + job;
}

void ReadAsPushButton(QWidget* button, PressFunction press) {
  presses().insert(QString::fromLatin1(button->metaObject()->className()), press);
  readThroughFactory<PushButtonInterface>(button);
}

}  // namespace qv
