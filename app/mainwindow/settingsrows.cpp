/*
 * Defines the settings inspector's rows as one static table. Each row holds a name, which is also
 * its ini key, a kind, a range or list of values, and a default text. RowValue turns a row's text
 * into a typed value, or an invalid one when the text is rejected. LoadRowTexts uses it to replace
 * bad stored texts with defaults, and TSettingsTargets::Apply uses it before calling the setter
 * registered for a name. Texts are kept in the section "GlobalHex" under the key name + ".Text".
 */
#include "app/mainwindow/settingsrows.h"

#include <climits>

#include "platform/ini/profileini.h"

namespace {

// RowValue compares a row's Values to this exact list to decide on a bool. A pick with the same
// words in another order yields text.
const QStringList kBool = {QStringLiteral("True"), QStringLiteral("False")};
const QStringList kDecay4 = {QStringLiteral("Exponential"), QStringLiteral("None"), QStringLiteral("StepUp"), QStringLiteral("Uniform")};

TSettingsRow plain(const char* name, const char* caption, TRowKind kind) {
  TSettingsRow r;
  r.Name = QString::fromLatin1(name);
  r.Caption = QString::fromLatin1(caption);
  r.Kind = kind;
  return r;
}
TSettingsRow category(const char* name, const char* caption) { return plain(name, caption, TRowKind::Category); }
// Spin rows take their range and default text here.
TSettingsRow spin(const char* name, const char* caption, int min, int max, const char* def, bool output = false) {
  TSettingsRow r = plain(name, caption, TRowKind::Spin);
  r.Min = min;
  r.Max = max;
  r.Default = QString::fromLatin1(def);
  r.Output = output;
  return r;
}
TSettingsRow pick(const char* name, const char* caption, QStringList values, const char* def, bool output = false) {
  TSettingsRow r = plain(name, caption, TRowKind::Pick);
  r.Values = std::move(values);
  r.Default = QString::fromLatin1(def);
  r.Output = output;
  return r;
}

// One meter's rows ("L" or "R" before the captions, "l" or "r" in the names).
void meterRows(std::vector<TSettingsRow>& rows, char side, const char* channel) {
  const QString s = QString(QChar::fromLatin1(side)), n = s.toLower();
  auto name = [&](const char* rest) { return (QStringLiteral("prop") + n + QLatin1String(rest)).toLatin1(); };
  auto cap = [&](const char* rest) { return (s + QLatin1String(rest)).toLatin1(); };
  // The QByteArray results are kept in these arrays, so their constData pointers stay valid while
  // plain copies them into QStrings.
  const QByteArray names[] = {name("activedoted"), name("channel"), name("decay"), name("decaymode"), name("inactivedoted"),
                              name("logamp"), name("peakdelay"), name("peakspeed"), name("point1"), name("point2"),
                              name("samples"), name("sensitivity")};
  const QByteArray caps[] = {cap("ActiveDoted"), cap("Channel"), cap("Decay"), cap("DecayMode"), cap("InactiveDoted"),
                             cap("LogAmp"), cap("PeakDelay"), cap("PeakSpeed"), cap("Point1"), cap("Point2"),
                             cap("Samples"), cap("Sensitivity")};
  rows.push_back(pick(names[0].constData(), caps[0].constData(), kBool, "True"));
  rows.push_back(pick(names[1].constData(), caps[1].constData(), {QStringLiteral("Left"), QStringLiteral("Right")}, channel));
  rows.push_back(spin(names[2].constData(), caps[2].constData(), 1, 16, "7"));
  rows.push_back(pick(names[3].constData(), caps[3].constData(), kDecay4, "StepUp"));
  rows.push_back(pick(names[4].constData(), caps[4].constData(), kBool, "True"));
  rows.push_back(pick(names[5].constData(), caps[5].constData(), kBool, "True"));
  rows.push_back(spin(names[6].constData(), caps[6].constData(), 0, 50, "20"));
  rows.push_back(spin(names[7].constData(), caps[7].constData(), 0, 50, "1"));
  rows.push_back(spin(names[8].constData(), caps[8].constData(), 1, 100, "50"));
  // Point2's minimum is 0 on the left meter and 1 on the right.
  rows.push_back(spin(names[9].constData(), caps[9].constData(), side == 'L' ? 0 : 1, 100, "85"));
  rows.push_back(spin(names[10].constData(), caps[10].constData(), 0, 10000, "250"));
  // Sensitivity ranges from -35 to -9 and starts at its lowest value, -35.
  rows.push_back(spin(names[11].constData(), caps[11].constData(), -35, -9, "-35"));
}

std::vector<TSettingsRow> makeRows() {
  std::vector<TSettingsRow> rows;
  rows.push_back(category("dxInspector1Row2", "Smart Drive Sensor"));
  TSettingsRow burner = plain("dxInspector1Row1", "Cd Burner", TRowKind::Text);
  burner.ReadOnly = true;
  rows.push_back(burner);
  TSettingsRow card = plain("dxInspector1Row6", "DAudio Card", TRowKind::Text);
  card.ReadOnly = true;
  card.Output = true;
  rows.push_back(card);
  rows.push_back(category("dxInspector1Row3", "Digital MP3 Configuration"));
  rows.push_back(spin("dxInspector1Row4", "Buffer Size", 0, 100000, "8192", true));
  rows.push_back(spin("dxInspector1Row5", "Num Buffers", 0, 100000, "20", true));
  rows.push_back(pick("dxInspector1Row7", "CallBack Mode", {"Thread", "Window", "CallBack"}, "Thread", true));
  rows.push_back(pick("dxInspector1Row8", "Priority", {"Higher", "Highest", "Idle", "Lower", "Lowest", "Normal", "TimeCritical"},
                      "Normal", true));
  rows.push_back(pick("dxInspector1Row9", "Time Format", {"Byte", "Millisecond", "Sample"}, "Millisecond", true));
  rows.push_back(pick("dxInspector1Row10", "AutoConvert", kBool, "True", true));
  rows.push_back(category("dxInspector1Row11", "Track Pre-gap"));
  rows.push_back(spin("proppregap", "Pre-Gap Size", 0, 4000, "150"));
  rows.push_back(spin("propscannedbytes", "Scanned Bytes", 0, 100000, "0"));
  rows.push_back(category("dxInspector1Row13", "PGM Options"));
  rows.push_back(plain("propexplorerfolder", "Primary Explorer Folder", TRowKind::Button));
  rows.push_back(pick("propstyle", "Prop Style", {"Simple", "Extended", "Standard"}, "Simple"));
  rows.push_back(category("dxInspector1Row15", "VORN"));
  rows.push_back(pick("propactivedoted", "Active Doted", kBool, "True"));
  rows.push_back(pick("propeqchannel", "EQ Channel", {"Both", "Left", "Right"}, "Both"));
  rows.push_back(pick("propfftlength", "FFT Length", {"8", "32", "64", "128", "256", "512"}, "256"));
  rows.push_back(pick("propfrequencyscale", "Frequency Scale", {"1", "2", "4", "8", "16"}, "4"));
  rows.push_back(spin("propdecay", "Decay", 0, 100, "7"));
  rows.push_back(pick("propLogAmp", "LogAmp", kBool, "True"));
  rows.push_back(pick("propLogFreq", "LogFreq", kBool, "False"));
  rows.push_back(pick("propeqmode", "EQMode", {"Stereo", "Mono"}, "Stereo"));
  rows.push_back(spin("proppeakdelay", "PeakDelay", 0, 50, "7"));
  rows.push_back(spin("proppeakspeed", "PeakSpeed", 0, 50, "7"));
  rows.push_back(spin("proppoint1", "Point1", 1, 100, "70"));
  rows.push_back(spin("proppoint2", "Point2", 1, 100, "85"));
  rows.push_back(spin("propreffrequency", "RefFrequency", 1, 44100, "1000"));
  rows.push_back(spin("propsamplerate", "SampleRate", 8000, 100000, "31289"));
  rows.push_back(pick("propgain", "Gain", {"3DB", "6DB", "9DB", "12DB", "None"}, "9DB"));
  rows.push_back(pick("propdecaymode", "DecayMode", {"Exponential", "Stepup", "Uniform", "None"}, "Stepup"));
  rows.push_back(pick("propeqkind", "EQ Kind", {"Dots", "Bars", "Lines", "Peaks", "Scroll", "VLines"}, "Bars"));
  rows.push_back(pick("propinactivedoted", "InactiveDoted", kBool, "False"));
  rows.push_back(pick("propdrawgrid", "Draw Grid", kBool, "True"));
  rows.push_back(pick("propdrawinactive", "Draw Inactive", kBool, "False"));
  rows.push_back(category("dxInspector1Row36", "LLmonitor"));
  meterRows(rows, 'L', "Left");
  rows.push_back(category("dxInspector1Row37", "RRMonitor"));
  meterRows(rows, 'R', "Right");
  // This row has no caption, an empty default and the full int range. RowValue accepts empty text
  // for it.
  rows.push_back(spin("dxInspector1Row64", "", INT_MIN, INT_MAX, ""));
  return rows;
}

}  // namespace

const std::vector<TSettingsRow>& SettingsRows() {
  // The table is built once, on first use. Pointers from FindSettingsRow therefore stay valid for
  // the life of the program.
  static const std::vector<TSettingsRow> rows = makeRows();
  return rows;
}

// A linear search that returns the first row with the name, or nullptr for an unknown name.
const TSettingsRow* FindSettingsRow(const QString& name) {
  for (const TSettingsRow& row : SettingsRows())
    if (row.Name == name) return &row;
  return nullptr;
}

const QStringList& SettingsApplyOrder() {
  static const QStringList order = [] {
    // The sensitivity rows come first. Then come the right meter's rows and then the left's, each
    // in reverse of meterRows' order, followed by the VORN rows in reverse. Rows such as
    // proppregap have no place in this list.
    QStringList o = {"propstyle", "proprsensitivity", "proplsensitivity"};
    for (const char* side : {"r", "l"})
      for (const char* p : {"samples", "point2", "point1", "peakspeed", "peakdelay", "logamp", "inactivedoted", "decaymode", "decay",
                            "channel", "activedoted"})
        o << QStringLiteral("prop") + QLatin1String(side) + QLatin1String(p);
    o << QStringList{"propdrawinactive", "propdrawgrid", "propinactivedoted", "propeqkind", "propdecaymode", "propgain",
                     "propsamplerate", "propreffrequency", "proppoint2", "proppoint1", "proppeakspeed", "proppeakdelay",
                     "propeqmode", "propLogFreq", "propLogAmp", "propdecay", "propfrequencyscale", "propfftlength",
                     "propeqchannel", "propactivedoted"};
    return o;
  }();
  return order;
}

bool RowAccepts(const TSettingsRow& row, const QString& text) { return RowValue(row, text).isValid(); }

QVariant RowValue(const TSettingsRow& row, const QString& text) {
  switch (row.Kind) {
    // A category never has a value, so RowAccepts rejects it.
    case TRowKind::Category: return {};
    case TRowKind::Text:
    case TRowKind::Button: return text;
    case TRowKind::Spin: {
      if (row.Default.isEmpty() && text.isEmpty()) return text;  // the caption-less row holds nothing
      bool ok = false;
      // Surrounding spaces are allowed. For example, for Decay (1 to 16), " 7 " gives 7, while
      // "17" and "x" are rejected.
      const int value = text.trimmed().toInt(&ok);
      return ok && value >= row.Min && value <= row.Max ? QVariant(value) : QVariant();
    }
    case TRowKind::Pick:
      // The match is exact and case-sensitive, so "true" is rejected for a bool row.
      if (!row.Values.contains(text)) return {};
      if (row.Values == kBool) return text == QLatin1String("True");
      return text;
  }
  return {};
}

// Returns false for an unknown row, a name with no setter, a rejected text, or a setter that
// itself returns false.
bool TSettingsTargets::Apply(const QString& row, const QString& text) const {
  const TSettingsRow* r = FindSettingsRow(row);
  const auto setter = setters_.find(row);
  if (!r || setter == setters_.end()) return false;
  const QVariant value = RowValue(*r, text);
  return value.isValid() && setter->second(value);
}

std::map<QString, QString> LoadRowTexts(const QString& fileName) {
  const qv::ProfileIni ini(fileName);
  std::map<QString, QString> texts;
  for (const TSettingsRow& row : SettingsRows()) {
    // Categories hold no text.
    if (row.Kind == TRowKind::Category) continue;
    const QString text = ini.ReadString(QStringLiteral("GlobalHex"), row.Name + QStringLiteral(".Text"), row.Default);
    // A missing key reads the default. A stored text the row rejects is replaced by the default,
    // for example propdecay stored as "500" (range 0 to 100) becomes "7".
    texts[row.Name] = RowAccepts(row, text) ? text : row.Default;
  }
  return texts;
}

bool SaveRowTexts(const QString& fileName, const std::map<QString, QString>& texts) {
  qv::ProfileIni ini(fileName);
  bool ok = true;
  // The texts are written as given, without checks. The write comes before && ok, so a failed
  // write does not stop the rest, and any failure makes the result false.
  for (const auto& [name, text] : texts) ok = ini.WriteString(QStringLiteral("GlobalHex"), name + QStringLiteral(".Text"), text) && ok;
  return ok;
}
