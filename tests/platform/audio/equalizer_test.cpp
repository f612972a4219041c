// The equalizer's response, measured with sine tones through the filter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/mmequalizer.h"

namespace qv {
namespace {

constexpr int kRate = 44100;

// Output level over input level, in dB, of a steady stereo sine through the equalizer.
double GainAt(TMMEqualizer& eq, double freq) {
  eq.reset();
  const int latency = eq.latencyFrames();
  const int measure = 16384;
  const int total = latency + 4096 + measure;
  std::vector<float> buf(size_t(total) * 2);
  for (int i = 0; i < total; ++i) buf[2 * i] = buf[2 * i + 1] = float(0.25 * std::sin(2 * M_PI * freq * i / kRate));
  // In pieces of odd sizes, as a device asks for them.
  for (int done = 0; done < total;) {
    const int n = std::min(total - done, 1000 + done % 777);
    eq.process(buf.data() + size_t(done) * 2, n, 2, kRate);
    done += n;
  }
  double in = 0, out = 0;
  for (int i = total - measure; i < total; ++i) {
    const double x = 0.25 * std::sin(2 * M_PI * freq * i / kRate);
    in += x * x;
    out += double(buf[2 * i]) * buf[2 * i] + double(buf[2 * i + 1]) * buf[2 * i + 1];
  }
  return 10 * std::log10(out / 2 / in);
}

TEST(Equalizer, EveryBandGetsItsGainAtItsCentre) {
  // 8192 gives bins of 5.4 Hz: the lowest band (20 to 31 Hz) is two bins wide.
  TMMEqualizer eq;
  TMMEqualizer::Settings s;
  s.FFTLength = 8192;
  s.SampleRate = kRate;
  s.Window = int(TMMFFTWindow::fwHamming);
  s.Filters = TMMEqualizer::StandardBands();
  eq.assign(s);
  eq.Open();
  for (int band = 0; band < 16; ++band) {
    SCOPED_TRACE(band);
    const TMMEQFilter f = s.Filters[band];
    ASSERT_GE((f.f2 - f.f1) / (double(kRate) / s.FFTLength), 2.0);
    for (int i = 0; i < 16; ++i) eq.setGain(i, i == band ? 12.f : 0.f);
    EXPECT_NEAR(GainAt(eq, (f.f1 + f.f2) / 2), 12.0, 1.0);
    // Two bands away the response is flat again.
    const int other = band >= 8 ? band - 3 : band + 3;
    const TMMEQFilter g = s.Filters[other];
    EXPECT_NEAR(GainAt(eq, (g.f1 + g.f2) / 2), 0.0, 1.0);
  }
}

TEST(Equalizer, CutsAndOverlapsAndWindows) {
  struct Case {
    int window;
    std::vector<TMMEQFilter> bands;
    double freq, expectDb, tolerance;
  } cases[] = {
      // Without a taper the response ripples between bins.
      {0, {{900, 1100, -12, true}}, 1000, -12, 2},
      {3, {{900, 1100, -12, true}}, 1000, -12, 1},
      {4, {{900, 1100, -12, true}}, 1000, -12, 1},
      {5, {{900, 1100, -12, true}}, 1000, -12, 1},
      {6, {{900, 1100, -12, true}}, 1000, -12, 1},
      {1, {{900, 1100, 6, true}, {950, 1200, 3, true}}, 1000, 9, 1},  // overlapping bands add up
      {1, {{900, 1100, 6, false}}, 1000, 0, 1},                       // a disabled band does nothing
      {2, {{900, 1100, 6, true}}, 3000, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    TMMEqualizer eq;
    TMMEqualizer::Settings s;
    s.FFTLength = 1024;
    s.SampleRate = kRate;
    s.Window = c.window;
    s.Filters = c.bands;
    eq.assign(s);
    eq.Open();
    EXPECT_NEAR(GainAt(eq, c.freq), c.expectDb, c.tolerance);
  }
}

TEST(Equalizer, ClosedPassesAudioUntouched) {
  TMMEqualizer eq;
  eq.setFilters({{0, 20000, 12, true}});
  std::vector<float> a{0.1f, -0.2f, 0.3f, 0.4f}, b = a;
  eq.process(b.data(), 2, 2, kRate);
  EXPECT_EQ(a, b);
  EXPECT_EQ(eq.latencyFrames(), 0);
  EXPECT_EQ(eq.SampleRate(), kRate);  // the stream's rate, also while closed
}

TEST(Equalizer, RefusesSettingsItCannotUseAndKeepsItsOwn) {
  TMMEqualizer eq;
  eq.setFFTLength(512);
  for (int bad : {0, -1, 100, 16, 65536}) EXPECT_THROW(eq.setFFTLength(bad), EqualizerError) << bad;
  EXPECT_THROW(eq.setSampleRate(0), EqualizerError);
  EXPECT_THROW(eq.setSampleRate(1000000), EqualizerError);
  EXPECT_THROW(eq.setWindow(7), EqualizerError);
  EXPECT_THROW(eq.setWindow(-1), EqualizerError);
  EXPECT_THROW(eq.setFilters({{0, NAN, 0, true}}), EqualizerError);
  EXPECT_EQ(eq.FFTLength(), 512);
  EXPECT_EQ(eq.FilterCount(), 0);
}

TEST(Equalizer, SetGainOnlyForBandsThatExist) {
  TMMEqualizer eq;
  eq.setFilters({{100, 200, 0, true}, {200, 400, 0, true}});
  EXPECT_TRUE(eq.setGain(1, 5.5f));
  EXPECT_FALSE(eq.setGain(2, 1.f));
  EXPECT_FALSE(eq.setGain(-1, 1.f));
  EXPECT_EQ(eq.Filters()[1].Gain, 5.5f);
  EXPECT_EQ(eq.Filters()[0].Gain, 0.f);
}

}  // namespace
}  // namespace qv
