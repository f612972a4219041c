#include "app/widgets/knob.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>

namespace {

// The knob to a screen reader: a dial with its value and scale, which the reader may set;
// a value set so is a turn, as the user's own.
class KnobInterface : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit KnobInterface(TKnob* knob) : QAccessibleWidget(knob, QAccessible::Dial) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QString::number(knob()->KnobValue());
    return QAccessibleWidget::text(t);
  }
  QVariant currentValue() const override { return knob()->KnobValue(); }
  void setCurrentValue(const QVariant& value) override {
    const double span = std::abs(knob()->ScaleMaxValue() - knob()->ScaleMinValue());
    if (span > 0) knob()->turn((value.toDouble() - knob()->KnobValue()) * 100.0 / span);
  }
  QVariant maximumValue() const override { return std::max(knob()->ScaleMinValue(), knob()->ScaleMaxValue()); }
  QVariant minimumValue() const override { return std::min(knob()->ScaleMinValue(), knob()->ScaleMaxValue()); }
  // An arrow key turns a hundredth of the scale.
  QVariant minimumStepSize() const override { return std::abs(knob()->ScaleMaxValue() - knob()->ScaleMinValue()) / 100.0; }

 private:
  TKnob* knob() const { return static_cast<TKnob*>(widget()); }
};

QAccessibleInterface* knobInterface(const QString& className, QObject* object) {
  if (className == QLatin1String("TKnob") && object && object->isWidgetType()) return new KnobInterface(static_cast<TKnob*>(object));
  return nullptr;
}

}  // namespace

TKnob::TKnob(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Installed once however many knobs there are; nothing has asked about this one yet.
  QAccessible::installFactory(knobInterface);
}

void TKnob::setKnobValue(double value) {
  FValue = value;
  update();
  QAccessibleValueChangeEvent changed(this, value);
  QAccessible::updateAccessibility(&changed);
}
void TKnob::setScaleMaxValue(double value) {
  FMax = value;
  update();
}
void TKnob::setScaleMinValue(double value) {
  FMin = value;
  update();
}

void TKnob::turn(double steps) {
  const double lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
  const double next = std::clamp(FValue + steps * (hi - lo) / 100.0, lo, hi);
  if (next == FValue) return;
  FValue = next;
  update();
  QAccessibleValueChangeEvent changed(this, next);
  QAccessible::updateAccessibility(&changed);
  emit OnTurn();
}

void TKnob::mousePressEvent(QMouseEvent* e) {
  dragY_ = int(e->position().y());
  setFocus(Qt::MouseFocusReason);
}

void TKnob::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const int y = int(e->position().y());
  // Half a hundredth of the scale per pixel, upward turning up.
  turn((dragY_ - y) / 2.0);
  dragY_ = y;
}

void TKnob::mouseDoubleClickEvent(QMouseEvent*) { emit OnDblClick(); }

void TKnob::wheelEvent(QWheelEvent* e) {
  turn(e->angleDelta().y() / 120.0 * 2);
  e->accept();
}

void TKnob::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Right) turn(1);
  else if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Left) turn(-1);
  else QWidget::keyPressEvent(e);
}

void TKnob::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  emit OnEnter();
}

void TKnob::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int side = std::min(width(), height()) - 4;
  const QRectF dial((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  p.setPen(QPen(palette().color(QPalette::Dark), 2));
  p.setBrush(palette().color(QPalette::Button));
  p.drawEllipse(dial);
  // The pointer sweeps 270 degrees from lower left to lower right.
  const double span = FMax - FMin;
  const double fraction = span != 0 ? std::clamp((FValue - FMin) / span, 0.0, 1.0) : 0.0;
  const double angle = qDegreesToRadians(225.0 - 270.0 * fraction);
  const QPointF c = dial.center();
  const double r = side / 2.0 - 4;
  p.setPen(QPen(palette().color(QPalette::Highlight), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, c + QPointF(r * std::cos(angle), -r * std::sin(angle)));
  // The arrow keys turn the knob while it has the focus: it shows so, as every control does.
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}
