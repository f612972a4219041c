#pragma once
// The recent-file list of the main window ("mrulist"): the playlist files opened last,
// newest first, kept in a section of the settings file.
#include <QString>
#include <QStringList>

class TRecentFiles {
 public:
  static constexpr int kMaxEntries = 8;

  explicit TRecentFiles(QString section = QStringLiteral("master.MRUList")) : section_(std::move(section)) {}

  const QStringList& Entries() const { return entries_; }
  // Puts the file first; an entry already listed moves up instead of repeating.
  void Add(const QString& fileName);
  void Load(const QString& settingsFile);
  // False when the file cannot be written.
  bool Save(const QString& settingsFile) const;

 private:
  QString section_;
  QStringList entries_;
};
