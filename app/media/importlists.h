#pragma once
// The playlists of other players that the main window imports (extended M3U and PLS) and
// the rules every import road shares: which names count as MP3 files and how an entry
// written relative to its playlist finds its file.
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace qv::import {

// True when the name's extension (the text from the last "." after the last "/", "\" or
// ":") is ".mp3" in any case: rippers on Windows write ".MP3".
bool HasMp3Extension(const QString& path);

// The text after the first "," (or "=") of a line; empty when the line holds none.
QString TextAfterComma(const QString& line);
QString TextAfterEquals(const QString& line);

// The lines of a text file whose lines end in CR LF, LF or CR alone. A UTF-8 byte order
// mark is dropped; bytes that are not UTF-8 are taken as Windows-1252.
QStringList TextLines(QByteArrayView data);

// An entry as the playlist wrote it, made a path of this system: "\" separators become
// "/", and an entry that is not absolute is taken from the playlist's folder.
QString ResolveEntry(const QString& entry, const QString& playlistFolder);

struct TImportEntries {
  // The ".mp3" entries, resolved, in the playlist's order.
  QStringList Paths;
  // M3U lines that are neither a comment nor the path after an "#EXTINF" line.
  QStringList Unsupported;
};

// Extended M3U: the line after each "#EXTINF" line names a file; its title and length
// are not used (the file's own length counts).
TImportEntries ReadM3U(QByteArrayView data, const QString& playlistFolder);
// PLS: each "File<n>=" line names a file, in the order of the lines; "Title<n>=" and
// "Length<n>=" are not used.
TImportEntries ReadPLS(QByteArrayView data, const QString& playlistFolder);

}  // namespace qv::import
