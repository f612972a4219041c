/*
 * Keeps the favourite list's placeholder rule in one place: Put fills a placeholder at the front
 * or else appends, Delete restores the placeholder when the list empties, and FolderOf gives
 * nothing while the placeholder leads.
 */
#include "app/tools/favourites.h"

#include "app/tools/jbstr.h"

namespace qv {

const QString TFavourites::kPlaceholder = QStringLiteral("Empty...");

QString FavouriteLabel(const QString& folder) { return CutRight(ShortPathLabel(folder), 1); }

void TFavourites::Put(const QString& label, const QString& folder) {
  // Only the front entry is tested for being the placeholder.
  if (!Items.empty() && Items.front().Placeholder())
    Items.front() = {label, folder};
  else
    Items.push_back({label, folder});
}

void TFavourites::Add(const QString& folder) { Put(FavouriteLabel(folder), folder); }

void TFavourites::AddDropped(const QString& folder) {
  const QString label = FavouriteLabel(folder);
  const bool intoPlaceholder = !Items.empty() && Items.front().Placeholder();
  // A root gives an empty label. Put into the placeholder, such an entry takes the path itself as
  // its caption; appended, it keeps the empty label.
  Put(intoPlaceholder && label.isEmpty() ? folder : label, folder);
}

void TFavourites::Delete(int index) {
  if (index < 0 || index >= int(Items.size())) return;
  Items.erase(Items.begin() + index);
  if (Items.empty()) Items.push_back({kPlaceholder, {}});
}

QString TFavourites::FolderOf(int index) const {
  // While the front entry is the placeholder, every index gives an empty folder.
  if (index < 0 || index >= int(Items.size()) || Items.front().Placeholder()) return {};
  return Items[size_t(index)].Folder;
}

void AddSearchHistory(QStringList& history, const QString& text) {
  // The removal runs even when the text is already listed. With six entries and a repeated text,
  // the oldest entry goes and nothing is added, which leaves five.
  if (history.size() > 5) history.removeFirst();
  if (!history.contains(text, Qt::CaseSensitive)) history.append(text);
}

}  // namespace qv
