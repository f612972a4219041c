#pragma once
// A rotary knob: a value between a scale minimum and maximum, turned by dragging up and
// down, by the wheel or by the arrow keys. Values set by the program are kept as set;
// turning keeps the value inside the scale.
#include <QWidget>

class TKnob : public QWidget {
  Q_OBJECT
 public:
  explicit TKnob(QWidget* parent = nullptr);

  double KnobValue() const { return FValue; }
  void setKnobValue(double value);
  double ScaleMaxValue() const { return FMax; }
  void setScaleMaxValue(double value);
  double ScaleMinValue() const { return FMin; }
  void setScaleMinValue(double value);

  // Turns the knob as the user would, by `steps` hundredths of the scale.
  void turn(double steps);

  QSize sizeHint() const override { return {48, 48}; }

 signals:
  void OnEnter();
  void OnTurn();
  void OnDblClick();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

 private:
  double FValue = 0, FMin = 0, FMax = 100;
  int dragY_ = 0;
};
