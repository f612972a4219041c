#include "app/widgets/imgbtn.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "platform/dialogs/accessiblenames.h"

namespace {

TMouseMessage messageFrom(const QMouseEvent& e) {
  TMouseMessage m;
  m.type = e.type();
  m.button = e.button();
  m.buttons = e.buttons();
  m.modifiers = e.modifiers();
  m.pos = e.position().toPoint();
  return m;
}

}  // namespace

TImgBtn::TImgBtn(QWidget* parent) : QWidget(parent) {
  // To a screen reader it is the push button it acts as, pressed as a click presses it.
  qv::ReadAsPushButton(this, [](QWidget* button) { static_cast<TImgBtn*>(button)->Click(); });
}

void TImgBtn::Click() { emit OnClick(); }

QSize TImgBtn::sizeHint() const {
  return FPicture.isNull() ? QSize(105, 105) : FPicture.size();
}

void TImgBtn::ShowPicture(const QPixmap& picture) {
  FPicture = picture;
  update();
}

void TImgBtn::setPic(const QPixmap& value) {
  FPic = value;
  ShowPicture(FPic);
}

void TImgBtn::setPicDown(const QPixmap& value) {
  FPicDown = value;
}

void TImgBtn::setPicUp(const QPixmap& value) {
  FPicUp = value;
}

void TImgBtn::paintEvent(QPaintEvent*) {
  if (FPicture.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, FPicture);
}

void TImgBtn::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) FClickArmed = true;
  if (!FSupported || e->button() != Qt::LeftButton) return;
  FPressed = true;
  if (FInside) ShowPicture(FPicDown);
  emit OnMouseDown(messageFrom(*e));
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  if (e->button() != Qt::LeftButton) return;
  // The click comes first, as with any picture control: press and release on the button.
  const bool click = FClickArmed && rect().contains(e->position().toPoint());
  FClickArmed = false;
  if (click) Click();
  if (!FSupported) return;
  FPressed = false;
  if (FInside) ShowPicture(FPicUp);
  emit OnMouseUp(messageFrom(*e));
}

void TImgBtn::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (!FSupported) return;
  FInside = true;
  ShowPicture(FPressed ? FPicDown : FPicUp);
  TMouseMessage m;
  m.type = e->type();
  m.buttons = QGuiApplication::mouseButtons();
  m.modifiers = e->modifiers();
  m.pos = e->position().toPoint();
  emit OnMouseEnter(m);
}

void TImgBtn::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (!FSupported) return;
  FInside = false;
  ShowPicture(FPic);
  TMouseMessage m;
  m.type = e->type();
  m.buttons = QGuiApplication::mouseButtons();
  m.modifiers = QGuiApplication::keyboardModifiers();
  m.pos = mapFromGlobal(QCursor::pos());
  emit OnMouseLeave(m);
}
