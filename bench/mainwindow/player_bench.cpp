// Playing a track through the main window on the silent output with the system clock:
// the play button, decoding, the equalizer switched on, the connector feeding both meters
// and the spectrum, the window's timers (slider, time text, blink) and the painting of the
// shown window. The counter cpu_percent is CPU time over wall time; the target is under 5.
// Run from a release build:
//   QUORVANE_AUDIO_OUTPUT=silent bench_player
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/mainwindow/master.h"
#include "app/mainwindow/masterplayer.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/playerwin/eqtoolbar.h"
#include "app/widgets/mlcheckbox.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_WindowSilentPlayback(benchmark::State& state) {
  QTemporaryDir home;
  qputenv("QUORVANE_HOME", home.path().toLocal8Bit());
  qputenv("QUORVANE_AUDIO_OUTPUT", "silent");
  const QString wav = home.path() + "/tone.wav", mp3 = home.path() + "/tone.mp3";
  if (QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "8", "sine", "440", "vol", "0.5"}) !=
          0 ||
      QProcess::execute("lame", {"--quiet", "--cbr", "-b", "128", wav, mp3}) != 0)
    return state.SkipWithError("sox and lame are needed");
  Tmaster::SplashTime = 0;
  QFile marker(home.path() + "/firstrun.txt");
  marker.open(QIODevice::WriteOnly);
  marker.close();
  double cpuPercent = 0;
  for (auto _ : state) {
    Tmaster window;
    window.show();
    window.ListBox2 = {mp3};
    window.ImportListedFiles();
    window.mainlist->selectionModel()->select(window.Playlist()->index(0, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window.PlayerControls->EqToolbar->MLCheckBox1->click();
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = CpuSeconds();
    window.PlayerControls->DFWImageButton11->click();
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    cpuPercent = 100 * (CpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
    if (!window.FPlaying) state.SkipWithError("the track did not play");
    window.PlayerControls->DFWImageButton14->click();
  }
  state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_WindowSilentPlayback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
