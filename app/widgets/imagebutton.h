#pragma once
// A push button drawn entirely from pictures: one for rest, one under the pointer,
// one while pressed, one after release and one while disabled. The button always
// takes the size of the picture it shows, so windows lay such buttons out by their
// artwork rather than by a fixed grid.
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class TImageButton : public QWidget {
  Q_OBJECT
 public:
  explicit TImageButton(QWidget* parent = nullptr);

  const QPixmap& Bitmap() const { return FBitmap; }
  const QPixmap& BitmapOver() const { return FBitmapOver; }
  const QPixmap& BitmapDown() const { return FBitmapDown; }
  const QPixmap& BitmapUp() const { return FBitmapUp; }
  const QPixmap& BitmapDisabled() const { return FBitmapDisabled; }
  void setBitmap(const QPixmap& value);
  void setBitmapOver(const QPixmap& value);
  void setBitmapDown(const QPixmap& value);
  void setBitmapUp(const QPixmap& value);
  void setBitmapDisabled(const QPixmap& value);

  // The picture the button shows while enabled.
  const QPixmap& CurrentBitmap() const { return FCurrent; }
  // What the button actually paints (the disabled picture when it applies).
  const QPixmap& DisplayedBitmap() const;

  // Hints are the widget's tool tip. ParentShowHint takes the decision from the
  // parent's "ShowHint" property when the parent has one.
  bool ShowHint() const { return FShowHint; }
  void setShowHint(bool value) { FShowHint = value; }
  bool ParentShowHint() const { return FParentShowHint; }
  void setParentShowHint(bool value) { FParentShowHint = value; }

  QSize sizeHint() const override;

  // Repaints, then raises OnClick when enabled.
  void Click();

 signals:
  void OnClick();
  // Declared for windows that connect them; entering and leaving only swap pictures.
  void OnMouseEnter();
  void OnMouseLeave();
  void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
  void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Show(const QPixmap& picture);
  void FitToPicture();

  QPixmap FBitmap;
  QPixmap FBitmapOver;
  QPixmap FBitmapDown;
  QPixmap FBitmapUp;
  QPixmap FBitmapDisabled;
  QPixmap FCurrent;
  bool FShowHint = true;
  bool FParentShowHint = false;
  bool FPressed = false;
};
