#include "app/widgets/knob.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>

TKnob::TKnob(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void TKnob::setKnobValue(double value) {
  FValue = value;
  update();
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
