/*
 * Implements the playlist table model. Each TPlaylistItem in items_ is one row, and its three
 * sections read the item's caption and its time and artist columns. Every change is wrapped in
 * Qt's begin/end or changed notifications, so views and persistent indexes follow the new rows.
 * highestId_ caches the highest identifier: SetItems, EditItem and DeleteMarked clear it,
 * NextItemId rebuilds it with one scan, and AppendTrack raises it by one. Lengths are decimal
 * millisecond texts in column kColLength, which LengthOf and SumLengths parse.
 */
#include "app/mainwindow/playlistmodel.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

#include "app/mainwindow/timetext.h"
#include "platform/dialogs/dialogs.h"

TPlaylistModel::TPlaylistModel(QObject* parent)
    : QAbstractTableModel(parent), titleCaption_(QStringLiteral("MP3 Song Title:")) {}

int TPlaylistModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }
int TPlaylistModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kSections; }

// A row at or past Count() gets an empty variant rather than a vector access out of range.
QVariant TPlaylistModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const TPlaylistItem& item = items_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case kSectionTitle: return item.Text;
        case kSectionTime: return item.Column(kColTime);
        case kSectionArtist: return item.Column(kColArtist);
      }
      return {};
    case Qt::ToolTipRole: {
      // A tip takes text that looks like markup for markup; a caption is the user's (or a
      // file's) text and is shown as it stands, escaped inside a paragraph of our own.
      const QString text = data(index, Qt::DisplayRole).toString();
      // An empty cell gets no tip at all, instead of an empty paragraph.
      if (text.isEmpty()) return {};
      return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
    }
    case Qt::CheckStateRole:
      if (index.column() != kSectionTitle || !item.ShowCheckBox) return {};
      // The stored state 1 is checked and 2 is partially checked; any other value shows as
      // unchecked. Only the title section of an item with ShowCheckBox has a box.
      return item.CheckBoxState == 1 ? Qt::Checked : item.CheckBoxState == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      if (index.column() == kSectionTime) return int(Qt::AlignCenter);
      return {};
    case ImageRole:
      // The index is returned unchecked; ImageDelegate skips values outside ImageList1 and the
      // value 2.
      return item.ImageIndex;
  }
  return {};
}

// Only a check-state change in the title section is taken. Qt::Checked maps to 1,
// Qt::PartiallyChecked to 2 and anything else to 0. EditItem then signals the whole row and drops
// the identifier cache.
bool TPlaylistModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != kSectionTitle) return false;
  EditItem(index.row(), [&](TPlaylistItem& item) {
    item.CheckBoxState = value.toInt() == Qt::Checked ? 1 : value.toInt() == Qt::PartiallyChecked ? 2 : 0;
  });
  return true;
}

QVariant TPlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    switch (section) {
      case kSectionTitle: return titleCaption_;
      case kSectionTime: return QStringLiteral("Track Time");
      case kSectionArtist: return QStringLiteral("Artist");
    }
  }
  // Matches the centring that data() gives the time cells.
  if (role == Qt::TextAlignmentRole && section == kSectionTime) return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags TPlaylistModel::flags(const QModelIndex& index) const {
  // The empty area beside the rows accepts drops, so a drag can end below the last item.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  const TPlaylistItem& item = items_[size_t(index.row())];
  // An item whose box is shown but not enabled displays its state without being user-checkable.
  if (index.column() == kSectionTitle && item.ShowCheckBox && item.CheckBoxEnabled) f |= Qt::ItemIsUserCheckable;
  return f;
}

// Out-of-range columns leave the order unchanged, including the -1 that the view passes when
// sorting is switched on.
void TPlaylistModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kSections) return;
  emit layoutAboutToBeChanged();
  // The persistent indexes are taken before the items move, so each one can be remapped to its
  // item's new row below.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> rows(items_.size());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = int(i);
  auto key = [&](int row) { return data(index(row, column), Qt::DisplayRole).toString(); };
  std::vector<QString> keys(items_.size());
  // Each key is computed once per row, so the comparator never calls data(). For example, keys
  // "b", "A", "a" in ascending order give rows 1, 2, 0. "A" and "a" compare equal and keep their
  // order because the sort is stable.
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = key(int(i));
  std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
    const int c = QString::compare(keys[size_t(a)], keys[size_t(b)], Qt::CaseInsensitive);
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
  });
  std::vector<TPlaylistItem> sorted;
  sorted.reserve(items_.size());
  std::vector<int> newRow(items_.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // newRow maps an old row to its new one. In the example above, newRow[1]=0, newRow[2]=1 and
    // newRow[0]=2.
    newRow[size_t(rows[i])] = int(i);
    sorted.push_back(std::move(items_[size_t(rows[i])]));
  }
  items_ = std::move(sorted);
  QModelIndexList after;
  // Each persistent index keeps its column and follows its item to the new row.
  for (const QModelIndex& i : before) after.append(index(newRow[size_t(i.row())], i.column()));
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

void TPlaylistModel::SetItems(std::vector<TPlaylistItem> items) {
  beginResetModel();
  items_ = std::move(items);
  // The new items bring their own identifiers, so the cached highest one no longer holds.
  highestId_.reset();
  endResetModel();
}

void TPlaylistModel::SetTitleCaption(const QString& caption) {
  titleCaption_ = caption;
  emit headerDataChanged(Qt::Horizontal, kSectionTitle, kSectionTitle);
}

QString TPlaylistModel::NextItemId() const {
  // The highest identifier + 1, so that no two items share one after deletes.
  if (!highestId_) {
    // The scan runs only while the cache is empty. Identifiers that are not decimal numbers are
    // skipped. An empty list leaves -1, so the first identifier is "0". For example, identifiers
    // "3", "x" and "7" give "8".
    int64_t highest = -1;
    for (const TPlaylistItem& item : items_) {
      bool ok = false;
      const int64_t id = item.Column(kColId).toLongLong(&ok);
      if (ok) highest = std::max(highest, id);
    }
    highestId_ = highest;
  }
  return QString::number(*highestId_ + 1);
}

int TPlaylistModel::AppendTrack(const QString& caption, const QString& path, int64_t lengthMs, const QString& artist) {
  TPlaylistItem item;
  item.Text = caption;
  const QString id = NextItemId();
  // The six columns in order are time text, artist, path, length in milliseconds, identifier and
  // an empty sixth column.
  item.ColumnText = {TimeText(lengthMs), artist, path, QString::number(lengthMs), id, QString()};
  const int row = Count();
  beginInsertRows({}, row, row);
  items_.push_back(std::move(item));
  // NextItemId has just filled highestId_, so dereferencing it is valid. Raising it here lets the
  // next append skip the scan.
  highestId_ = *highestId_ + 1;
  endInsertRows();
  return row;
}

QString TPlaylistModel::CaptionName(const QString& path) {
  // Matches a path that starts with a drive letter and colon, or with two backslashes, or that has
  // a backslash before any slash. For example, "C:\Music\a.b.mp3" gives "a.b", while "/m/x\y.mp3"
  // splits only on "/" and gives "x\y".
  static const QRegularExpression windowsPath(QStringLiteral(R"(^([A-Za-z]:|\\\\)|^[^/]*\\)"));
  qsizetype cut;
  if (windowsPath.match(path).hasMatch())
    cut = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
  else
    cut = path.lastIndexOf(u'/');
  // With no separator, cut is -1 and the whole path is kept.
  QString name = path.mid(cut + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  // Only the last extension goes. A name without a dot stays as it is, and ".mp3" becomes empty.
  if (dot >= 0) name.truncate(dot);
  return name;
}

void TPlaylistModel::RenumberCaptions() {
  for (size_t i = 0; i < items_.size(); ++i)
    items_[i].Text = QString::number(i + 1) + QStringLiteral(". ") + CaptionName(items_[i].Column(kColPath));
  // One signal covers the title cells of all rows. An empty list sends none, because index(-1, …)
  // would be invalid.
  if (!items_.empty()) emit dataChanged(index(0, kSectionTitle), index(Count() - 1, kSectionTitle));
}

int64_t TPlaylistModel::LengthOf(const TPlaylistItem& item) {
  bool ok = false;
  const int64_t length = item.Column(kColLength).toLongLong(&ok);
  return ok ? length : 0;
}

int64_t TPlaylistModel::DeleteMarked() {
  // A removed item may have held the highest identifier.
  highestId_.reset();
  int64_t removed = 0;
  // The walk runs from the end, so erasing a run never shifts rows that are still to be visited.
  for (int row = Count() - 1; row >= 0;) {
    if (!items_[size_t(row)].DeleteMark) {
      --row;
      continue;
    }
    // Remove each run of marked rows at once, so a large delete stays one short change.
    int first = row;
    while (first > 0 && items_[size_t(first - 1)].DeleteMark) --first;
    for (int r = first; r <= row; ++r)
      if (items_[size_t(r)].Counted) removed += LengthOf(items_[size_t(r)]);
    beginRemoveRows({}, first, row);
    items_.erase(items_.begin() + first, items_.begin() + row + 1);
    endRemoveRows();
    row = first - 1;
  }
  return removed;
}

bool TPlaylistModel::MoveItem(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return false;
  // beginMoveRows names the destination in the list before the move.
  if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to)) return false;
  TPlaylistItem item = std::move(items_[size_t(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
  endMoveRows();
  return true;
}

int TPlaylistModel::FindItemById(const QString& id) const {
  for (int row = Count() - 1; row >= 0; --row)
    if (items_[size_t(row)].Column(kColId) == id) return row;
  return -1;
}

int64_t TPlaylistModel::SumLengths() const {
  int64_t total = 0;
  // Every such track is named at once, not one per request.
  QStringList invalid;
  for (size_t i = 0; i < items_.size(); ++i) {
    bool ok = false;
    // A length that fails to parse adds 0 to the total, but it is listed and causes the throw
    // below, so no partial total is ever returned.
    const int64_t length = items_[i].Column(kColLength).toLongLong(&ok);
    if (!ok)
      invalid << QStringLiteral("Track %1 has no valid length: \"%2\"").arg(i + 1).arg(items_[i].Column(kColLength));
    total += length;
  }
  // The whole list and kInvalidLengthsShown go to qv::ShortenedList, and the result becomes the
  // exception's message.
  if (!invalid.isEmpty()) throw std::invalid_argument(qv::ShortenedList(invalid, kInvalidLengthsShown).toStdString());
  return total;
}
