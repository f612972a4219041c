/*
 * Lays out and paints a check box with a movable square. The setters store a property and call
 * changed, layout works out the square, the text area, the caption rectangle and the text flags
 * from the current size and font, and CheckRect, CaptionRect and paintEvent each call layout
 * afresh, so they follow every resize. sizeHint measures the caption on one line and adds the
 * square's strip beside or below it.
 */
#include "app/widgets/mlcheckbox.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {
constexpr int kSquare = 13;
constexpr int kStrip = 16;  // the square's strip above or below the caption, or beside it
}  // namespace

TMLCheckBox::TMLCheckBox(QWidget* parent) : QCheckBox(parent) {}
TMLCheckBox::TMLCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {}

// The size hint depends on these properties, so the geometry is asked for again before the
// repaint.
void TMLCheckBox::changed() {
  updateGeometry();
  update();
}

void TMLCheckBox::setAlignment(TButtonAlign value) {
  FAlignment = value;
  // Always redrawn, even when the value stays: the styles follow the property.
  changed();
}

void TMLCheckBox::setHTextAlignment(TAlignment value) {
  if (value == FHTextAlignment) return;
  FHTextAlignment = value;
  changed();
}

void TMLCheckBox::setVTextAlignment(TVertAlignment value) {
  if (value == FVTextAlignment) return;
  FVTextAlignment = value;
  changed();
}

void TMLCheckBox::setWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  changed();
}

// Recomputed on every call; nothing is cached between paints.
TMLCheckBox::Layout TMLCheckBox::layout() const {
  Layout l;
  const QRect r = rect();
  const int hFlag = FHTextAlignment == taRightJustify ? Qt::AlignRight
                    : FHTextAlignment == taCenter     ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
  const int vFlag = FVTextAlignment == vtaBottom ? Qt::AlignBottom : FVTextAlignment == vtaCenter ? Qt::AlignVCenter : Qt::AlignTop;
  const QFontMetrics fm = fontMetrics();
  const QString caption = text();
  // Beside the caption when the square is left or right, otherwise above or below it.
  const bool side = !OwnerDrawn();

  // The text area and the square.
  if (FAlignment == baTopButton) l.area = QRect(QPoint(r.left() + 1, r.top() + kStrip), QPoint(r.right() - 1, r.bottom() - 1));
  else if (FAlignment == baBottomButton) l.area = QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 1, r.bottom() - kStrip));
  else if (FAlignment == baLeftButton) l.area = r.adjusted(kStrip, 0, 0, 0);
  else l.area = r.adjusted(0, 0, -kStrip, 0);

  // Beside the caption the square follows the vertical text alignment: at a height of 25, centred
  // gives (25 - 13) / 2 = 6. Above or below it follows the horizontal one: at a width of 40,
  // centred gives 40 / 2 - 7 = 13. At the right, x = right - 14 ends the 13-pixel square one pixel
  // short of the edge.
  int x = 0, y = 0;
  if (side) {
    x = FAlignment == baRightButton ? r.right() - 14 : 0;
    y = vFlag == Qt::AlignBottom ? r.bottom() - kSquare : vFlag == Qt::AlignVCenter ? (r.height() - kSquare) / 2 : 0;
  } else {
    x = FHTextAlignment == taRightJustify ? r.right() - 14 : FHTextAlignment == taCenter ? (r.right() + 1) / 2 - 7 : 0;
    y = FAlignment == baTopButton ? 0 : r.bottom() - 14;
  }
  l.check = QRect(x, y, kSquare, kSquare);

  // Measured on one line first; wrapped only when it does not fit.
  l.flags = hFlag | Qt::TextSingleLine;
  // A width of at least one keeps the measuring rectangle valid in a tiny control.
  QRect measured = fm.boundingRect(QRect(0, 0, std::max(1, r.width() - 1 - (side ? kStrip : 0)), r.height()), l.flags, caption);
  // Word wrap is used only when the one-line caption would reach the area's edge; the second
  // measure's tall rectangle leaves the wrapped height unbounded.
  if (FWordWrap && measured.width() + 1 >= l.area.width()) {
    l.flags = hFlag | Qt::TextWordWrap;
    measured = fm.boundingRect(QRect(0, 0, std::max(1, l.area.width()), 100000), l.flags, caption);
  }
  const int w = measured.width(), h = measured.height();
  // Right-justified text stops one pixel short of the area; centred text splits the spare width,
  // rounding toward the left.
  const int left = FHTextAlignment == taRightJustify ? l.area.right() - w - 1
                   : FHTextAlignment == taCenter     ? l.area.left() + (l.area.width() - w) / 2
                                                     : l.area.left();
  const int top = vFlag == Qt::AlignBottom ? l.area.bottom() - h - 1
                  : vFlag == Qt::AlignVCenter ? l.area.top() + (l.area.height() - h) / 2
                                              : l.area.top();
  QRect placed(left, top, w, h);
  // Clipped to the area's top and bottom.
  placed.setTop(std::max(placed.top(), l.area.top()));
  placed.setBottom(std::min(placed.bottom(), l.area.bottom()));
  l.caption = placed;
  return l;
}

QRect TMLCheckBox::CheckRect() const { return layout().check; }
QRect TMLCheckBox::CaptionRect() const { return layout().caption; }

QSize TMLCheckBox::sizeHint() const {
  const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
  // The caption width with two pixels, at least the strip, by the caption height plus the strip
  // and two pixels: a 50 x 14 caption gives 52 x 32, or 68 x 16 with the square beside it.
  if (OwnerDrawn()) return QSize(std::max(text.width() + 2, kStrip), text.height() + kStrip + 2);
  return QSize(text.width() + kStrip + 2, std::max(text.height(), kStrip));
}

// Any point inside the widget counts, wherever the layout puts the square and caption.
bool TMLCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TMLCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Layout l = layout();
  // The whole control is painted here, so the background comes first.
  p.fillRect(rect(), palette().brush(backgroundRole()));

  QStyleOptionButton opt;
  initStyleOption(&opt);
  // The style draws its indicator in the square the layout chose; save and restore keep the
  // style's painter changes from reaching the caption.
  opt.rect = l.check;
  p.save();
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
  p.restore();

  // The clipped caption may have no height left; one pixel is kept for drawText.
  const QRect textRect(l.caption.left(), l.caption.top(), l.caption.width(), std::max(l.caption.height(), 1));
  if (isEnabled()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(textRect, l.flags, text());
  } else {
    // Embossed: white one pixel right and down, then the gray text over it.
    p.setPen(Qt::white);
    p.drawText(textRect.translated(1, 1), l.flags, text());
    p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(textRect, l.flags, text());
  }
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The focus frame sits one pixel outside the caption.
    focus.rect = l.caption.adjusted(-1, -1, 1, 1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}
