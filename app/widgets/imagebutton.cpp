#include "app/widgets/imagebutton.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include "platform/dialogs/accessiblenames.h"

TImageButton::TImageButton(QWidget* parent) : QWidget(parent) {
  setFixedSize(50, 50);
  // Tab reaches it and Space or Enter presses it; a click leaves the keyboard where it was.
  setFocusPolicy(Qt::TabFocus);
  // To a screen reader it is the push button it looks like, pressed as a click presses it.
  qv::ReadAsPushButton(this, [](QWidget* button) { static_cast<TImageButton*>(button)->Click(); });
}

void TImageButton::keyPressEvent(QKeyEvent* e) {
  if (e->modifiers() == Qt::NoModifier && !e->isAutoRepeat() &&
      (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    Click();
    return;
  }
  QWidget::keyPressEvent(e);
}

const QPixmap& TImageButton::DisplayedBitmap() const {
  if (!isEnabled() && FBitmapDisabled.width() > 0) return FBitmapDisabled;
  return FCurrent.isNull() ? FBitmap : FCurrent;
}

QSize TImageButton::sizeHint() const {
  const QPixmap& shown = DisplayedBitmap();
  return shown.width() > 0 ? shown.size() : QSize(50, 50);
}

void TImageButton::FitToPicture() {
  const QPixmap& shown = DisplayedBitmap();
  // A button without any picture keeps its size, so it stays visible and clickable.
  if (shown.width() > 0) setFixedSize(shown.size());
}

void TImageButton::Show(const QPixmap& picture) {
  // Never switch to an empty picture: the button would shrink to nothing.
  if (picture.width() <= 0) return;
  FCurrent = picture;
  FitToPicture();
  update();
}

void TImageButton::setBitmap(const QPixmap& value) {
  FBitmap = value;
  FCurrent = value;
  FitToPicture();
  update();
}

void TImageButton::setBitmapOver(const QPixmap& value) {
  FBitmapOver = value;
  update();
}

void TImageButton::setBitmapDown(const QPixmap& value) {
  FBitmapDown = value;
  update();
}

void TImageButton::setBitmapUp(const QPixmap& value) {
  FBitmapUp = value;
  update();
}

void TImageButton::setBitmapDisabled(const QPixmap& value) {
  FBitmapDisabled = value;
  FitToPicture();
  update();
}

void TImageButton::Click() {
  update();
  if (isEnabled()) emit OnClick();
}

bool TImageButton::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    bool show = FShowHint;
    if (FParentShowHint && parentWidget()) {
      const QVariant inherited = parentWidget()->property("ShowHint");
      if (inherited.isValid()) show = inherited.toBool();
    }
    if (!show) {
      e->ignore();
      return true;
    }
  }
  return QWidget::event(e);
}

void TImageButton::paintEvent(QPaintEvent*) {
  if (FCurrent.isNull()) FCurrent = FBitmap;
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());
  painter.drawPixmap(0, 0, DisplayedBitmap());
  if (hasFocus()) {
    painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}

void TImageButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !isEnabled()) {
    QWidget::mousePressEvent(e);
    return;
  }
  FPressed = true;
  emit OnMouseDown(e->button(), e->modifiers(), e->position().toPoint());
  if (FBitmapDown.width() > 0) Show(FBitmapDown);
}

void TImageButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(e);
    return;
  }
  const bool wasPressed = FPressed;
  FPressed = false;
  const bool inside = rect().contains(e->position().toPoint());
  // A click is a press and a release on the button, as with any push button.
  if (wasPressed && inside) Click();
  if (!isEnabled()) return;
  emit OnMouseUp(e->button(), e->modifiers(), e->position().toPoint());
  if (FBitmapUp.width() > 0) {
    Show(inside ? FBitmapUp : FBitmap);
  } else if (inside && FBitmapOver.width() > 0) {
    // Without a release picture the pointer is still over the button: show the hover state.
    Show(FBitmapOver);
  } else {
    Show(FBitmap);
  }
}

void TImageButton::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (isEnabled() && FBitmapOver.width() > 0) Show(FBitmapOver);
}

void TImageButton::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (isEnabled() && FBitmap.width() > 0) Show(FBitmap);
}

void TImageButton::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) {
    FitToPicture();
    update();
  }
}
