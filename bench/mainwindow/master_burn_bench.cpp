// Burning the playlist from the main window: the 74-minute playlist of the burn
// benchmarks in the real main window (offscreen), burned through its hidden layout, the
// real drive selector and job window to a virtual recorder, timed next to mpg123 -s of
// the same files; and normalizing a 10-minute MP3 (decode, peak-normalize, re-encode at
// 256 kbit/s) next to mpg123 -w + sox --norm + lame -b 256 on the same file.
//
//   QT_QPA_PLATFORM=offscreen bench_master_burn [cache-folder] [work-folder]
//
// Targets: the burn at most 1.05 times the decode, the normalizing at most 1.0 times the tools.
// The normalizing is also timed next to the tools with lame at the copies' quality.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/normalizer/normalizequeue.h"
#include "bench/burn/playlist.h"
#include "engine/ui/driveselector.h"
#include "engine/ui/statusform.h"
#include "engine/ui/visualcueburner.h"
#include "platform/audio/mpegfile.h"

namespace {

using namespace qv::bench;

double burnFromTheWindow(const QStringList& files, QString& last) {
  Tmaster window;
  std::vector<TPlaylistItem> items;
  for (const QString& file : files) {
    TMPEGFile info;
    info.SetFileName(file);
    TPlaylistItem item;
    item.Text = QFileInfo(file).completeBaseName();
    item.ColumnText = {"", "", file, QString::number(info.Time()), QString::number(items.size()), ""};
    items.push_back(item);
  }
  window.Playlist()->SetItems(items);
  window.show();
  QTimer clickOk;
  clickOk.setInterval(10);
  QObject::connect(&clickOk, &QTimer::timeout, [&] {
    TDriveSelectorForm* selector = window.VisualCueBurner1->DriveSelector;
    if (selector && selector->isVisible()) {
      selector->EjectCDCheckBox->setChecked(false);
      clickOk.stop();
      QTimer::singleShot(0, selector->OKButton, [selector] { selector->OKButton->click(); });
    }
  });
  clickOk.start();
  QElapsedTimer timer;
  timer.start();
  window.FlatButton4Click();
  const double burn = seconds(timer);
  last = StatusForm->debug->toPlainText().section(QLatin1Char('\n'), -1);
  window.SaveSettingsOnClose = false;
  return burn;
}

// `lameQuality` empty runs lame at its own default quality.
double normalizeWithTools(const QString& mp3, const QString& folder, const QString& lameQuality = QString()) {
  QElapsedTimer timer;
  timer.start();
  const QString wav = folder + "/tools.wav", norm = folder + "/tools-norm.wav", out = folder + "/tools.mp3";
  const QStringList quality = lameQuality.isEmpty() ? QStringList() : QStringList{"-q", lameQuality};
  if (!execute("mpg123", {"-q", "-w", wav, mp3}) || !execute("sox", {"--norm", wav, norm}) ||
      !execute("lame", QStringList{"--quiet", "-b", "256"} + quality + QStringList{norm, out}))
    return -1;
  return seconds(timer);
}

double normalizeOurs(const QString& mp3, const QString& folder) {
  QSet<QString> taken;
  qv::NormalizeQueue queue({{mp3, 0, qv::NormalizeNames(folder + "/", mp3, taken)}});
  QElapsedTimer timer;
  timer.start();
  queue.Start();
  while (!queue.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!queue.Error().isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(queue.Error()));
    return -1;
  }
  return seconds(timer);
}

}  // namespace

int main(int argc, char** argv) {
  offscreenByDefault();
  QTemporaryDir home;
  qputenv("QUORVANE_HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);
  const QString cache = argFolder(argc, argv, 1, QDir::tempPath() + "/quorvane-bench-mp3");
  const QString work = argFolder(argc, argv, 2, QDir::tempPath());
  const QStringList files = makePlaylist(cache);
  if (files.isEmpty()) return 1;
  {
    QFile marker(home.path() + "/firstrun.txt");
    marker.open(QIODevice::WriteOnly);
  }
  Tmaster::SplashTime = 0;

  // The 10-minute file, made once into the cache folder.
  const QString tenMinutes = cache + "/ten-minutes.mp3";
  if (!QFileInfo::exists(tenMinutes)) {
    const QString wav = cache + "/ten.wav";
    if (!execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "600", "sine", "300", "pinknoise",
                         "vol", "0.3"}) ||
        !execute("lame", {"--quiet", "-b", "192", wav, tenMinutes})) {
      std::fprintf(stderr, "cannot make %s\n", qPrintable(tenMinutes));
      return 1;
    }
    QFile::remove(wav);
  }

  const double decode = decodeSeconds(files);
  if (decode < 0) return 1;
  const QString folder = work + "/quorvane-bench-master-recorder";
  const auto recorder = openRecorder(folder);
  if (!recorder) return 1;
  TStatusForm jobWindow;
  StatusForm = &jobWindow;
  QString last;
  const double burn = burnFromTheWindow(files, last);
  jobWindow.CanClose.Set();
  jobWindow.close();
  StatusForm = nullptr;
  QDir(folder).removeRecursively();

  const QString scratch = home.path() + "/normalize";
  QDir().mkpath(scratch);
  const double tools = normalizeWithTools(tenMinutes, scratch);
  const double ours = normalizeOurs(tenMinutes, scratch);
  // The copies are encoded at the high-quality preset (LAME's quality 2); lame's own
  // default is quality 3, which needs about half the work. The same tools at quality 2
  // show what the rest of the normalizing costs.
  const double toolsHigh = normalizeWithTools(tenMinutes, scratch, "2");

  std::printf("playlist              %d MP3s (%.1f min)\n", kTracks, kTracks * kTrackSeconds / 60.0);
  std::printf("mpg123 -s decode      %8.2f s\n", decode);
  std::printf("burn from the window  %8.2f s   %5.2f x the decode (target at most 1.05)\n", burn, burn / decode);
  std::printf("final line            %s\n", qPrintable(last));
  std::printf("normalize, tools      %8.2f s   (mpg123 -w, sox --norm, lame -b 256)\n", tools);
  std::printf("normalize, ours       %8.2f s   %5.2f x the tools (target at most 1.0)\n", ours, ours / tools);
  std::printf("normalize, tools -q 2 %8.2f s   (lame at the copies' quality; ours %5.2f x these)\n", toolsHigh,
              ours / toolsHigh);
  return last == QLatin1String("Recording complete") && tools > 0 && ours > 0 ? 0 : 2;
}
