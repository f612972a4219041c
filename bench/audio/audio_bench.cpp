// The 16-band equalizer on 60 s of 44.1 kHz stereo against sox with sixteen `equalizer`
// effects on the same audio, and what playing on the silent output costs in CPU time.
// Run from a release build:
//   bench_audio --benchmark_repetitions=3
// The "x_realtime" counter is seconds of audio per second of CPU time; "cpu_percent" is
// the process's CPU time over wall time while a track plays.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <random>
#include <vector>

#include "platform/audio/levelanalyzer.h"
#include "platform/audio/mmaudiofile.h"
#include "platform/audio/mmconnector.h"
#include "platform/audio/mmequalizer.h"
#include "platform/audio/mmwaveout.h"
#include "platform/audio/spectrumanalyzer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;

bool Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct Fixtures {
  QTemporaryDir dir;
  QString wav, mp3;
  std::vector<float> audio;  // interleaved stereo
  bool ok = false;
  Fixtures() {
    wav = dir.path() + "/minute.wav";
    mp3 = dir.path() + "/minute.mp3";
    ok = Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", QString::number(kSeconds), "pinknoise",
                     "vol", "0.3"}) &&
         Run("lame", {"--quiet", "-b", "192", wav, mp3});
    // The same audio as floats for our equalizer.
    QFile f(wav);
    if (ok && f.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = f.readAll();
      const int64_t frames = int64_t(kRate) * kSeconds;
      const auto* pcm = reinterpret_cast<const int16_t*>(bytes.constData() + bytes.size() - frames * 4);
      audio.resize(size_t(frames) * 2);
      for (size_t i = 0; i < audio.size(); ++i) audio[i] = pcm[i] / 32768.f;
    }
  }
};

Fixtures& fixtures() {
  static Fixtures f;
  return f;
}

std::vector<qv::TMMEQFilter> Bands() {
  auto bands = qv::TMMEqualizer::StandardBands();
  for (size_t i = 0; i < bands.size(); ++i) bands[i].Gain = (i % 2 ? 6.f : -6.f);
  return bands;
}

void BM_Equalizer16Bands(benchmark::State& state) {
  Fixtures& f = fixtures();
  if (!f.ok) return state.SkipWithError("sox or lame failed");
  qv::TMMEqualizer eq;
  eq.setFFTLength(int(state.range(0)));
  eq.setFilters(Bands());
  eq.Open();
  std::vector<float> buf = f.audio;
  for (auto _ : state) {
    std::copy(f.audio.begin(), f.audio.end(), buf.begin());
    // In the output's buffer size: 2048 frames.
    for (size_t done = 0; done < buf.size() / 2; done += 2048) {
      const int n = int(std::min<size_t>(2048, buf.size() / 2 - done));
      eq.process(buf.data() + done * 2, n, 2, kRate);
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Equalizer16Bands)->Arg(256)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sox16Equalizers(benchmark::State& state) {
  Fixtures& f = fixtures();
  if (!f.ok) return state.SkipWithError("sox or lame failed");
  QStringList args{f.wav, "-t", "f32", "-n"};
  for (const auto& band : Bands()) {
    const double centre = std::sqrt(double(band.f1) * band.f2);
    const double octaves = std::log2(double(band.f2) / band.f1);
    args << "equalizer" << QString::number(centre) << QString::number(octaves) + "o" << QString::number(band.Gain);
  }
  for (auto _ : state)
    if (!Run("sox", args)) return state.SkipWithError("sox failed");
  state.counters["x_realtime"] =
      benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sox16Equalizers)->Unit(benchmark::kMillisecond)->UseRealTime();

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Plays the MP3 for three seconds of wall time on the silent output with the system
// clock: decoding, the equalizer, the connector with both meters and the spectrum.
void BM_SilentPlayback(benchmark::State& state) {
  Fixtures& f = fixtures();
  if (!f.ok) return state.SkipWithError("sox or lame failed");
  static int argc = 1;
  static char name[] = "bench_audio";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)app;
  double cpuPercent = 0;
  for (auto _ : state) {
    qv::TMMAudioFile source;
    qv::TMMEqualizer eq;
    qv::TMMVolume volume;
    qv::TMMWaveOut out;
    out.setForceSilent(true);
    out.setInput(&source, &eq, &volume);
    eq.setFFTLength(2048);
    eq.setFilters(Bands());
    eq.Open();
    qv::LevelAnalyzer left, right;
    qv::SpectrumAnalyzer spectrum;
    left.Enabled = right.Enabled = spectrum.Enabled = true;
    qv::TMMConnector connector(&out);
    connector.Level1 = &right;
    connector.Level2 = &left;
    connector.Spectrum1 = &spectrum;
    connector.setEnabled(true);
    source.setFileName(f.mp3);
    source.open();  // the length scan belongs to the start of a track, not to playing
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = CpuSeconds();
    out.Start();
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    cpuPercent = 100 * (CpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
    out.Close();
  }
  state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_SilentPlayback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
