#include "app/mainwindow/settingsrows.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/test_env.h"

namespace {

// A value other than the default that the row takes.
QString otherValue(const TSettingsRow& row) {
  if (row.Kind == TRowKind::Pick) return row.Values.at((row.Values.indexOf(row.Default) + 1) % row.Values.size());
  if (row.Kind == TRowKind::Spin) return QString::number(row.Default.isEmpty() ? 3 : (row.Default.toInt() == row.Max ? row.Min : row.Max));
  return QStringLiteral("/music/folder");
}

}  // namespace

TEST(SettingsRows, EveryRowRoundTripsThroughTheSettingsFile) {
  const QString file = qv::test::tempDir() + "globalhex.gex";
  std::map<QString, QString> texts = LoadRowTexts(file);
  int rows = 0;
  for (const TSettingsRow& row : SettingsRows()) {
    if (row.Kind == TRowKind::Category) continue;
    ++rows;
    EXPECT_EQ(texts.at(row.Name), row.Default) << row.Name.toStdString();
    texts[row.Name] = otherValue(row);
    ASSERT_TRUE(RowAccepts(row, texts[row.Name])) << row.Name.toStdString();
  }
  EXPECT_EQ(rows, 57);
  ASSERT_TRUE(SaveRowTexts(file, texts));
  EXPECT_EQ(LoadRowTexts(file), texts);
}

TEST(SettingsRows, ABadStoredValueGivesTheDefault) {
  const QString file = qv::test::tempDir() + "bad.gex";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[GlobalHex]\nproprdecay.Text=lots\nproprdecaymode.Text=uniform\nproplsensitivity.Text=-40\nproppregap.Text=300\n");
  f.close();
  const auto texts = LoadRowTexts(file);
  EXPECT_EQ(texts.at("proprdecay"), "7");
  EXPECT_EQ(texts.at("proprdecaymode"), "StepUp");
  EXPECT_EQ(texts.at("proplsensitivity"), "-35");
  EXPECT_EQ(texts.at("proppregap"), "300");
}

TEST(SettingsRows, ValuesByKind) {
  const struct {
    const char* row;
    const char* text;
    QVariant value;
  } cases[] = {
      {"propldecaymode", "None", QString("None")}, {"propdecaymode", "Stepup", QString("Stepup")},
      {"propdecaymode", "StepUp", QVariant()},     {"propLogAmp", "False", false},
      {"propLogAmp", "false", QVariant()},         {"proprsensitivity", "-20", -20},
      {"proprsensitivity", "-8", QVariant()},      {"propsamplerate", "44100", 44100},
      {"propsamplerate", "4x", QVariant()},        {"dxInspector1Row7", "Window", QString("Window")},
      {"propexplorerfolder", "/x", QString("/x")},
  };
  for (const auto& c : cases) EXPECT_EQ(RowValue(*FindSettingsRow(c.row), c.text), c.value) << c.row << " " << c.text;
}

TEST(SettingsRows, RowsReachTheirSettersByName) {
  TSettingsTargets targets;
  std::map<QString, QVariant> seen;
  for (const QString& row : SettingsApplyOrder())
    targets.Connect(row, [&seen, row](const QVariant& v) {
      seen[row] = v;
      return true;
    });
  for (const QString& row : SettingsApplyOrder()) EXPECT_TRUE(targets.Apply(row, FindSettingsRow(row)->Default)) << row.toStdString();
  EXPECT_EQ(seen.size(), size_t(SettingsApplyOrder().size()));
  EXPECT_EQ(SettingsApplyOrder().size(), 45);
  EXPECT_EQ(seen.at("proprdecaymode"), QVariant(QString("StepUp")));
  EXPECT_EQ(seen.at("proplchannel"), QVariant(QString("Left")));
  EXPECT_EQ(seen.at("proprchannel"), QVariant(QString("Right")));
  // Unknown rows, refused texts and rows without a setter reach nothing.
  seen.clear();
  EXPECT_FALSE(targets.Apply("RDecayMode", "Uniform"));
  EXPECT_FALSE(targets.Apply("proprdecaymode", "Sideways"));
  EXPECT_FALSE(targets.Apply("proppregap", "100"));
  EXPECT_TRUE(seen.empty());
  targets.Connect("dxInspector1Row4", [](const QVariant&) { return false; });
  EXPECT_FALSE(targets.Apply("dxInspector1Row4", "4096"));
}
