// How much a burn of MP3s costs beyond decoding them: a 74-minute playlist burned
// session at once or raw disc at once to a virtual recorder (its default lead-in
// start, no speed limit), timed next to mpg123 decoding the same files in the same
// run, with the peak memory of each. With the GUI built, the burn reports to the real
// job window (run it with QT_QPA_PLATFORM=offscreen on a machine without a display).
//
//   bench_burn [sao|dao] [cache-folder] [work-folder] [--burn-only]
//
// --burn-only runs the burn and nothing else, for timing the whole process from outside
// next to `mpg123 -q -s` of the same files; the track sizes then come from a file the
// first full run leaves in the cache folder.
//
// The MP3s are made once (sox + lame) into the cache folder and reused. The burn's
// recorder folder goes under the work folder and is removed afterwards.
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>

#include "engine/model/layoutmodel.h"
#include "engine/record/burnjob.h"
#include "engine/scsi/discovery.h"
#include "engine/sources/getmp3decodeddata.h"
#include "bench/burn/playlist.h"
#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/virtual_recorder.h"

#ifdef QV_BENCH_JOB_WINDOW
#include <QApplication>

#include "engine/ui/statusform.h"
using BenchApplication = QApplication;
using BenchJobWindow = TStatusForm;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
using BenchJobWindow = qv::RecordingJobStatus;
#endif

namespace {

using namespace qv::bench;

// Notes when the writer starts flushing: everything before is the pipeline of decode,
// ring and WRITE commands; everything after is the recorder finishing the session.
class TimedJobStatus : public BenchJobWindow {
 public:
  QElapsedTimer* clock = nullptr;
  double flushAt = 0;
  QStringList lines;

 protected:
  void ShowLogLine(const QString& line) override {
    if (line == QLatin1String("Thread2: Synchronizing Cache") && clock) flushAt = double(clock->nsecsElapsed()) / 1e9;
    lines << line;
    BenchJobWindow::ShowLogLine(line);
  }
};

}  // namespace

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  const QString methodName = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLower() : QStringLiteral("sao");
  if (methodName != QLatin1String("sao") && methodName != QLatin1String("dao")) {
    std::fprintf(stderr, "usage: bench_burn [sao|dao] [cache-folder] [work-folder] [--burn-only]\n");
    return 1;
  }
  const int method = methodName == QLatin1String("dao") ? qv::kMethodDAO : qv::kMethodSAO;
  const QString cache = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath() + "/quorvane-bench-mp3";
  const QString work = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();
  const bool burnOnly = argc > 4 && QByteArray(argv[4]) == "--burn-only";
  const QStringList files = makePlaylist(cache);
  if (files.isEmpty()) return 1;
  QFile sizesFile(cache + "/sizes.txt");
  QList<int64_t> sizes;
  if (burnOnly && sizesFile.open(QIODevice::ReadOnly))
    for (const QByteArray& line : sizesFile.readAll().split('\n'))
      if (!line.isEmpty()) sizes << line.toLongLong();
  sizesFile.close();
  if (sizes.size() != files.size()) sizes.clear();

  // Decoding alone, by an independent decoder: before the burn and again after it, the
  // faster of the two counting, so that a busy moment of the machine does not flatter
  // the burn.
  QElapsedTimer timer;
  double decode = 0;
  // Making the playlist may have run sox and lame: only the decoders' CPU counts.
  const double childCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
  if (!burnOnly) {
    decode = decodeSeconds(files);
    if (decode < 0) return 1;
  }
  const long decodePeak = peakKb(RUSAGE_CHILDREN);

  // The layout, measured as the layout window measures MP3 files (a scan of the frames
  // where that is exact, else a decode), one file after the other, reported for comparison.
  timer.start();
  qv::LayoutModel model;
  const bool measured = sizes.isEmpty();
  for (const QString& f : files) {
    auto t = std::make_unique<TTrackImageData>();
    t->FileName = f;
    t->Mode = "Audio";
    t->BytesPerSector = 2352;
    t->Bytes = measured ? GetMP3DecodedSize(f) : sizes[model.Count()];
    if (measured) sizes << t->Bytes;
    t->Sectors = int32_t((t->Bytes + 2351) / 2352);
    t->IndexCount = 1;
    t->Indexes[0] = TTrackIndex{1, 0, t->Sectors, 0};
    model.AddTrack(std::move(t));
  }

  const double measure = seconds(timer);
  if (measured && sizesFile.open(QIODevice::WriteOnly))
    for (int64_t size : sizes) sizesFile.write(QByteArray::number(qint64(size)) + '\n');
  sizesFile.close();

  const QString folder = work + "/quorvane-bench-recorder";
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  QString error;
  auto recorder = qv::aspi::VirtualRecorder::open(folder, &error);
  if (!recorder) {
    std::fprintf(stderr, "recorder: %s\n", qPrintable(error));
    return 1;
  }
  qv::aspi::AspiBus::setDevices({recorder});
  InitializeASPI();
  if (RecorderList.Count() != 1) return 1;

  TimedJobStatus status;
  status.clock = &timer;
  qv::TBurnJob job(status);
  job.Drive = *RecorderList.Objects(0);
  for (int i = 0; i < model.Count(); ++i) job.LayoutItems.push_back(model.Track(i));
  job.DiscType = model.DiscType;
  job.TrackSectors = model.TrackSectors;
  job.TotalSectors = model.TotalSectors;
  job.Options.EjectCD = false;
  job.Options.Method = method;
#ifdef QV_BENCH_JOB_WINDOW
  job.ShowJob = [&status] { status.show(); };
#endif
  const long beforeBurn = peakKb(RUSAGE_SELF);
  const double cpuBefore = cpuSeconds(RUSAGE_SELF);
  timer.restart();
  if (job.Start() != qv::TBurnJob::StartResult::Started || !job.RunUntilFinished()) return 1;
  const double burn = seconds(timer);
  const double burnCpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
  const QString last = status.lines.isEmpty() ? QString() : status.lines.last();
  const long burnPeak = peakKb(RUSAGE_SELF);
  QDir(folder).removeRecursively();
  if (burnOnly) return last == QLatin1String("Recording complete") ? 0 : 2;
  const double decodeAgain = decodeSeconds(files);
  if (decodeAgain < 0) return 1;
  decode = std::min(decode, decodeAgain);
  const double decodeCpu = (cpuSeconds(RUSAGE_CHILDREN) - childCpuBefore) / 2;

  std::printf("playlist            %d MP3s, %d sectors (%.1f min)\n", kTracks, model.TotalSectors,
              model.TotalSectors / 75.0 / 60.0);
  std::printf("mpg123 -s decode    %8.2f s   peak %6ld KB (the faster of a run before and after the burn)\n", decode,
              decodePeak);
  std::printf("engine decode only  %8.2f s   (measuring the layout)\n", measure);
  std::printf("%s burn            %8.2f s   peak %6ld KB (before the burn %ld KB)\n", qPrintable(methodName.toUpper()),
              burn, burnPeak, beforeBurn);
  std::printf("  of which writing  %8.2f s   (last WRITE done; the rest is SYNCHRONIZE CACHE)\n", status.flushAt);
  std::printf("burn / decode       %8.2f     (target at most %s)\n", burn / decode,
              method == qv::kMethodDAO ? "1.10" : "1.30");
  std::printf("CPU time            %8.2f s burn, %.2f s mpg123 (%.2f x)\n", burnCpu, decodeCpu, burnCpu / decodeCpu);
  std::printf("final line          %s\n", qPrintable(last));
  if (last == QLatin1String("Recording complete")) return 0;
  std::fprintf(stderr, "%s\n", qPrintable(status.lines.join('\n')));
  return 2;
}
