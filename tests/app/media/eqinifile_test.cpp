// Equalizer sections in INI files: round trips under comma and point locales, files
// written elsewhere, and sections that must leave the equalizer as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include "app/media/eqinifile.h"
#include "platform/audio/mmequalizer.h"
#include "platform/ini/profileini.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

namespace qv {
namespace {

class LocaleScope {
 public:
  explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
  ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

const QLocale kComma(QLocale::German, QLocale::Germany);
const QLocale kPoint(QLocale::English, QLocale::UnitedStates);

TMMEqualizer::Settings Sample() {
  TMMEqualizer::Settings s;
  s.FFTLength = 2048;
  s.SampleRate = 48000;
  s.Window = 3;
  s.Filters = TMMEqualizer::StandardBands();
  for (int i = 0; i < 16; ++i) s.Filters[i].Gain = -16.f + i * 2.137f;
  s.Filters[3].Enabled = false;
  s.Filters[5].f1 = 0.1f;  // a value with no short decimal form
  return s;
}

TEST(EqualizerFile, RoundTripsUnderEveryLocalePair) {
  for (const QLocale& writer : {kComma, kPoint}) {
    for (const QLocale& reader : {kComma, kPoint}) {
      SCOPED_TRACE((writer.name() + " -> " + reader.name()).toStdString());
      const QString file = test::tempDir() + "preset.ksq";
      TMMEqualizer out, in;
      out.assign(Sample());
      {
        LocaleScope l(writer);
        SaveToIniFile(out, file, kEqPresetName);
      }
      {
        LocaleScope l(reader);
        LoadFromIniFile(in, file, kEqPresetName);
      }
      TMMEqualizer::Settings expect = Sample();
      expect.Description = "EQ.KESTRAVAX";
      EXPECT_EQ(in.settings(), expect);
      const QByteArray text = test::ReadAll(file);
      EXPECT_TRUE(text.contains(writer == kComma ? "Band0 Gain=-16\r\n" : "Band0 Gain=-16\n") || text.contains("Band0 Gain=-16"));
      EXPECT_TRUE(text.contains(writer == kComma ? "Band1 Gain=-13,863" : "Band1 Gain=-13.863")) << text.constData();
    }
  }
}

TEST(EqualizerFile, ReadsEitherSeparatorAndTheSemicolon) {
  const QString file = test::tempDir() + "eq.ini";
  test::WriteAll(file,
                 "[EQ.KestravaX]\nFFTLen=1024\nSamplerate=44100\nWindow=2\nBands=3\n"
                 "Band0 f1=20\nBand0 f2=40,5\nBand0 Gain=-2,5\nBand0 Enabled=0\n"
                 "Band1 f1=40.5\nBand1 f2=80\nBand1 Gain=-2.5\n"
                 "Band2 f1=80\nBand2 f2=160\nBand2 Gain=1;5\nBand2 Enabled=1\n");
  for (const QLocale& locale : {kComma, kPoint}) {
    LocaleScope l(locale);
    TMMEqualizer eq;
    LoadFromIniFile(eq, file, kEqStateName);
    const auto bands = eq.Filters();
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0], (TMMEQFilter{20, 40.5f, -2.5f, false}));
    EXPECT_EQ(bands[1], (TMMEQFilter{40.5f, 80, -2.5f, true}));  // no Enabled key: enabled
    EXPECT_EQ(bands[2], (TMMEQFilter{80, 160, 1.5f, true}));
    EXPECT_EQ(eq.FFTLength(), 1024);
    EXPECT_EQ(int(eq.Window()), 2);
    EXPECT_EQ(eq.Description(), "EQ.KestravaX");
  }
}

TEST(EqualizerFile, SectionsThatChangeNothing) {
  const QString dir = test::tempDir();
  struct Case {
    const char* name;
    QByteArray text;
  } cases[] = {
      {"no such file", QByteArray()},
      {"other section", "[EQ.Other]\nFFTLen=512\nBands=0\n"},
      {"FFTLen 0", "[EQ.KESTRAVAX]\nFFTLen=0\nBands=0\n"},
      {"FFTLen not a number", "[EQ.KESTRAVAX]\nFFTLen=abc\nBands=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + c.name + ".ksq";
    if (!c.text.isNull()) test::WriteAll(file, c.text);
    TMMEqualizer eq;
    eq.assign(Sample());
    LoadFromIniFile(eq, file, kEqPresetName);
    EXPECT_EQ(eq.settings(), Sample());
  }
  TMMEqualizer eq;
  eq.assign(Sample());
  LoadFromIniFile(eq, QString(), kEqPresetName);
  SaveToIniFile(eq, QString(), kEqPresetName);
  EXPECT_EQ(eq.settings(), Sample());
}

TEST(EqualizerFile, ABadValueLeavesTheEqualizerAsItWas) {
  const QString dir = test::tempDir();
  struct Case {
    const char* name;
    QByteArray text;
  } cases[] = {
      {"gain not a number", "[EQ.KESTRAVAX]\nFFTLen=256\nBands=2\nBand0 Gain=3\nBand1 Gain=x3\n"},
      {"f2 empty", "[EQ.KESTRAVAX]\nFFTLen=256\nBands=1\nBand0 f2=\n"},
      {"FFT length no power of two", "[EQ.KESTRAVAX]\nFFTLen=1000\nBands=0\n"},
      {"FFT length too large", "[EQ.KESTRAVAX]\nFFTLen=1048576\nBands=0\n"},
      {"rate 0", "[EQ.KESTRAVAX]\nFFTLen=256\nSamplerate=0\nBands=0\n"},
      {"window 9", "[EQ.KESTRAVAX]\nFFTLen=256\nWindow=9\nBands=0\n"},
      {"negative band count", "[EQ.KESTRAVAX]\nFFTLen=256\nBands=-3\n"},
      {"huge band count", "[EQ.KESTRAVAX]\nFFTLen=256\nBands=2000000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + c.name + ".ksq";
    test::WriteAll(file, c.text);
    TMMEqualizer eq;
    eq.assign(Sample());
    EXPECT_THROW(LoadFromIniFile(eq, file, kEqPresetName), EqualizerFileError);
    EXPECT_EQ(eq.settings(), Sample());
  }
}

TEST(EqualizerFile, MissingKeysTakeTheirDefaultsAndTheStreamRate) {
  const QString file = test::tempDir() + "short.ksq";
  test::WriteAll(file, "[EQ.KESTRAVAX]\nFFTLen=512\n");
  TMMEqualizer eq;
  eq.assign(Sample());
  float silence[4] = {};
  eq.process(silence, 2, 2, 32000);  // a stream at 32 kHz passed through
  LoadFromIniFile(eq, file, kEqPresetName);
  EXPECT_EQ(eq.FFTLength(), 512);
  EXPECT_EQ(eq.SampleRate(), 32000);
  EXPECT_EQ(int(eq.Window()), 1);
  EXPECT_EQ(eq.FilterCount(), 0);
}

TEST(EqualizerFile, ASmallerSaveLeavesOldBandKeysThatTheReaderIgnores) {
  const QString file = test::tempDir() + "big.ksq";
  TMMEqualizer eq;
  auto s = Sample();
  for (int i = 0; i < 4; ++i) s.Filters.push_back({1000.f + i, 2000.f + i, 1, true});
  eq.assign(s);
  SaveToIniFile(eq, file, kEqPresetName);
  eq.assign(Sample());
  SaveToIniFile(eq, file, kEqPresetName);
  ProfileIni ini(file);
  EXPECT_TRUE(ini.ValueExists("EQ.KESTRAVAX", "Band19 Gain"));
  TMMEqualizer back;
  LoadFromIniFile(back, file, kEqPresetName);
  EXPECT_EQ(back.FilterCount(), 16);
}

TEST(EqualizerFile, AFileThatCannotBeWrittenIsAnError) {
  // A folder where the file should be: no rights can write over it.
  const QString path = test::tempDir() + "p.ksq";
  QDir().mkpath(path + "/inside");
  TMMEqualizer eq;
  eq.assign(Sample());
  EXPECT_THROW(SaveToIniFile(eq, path, kEqPresetName), EqualizerFileError);
}

TEST(EqualizerFile, NumberTexts) {
  for (const QLocale& locale : {kComma, kPoint}) {
    LocaleScope l(locale);
    for (float v : {0.f, -2.5f, 0.1f, 1e-7f, 123456.79f, -16.f}) {
      float back = NAN;
      ASSERT_TRUE(TextToFloat(FloatToText(v), &back)) << FloatToText(v).toStdString();
      EXPECT_EQ(back, v);
    }
    float x;
    EXPECT_FALSE(TextToFloat("", &x));
    EXPECT_FALSE(TextToFloat("1,2,3", &x));
    const QString dp = locale.decimalPoint();
    EXPECT_EQ(FixDecimalSeparator("1,5;2.5"), "1" + dp + "5" + dp + "2" + dp + "5");
  }
}

}  // namespace
}  // namespace qv
