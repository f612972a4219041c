#pragma once
// 8-bit texts of the system (ID3v1 fields, playlist files, cue sheets, INI files) are
// Windows-1252 on disk. Convert at the edge, with these and nothing else.
#include <QByteArray>
#include <QString>

namespace qv::text {

// Every byte maps to a character; the five bytes the code page leaves undefined
// (81h, 8Dh, 8Fh, 90h, 9Dh) map to the C1 control of the same value, as Windows does.
QString fromCp1252(QByteArrayView bytes);
// Characters outside the code page become '?'.
QByteArray toCp1252(QStringView text);
// True when every character of the text has a Windows-1252 byte.
bool fitsCp1252(QStringView text);
// For files that may come from either world (cue sheets, playlists): valid UTF-8
// (with or without its byte-order mark) is taken as UTF-8, anything else as Windows-1252.
QString decodeLegacyText(QByteArrayView bytes);
// The other half of that rule: Windows-1252 when it holds every character and the bytes
// read back as the same text (they are not also valid UTF-8 of something else), so older
// readers still read what they always could; UTF-8 otherwise, so no character is lost.
QByteArray encodeLegacyText(QStringView text);

}  // namespace qv::text
