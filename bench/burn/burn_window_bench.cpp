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
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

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

// The events the GUI thread delivers, timed by their own work: the time nested event
// deliveries and the event loop's waits took is not theirs. The longest one tells what
// held the thread up, or, when it is short, that the thread was simply not scheduled.
class TimedApplication : public QApplication {
 public:
  TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { blockedAt_ = clock_.nsecsElapsed(); });
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
      if (blockedAt_ < 0) return;
      const qint64 idle = clock_.nsecsElapsed() - blockedAt_;
      blockedAt_ = -1;
      if (!open_.empty()) open_.back().others += idle;
    });
    clock_.start();
  }

  struct Longest {
    qint64 ns = 0;
    qint64 at = 0;
    QString what;
  };

  bool notify(QObject* receiver, QEvent* event) override {
    open_.push_back(Open{clock_.nsecsElapsed(), 0});
    const char* className = receiver->metaObject()->className();
    const QString name = receiver->objectName();
    const int type = int(event->type());
    const bool result = QApplication::notify(receiver, event);
    const Open done = open_.back();
    open_.pop_back();
    const qint64 total = clock_.nsecsElapsed() - done.start;
    if (!open_.empty()) open_.back().others += total;
    if (total - done.others > longest_.ns)
      longest_ = Longest{total - done.others, done.start,
                         QStringLiteral("%1 \"%2\" event %3").arg(QString::fromLatin1(className), name).arg(type)};
    return result;
  }
  void ResetLongest() { longest_ = {}; }
  const Longest& LongestEvent() const { return longest_; }
  qint64 Now() const { return clock_.nsecsElapsed(); }

 private:
  struct Open {
    qint64 start;
    qint64 others;  // nested deliveries and waits
  };
  QElapsedTimer clock_;
  std::vector<Open> open_;
  qint64 blockedAt_ = -1;
  Longest longest_;
};

// The GUI thread's time on a CPU and waiting for one, in ns (the kernel's schedstat):
// what is neither was time blocked, on a lock, a file or a sleep.
struct SchedTimes {
  qint64 running = 0;
  qint64 waiting = 0;
};

SchedTimes guiThreadTimes() {
  static const QString path = QStringLiteral("/proc/self/task/%1/schedstat").arg(gettid());
  QFile f(path);
  SchedTimes t;
  if (!f.open(QIODevice::ReadOnly)) return t;
  const QList<QByteArray> fields = f.readAll().simplified().split(' ');
  if (fields.size() >= 2) {
    t.running = fields[0].toLongLong();
    t.waiting = fields[1].toLongLong();
  }
  return t;
}

// The longest time between two turns of the GUI thread's event loop, and how it was
// spent.
class Stall : public QObject {
 public:
  explicit Stall(TimedApplication& app) : app_(app) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] {
      const qint64 now = clock_.nsecsElapsed();
      const SchedTimes times = guiThreadTimes();
      if (now - last_ > longest_) {
        longest_ = now - last_;
        at_ = last_;
        running_ = times.running - lastTimes_.running;
        waiting_ = times.waiting - lastTimes_.waiting;
      }
      last_ = now;
      lastTimes_ = times;
    });
  }
  void Restart() {
    clock_.start();
    startedAt_ = app_.Now();
    last_ = 0;
    lastTimes_ = guiThreadTimes();
    longest_ = 0;
    app_.ResetLongest();
    timer_.start();
  }
  double LongestMs() const { return double(longest_) / 1e6; }
  // When the longest stall began (ms from Restart), how the thread spent it, and the
  // longest own work of a single event.
  QString Where() const {
    return QStringLiteral("from %1 ms: %2 ms running, %3 ms waiting for a CPU, %4 ms blocked; "
                          "longest own work of one event %5 ms from %6 ms: %7")
        .arg(double(at_) / 1e6, 0, 'f', 1)
        .arg(double(running_) / 1e6, 0, 'f', 1)
        .arg(double(waiting_) / 1e6, 0, 'f', 1)
        .arg(double(longest_ - running_ - waiting_) / 1e6, 0, 'f', 1)
        .arg(double(app_.LongestEvent().ns) / 1e6, 0, 'f', 1)
        .arg(double(app_.LongestEvent().at - startedAt_) / 1e6, 0, 'f', 1)
        .arg(app_.LongestEvent().what);
  }

 private:
  TimedApplication& app_;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  SchedTimes lastTimes_;
  qint64 longest_ = 0;
  qint64 at_ = 0;
  qint64 running_ = 0;
  qint64 waiting_ = 0;
  qint64 startedAt_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  offscreenByDefault();
  TimedApplication app(argc, argv);
  const QString cache = argFolder(argc, argv, 1, QDir::tempPath() + "/quorvane-bench-mp3");
  const QString work = argFolder(argc, argv, 2, QDir::tempPath());
  const QStringList files = makePlaylist(cache);
  if (files.isEmpty()) return 1;

  // Decoding alone, by an independent decoder: before the burn and again after it, the
  // faster of the two counting, so that a busy moment of the machine does not flatter
  // the burn.
  // Making the playlist may have run sox and lame: only the decoders' CPU counts.
  const double childCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
  double decode = decodeSeconds(files);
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
  // The window is up and painted before anything is dropped on it, as it is for a user:
  // its first paint is not the measuring's.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) app.processEvents(QEventLoop::WaitForMoreEvents, 50);

  // Dropping the files: measured off the GUI thread.
  Stall stall(app);
  stall.Restart();
  timer.restart();
  burner->AddFiles(files);
  while (burner->Importing()) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double measure = seconds(timer);
  const double measureStall = stall.LongestMs();
  const QString measureWhere = stall.Where();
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
  const double cpuBefore = cpuSeconds(RUSAGE_SELF);
  timer.restart();
  burner->Burn();
  const double burn = seconds(timer);
  const double burnCpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
  const double burnStall = stall.LongestMs();
  const QString burnWhere = stall.Where();
  const long burnPeak = peakKb(RUSAGE_SELF);
  const QString log = jobWindow.debug->toPlainText();
  const QString last = log.section(QLatin1Char('\n'), -1);
  jobWindow.CanClose.Set();
  jobWindow.close();
  StatusForm = nullptr;
  QDir(folder).removeRecursively();
  const double decodeAgain = decodeSeconds(files);
  if (decodeAgain < 0) return 1;
  decode = std::min(decode, decodeAgain);
  const double decodeCpu = (cpuSeconds(RUSAGE_CHILDREN) - childCpuBefore) / 2;

  std::printf("playlist              %d MP3s (%.1f min)\n", kTracks, kTracks * kTrackSeconds / 60.0);
  std::printf("mpg123 -s decode      %8.2f s   (the faster of a run before and after the burn)\n", decode);
  std::printf("measuring the drop    %8.3f s   %5.1f %% of the decode (target at most 10 %%)\n", measure,
              100.0 * measure / decode);
  std::printf("  GUI thread stalled  %8.1f ms at most (target at most 50 ms)\n", measureStall);
  std::printf("    %s\n", qPrintable(measureWhere));
  std::printf("burn through windows  %8.2f s   %5.2f x the decode (target at most 1.05)\n", burn, burn / decode);
  std::printf("  GUI thread stalled  %8.1f ms at most\n", burnStall);
  std::printf("    %s\n", qPrintable(burnWhere));
  std::printf("  CPU time           %8.2f s, %.2f s for mpg123 (%.2f x)\n", burnCpu, decodeCpu, burnCpu / decodeCpu);
  std::printf("peak memory           %8ld KB (before the burn %ld KB; target under 150 MB)\n", burnPeak, beforeBurn);
  std::printf("final line            %s\n", qPrintable(last));
  return last == QLatin1String("Recording complete") ? 0 : 2;
}
