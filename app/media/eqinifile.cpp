#include "app/media/eqinifile.h"

#include <QLocale>
#include <charconv>

#include "platform/audio/mmequalizer.h"
#include "platform/ini/profileini.h"
#include "platform/paths/regularfile.h"

namespace qv {

namespace {
// More bands than any equalizer window shows means a damaged file, not a setting.
constexpr int kMaxBands = 256;

QString bandKey(int i, const char* what) { return QStringLiteral("Band%1 %2").arg(i).arg(QLatin1String(what)); }
}  // namespace

QString FixDecimalSeparator(const QString& text) {
  const QString point = QLocale().decimalPoint();
  QString result;
  result.reserve(text.size());
  for (QChar c : text) {
    if (c == u',' || c == u'.' || c == u';') result += point;
    else result += c;
  }
  return result;
}

QString FloatToText(float value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  QString text = QString::fromLatin1(buf, int(r.ptr - buf));
  text.replace(u'.', QLocale().decimalPoint());
  return text;
}

bool TextToFloat(const QString& text, float* value) {
  const QLocale locale;
  QString fixed = FixDecimalSeparator(text.trimmed());
  if (locale.negativeSign() != QStringLiteral("-")) fixed.replace(u'-', locale.negativeSign());
  bool ok = false;
  const float v = locale.toFloat(fixed, &ok);
  if (ok) *value = v;
  return ok;
}

void WriteIniSection(const TMMEqualizer& eq, ProfileIni* ini, const QString& section) {
  if (!ini) return;
  const TMMEqualizer::Settings s = eq.settings();
  bool ok = ini->WriteInteger(section, QStringLiteral("FFTLen"), s.FFTLength) &&
            ini->WriteInteger(section, QStringLiteral("Samplerate"), s.SampleRate) &&
            ini->WriteInteger(section, QStringLiteral("Window"), s.Window) &&
            ini->WriteInteger(section, QStringLiteral("Bands"), int(s.Filters.size()));
  for (int i = 0; ok && i < int(s.Filters.size()); ++i) {
    const TMMEQFilter& band = s.Filters[i];
    ok = ini->WriteString(section, bandKey(i, "f1"), FloatToText(band.f1)) &&
         ini->WriteString(section, bandKey(i, "f2"), FloatToText(band.f2)) &&
         ini->WriteString(section, bandKey(i, "Gain"), FloatToText(band.Gain)) &&
         ini->WriteString(section, bandKey(i, "Enabled"), band.Enabled ? QStringLiteral("1") : QStringLiteral("0"));
  }
  if (!ok) throw EqualizerFileError(QStringLiteral("Cannot write the equalizer to %1").arg(ini->fileName()));
}

void ReadIniSection(TMMEqualizer& eq, const ProfileIni* ini, const QString& section) {
  if (!ini) return;
  const int fftLength = ini->ReadInteger(section, QStringLiteral("FFTLen"), -1);
  if (fftLength <= 0) return;
  auto fail = [&](const QString& what) {
    throw EqualizerFileError(QStringLiteral("%1 [%2]: %3").arg(ini->fileName(), section, what));
  };
  // Everything is read into a copy first: a bad value leaves the running equalizer alone.
  TMMEqualizer::Settings s = eq.settings();
  s.FFTLength = fftLength;
  s.SampleRate = ini->ReadInteger(section, QStringLiteral("Samplerate"), s.SampleRate);
  s.Window = ini->ReadInteger(section, QStringLiteral("Window"), 1);
  s.Description = section;
  const int n = ini->ReadInteger(section, QStringLiteral("Bands"), 0);
  if (n < 0 || n > kMaxBands) fail(QStringLiteral("Bands=%1 is not a band count").arg(n));
  s.Filters.clear();
  for (int i = 0; i < n; ++i) {
    TMMEQFilter band;
    for (auto [what, field] : {std::pair{"f1", &band.f1}, std::pair{"f2", &band.f2}, std::pair{"Gain", &band.Gain}}) {
      const QString key = bandKey(i, what);
      const QString text = ini->ReadString(section, key, QStringLiteral("0"));
      if (!TextToFloat(text, field)) fail(QStringLiteral("%1=%2 is not a number").arg(key, text));
    }
    band.Enabled = ini->ReadBool(section, bandKey(i, "Enabled"), true);
    s.Filters.push_back(band);
  }
  try {
    eq.assign(s);
  } catch (const EqualizerError& e) {
    fail(QString::fromStdString(e.what()));
  }
}

void SaveToIniFile(const TMMEqualizer& eq, const QString& fileName, const QString& name) {
  if (fileName.isEmpty()) return;
  ProfileIni ini(fileName);
  WriteIniSection(eq, &ini, QStringLiteral("EQ.") + name);
}

void LoadFromIniFile(TMMEqualizer& eq, const QString& fileName, const QString& name) {
  if (fileName.isEmpty()) return;
  // A missing file holds no equalizer; a pipe, device or folder in its place is named.
  if (const QString why = FileKindProblem(fileName); !why.isEmpty())
    throw EqualizerFileError(fileName + QLatin1Char(' ') + why + QLatin1Char('.'));
  const ProfileIni ini(fileName);
  ReadIniSection(eq, &ini, QStringLiteral("EQ.") + name);
}

}  // namespace qv
