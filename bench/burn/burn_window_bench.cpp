// What the program's windows add to a burn: the same 74-minute playlist of MP3s as
// bench_burn_sao, dropped onto the real layout window (offscreen Qt) and burned through
// its drive selector and the real job window to a virtual recorder, timed next to
// mpg123 decoding the same files in the same run.
//
//   QT_QPA_PLATFORM=offscreen bench_burn_window [cache-folder] [work-folder]
//
// Reports the time to measure the dropped files against the decode, the longest time
// the GUI thread stood still while measuring and while burning, the burn against the
// decode and the peak memory. The MP3s are made once into the cache folder (sox + lame).
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "engine/scsi/discovery.h"
#include "engine/ui/driveselector.h"
#include "engine/ui/layoutlistview.h"
#include "engine/ui/statusform.h"
#include "engine/ui/visualcueburner.h"
#include "engine/ui/visualcueform.h"
#include "bench/burn/playlist.h"
#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/virtual_recorder.h"
#include "platform/dialogs/dialogs.h"

namespace {

using namespace qv::bench;

// The longest time between two turns of the GUI thread's event loop.
class Stall : public QObject {
 public:
  Stall() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void Restart() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    timer_.start();
  }
  double LongestMs() const { return double(longest_) / 1e6; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const QString cache = argFolder(argc, argv, 1, QDir::tempPath() + "/quorvane-bench-mp3");
  const QString work = argFolder(argc, argv, 2, QDir::tempPath());
  const QStringList files = makePlaylist(cache);
  if (files.isEmpty()) return 1;

  // Decoding alone, by an independent decoder.
  const double decode = decodeSeconds(files);
  if (decode < 0) return 1;
  QElapsedTimer timer;
  timer.start();

  const QString folder = work + "/quorvane-bench-window-recorder";
  const auto recorder = openRecorder(folder);
  if (!recorder) return 1;

  TStatusForm jobWindow;
  StatusForm = &jobWindow;
  TVisualCueForm layout;
  layout.show();
  TVisualCueBurner* burner = layout.VisualCueBurner;

  // Dropping the files: measured off the GUI thread.
  Stall stall;
  stall.Restart();
  timer.restart();
  burner->AddFiles(files);
  while (burner->Importing()) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double measure = seconds(timer);
  const double measureStall = stall.LongestMs();
  if (burner->LayoutListView->Model().Count() != kTracks) {
    std::fprintf(stderr, "the layout holds %d tracks\n", burner->LayoutListView->Model().Count());
    return 1;
  }

  // The burn: OK in the drive selector, then the job window until the end.
  QTimer clickOk;
  clickOk.setInterval(10);
  QObject::connect(&clickOk, &QTimer::timeout, [&] {
    TDriveSelectorForm* selector = burner->DriveSelector;
    if (selector && selector->isVisible()) {
      selector->EjectCDCheckBox->setChecked(false);
      clickOk.stop();
      selector->OKButton->click();
    }
  });
  clickOk.start();
  const long beforeBurn = peakKb(RUSAGE_SELF);
  stall.Restart();
  timer.restart();
  burner->Burn();
  const double burn = seconds(timer);
  const double burnStall = stall.LongestMs();
  const long burnPeak = peakKb(RUSAGE_SELF);
  const QString log = jobWindow.debug->toPlainText();
  const QString last = log.section(QLatin1Char('\n'), -1);
  jobWindow.CanClose.Set();
  jobWindow.close();
  StatusForm = nullptr;
  QDir(folder).removeRecursively();

  std::printf("playlist              %d MP3s (%.1f min)\n", kTracks, kTracks * kTrackSeconds / 60.0);
  std::printf("mpg123 -s decode      %8.2f s\n", decode);
  std::printf("measuring the drop    %8.3f s   %5.1f %% of the decode (target at most 10 %%)\n", measure,
              100.0 * measure / decode);
  std::printf("  GUI thread stalled  %8.1f ms at most (target at most 50 ms)\n", measureStall);
  std::printf("burn through windows  %8.2f s   %5.2f x the decode (target at most 1.05)\n", burn, burn / decode);
  std::printf("  GUI thread stalled  %8.1f ms at most\n", burnStall);
  std::printf("peak memory           %8ld KB (before the burn %ld KB; target under 150 MB)\n", burnPeak, beforeBurn);
  std::printf("final line            %s\n", qPrintable(last));
  return last == QLatin1String("Recording complete") ? 0 : 2;
}
