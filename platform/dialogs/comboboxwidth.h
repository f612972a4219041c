#pragma once
// The width a drop-down list needs to show each of the texts in full (its items, or the
// caption it shows while nothing is chosen), by its style's own measure and in its font:
// windows placed by hand size their lists with it instead of a width fixed for one font.
#include <QComboBox>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace qv {

inline int ComboBoxWidthFor(const QComboBox* box, const QStringList& texts) {
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.editable = box->isEditable();
  int width = 0;
  for (const QString& text : texts) {
    // Two pixels for the one the style draws the text in from each side.
    const QSize contents(box->fontMetrics().horizontalAdvance(text) + 2, box->fontMetrics().height());
    width = std::max(width, box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, box).width());
  }
  return width;
}

}  // namespace qv
