#pragma once
// The checks before a tool window writes a file the user named: never over its own
// source (or the track that is playing), and never over another file without asking.
#include <QString>

namespace qv {

inline const QString kSameSourceText = QStringLiteral("Source and Destination must be different !");

// The refusal text when `target` is one of the files in use, else empty.
QString TargetRefusal(const QString& target, const QString& source, const QString& playing = QString());
// True when the target does not exist or the user agrees to replace it.
bool ConfirmReplace(const QString& target);
// The file name without its last extension, as a save dialog suggests it.
QString SuggestedName(const QString& track);

}  // namespace qv
