// The equalizer render: same length and format as its source, flat bands leave the audio
// alone, a raised band around the tone makes it louder; judged by sox.
#include "app/mp3tools/eqrender.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <cmath>

#include "tests/app/media/media_fixtures.h"
#include "tests/app/mp3tools/mp3tools_fixture.h"
#include "tests/support/test_env.h"

using namespace qv::test;

namespace {

// The sixteen bands with `gain` on those that reach from `from` Hz up.
qv::TMMEqualizer::Settings Bands(float gain, float from = 0) {
  qv::TMMEqualizer::Settings s;
  s.FFTLength = 2048;
  s.SampleRate = 44100;
  s.Filters = qv::TMMEqualizer::StandardBands();
  for (auto& band : s.Filters)
    if (band.f1 >= from) band.Gain = gain;
  return s;
}

TriggerRun Render(const QString& source, const QString& dest, const qv::TMMEqualizer::Settings& s) {
  return RunOnTrigger([&](qv::TMMTrigger::Control& c) { qv::RenderThroughEqualizer(source, dest, s, c); });
}

}  // namespace

TEST(EqRender, KeepsFormatAndLengthAndAppliesTheBands) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    // A quarter of full scale, so that +6 dB does not clip.
    const QString source = tempDir() + QString("tone%1.wav").arg(channels);
    ASSERT_TRUE(RunTool("sox", {"-n", "-r", "32000", "-c", QString::number(channels), "-b", "16", source, "synth", "1.5",
                                "sine", "440", "vol", "0.25"}));
    const QString flat = tempDir() + "flat.wav", raised = tempDir() + "raised.wav", high = tempDir() + "high.wav";
    TriggerRun run = Render(source, flat, Bands(0));
    ASSERT_EQ(run.ending, qv::TMMTrigger::Ending::Finished) << run.error.toStdString();
    run = Render(source, raised, Bands(6));
    ASSERT_EQ(run.ending, qv::TMMTrigger::Ending::Finished) << run.error.toStdString();
    run = Render(source, high, Bands(12, 4000));
    ASSERT_EQ(run.ending, qv::TMMTrigger::Ending::Finished) << run.error.toStdString();

    const SoxInfo in = Soxi(source), out = Soxi(flat);
    EXPECT_EQ(out.rate, in.rate);
    EXPECT_EQ(out.channels, in.channels);
    EXPECT_EQ(out.bits, 16);
    EXPECT_EQ(out.samples, in.samples);
    EXPECT_EQ(Soxi(raised).samples, in.samples);

    // Flat bands: the same tone, in step with the source (the filter's delay is out).
    const QByteArray a = SoxSamples(source), b = SoxSamples(flat);
    ASSERT_EQ(a.size(), b.size());
    const auto* x = reinterpret_cast<const int16_t*>(a.constData());
    const auto* y = reinterpret_cast<const int16_t*>(b.constData());
    int worst = 0;
    for (qsizetype i = 0; i < a.size() / 2; ++i) worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
    EXPECT_LE(worst, 64);
    // +6 dB on every band: twice the amplitude; +12 dB far above the 440 Hz tone: none.
    EXPECT_NEAR(SoxRms(raised) / SoxRms(source), 2.0, 0.1);
    EXPECT_NEAR(SoxRms(high) / SoxRms(source), 1.0, 0.1);
  }
}

TEST(EqRender, RefusesWhatItCannotFilter) {
  const QString eightBit = tempDir() + "eight.wav";
  ASSERT_TRUE(RunTool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "8", eightBit, "synth", "0.5", "sine", "300"}));
  const QString dest = tempDir() + "out.wav";
  TriggerRun run = Render(eightBit, dest, Bands(0));
  EXPECT_EQ(run.ending, qv::TMMTrigger::Ending::Failed);
  EXPECT_TRUE(run.error.contains("16-bit")) << run.error.toStdString();
  run = Render(tempDir() + "missing.wav", dest, Bands(0));
  EXPECT_EQ(run.ending, qv::TMMTrigger::Ending::Failed);
  EXPECT_FALSE(QFileInfo::exists(dest));
}
