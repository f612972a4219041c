/*
 * Creates uniquely named work files, and removes them together with any ".part" file an encode
 * left beside them.
 */
#include "app/mp3tools/workfiles.h"

#include <QFile>
#include <QTemporaryFile>

#include "platform/paths/apppath.h"

namespace qv {

QString NewWorkFile(const QString& stem, const QString& extension) {
  QTemporaryFile file(TAppPath::WorkPath() + stem + QStringLiteral("-XXXXXX") + extension);
  // The file stays on disk after this object goes, so its name remains reserved.
  file.setAutoRemove(false);
  if (!file.open()) return {};
  return file.fileName();
}

void DeleteWorkFile(const QString& path) {
  if (path.isEmpty()) return;
  QFile::remove(path);
  QFile::remove(path + QStringLiteral(".part"));
}

}  // namespace qv
