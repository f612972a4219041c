#pragma once
// Columns of a list that show every caption and every cell whole, by the list's own
// measure (its delegate and header, in its font): windows size their lists with it
// instead of widths fixed for one font, and make room for what the columns then need.
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>
#include <vector>

namespace qv {

// Widens each column of `view` to its caption and its widest cell, never below
// `least[column]`; returns the width the list needs to show them all side by side,
// with room for its frame and a vertical scroll bar.
inline int FitColumns(QTreeView* view, const std::vector<int>& least = {}) {
  QHeaderView* header = view->header();
  const QAbstractItemModel* model = view->model();
  QStyleOptionViewItem opt;
  opt.initFrom(view->viewport());
  opt.font = view->font();
  opt.fontMetrics = QFontMetrics(opt.font);
  for (int column = 0; column < header->count(); ++column) {
    int width = std::max(column < int(least.size()) ? least[size_t(column)] : 0, header->sectionSizeHint(column));
    for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row) {
      const QModelIndex index = model->index(row, column, view->rootIndex());
      if (QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index))
        width = std::max(width, delegate->sizeHint(opt, index).width());
    }
    header->resizeSection(column, width);
  }
  const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
  return header->length() + 2 * view->frameWidth() + scrollBar;
}

}  // namespace qv
