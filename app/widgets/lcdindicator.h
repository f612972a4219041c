#pragma once
// An LCD-style text indicator: a fixed number of character cells, each drawn as 5 x 7
// dots (digits, ":", ".", "-" and the blank; other characters show unlit cells).
#include <QWidget>

class TLCDIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit TLCDIndicator(int characters = 12, QWidget* parent = nullptr);

  QString Text() const { return FText; }
  void setText(const QString& text);
  int Characters() const { return FCharacters; }

  // The dots of a character, one row per byte, five low bits per row (bit 4 leftmost).
  static const uint8_t* Glyph(QChar c);

  QSize sizeHint() const override;

 signals:
  void OnMouseDown(Qt::MouseButton button, QPoint pos);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  int FCharacters;
  QString FText;
};
