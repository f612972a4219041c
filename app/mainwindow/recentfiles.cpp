/*
 * Keeps entries_ newest first and capped at max_. They are stored in an ini file through
 * qv::ProfileIni as keys File0, File1, … in section_.
 */
#include "app/mainwindow/recentfiles.h"

#include "platform/ini/profileini.h"

void TRecentFiles::Add(const QString& fileName) {
  if (fileName.isEmpty()) return;
  // For example, [a,b,c] with Add(c) becomes [c,a,b].
  entries_.removeAll(fileName);
  entries_.prepend(fileName);
  while (entries_.size() > max_) entries_.removeLast();
}

void TRecentFiles::Load(const QString& settingsFile) {
  const qv::ProfileIni ini(settingsFile);
  entries_.clear();
  for (int i = 0; i < max_; ++i) {
    const QString entry = ini.ReadString(section_, QStringLiteral("File%1").arg(i), QString());
    if (!entry.isEmpty() && !entries_.contains(entry)) entries_ << entry;
  }
}

bool TRecentFiles::Save(const QString& settingsFile) const {
  qv::ProfileIni ini(settingsFile);
  ini.EraseSection(section_);
  bool ok = true;
  // The write comes before && ok, so every entry is still written after a failure.
  for (int i = 0; i < entries_.size(); ++i) ok = ini.WriteString(section_, QStringLiteral("File%1").arg(i), entries_[i]) && ok;
  return ok;
}
