#pragma once
// The program's stored files: the theme track "quorvane.mp3" that the first run plays (a
// short piece synthesized here and encoded with the program's own LAME encoder, so the
// same bytes come out every time), the first-run marker's text, and the default
// equalizer state "eqdata.ini".
#include <QByteArray>
#include <QString>

// 16-bit little-endian stereo PCM at 44,100 Hz.
QByteArray SynthesizeThemePcm();
// Encodes the theme and writes it through a temporary file. Throws std::runtime_error
// with the cause.
void WriteThemeTrack(const QString& fileName);
// Samples per channel of the theme.
int64_t ThemeTrackSamples();

QByteArray FirstRunMarkerText();
QByteArray DefaultEqualizerIni();
// Writes a stored file through a temporary file. Throws std::runtime_error with the cause.
void WriteStoredFile(const QString& fileName, const QByteArray& bytes);
