#include "app/mainwindow/settingsrows.h"
#include "app/mainwindow/recentfiles.h"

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

// The settings file keeps every character of a path: Windows-1252 where that code page
// holds the text (older copies of the program read it), UTF-8 where it does not. The
// expected files beside this test are the exact bytes.
TEST(SettingsRows, SettingsFileKeepsEveryCharacterGolden) {
  const struct {
    const char* golden;
    const char* folder;
    const char* recent;
  } cases[] = {
      {"settings-utf8.gex", "/home/\u0430\u043d\u044f/\u041c\u0443\u0437\u044b\u043a\u0430",
       "/home/\u0430\u043d\u044f/\u041c\u0443\u0437\u044b\u043a\u0430/\u043b\u0443\u0447\u0448\u0435\u0435.ksv"},
      {"settings-cp1252.gex", "/home/Jos\u00e9/M\u00fasica", "/home/Jos\u00e9/M\u00fasica/Caf\u00e9 \u2013 mix.ksv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const QString file = qv::test::tempDir() + QString::fromUtf8(c.golden);
    const QString folder = QString::fromUtf8(c.folder), recent = QString::fromUtf8(c.recent);
    ASSERT_TRUE(SaveRowTexts(file, {{QStringLiteral("propexplorerfolder"), folder}}));
    TRecentFiles recentFiles;
    recentFiles.Add(recent);
    ASSERT_TRUE(recentFiles.Save(file));

    QFile written(file), expected(QStringLiteral(QV_GOLDEN_DIR "/") + QString::fromUtf8(c.golden));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toHex(' ').toStdString(), expected.readAll().toHex(' ').toStdString());

    // The expected file reads back as the texts that were written.
    EXPECT_EQ(LoadRowTexts(expected.fileName()).at(QStringLiteral("propexplorerfolder")), folder);
    TRecentFiles reread;
    reread.Load(expected.fileName());
    ASSERT_EQ(reread.Entries().size(), 1);
    EXPECT_EQ(reread.Entries().first(), recent);
  }
}
