// What the jitter-correcting reader costs on a clean disc: a 10-minute track of noise on a
// virtual recorder, ripped to WAV (26-sector blocks) and copied by the WAV copy (15-sector
// blocks), each timed (the median of five runs) with the READ CD commands it took (counted
// in the recorder's journal).
//
//   bench_reader [work-folder]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/aspi/aspi.h"
#include "bench/ripper/image_recorder.h"
#include "platform/aspi/virtual/virtual_recorder.h"
#include "platform/cd/cd_drive.h"
#include "ripper/cdrip.h"
#include "ripper/wavecopy.h"

namespace {

constexpr int kSectors = 10 * 60 * 75;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int readCommands(const qv::aspi::VirtualRecorder& r) {
  int n = 0;
  for (const QString& line : r.journalLines()) n += line.contains("\"cdb\":\"be") || line.contains("\"cdb\":\"BE");
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString work = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath()) + "/quorvane-bench-reader";
  QDir(work).removeRecursively();
  QDir().mkpath(work);
  {
    QByteArray pcm(qsizetype(kSectors) * 2352, '\0');
    std::mt19937 rng(3);
    for (char& c : pcm) c = char(rng());
    QFile bin(work + "/track.bin"), cue(work + "/track.cue");
    if (!bin.open(QIODevice::WriteOnly) || bin.write(pcm) != pcm.size() || !cue.open(QIODevice::WriteOnly)) return 1;
    cue.write("FILE \"track.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  }
  const auto recorder = qv::bench::openImageRecorder(work + "/recorder", work + "/track.cue");
  if (!recorder) return 1;

  std::vector<double> ripTimes, copyTimes;
  int ripReads = 0, copyReads = 0;
  QElapsedTimer timer;
  for (int run = 0; run < 5; ++run) {
    TCDRIP rip;
    rip.WriteWAV = true;
    int before = readCommands(*recorder);
    timer.start();
    rip.RipTrack(1, work + "/rip.wav");
    ripTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
    ripReads = readCommands(*recorder) - before;
    if (QFile(work + "/rip.wav").size() != 44 + qint64(kSectors) * 2352) return 1;

    TWaveCopy copy;
    copy.SetDrive(qv::cd::CdDrive(0, 0));
    copy.SetCopyRange(0, kSectors);
    copy.FileName = work + "/copy.wav";
    QEventLoop loop;
    copy.OnStop = [&] { loop.quit(); };
    before = readCommands(*recorder);
    timer.restart();
    copy.Start();
    if (copy.Started()) loop.exec();
    copyTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
    copyReads = readCommands(*recorder) - before;
    if (!copy.LastError().isEmpty()) return 1;
  }
  QDir(work).removeRecursively();
  std::printf("clean 10-minute track (%d sectors)\n", kSectors);
  std::printf("rip to WAV   %8.3f s (median of 5)   %5d reads\n", median(ripTimes), ripReads);
  std::printf("WAV copy     %8.3f s (median of 5)   %5d reads\n", median(copyTimes), copyReads);
  return 0;
}
