#pragma once
// The MP3 explorer's lists that follow rules of their own: the favourite folders (a
// short label and the full path, or the lone placeholder "Empty...") and the history
// of search texts.
#include <QString>
#include <QStringList>
#include <vector>

namespace qv {

struct TFavourite {
  QString Label;
  QString Folder;  // empty for the placeholder
  bool Placeholder() const { return Folder.isEmpty(); }
};

class TFavourites {
 public:
  static const QString kPlaceholder;  // "Empty..."

  TFavourites() { Items.push_back({kPlaceholder, {}}); }

  // "&Add": the placeholder takes the folder, else it is appended.
  void Add(const QString& folder);
  // Files dropped on the list add the folder as "&Add" does, except that the placeholder
  // takes the folder itself as caption when the label is empty (a root).
  void AddDropped(const QString& folder);
  // "Delete": an empty list gets the placeholder back.
  void Delete(int index);
  // The folder a double-click opens; empty for the placeholder.
  QString FolderOf(int index) const;

  std::vector<TFavourite> Items;

 private:
  void Put(const QString& label, const QString& folder);
};

// The label of a favourite: the short path label without its last character.
QString FavouriteLabel(const QString& folder);

// After a search: the oldest entry goes when there are more than five, then the text is
// added unless an entry equals it, so at most six are kept.
void AddSearchHistory(QStringList& history, const QString& text);

}  // namespace qv
