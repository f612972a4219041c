#pragma once
// The rows of the main window's settings grid: what each row holds, which values it
// takes, its default, and the order in which the start-up applies them. A row reaches the
// component property it drives through a setter the window connects by the row's name;
// rows are always found by name, never by caption.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <vector>

enum class TRowKind { Category, Text, Spin, Pick, Button };

struct TSettingsRow {
  QString Name;     // the row's component name, its identity
  QString Caption;  // what the grid shows
  TRowKind Kind = TRowKind::Text;
  QStringList Values;  // pick rows: the values taken
  int Min = 0, Max = 0;  // spin rows
  QString Default;
  bool ReadOnly = false;
  // The row mirrors the wave output or the connector (it shows their values).
  bool Output = false;
};

// Every row in display order.
const std::vector<TSettingsRow>& SettingsRows();
const TSettingsRow* FindSettingsRow(const QString& name);
// The rows the start-up applies, in its order (the meters, then the spectrum).
const QStringList& SettingsApplyOrder();

// True when the row takes the text: a listed pick value, an integer in the spin range,
// any text for text and button rows.
bool RowAccepts(const TSettingsRow& row, const QString& text);
// The value a setter receives: bool for "True"/"False" picks, int for spins, the text
// otherwise. Invalid when the row does not take the text.
QVariant RowValue(const TSettingsRow& row, const QString& text);

// The components' setters, by row name. A setter returns false when its component cannot
// take the value now; the grid then does not show it as applied.
class TSettingsTargets {
 public:
  using Setter = std::function<bool(const QVariant& value)>;
  void Connect(const QString& row, Setter setter) { setters_[row] = std::move(setter); }
  bool Connected(const QString& row) const { return setters_.count(row) != 0; }
  // False when the row is unknown, does not take the text, has no setter or was refused.
  bool Apply(const QString& row, const QString& text) const;

 private:
  std::map<QString, Setter> setters_;
};

// The settings file "globalhex.gex": every row's text under the section "GlobalHex".
// A stored text the row does not take gives the row's default.
std::map<QString, QString> LoadRowTexts(const QString& fileName);
bool SaveRowTexts(const QString& fileName, const std::map<QString, QString>& texts);
