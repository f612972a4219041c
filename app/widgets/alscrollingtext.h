#pragma once
// A banner whose text slides sideways through the control. The text is cut out of a
// strip in the background colour and shows the fill behind it: the font colour,
// fading into the background over `EdgeFadeWidth` pixels at each side.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TTextDirection { tdLeftToRight, tdRightToLeft };

class TALScrollingText : public QWidget {
  Q_OBJECT
 public:
  explicit TALScrollingText(QWidget* parent = nullptr);

  QString Text() const { return FText; }
  void setText(const QString& value);
  // Timer interval in milliseconds.
  int Speed() const { return FSpeed; }
  void setSpeed(int value);
  QColor BackgroundColor() const { return FBackgroundColor; }
  void setBackgroundColor(const QColor& value);
  int EdgeFadeWidth() const { return FEdgeFadeWidth; }
  void setEdgeFadeWidth(int value);
  TTextLayout Layout() const { return FLayout; }
  void setLayout(TTextLayout value);
  TTextDirection TextDirection() const { return FTextDirection; }
  void setTextDirection(TTextDirection value);
  int PixelJump() const { return FPixelJump; }
  void setPixelJump(int value) { FPixelJump = value; }
  // The font is the widget's font; its colour is kept here.
  QColor FontColor() const { return FFontColor; }
  void setFontColor(const QColor& value);
  // Scrolling runs only while the widget is enabled (QWidget::setEnabled).

  // The horizontal place of the text strip, in control coordinates.
  int Offset() const { return FOffset; }

  // The colour From + (Index - 1) * (To - From) / (Count - 1) per channel, rounded as a
  // multiply-divide does; Index must lie in 1 .. Count (std::invalid_argument otherwise).
  static QColor GradientColor(const QColor& From, const QColor& To, int Index, int Count);
  // The colour the text is cut out with: one that is neither the background nor the
  // font colour, so the text can never merge into either.
  static QColor KeyColor(const QColor& background, const QColor& font);

 public slots:
  // One step of the scroll, as the timer makes it every `Speed` ms.
  void TimerTick();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Render();
  void ResetOffset();

  QString FText = QStringLiteral("Text");
  int FSpeed = 20;
  QColor FBackgroundColor = Qt::black;
  int FEdgeFadeWidth = 10;
  TTextLayout FLayout = tlCenter;
  TTextDirection FTextDirection = tdLeftToRight;
  int FPixelJump = 1;
  QColor FFontColor = Qt::white;

  QTimer FTimer;
  int FOffset = 0;
  QPixmap FFill;
  QImage FTextMask;  // the strip, its key-coloured text already made transparent
  QPixmap FWork;
};
