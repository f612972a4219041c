#pragma once
// Where the normalizer keeps the work files of one track in the work folder: the
// decoded WAV (normalized in place, through a ".TMP" copy) and the normalized MP3.
#include <QSet>
#include <QString>

namespace qv {

struct NormalizeWorkNames {
  QString Wav;
  QString Tmp;
  QString Mp3;
};

// The source's file name without its last extension in `workFolder` (which ends with a
// separator), followed by " (2)", " (3)", ... while a file of that name exists, another
// track of the run took the name (`taken`, which receives the chosen stem), or the copy
// would be the source itself: two tracks of the same name never share a copy and a
// copy never overwrites the file it is made from.
NormalizeWorkNames NormalizeNames(const QString& workFolder, const QString& source, QSet<QString>& taken);

}  // namespace qv
