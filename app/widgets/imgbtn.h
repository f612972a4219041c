#pragma once
// A small picture button: `Pic` at rest, `PicUp` under the pointer, `PicDown` while
// the left button holds it. Its mouse notifications carry the mouse data of the
// event that caused them, so a window can tell where and with which button.
#include <QEvent>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

// The mouse data handed to a TImgBtn handler (the handler type `TOnMouseEvent` of the
// button is the signal taking this record).
struct TMouseMessage {
  QEvent::Type type = QEvent::None;
  Qt::MouseButton button = Qt::NoButton;
  Qt::MouseButtons buttons;
  Qt::KeyboardModifiers modifiers;
  QPoint pos;  // in the button's coordinates
};

class TImgBtn : public QWidget {
  Q_OBJECT
 public:
  explicit TImgBtn(QWidget* parent = nullptr);

  const QPixmap& Pic() const { return FPic; }
  const QPixmap& PicDown() const { return FPicDown; }
  const QPixmap& PicUp() const { return FPicUp; }
  // Setting Pic also shows it; PicDown and PicUp are only stored until needed.
  void setPic(const QPixmap& value);
  void setPicDown(const QPixmap& value);
  void setPicUp(const QPixmap& value);

  // Without support the button shows its picture but ignores the pointer.
  bool Supported() const { return FSupported; }
  void setSupported(bool value) { FSupported = value; }

  // The picture shown now.
  const QPixmap& Picture() const { return FPicture; }
  bool MouseInside() const { return FInside; }
  bool LeftPressed() const { return FPressed; }

  QSize sizeHint() const override;

  // What a click does (a screen reader's press does the same).
  void Click();

 signals:
  void OnClick();
  void OnMouseDown(const TMouseMessage& message);
  void OnMouseEnter(const TMouseMessage& message);
  void OnMouseLeave(const TMouseMessage& message);
  void OnMouseUp(const TMouseMessage& message);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void ShowPicture(const QPixmap& picture);

  QPixmap FPic;
  QPixmap FPicDown;
  QPixmap FPicUp;
  QPixmap FPicture;
  bool FSupported = true;
  bool FInside = false;
  bool FPressed = false;
  bool FClickArmed = false;
};
