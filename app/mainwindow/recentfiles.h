#pragma once
// A recent-items list: the main window's playlist files opened last ("mrulist") or the MP3
// explorer's recent folders, newest first, kept in a section of a settings file.
#include <QString>
#include <QStringList>

class TRecentFiles {
 public:
  static constexpr int kMaxEntries = 8;

  explicit TRecentFiles(QString section = QStringLiteral("master.MRUList"), int maxEntries = kMaxEntries)
      : section_(std::move(section)), max_(maxEntries) {}

  const QStringList& Entries() const { return entries_; }
  // Puts the file first; an entry already listed moves up instead of repeating.
  void Add(const QString& fileName);
  void Load(const QString& settingsFile);
  // False when the file cannot be written.
  bool Save(const QString& settingsFile) const;

 private:
  QString section_;
  int max_;
  QStringList entries_;
};
