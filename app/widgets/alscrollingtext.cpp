#include "app/widgets/alscrollingtext.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

// a * b / c rounded to the nearest integer, halves away from zero, as the Windows
// multiply-divide the colour steps were tuned with.
int MulDivRounded(int a, int b, int c) {
  if (c < 0) {
    a = -a;
    c = -c;
  }
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

TALScrollingText::TALScrollingText(QWidget* parent) : QWidget(parent) {
  resize(50, 30);
  // Every pixel is painted from the work picture: nothing behind shows through.
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&FTimer, &QTimer::timeout, this, &TALScrollingText::TimerTick);
  FTimer.setInterval(FSpeed);
  Render();
  ResetOffset();
}

QColor TALScrollingText::GradientColor(const QColor& From, const QColor& To, int Index, int Count) {
  if (Index < 1 || Index > Count)
    throw std::invalid_argument("ColorIndex can't be less than 1 or greater than " + std::to_string(Count));
  if (Count == 1) return QColor(From.red(), From.green(), From.blue());
  auto channel = [&](int from, int to) {
    return (from + MulDivRounded(Index - 1, to - from, Count - 1)) & 0xFF;
  };
  return QColor(channel(From.red(), To.red()), channel(From.green(), To.green()),
                channel(From.blue(), To.blue()));
}

QColor TALScrollingText::KeyColor(const QColor& background, const QColor& font) {
  const QRgb bg = background.rgb();
  const QRgb fg = font.rgb();
  for (QColor candidate : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
    if (candidate.rgb() != bg && candidate.rgb() != fg) return candidate;
  }
  return Qt::red;  // unreachable: two colours cannot rule out three
}

void TALScrollingText::setText(const QString& value) {
  FText = value;
  Render();
}

void TALScrollingText::setSpeed(int value) {
  FSpeed = value;
  FTimer.setInterval(value);
}

void TALScrollingText::setBackgroundColor(const QColor& value) {
  FBackgroundColor = value;
  Render();
}

void TALScrollingText::setEdgeFadeWidth(int value) {
  FEdgeFadeWidth = value;
  Render();
}

void TALScrollingText::setLayout(TTextLayout value) {
  FLayout = value;
  Render();
}

void TALScrollingText::setTextDirection(TTextDirection value) {
  FTextDirection = value;
  Render();
  ResetOffset();
}

void TALScrollingText::setFontColor(const QColor& value) {
  FFontColor = value;
  Render();
}

void TALScrollingText::ResetOffset() {
  FOffset = FTextDirection == tdRightToLeft ? 0 : width() - FTextMask.width();
}

void TALScrollingText::Render() {
  const int w = width();
  const int h = height();
  QFont textFont = font();
  // Antialiased edges would blend the key colour into the background and leave a
  // fringe that is neither text nor background once the key is cut out.
  textFont.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(textFont);
  const int textWidth = metrics.horizontalAdvance(FText);
  const int textHeight = metrics.height();
  const QColor key = KeyColor(FBackgroundColor, FFontColor);

  QImage mask(qMax(1, textWidth + 2 * w), qMax(1, h), QImage::Format_RGB32);
  mask.fill(FBackgroundColor.rgb());
  {
    QPainter painter(&mask);
    painter.setFont(textFont);
    painter.setPen(key);
    int y = 0;
    if (FLayout == tlCenter)
      y = h / 2 - textHeight / 2;
    else if (FLayout == tlBottom)
      y = h - textHeight;
    painter.drawText(w, y + metrics.ascent(), FText);
  }
  FTextMask = mask.convertToFormat(QImage::Format_ARGB32);
  const QRgb keyRgb = key.rgb();
  for (int row = 0; row < FTextMask.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(FTextMask.scanLine(row));
    for (int x = 0; x < FTextMask.width(); ++x) {
      if (line[x] == keyRgb) line[x] = qRgba(0, 0, 0, 0);
    }
  }

  FFill = QPixmap(qMax(1, w), qMax(1, h));
  FFill.fill(FFontColor);
  {
    QPainter painter(&FFill);
    for (int i = 0; i < FEdgeFadeWidth; ++i) {
      painter.setPen(GradientColor(FBackgroundColor, FFontColor, i + 1, FEdgeFadeWidth));
      painter.drawLine(i, 0, i, h - 1);
      painter.drawLine(w - i - 1, 0, w - i - 1, h - 1);
    }
  }

  FWork = QPixmap(qMax(1, w), qMax(1, h));
  update();
}

void TALScrollingText::TimerTick() {
  if (isEnabled()) {
    const int end = width() - FTextMask.width();
    if (FTextDirection == tdRightToLeft) {
      FOffset -= FPixelJump;
      if (FOffset <= end) FOffset = 0;
    } else {
      FOffset += FPixelJump;
      if (FOffset >= 0) FOffset = end;
    }
  }
  update();
}

void TALScrollingText::paintEvent(QPaintEvent*) {
  {
    QPainter work(&FWork);
    work.drawPixmap(0, 0, FFill);
    work.drawImage(FOffset, 0, FTextMask);
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, FWork);
}

void TALScrollingText::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Render();
}

// The text only scrolls while it can be seen.
void TALScrollingText::showEvent(QShowEvent*) { FTimer.start(); }
void TALScrollingText::hideEvent(QHideEvent*) { FTimer.stop(); }

void TALScrollingText::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) Render();
}
