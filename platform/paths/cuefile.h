#pragma once
// Where the file a cue sheet's FILE line names stands. The name as written comes first:
// from the sheet's folder when it is relative, as it stands when absolute. Only when
// nothing at all stands at that name (no file, folder, pipe or link, not even a link
// that leads nowhere) is the name looked for as another system may have written it:
// its backslashes taken as folder separators, then its base name in the sheet's
// folder (an image moved beside its sheet); each first with the letters' case as
// written, then in any case. A link named exactly is the file meant, whether or not it
// leads anywhere: the reader refuses a broken one with its name, and never takes
// another file of a like name in its place. Both cue sheet readers, the layout's and
// the virtual recorder's, find files through here.
#include <QString>

namespace qv {

// The path the FILE line's `name` stands for, the sheet lying in `cueFolder`; empty
// when nothing is found.
QString LocateCueFile(const QString& name, const QString& cueFolder);

}  // namespace qv
