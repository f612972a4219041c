#pragma once
// The playlist: a flat list of tracks (TPlaylistItem) shown by the main window's list
// view in three sections: the caption, the time text (column 0) and the artist (column 1).
// Every rule that edits the list lives here, so the window only forwards its commands.
#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/media/playlistitem.h"
#include "app/mainwindow/playlisttotals.h"

class TPlaylistModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Model columns, which are the view's header sections.
  enum Section { kSectionTitle = 0, kSectionTime = 1, kSectionArtist = 2, kSections = 3 };
  // The stored image index of a row.
  static constexpr int ImageRole = Qt::UserRole + 1;

  explicit TPlaylistModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  // A stable sort by the text the section shows.
  void sort(int column, Qt::SortOrder order) override;

  int Count() const { return int(items_.size()); }
  const std::vector<TPlaylistItem>& Items() const { return items_; }
  const TPlaylistItem& Item(int row) const { return items_.at(size_t(row)); }
  // Changes one item through `edit` and tells the view.
  template <class F>
  void EditItem(int row, F edit) {
    edit(items_.at(size_t(row)));
    highestId_.reset();
    emit dataChanged(index(row, 0), index(row, kSections - 1));
  }
  // Whether the item's length is part of the kept total; not shown, so the view is not told.
  void SetCounted(int row, bool counted) { items_.at(size_t(row)).Counted = counted; }
  // Replaces the whole list.
  void SetItems(std::vector<TPlaylistItem> items);
  void Clear() { SetItems({}); }
  void SetTitleCaption(const QString& caption);

  // Appends a track with its six columns; its identifier is one above the highest in the
  // list. Returns the new row.
  int AppendTrack(const QString& caption, const QString& path, int64_t lengthMs, const QString& artist);
  QString NextItemId() const;

  // The caption name of a path: the file name without its last extension. Paths made on
  // Windows (a drive letter or a backslash and no slash) also split on "\" and ":".
  static QString CaptionName(const QString& path);
  void RenumberCaptions();

  // Removes the items marked for deletion; returns the sum of the counted lengths removed.
  int64_t DeleteMarked();
  // Takes the item out and inserts it at `to` of the shortened list.
  bool MoveItem(int from, int to);
  // The index of the last item whose identifier is `id`, or -1.
  int FindItemById(const QString& id) const;
  // Sum of the lengths (column 3) of all items. Throws std::invalid_argument naming every
  // track whose length is not a decimal number, one a line (the first kInvalidLengthsShown).
  static constexpr int kInvalidLengthsShown = 10;
  int64_t SumLengths() const;
  // An item's length in milliseconds; 0 when column 3 is not a number.
  static int64_t LengthOf(const TPlaylistItem& item);

 private:
  std::vector<TPlaylistItem> items_;
  // The highest identifier in the list (-1: none) while known: an import appends
  // thousands of tracks, and looking it up anew for each made that quadratic.
  mutable std::optional<int64_t> highestId_;
  QString titleCaption_;
};
