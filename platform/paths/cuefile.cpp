#include "platform/paths/cuefile.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace qv {

namespace {

// Anything at all stands at the path, a link that leads nowhere included.
bool standsAt(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString inFolder(const QString& folder, const QString& name) {
  if (QDir::isAbsolutePath(name)) return name;
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// `relative`, under `folder`, each of its parts matched in any case of letters where the
// part as written is not there; empty when a part is missing. Of several names that
// differ only in case, the first in sorted order is taken.
QString anyCase(const QString& folder, const QString& relative) {
  QString at = folder;
  const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    QString next = inFolder(at, part);
    if (!standsAt(next)) {
      if (part == QLatin1String(".") || part == QLatin1String("..")) return {};
      next.clear();
      QStringList entries = QDir(at).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      entries.sort();
      for (const QString& entry : entries)
        if (entry.compare(part, Qt::CaseInsensitive) == 0) {
          next = inFolder(at, entry);
          break;
        }
      if (next.isEmpty()) return {};
    }
    at = next;
  }
  return parts.isEmpty() ? QString() : at;
}

QString baseName(const QString& name) {
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  return cut >= 0 ? name.mid(cut + 1) : name;
}

}  // namespace

QString LocateCueFile(const QString& name, const QString& cueFolder) {
  if (name.isEmpty()) return {};
  const QString folder = QDir(cueFolder).absolutePath();
  const QString exact = inFolder(folder, name);
  if (standsAt(exact)) return exact;
  // Written on Windows: backslashes separate folders, a drive letter leads nowhere here.
  QString separated = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (separated.size() >= 2 && separated.at(1) == QLatin1Char(':') && separated.at(0).isLetter()) separated.clear();
  const QString base = baseName(name);
  const QString tries[] = {separated, base};
  for (const QString& written : tries) {
    if (written.isEmpty()) continue;
    if (const QString path = inFolder(folder, written); standsAt(path)) return path;
  }
  for (const QString& written : tries) {
    if (written.isEmpty()) continue;
    const QString path = QDir::isAbsolutePath(written) ? anyCase(QStringLiteral("/"), written) : anyCase(folder, written);
    if (!path.isEmpty()) return path;
  }
  return {};
}

}  // namespace qv
