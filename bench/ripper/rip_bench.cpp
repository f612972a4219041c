// What ripping costs next to independent tools on the same audio:
//  - a 74-minute audio CD (18 tracks in one BIN/CUE image) on a virtual recorder,
//    every track ripped to WAV through the ripping layer (overlap reads, jitter
//    checks), timed next to cd-read of the whole image (target: at most 1.5 times);
//  - one track ripped to MP3 at the ripper's settings (256 kbit/s, stereo, normal
//    quality, CRC), next to lame with the same settings on the same samples (target:
//    at most 1.1 times);
//  - a track with twenty unreadable sectors: the time until its rip ends in its error
//    (target: at most 10 s).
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
#include "bench/disc/audioimage.h"
#include "platform/aspi/aspi.h"
#include "bench/ripper/image_recorder.h"
#include "platform/aspi/virtual/virtual_recorder.h"
#include "platform/cd/cd_drive.h"
#include "ripper/cdrip.h"

using namespace qv::bench;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString cache = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/quorvane-bench-rip";
  const QString work = (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath()) + "/quorvane-bench-rip-out";
  const QString cue = makeAudioImage(cache);
  if (cue.isEmpty()) return 1;
  QDir(work).removeRecursively();
  QDir().mkpath(work);

  // The whole image through cd-read; the better of two runs, as for everything below
  // (the first read of a 780 MB image measures the page cache, not the reader).
  QElapsedTimer timer;
  double cdRead = 1e9;
  for (int run = 0; run < 2; ++run) {
    timer.start();
    if (!execute("cd-read", {"--no-header", "-m", "audio", "-s", "0", "-n", QString::number(kImageSectors),
                             "-c", cue, "-o", work + "/cd-read.raw"})) {
      std::fprintf(stderr, "cd-read failed\n");
      return 1;
    }
    cdRead = std::min(cdRead, seconds(timer));
    QFile::remove(work + "/cd-read.raw");
  }

  const auto recorder = openImageRecorder(work + "/recorder", cue);
  if (!recorder) return 1;

  // The drive alone: every sector once, in blocks as the ripping layer reads them.
  qv::cd::CdDrive drive(0, 0);
  std::vector<uint8_t> block(26 * 2352);
  double raw = 1e9;
  for (int run = 0; run < 2; ++run) {
    timer.restart();
    for (int lba = 0; lba < kImageSectors; lba += 26) {
      const int n = std::min(26, kImageSectors - lba);
      if (!drive.readAudio(lba, n, block.data())) return 1;
    }
    raw = std::min(raw, seconds(timer));
  }

  TCDRIP rip;
  if (int(rip.Tracks().size()) != kImageTracks) return 1;
  rip.WriteWAV = true;
  double wav = 1e9;
  for (int run = 0; run < 2; ++run) {
    timer.restart();
    for (int t = 1; t <= kImageTracks; ++t) {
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

  // Twenty unreadable sectors inside track 2: how long the rip takes to give up with its
  // error (as WAV, without the coder).
  rip.Encode = false;
  rip.SetCoder(nullptr);
  const int32_t unreadable = rip.Tracks()[1].StartSector + 60;
  for (int32_t lba = unreadable; lba < unreadable + 20; ++lba) recorder->injectReadError(lba);
  QString failure = QStringLiteral("no error");
  timer.restart();
  try {
    rip.RipTrack(2, work + "/unreadable.wav");
  } catch (const ECDRIPError& e) {
    failure = e.message();
  }
  const double givingUp = seconds(timer);
  recorder->clearReadErrors();
  QDir(work).removeRecursively();

  std::printf("disc                %d tracks, %d sectors (%.1f min)\n", kImageTracks, kImageSectors,
              kImageSectors / 75.0 / 60.0);
  std::printf("cd-read whole image %8.2f s\n", cdRead);
  std::printf("READ CD alone       %8.2f s   (the virtual recorder's share)\n", raw);
  std::printf("rip all to WAV      %8.2f s   jitter errors %d\n", wav, rip.JitterErrors());
  std::printf("rip / cd-read       %8.2f     (target at most 1.50)\n", wav / cdRead);
  std::printf("lame track 1        %8.2f s\n", lame);
  std::printf("rip track 1 to MP3  %8.2f s\n", mp3);
  std::printf("rip MP3 / lame      %8.2f     (target at most 1.10)\n", mp3 / lame);
  std::printf("unreadable area     %8.2f s   until the rip ends in its error (target at most 10 s): %s\n", givingUp,
              qPrintable(failure));
  return 0;
}
