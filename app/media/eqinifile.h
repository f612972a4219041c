#pragma once
// The equalizer's INI section: the state file "eqdata.ini" (name "KestravaX") and the
// preset files ".ksq" (name "KESTRAVAX") hold one section "EQ." + name with the FFT
// length, sample rate, window, band count and four keys per band. Numbers with a
// fraction are written with the current locale's decimal separator and read whichever
// separator the writer used, so presets travel between comma and point locales.
#include <QString>
#include <stdexcept>

namespace qv {

class ProfileIni;
class TMMEqualizer;

inline const QString kEqStateFileName = QStringLiteral("eqdata.ini");
inline const QString kEqStateName = QStringLiteral("KestravaX");
inline const QString kEqPresetName = QStringLiteral("KESTRAVAX");

// A section that cannot be read (a value that is no number, an unusable setting) or a
// file that cannot be written. The message names the file and the key.
class EqualizerFileError : public std::runtime_error {
 public:
  explicit EqualizerFileError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  QString message() const { return message_; }

 private:
  QString message_;
};

// The text with every ",", "." and ";" replaced by the current locale's decimal separator.
QString FixDecimalSeparator(const QString& text);
// A float in the shortest text that reads back to the same value, with the current
// locale's decimal separator.
QString FloatToText(float value);
// Reads what FloatToText wrote under any locale. False when the text is no number.
bool TextToFloat(const QString& text, float* value);

// With no INI file, nothing. Throws EqualizerFileError when the file cannot be written.
void WriteIniSection(const TMMEqualizer& eq, ProfileIni* ini, const QString& section);
// With no INI file, or a section without a positive "FFTLen", nothing. Otherwise the
// equalizer takes the section as a whole, or, when any value in it is unusable, is left
// exactly as it was and EqualizerFileError is thrown. A section without "Samplerate"
// keeps the rate of the stream the equalizer works at.
void ReadIniSection(TMMEqualizer& eq, const ProfileIni* ini, const QString& section);

// "EQ." + name in the named file; an empty file name does nothing.
void SaveToIniFile(const TMMEqualizer& eq, const QString& fileName, const QString& name);
void LoadFromIniFile(TMMEqualizer& eq, const QString& fileName, const QString& name);

}  // namespace qv
