// The output chain on the silent sink with a virtual clock: start and stop events, the
// end of a file, read-ahead by the buffer settings, and the connector's displays.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>

#include "platform/audio/audioclock.h"
#include "platform/audio/audiosink.h"
#include "platform/audio/levelanalyzer.h"
#include "platform/audio/mmaudiofile.h"
#include "platform/audio/mmconnector.h"
#include "platform/audio/mmequalizer.h"
#include "platform/audio/mpegfile.h"
#include "platform/audio/mmwaveout.h"
#include "platform/audio/spectrumanalyzer.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

namespace qv {
namespace {

// A 2-second 440 Hz tone as MP3, made once for the program.
QString ToneMp3() {
  static const QString path = [] {
    const QString dir = test::tempDir();
    const QString wav = test::MakeWav(dir + "tone.wav", 44100, 2, 2.0);
    return test::MakeMp3(dir + "tone.mp3", wav, {"-b", "128"});
  }();
  return path;
}

// Counts a signal's emissions.
struct Counter {
  int n = 0;
  int count() const { return n; }
  template <class Sig>
  Counter(TMMWaveOut* out, Sig sig) {
    QObject::connect(out, sig, [this] { ++n; });
  }
};

struct Chain {
  VirtualAudioClock clock;
  TMMAudioFile source;
  TMMEqualizer eq;
  TMMVolume volume;
  TMMWaveOut out;
  Chain() {
    out.setInput(&source, &eq, &volume);
    out.setClock(&clock);
  }
  void run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 10) {
      clock.advance(10);
      QCoreApplication::sendPostedEvents();
    }
  }
};

TEST(SilentOutput, PlaysAFileToItsEndAndRaisesStopOnce) {
  ASSERT_FALSE(ToneMp3().isEmpty());
  Chain c;
  c.source.setFileName(ToneMp3());
  EXPECT_NEAR(double(c.source.Length()), 2000, 60);
  Counter started(&c.out, &TMMWaveOut::OnStart), stopped(&c.out, &TMMWaveOut::OnStop);
  c.out.Start();
  EXPECT_EQ(started.count(), 1);
  EXPECT_TRUE(c.out.isSilent());
  c.run(1000);
  EXPECT_EQ(stopped.count(), 0);
  c.run(1500);
  EXPECT_EQ(stopped.count(), 1);
  EXPECT_EQ(c.out.state(), TMMWaveOut::State::Stopped);
  c.run(500);
  EXPECT_EQ(stopped.count(), 1);
}

TEST(SilentOutput, StopRaisesItsEventAtOnceAndDropsAQueuedEnd) {
  Chain c;
  c.source.setFileName(ToneMp3());
  Counter stopped(&c.out, &TMMWaveOut::OnStop);
  c.out.Start();
  // Run to the end without delivering the end event, then stop: one event, the stop's.
  for (int i = 0; i < 300; ++i) c.clock.advance(10);
  c.out.Stop();
  EXPECT_EQ(stopped.count(), 1);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(stopped.count(), 1);
  // The same with a new start in between: the new track is not ended by the old end.
  c.out.Start();
  for (int i = 0; i < 300; ++i) c.clock.advance(10);
  c.out.Start();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(stopped.count(), 1);
  EXPECT_EQ(c.out.state(), TMMWaveOut::State::Playing);
  // An output that has ended by itself still answers a stop with its event.
  c.run(3000);
  EXPECT_EQ(stopped.count(), 2);
  c.out.Stop();
  EXPECT_EQ(stopped.count(), 3);
  c.out.Close();
  c.out.Stop();
  EXPECT_EQ(stopped.count(), 3);
}

TEST(SilentOutput, PauseHoldsThePosition) {
  Chain c;
  c.source.setFileName(ToneMp3());
  c.out.setNumBuffers(1);
  c.out.setBufferSize(1024);
  c.out.Start();
  c.run(500);
  c.out.Pause();
  const int64_t held = c.source.Position();
  c.run(500);
  EXPECT_EQ(c.source.Position(), held);
  c.out.Restart();
  c.run(200);
  EXPECT_GT(c.source.Position(), held + 150);
}

TEST(SilentOutput, BufferSettingsSetTheReadAhead) {
  struct Case {
    int bufferSize, numBuffers;
    int64_t aheadMs;
  } cases[] = {{8192, 20, 929}, {4096, 10, 232}, {16384, 2, 186}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bufferSize);
    Chain c;
    c.source.setFileName(ToneMp3());
    c.out.setBufferSize(k.bufferSize);
    c.out.setNumBuffers(k.numBuffers);
    c.out.Start();
    EXPECT_NEAR(double(c.source.Position()), double(k.aheadMs), 2);
    EXPECT_EQ(c.out.silentSink()->renderedFrames(), int64_t(k.bufferSize / 4) * k.numBuffers);
  }
}

TEST(SilentOutput, AFileThatCannotBePlayedThrowsBeforeAnythingChanges) {
  Chain c;
  const QString junk = test::tempDir() + "junk.mp3";
  test::WriteAll(junk, QByteArray(5000, 'x'));
  for (const QString& name : {junk, test::tempDir() + "missing.mp3", QString()}) {
    c.source.setFileName(name);
    EXPECT_THROW(c.out.Start(), AudioSourceError) << name.toStdString();
    EXPECT_EQ(c.out.state(), TMMWaveOut::State::Closed);
  }
}

TEST(SilentOutput, VolumeAndPanningAreStoredClamped) {
  TMMAudioFile source;
  source.setVolume(40000);
  source.setPanning(-40000);
  EXPECT_EQ(source.Volume(), 32768);
  EXPECT_EQ(source.Panning(), -32768);
  float frame[2] = {0.5f, 0.5f};
  ApplyVolumePanning(frame, 1, kVolumeUnity / 2, kPanningMax / 2);
  EXPECT_FLOAT_EQ(frame[0], 0.125f);
  EXPECT_FLOAT_EQ(frame[1], 0.25f);
}

TEST(Connector, FeedsMetersAndSpectrumEvery25MsWhilePlaying) {
  Chain c;
  c.source.setFileName(ToneMp3());
  LevelAnalyzer left, right;
  left.Channel = MeterChannel::Left;
  right.Channel = MeterChannel::Right;
  left.Enabled = right.Enabled = true;
  right.LogAmp = false;
  SpectrumAnalyzer spectrum;
  spectrum.Enabled = true;
  spectrum.Decay = DecayMode::None;
  TMMConnector connector(&c.out);
  connector.Level1 = &right;
  connector.Level2 = &left;
  connector.Spectrum1 = &spectrum;
  connector.setEnabled(true);
  c.run(250);  // not playing yet: nothing fed
  EXPECT_EQ(right.Readings(), 0);
  c.out.Start();
  c.run(500);
  EXPECT_EQ(connector.ticks(), 20);
  EXPECT_EQ(right.Readings(), 20);
  EXPECT_EQ(left.Readings(), 20);
  EXPECT_EQ(spectrum.Readings(), 20);
  // A loud tone: the linear meter shows it well up its scale.
  EXPECT_GT(right.Level(), 0.5);
  const auto& bins = spectrum.Bins();
  const int peak = int(std::max_element(bins.begin(), bins.end()) - bins.begin());
  EXPECT_NEAR(peak * 44100.0 / spectrum.FFTLength(), 440, 44100.0 / spectrum.FFTLength());
  // Disabled displays and a disabled connector get nothing.
  left.Enabled = false;
  c.run(100);
  EXPECT_EQ(left.Readings(), 20);
  EXPECT_EQ(right.Readings(), 24);
  connector.setEnabled(false);
  c.run(100);
  EXPECT_EQ(right.Readings(), 24);
}

TEST(MpegFileInfo, ReportsRatesAndTime) {
  TMPEGFile info;
  info.SetFileName(ToneMp3());
  EXPECT_TRUE(info.Valid());
  EXPECT_EQ(info.BitRate(), 128);
  EXPECT_EQ(info.SampleRate(), 44100);
  EXPECT_EQ(info.Version(), 1);
  EXPECT_NEAR(double(info.Time()), 2000, 60);
  info.SetFileName(test::tempDir() + "missing.mp3");
  EXPECT_FALSE(info.Valid());
  EXPECT_EQ(info.BitRate(), 0);
}

}  // namespace
}  // namespace qv
