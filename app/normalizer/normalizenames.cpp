/*
 * Chooses work-file names for one track, stepping a numbered stem until none of its three files
 * exists, none is the source and no other track of the run holds the stem.
 */
#include "app/normalizer/normalizenames.h"

#include <QFileInfo>

namespace qv {

namespace {

NormalizeWorkNames namesFor(const QString& stem) {
  return {stem + QStringLiteral(".wav"), stem + QStringLiteral(".TMP"), stem + QStringLiteral(".mp3")};
}

bool sameFile(const QString& a, const QString& b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  // Absolute paths catch the same spelling; canonical paths catch links. A missing file has an
  // empty canonical path, so an empty one never counts as a match.
  return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath() ||
         (!ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath());
}

}  // namespace

NormalizeWorkNames NormalizeNames(const QString& workFolder, const QString& source, QSet<QString>& taken) {
  const QString fileName = QFileInfo(source).fileName();
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString base = workFolder + (dot >= 0 ? fileName.left(dot) : fileName);
  for (int n = 1;; ++n) {
    // Example: "Song.mp3" in folder W tries "W/Song", then "W/Song (2)", "W/Song (3)", and so on.
    const QString stem = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
    const NormalizeWorkNames names = namesFor(stem);
    // Stems are compared in lower case, so "Song" and "song" from two tracks never share a copy.
    if (taken.contains(stem.toLower())) continue;
    bool free = true;
    for (const QString& name : {names.Wav, names.Tmp, names.Mp3})
      if (QFileInfo::exists(name) || sameFile(name, source)) free = false;
    if (!free) continue;
    taken.insert(stem.toLower());
    return names;
  }
}

}  // namespace qv
