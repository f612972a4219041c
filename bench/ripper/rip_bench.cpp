// What ripping costs next to independent tools on the same audio:
//  - a 74-minute audio CD (18 tracks in one BIN/CUE image) on a virtual recorder,
//    every track ripped to WAV through the ripping layer (overlap reads, jitter
//    checks), timed next to cd-read of the whole image (target: at most 1.5 times);
//  - one track ripped to MP3 at the ripper's settings (256 kbit/s, stereo, normal
//    quality, CRC), next to lame with the same settings on the same samples (target:
//    at most 1.1 times).
//
//   bench_rip [cache-folder] [work-folder]
//
// The image is made once (sox) into the cache folder and reused; the outputs go under
// the work folder and are removed afterwards.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/encoder/lamecoder.h"
#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/virtual_recorder.h"
#include "platform/cd/cd_drive.h"
#include "ripper/cdrip.h"

namespace {

constexpr int kTracks = 18;
constexpr int kDiscSectors = 74 * 60 * 75;

bool execute(const QString& program, const QStringList& args) {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString msf(int sectors) {
  return QString::asprintf("%02d:%02d:%02d", sectors / 4500, sectors / 75 % 60, sectors % 75);
}

// disc.bin and disc.cue of 18 equal tracks of music-like noise.
QString makeImage(const QString& cache) {
  QDir().mkpath(cache);
  const QString cue = cache + "/disc.cue", bin = cache + "/disc.bin";
  const int perTrack = kDiscSectors / kTracks;
  if (!QFileInfo::exists(cue)) {
    std::fprintf(stderr, "making %s\n", qPrintable(bin));
    if (!execute("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L", "-t", "raw",
                         bin, "synth", QString::number(double(perTrack) * kTracks / 75.0, 'f', 6), "sine", "330",
                         "pinknoise", "vol", "0.4"}))
      return {};
    QString sheet = "FILE \"disc.bin\" BINARY\n";
    for (int t = 0; t < kTracks; ++t)
      sheet += QString("  TRACK %1 AUDIO\n    INDEX 01 %2\n").arg(t + 1, 2, 10, QChar('0')).arg(msf(t * perTrack));
    QFile f(cue);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(sheet.toLatin1());
  }
  return cue;
}

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString cache = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/quorvane-bench-rip";
  const QString work = (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath()) + "/quorvane-bench-rip-out";
  const QString cue = makeImage(cache);
  if (cue.isEmpty()) return 1;
  QDir(work).removeRecursively();
  QDir().mkpath(work);

  // The whole image through cd-read; the better of two runs, as for everything below
  // (the first read of a 780 MB image measures the page cache, not the reader).
  QElapsedTimer timer;
  double cdRead = 1e9;
  for (int run = 0; run < 2; ++run) {
    timer.start();
    if (!execute("cd-read", {"--no-header", "-m", "audio", "-s", "0", "-n", QString::number(kDiscSectors / kTracks * kTracks),
                             "-c", cue, "-o", work + "/cd-read.raw"})) {
      std::fprintf(stderr, "cd-read failed\n");
      return 1;
    }
    cdRead = std::min(cdRead, seconds(timer));
    QFile::remove(work + "/cd-read.raw");
  }

  QString error;
  const QString folder = work + "/recorder";
  QDir().mkpath(folder);
  QFile ini(folder + "/recorder.ini");
  if (!ini.open(QIODevice::WriteOnly)) return 1;
  ini.write(("[disc]\nmedium=image\nimage=" + cue + "\n").toUtf8());
  ini.close();
  auto recorder = qv::aspi::VirtualRecorder::open(folder, &error);
  if (!recorder) {
    std::fprintf(stderr, "recorder: %s\n", qPrintable(error));
    return 1;
  }
  qv::aspi::AspiBus::setDevices({recorder});

  // The drive alone: every sector once, in blocks as the ripping layer reads them.
  qv::cd::CdDrive drive(0, 0);
  std::vector<uint8_t> block(26 * 2352);
  double raw = 1e9;
  for (int run = 0; run < 2; ++run) {
    timer.restart();
    for (int lba = 0; lba < kDiscSectors / kTracks * kTracks; lba += 26) {
      const int n = std::min(26, kDiscSectors / kTracks * kTracks - lba);
      if (!drive.readAudio(lba, n, block.data())) return 1;
    }
    raw = std::min(raw, seconds(timer));
  }

  TCDRIP rip;
  if (int(rip.Tracks().size()) != kTracks) return 1;
  rip.WriteWAV = true;
  double wav = 1e9;
  for (int run = 0; run < 2; ++run) {
    timer.restart();
    for (int t = 1; t <= kTracks; ++t) {
      rip.RipTrack(t, work + QString::asprintf("/track%02d.wav", t));
      QFile::remove(work + QString::asprintf("/track%02d.wav", t));
    }
    wav = std::min(wav, seconds(timer));
  }

  // One track to MP3, then lame on the same samples.
  TLameCoder coder;
  coder.SetBitrate(256);
  coder.SetMaxBitrate(256);
  coder.SetCRC(true);
  rip.WriteWAV = false;
  rip.RipTrack(1, work + "/track01.pcm");
  rip.Encode = true;
  rip.SetCoder(&coder);
  double mp3 = 1e9, lame = 1e9;
  for (int run = 0; run < 2; ++run) {
    timer.restart();
    rip.RipTrack(1, work + "/track01.mp3");
    mp3 = std::min(mp3, seconds(timer));
    timer.restart();
    if (!execute("lame", {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m", "s",
                          "-b", "256", "-p", work + "/track01.pcm", work + "/lame.mp3"})) {
      std::fprintf(stderr, "lame failed\n");
      return 1;
    }
    lame = std::min(lame, seconds(timer));
  }
  QDir(work).removeRecursively();

  std::printf("disc                %d tracks, %d sectors (%.1f min)\n", kTracks, kDiscSectors / kTracks * kTracks,
              kDiscSectors / 75.0 / 60.0);
  std::printf("cd-read whole image %8.2f s\n", cdRead);
  std::printf("READ CD alone       %8.2f s   (the virtual recorder's share)\n", raw);
  std::printf("rip all to WAV      %8.2f s   jitter errors %d\n", wav, rip.JitterErrors());
  std::printf("rip / cd-read       %8.2f     (target at most 1.50)\n", wav / cdRead);
  std::printf("lame track 1        %8.2f s\n", lame);
  std::printf("rip track 1 to MP3  %8.2f s\n", mp3);
  std::printf("rip MP3 / lame      %8.2f     (target at most 1.10)\n", mp3 / lame);
  return 0;
}
