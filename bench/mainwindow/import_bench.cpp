// Importing a folder of 1,000 MP3 files (made by lame) into the main window's playlist,
// against simply reading the first 16 KB of each file in the same run. The counter
// ratio_to_16k_reads is the import's time over that read's time; the target is at most 3.
// Run from a release build:
//   bench_import --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/media/mpgtools.h"

namespace {

constexpr int kFiles = 1000;

struct World {
  QTemporaryDir home;
  QString folder;
  std::unique_ptr<Tmaster> window;
  bool ok = false;

  World() {
    qputenv("QUORVANE_HOME", home.path().toLocal8Bit());
    folder = home.path() + "/music/";
    QDir().mkpath(folder);
    const QString wav = home.path() + "/tone.wav", mp3 = home.path() + "/tone.mp3";
    if (QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "5", "sine", "440"}) != 0) return;
    if (QProcess::execute("lame", {"--quiet", "--cbr", "-b", "128", wav, mp3}) != 0) return;
    for (int i = 0; i < kFiles; ++i) QFile::copy(mp3, folder + QStringLiteral("%1 - Track.mp3").arg(i, 4, 10, QChar('0')));
    Tmaster::SplashTime = 0;
    QFile marker(home.path() + "/firstrun.txt");
    marker.open(QIODevice::WriteOnly);
    marker.close();
    window = std::make_unique<Tmaster>();
    window->LMDBrowseDlg1 = [this] { return folder; };
    ok = true;
  }

  double readHeads() const {
    QElapsedTimer timer;
    timer.start();
    int64_t bytes = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
      QFile f(folder + name);
      if (f.open(QIODevice::ReadOnly)) bytes += f.read(16384).size();
    }
    benchmark::DoNotOptimize(bytes);
    return double(timer.nsecsElapsed()) / 1e6;
  }
};

World& world() {
  static World w;
  return w;
}

void BM_FolderImport(benchmark::State& state) {
  World& w = world();
  if (!w.ok) {
    state.SkipWithError("sox and lame are needed");
    return;
  }
  double importMs = 0, headsMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.window->ClearPlaylist();
    headsMs += w.readHeads();
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    w.window->FileMP3DirectFolder1Click();
    importMs += double(timer.nsecsElapsed()) / 1e6;
  }
  if (w.window->Playlist()->Count() != kFiles) state.SkipWithError("not every file was imported");
  state.counters["read16k_ms"] = headsMs / double(state.iterations());
  state.counters["ratio_to_16k_reads"] = importMs / headsMs;
}
BENCHMARK(BM_FolderImport)->Unit(benchmark::kMillisecond);

// The MPEG list alone, as every import reads its files first.
void BM_MpegListOnly(benchmark::State& state) {
  World& w = world();
  if (!w.ok) {
    state.SkipWithError("sox and lame are needed");
    return;
  }
  const QStringList names = QDir(w.folder).entryList(QDir::Files);
  double listMs = 0, headsMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    headsMs += w.readHeads();
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    MPEGList->Clear();
    for (const QString& name : names) MPEGList->AddFile(w.folder + name);
    listMs += double(timer.nsecsElapsed()) / 1e6;
  }
  state.counters["ratio_to_16k_reads"] = listMs / headsMs;
}
BENCHMARK(BM_MpegListOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  world().window.reset();
  benchmark::Shutdown();
  return 0;
}
