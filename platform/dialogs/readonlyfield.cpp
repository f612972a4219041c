#include "platform/dialogs/readonlyfield.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace qv {

namespace {

// Marks the fields this interface reads; every other line edit keeps Qt's own.
constexpr const char* kReadOnlyField = "qv_readOnlyField";

class ReadOnlyFieldInterface : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ReadOnlyFieldInterface(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return shown();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = field()->isReadOnly();
    s.editable = !field()->isReadOnly();
    s.selectableText = true;
    if (field()->echoMode() != QLineEdit::Normal) s.passwordEdit = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !field()->hasSelectedText()) return;
    *start = field()->selectionStart();
    *end = *start + field()->selectionLength();
  }
  int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { field()->setSelection(start, end - start); }
  void removeSelection(int index) override {
    if (index == 0) field()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) field()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return field()->cursorPosition(); }
  void setCursorPosition(int position) override { field()->setCursorPosition(position); }
  QString text(int start, int end) const override { return shown().mid(start, end - start); }
  int characterCount() const override { return int(shown().size()); }
  QRect characterRect(int offset) const override {
    const QString text = shown();
    if (offset < 0 || offset >= text.size()) return {};
    const QFontMetrics metrics = field()->fontMetrics();
    const QRect line = lineRect();
    const int width = metrics.horizontalAdvance(text);
    // Where the text starts: by its alignment while it fits, else scrolled as the field
    // scrolls it, just far enough to show the cursor.
    int left = line.left();
    if (width <= line.width()) {
      const Qt::Alignment align = QStyle::visualAlignment(field()->layoutDirection(), field()->alignment());
      if (align & Qt::AlignRight) left = line.right() + 1 - width;
      else if (align & Qt::AlignHCenter) left = line.left() + (line.width() - width) / 2;
    } else {
      const int cursor = metrics.horizontalAdvance(text.left(field()->cursorPosition()));
      left -= std::max(0, cursor - line.width() + 1);
    }
    const QRect at(left + metrics.horizontalAdvance(text.left(offset)), line.top() + (line.height() - metrics.height()) / 2,
                   metrics.horizontalAdvance(text.mid(offset, 1)), metrics.height());
    return QRect(field()->mapToGlobal(at.topLeft()), at.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return field()->cursorPositionAt(field()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int end) override {
    field()->setCursorPosition(end);
    field()->setCursorPosition(start);
  }
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QLineEdit* field() const { return static_cast<QLineEdit*>(widget()); }
  // What the field shows: its text, or nothing of a hidden one.
  QString shown() const { return field()->echoMode() == QLineEdit::Normal ? field()->text() : QString(); }
  // Where the field draws its line of text, in its own coordinates: its style's contents,
  // less its margins and the line edit's own two pixels each side.
  QRect lineRect() const {
    QStyleOptionFrame option;
    option.initFrom(field());
    option.lineWidth = field()->hasFrame() ? field()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field()) : 0;
    const QMargins margins = field()->textMargins();
    return field()
        ->style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, field())
        .adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
  }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (className == QLatin1String("QLineEdit") && object && object->property(kReadOnlyField).toBool())
    return new ReadOnlyFieldInterface(static_cast<QLineEdit*>(object));
  return nullptr;
}

}  // namespace

void ReadOnlyField(QLineEdit* field) {
  field->setReadOnly(true);
  field->setProperty(kReadOnlyField, true);
  QAccessible::installFactory(factory);
  // A reader already listening may have had Qt's interface made for the field: dropped,
  // so the next question gets this one.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
  if (iface && !dynamic_cast<ReadOnlyFieldInterface*>(iface)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

}  // namespace qv
