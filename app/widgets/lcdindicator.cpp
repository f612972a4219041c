/*
 * Draws the text as a row of dot-matrix cells. setText stores the text and repaints only when it
 * changes, paintEvent maps each shown character through Glyph and fills one square per dot, lit or
 * unlit, and a mouse press is passed on as OnMouseDown with its button and position.
 */
#include "app/widgets/lcdindicator.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kDot = 2;    // pixels per dot
constexpr int kCellW = 6;  // dots per cell, with the gap
constexpr int kCellH = 8;

const uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
const uint8_t kColon[7] = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
const uint8_t kPoint[7] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
const uint8_t kMinus[7] = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
const uint8_t kBlank[7] = {};
}  // namespace

// The count is held to at least one, so sizeHint and the paint always have a cell.
TLCDIndicator::TLCDIndicator(int characters, QWidget* parent)
    : QWidget(parent), FCharacters(std::max(1, characters)), FText(QStringLiteral("0:00:00")) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint fills every pixel
}

void TLCDIndicator::setText(const QString& text) {
  if (text == FText) return;
  FText = text;
  update();
}

const uint8_t* TLCDIndicator::Glyph(QChar c) {
  if (c >= u'0' && c <= u'9') return kDigits[c.unicode() - u'0'];
  if (c == u':') return kColon;
  if (c == u'.') return kPoint;
  if (c == u'-') return kMinus;
  return kBlank;
}

// Two pixels of margin on each side; for 12 characters: 12 * 6 * 2 + 4 = 148 wide, 8 * 2 + 4 = 20
// high.
QSize TLCDIndicator::sizeHint() const { return {FCharacters * kCellW * kDot + 4, kCellH * kDot + 4}; }

void TLCDIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(16, 24, 16));
  const QColor lit(120, 255, 120), unlit(32, 48, 32);
  // Right-aligned in its cells, as a counter reads.
  const QString shown = FText.right(FCharacters).rightJustified(FCharacters, u' ');
  // With 4 cells, "1:23:45" shows as "3:45" and "7" as three blanks then "7".
  for (int cell = 0; cell < FCharacters; ++cell) {
    const uint8_t* glyph = Glyph(shown[cell]);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        // Column 0 tests 0x10 and column 4 tests 0x01.
        const bool on = glyph[row] & (0x10 >> col);
        // Each dot is kDot - 1 pixels square, leaving a dark pixel between dots, and the sixth dot
        // column of each cell stays empty as the gap.
        p.fillRect(2 + (cell * kCellW + col) * kDot, 2 + row * kDot, kDot - 1, kDot - 1, on ? lit : unlit);
      }
  }
}

void TLCDIndicator::mousePressEvent(QMouseEvent* e) { emit OnMouseDown(e->button(), e->position().toPoint()); }
