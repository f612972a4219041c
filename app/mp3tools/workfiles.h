#pragma once
// Temporary audio files of the tool windows: in the work folder, each under a name of its
// own (two windows, or two programs, never share one), gone when the window is done.
#include <QString>

namespace qv {

// Reserves a new empty file in the work folder named after `stem` ("STORAGE" gives
// "STORAGE-a1B2c3.wav"). Empty when the work folder cannot be written.
QString NewWorkFile(const QString& stem, const QString& extension = QStringLiteral(".wav"));
// Deletes the file and a partial write of it, when they exist.
void DeleteWorkFile(const QString& path);

}  // namespace qv
