// What the track copy costs next to an independent reader: the 74-minute audio image
// (18 tracks) loaded into a virtual recorder, its table of contents grabbed as the CD
// explorer grabs it, and every track copied to WAV through the real "Track Options"
// window and job window (offscreen Qt), timed next to cd-read of the whole image in the
// same run (target: at most 1.5 times).
//
//   bench_trackcopy [cache-folder] [work-folder]
//
// Also reports READ CD alone (the virtual recorder's share) and the copy without its
// windows. The image is made once (sox) into the cache folder; the copies go under the
// work folder and are removed afterwards.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "bench/disc/audioimage.h"
#include "engine/scsi/mmc.h"
#include "engine/tools/explorertracks.h"
#include "engine/tools/tocgrab.h"
#include "engine/tools/trackripper.h"
#include "engine/ui/ripperselector.h"
#include "engine/ui/statusform.h"

using namespace qv::bench;

int main(int argc, char** argv) {
  offscreenByDefault();
  QApplication app(argc, argv);
  const QString cache = argFolder(argc, argv, 1, QDir::tempPath() + "/quorvane-bench-disc");
  const QString work = argFolder(argc, argv, 2, QDir::tempPath()) + "/quorvane-bench-trackcopy";
  const QString cue = makeAudioImage(cache);
  if (cue.isEmpty()) return 1;
  QDir(work).removeRecursively();
  QDir().mkpath(work + "/copies");

  // The better of two runs for everything: the first read of a 780 MB image measures
  // the page cache, not the reader.
  QElapsedTimer timer;
  double cdRead = 1e9;
  for (int run = 0; run < 2; ++run) {
    settleDisk();
    timer.start();
    if (!execute("cd-read", {"--no-header", "-m", "audio", "-s", "0", "-n", QString::number(kImageSectors), "-c", cue,
                             "-o", work + "/cd-read.raw"})) {
      std::fprintf(stderr, "cd-read failed\n");
      return 1;
    }
    cdRead = std::min(cdRead, seconds(timer));
    QFile::remove(work + "/cd-read.raw");
  }

  const auto recorder = openRecorder(work + "/recorder");
  QString error;
  if (!recorder || !recorder->loadImage(cue, &error)) {
    std::fprintf(stderr, "recorder: %s\n", qPrintable(error));
    return 1;
  }
  const TDriveData drive = *ReaderList.Objects(0);
  TTocGrab grab;
  if (GrabTOC(drive, TTocMethod::Full, true, false, nullptr, grab) != TGrabFailure::None ||
      int(grab.Tracks.size()) != kImageTracks) {
    std::fprintf(stderr, "the grab found %d tracks\n", int(grab.Tracks.size()));
    return 1;
  }
  UpdateExplorerTrackSizes(grab.Tracks);

  // The drive alone: every sector once, in the track copy's blocks.
  std::vector<uint8_t> block(65535);
  double raw = 1e9;
  for (int run = 0; run < 2; ++run) {
    timer.restart();
    for (int lba = 0; lba < kImageSectors; lba += 27) {
      const int n = std::min(27, kImageSectors - lba);
      TSCSIStatus status;
      if (ReadCD(drive.HostAdapter, drive.Target, QStringLiteral("Audio"), false, 0, lba, uint16_t(n), block.data(),
                 uint32_t(n * 2352), status))
        return 1;
    }
    raw = std::min(raw, seconds(timer));
  }

  // The copy alone, without windows.
  std::vector<TRipTrack> tracks;
  for (size_t i = 0; i < grab.Tracks.size(); ++i) tracks.push_back({grab.Tracks[i], int(i) + 1});
  TRipOptions plain;
  plain.FileName = work + "/copies/Disc.wav";
  double alone = 1e9;
  for (int run = 0; run < 2; ++run) {
    settleDisk();
    timer.restart();
    if (RipTracks(drive, tracks, plain, TToolRun{}) != TToolOutcome::Done) return 1;
    alone = std::min(alone, seconds(timer));
    if (!removeTrackWavs(work + "/copies", "/Disc T%02d Audio 2352.wav")) {
      std::fprintf(stderr, "a copy without windows is not whole\n");
      return 1;
    }
  }

  // Through the windows: OK in "Track Options", the job window until "Copy successful".
  double windows = 1e9;
  for (int run = 0; run < 2; ++run) {
    TStatusForm status;
    TTrackRipperOptionsForm options(status);
    options.Drive = drive;
    options.TrackItems = grab.Tracks;
    options.Selected.assign(grab.Tracks.size(), true);
    options.SelectedSectors = kImageSectors;
    options.ChooseFileName = [&] { return work + "/copies/Disc.wav"; };
    options.show();
    settleDisk();
    timer.restart();
    options.OKBtn->click();
    options.Job().Wait();
    windows = std::min(windows, seconds(timer));
    QCoreApplication::processEvents();
    const QString log = status.debug->toPlainText().trimmed();
    status.close();
    if (!log.endsWith("Copy successful") || !removeTrackWavs(work + "/copies", "/Disc T%02d Audio 2352.wav")) {
      std::fprintf(stderr, "the copy through the windows failed:\n%s\n", qPrintable(log.right(400)));
      return 1;
    }
  }
  qv::aspi::AspiBus::setDevices({});
  QDir(work).removeRecursively();

  std::printf("disc                   %d tracks, %d sectors (%.1f min)\n", kImageTracks, kImageSectors,
              kImageSectors / 75.0 / 60.0);
  std::printf("cd-read whole image    %8.2f s\n", cdRead);
  std::printf("READ CD alone          %8.2f s   (the virtual recorder's share)\n", raw);
  std::printf("track copy, no windows %8.2f s\n", alone);
  std::printf("track copy, windows    %8.2f s\n", windows);
  std::printf("copy / cd-read         %8.2f     (target at most 1.50)\n", windows / cdRead);
  return 0;
}
