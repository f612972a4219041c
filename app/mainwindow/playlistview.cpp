/*
 * Builds the playlist's list control on QTreeView. A delegate adds the item images to the title
 * section, and a proxy style narrows the header margins. A slot holds each section's width within
 * its limits. A drop from within the view is turned into an itemDropped signal instead of a move.
 * setModel does the header layout, because the header has no sections until a model is set.
 */
#include "app/mainwindow/playlistview.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/mainwindow/playlistmodel.h"

namespace {

struct SectionLimits {
  // The starting width, then the smallest and largest width that a resize may reach. A width
  // outside that range, such as the time section's 60 under its minimum of 61, is raised by
  // keepSectionLimits once the header reports the resize.
  int width, minimum, maximum;
};
// By model section: title, time, artist.
constexpr SectionLimits kLimits[TPlaylistModel::kSections] = {{233, 225, 352}, {60, 61, 82}, {60, 60, 70}};

QPixmap drawImage(int index) {
  // A 12 by 12 transparent pixmap. Indexes 0 and 1 get a right-pointing triangle in darker or
  // lighter green, index 3 a grey dot, and any other index stays empty.
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  switch (index) {
    case 0:
    case 1:
      p.setBrush(index == 0 ? QColor(40, 200, 60) : QColor(150, 240, 160));
      p.drawPolygon(QPolygonF({QPointF(2, 1), QPointF(11, 6), QPointF(2, 11)}));
      break;
    case 3:
      p.setBrush(QColor(150, 150, 160));
      p.drawEllipse(QRectF(3, 3, 6, 6));
      break;
  }
  return pixmap;
}

// Shows the item's image before its caption.
class ImageDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != TPlaylistModel::kSectionTitle) return;
    const int image = index.data(TPlaylistModel::ImageRole).toInt();
    // Index 2 and out-of-range indexes get no decoration, so their captions take no image space.
    if (image < 0 || image >= int(TPlaylistView::ImageList1().size()) || image == 2) return;
    option->icon = QIcon(TPlaylistView::ImageList1()[size_t(image)]);
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(12, 12);
  }
};

// The header's captions sit closer to the section edges than the style's own margin, so
// that "Track Time" fits its 60 pixels.
class HeaderStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // Only the header's margin changes; every other metric comes from the base style.
    if (metric == PM_HeaderMargin) return 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

const std::array<QPixmap, 4>& TPlaylistView::ImageList1() {
  // Built once, on the first call. QPixmap needs the GUI application to exist, so that call must
  // come after it.
  static const std::array<QPixmap, 4> images = {drawImage(0), drawImage(1), drawImage(2), drawImage(3)};
  return images;
}

TPlaylistView::TPlaylistView(QWidget* parent) : QTreeView(parent) {
  setObjectName(QStringLiteral("mainlist"));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  // Sorting stays off until setModel, so it cannot act on an empty header.
  setSortingEnabled(false);
  setItemDelegate(new ImageDelegate(this));
  setMouseTracking(true);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  header()->setStretchLastSection(false);
  header()->setMinimumSectionSize(20);
  auto* headerStyle = new HeaderStyle;
  // QWidget::setStyle does not take ownership, so the style is parented to the header and deleted
  // with it.
  headerStyle->setParent(header());
  header()->setStyle(headerStyle);
  QFont captions = header()->font();
  captions.setPointSize(7);
  header()->setFont(captions);
  connect(header(), &QHeaderView::sectionResized, this, &TPlaylistView::keepSectionLimits);
}

void TPlaylistView::setModel(QAbstractItemModel* model) {
  QTreeView::setModel(model);
  // Each section starts at its table width.
  for (int s = 0; s < TPlaylistModel::kSections; ++s) header()->resizeSection(s, kLimits[s].width);
  // Artist first, then the title, then the time.
  header()->moveSection(header()->visualIndex(TPlaylistModel::kSectionArtist), 0);
  // A header click sorts by the section's text.
  header()->setSortIndicator(-1, Qt::AscendingOrder);
  setSortingEnabled(true);
  // A click still sorts; no sort mark takes room from the narrow captions.
  header()->setSortIndicatorShown(false);
}

void TPlaylistView::keepSectionLimits(int section, int, int newSize) {
  if (section < 0 || section >= TPlaylistModel::kSections) return;
  // resizeSection emits sectionResized again. That second call finds the width in range and does
  // nothing more.
  const int bounded = std::clamp(newSize, kLimits[section].minimum, kLimits[section].maximum);
  if (bounded != newSize) header()->resizeSection(section, bounded);
}

void TPlaylistView::dragEnterEvent(QDragEnterEvent* event) {
  // A drag from this view is always accepted, skipping the base checks, so it can end anywhere,
  // including beside the items. Drags from elsewhere go to the base class.
  if (event->source() == this) event->acceptProposedAction();
  else QTreeView::dragEnterEvent(event);
}

void TPlaylistView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() == this) event->acceptProposedAction();
  else QTreeView::dragMoveEvent(event);
}

void TPlaylistView::dropEvent(QDropEvent* event) {
  if (event->source() != this) {
    QTreeView::dropEvent(event);
    return;
  }
  // The row is the one under the drop's height. It is read at x 10, so a drop over any column
  // finds its row. Beside the items the index is invalid, which is reported as -1.
  const QModelIndex target = indexAt(QPoint(10, event->position().toPoint().y()));
  // The move is the window's; the drag must not remove the rows it carried.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  emit itemDropped(target.isValid() ? target.row() : -1);
}
