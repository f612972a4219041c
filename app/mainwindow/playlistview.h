#pragma once
// The playlist's list control: a flat view of TPlaylistModel with the sections Artist,
// title and track time (left to right), multiple selection, check boxes, the item images
// and drags within the list. A drop only reports where it landed; the main window moves.
#include <QPixmap>
#include <QTreeView>
#include <array>

class TPlaylistView : public QTreeView {
  Q_OBJECT
 public:
  explicit TPlaylistView(QWidget* parent = nullptr);
  void setModel(QAbstractItemModel* model) override;

  // ImageList1: the item images by index (0 playing, 1 its blink, 3 idle).
  static const std::array<QPixmap, 4>& ImageList1();

 signals:
  // A drag of the focused item ended on `targetRow` (-1: beside the items).
  void itemDropped(int targetRow);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void keepSectionLimits(int section, int oldSize, int newSize);
};
