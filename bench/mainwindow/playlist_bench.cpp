// A 10,000-track playlist: saving it, loading it as the start-up does (read, captions,
// total, totals display) and showing it in the main window, plus the longest stretch the
// GUI thread is blocked while such a list loads (counter max_block_ms, measured by a 5 ms
// timer that notes every late tick). Run from a release build:
//   bench_playlist --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/mainwindow/timetext.h"
#include "app/media/playlistfile.h"

namespace {

constexpr int kTracks = 10000;

struct World {
  QTemporaryDir home;
  std::unique_ptr<Tmaster> window;
  QString file;
  std::vector<TPlaylistItem> items;

  World() {
    qputenv("QUORVANE_HOME", home.path().toLocal8Bit());
    file = home.path() + "/big.ksv";
    for (int i = 0; i < kTracks; ++i) {
      TPlaylistItem item;
      const int64_t ms = 120000 + (i * 7919) % 300000;
      const QString path = QStringLiteral("/home/user/Music/Artist %1/Album %2/%3 - Track title number %4.mp3")
                               .arg(i % 97)
                               .arg(i % 13)
                               .arg(i % 20 + 1, 2, 10, QChar('0'))
                               .arg(i);
      item.Text = QString::number(i + 1) + ". " + TPlaylistModel::CaptionName(path);
      item.ColumnText = {TimeText(ms), QStringLiteral("Artist %1").arg(i % 97), path, QString::number(ms), QString::number(i), QString()};
      items.push_back(std::move(item));
    }
    qv::playlist::SaveItemsToFile(file, items);
    Tmaster::SplashTime = 0;
    QFile marker(home.path() + "/firstrun.txt");
    marker.open(QIODevice::WriteOnly);
    marker.close();
    window = std::make_unique<Tmaster>();
    window->show();
    QApplication::processEvents();
  }

  // What the start-up does with the autosave file.
  void load() {
    window->LoadPlaylist(file);
    window->RenumberCaptions();
    window->FTotalTimeMs = window->Playlist()->SumLengths();
    window->RefreshTotals();
  }
};

World& world() {
  static World w;
  return w;
}

void BM_SavePlaylist(benchmark::State& state) {
  World& w = world();
  w.load();
  for (auto _ : state) w.window->SavePlaylist(w.home.path() + "/saved.ksv");
}
BENCHMARK(BM_SavePlaylist)->Unit(benchmark::kMillisecond);

void BM_LoadPlaylist(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    w.load();
    benchmark::DoNotOptimize(w.window->Playlist()->Count());
  }
}
BENCHMARK(BM_LoadPlaylist)->Unit(benchmark::kMillisecond);

// Loading and painting the list in the window.
void BM_ShowPlaylist(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    w.window->ClearPlaylist();
    w.load();
    w.window->mainlist->viewport()->repaint();
    w.window->repaint();
  }
}
BENCHMARK(BM_ShowPlaylist)->Unit(benchmark::kMillisecond);

// The longest time the GUI thread answers nothing while the list loads and shows.
void BM_GuiBlockWhileLoading(benchmark::State& state) {
  World& w = world();
  double worst = 0;
  for (auto _ : state) {
    w.window->ClearPlaylist();
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(5);
    QElapsedTimer since;
    double maxGap = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      maxGap = std::max(maxGap, double(since.nsecsElapsed()) / 1e6);
      since.restart();
    });
    since.start();
    ticker.start();
    QTimer::singleShot(20, [&] {
      w.load();
      w.window->mainlist->viewport()->update();
    });
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    worst = std::max(worst, maxGap);
  }
  state.counters["max_block_ms"] = worst;
}
BENCHMARK(BM_GuiBlockWhileLoading)->Unit(benchmark::kMillisecond)->Iterations(5);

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
