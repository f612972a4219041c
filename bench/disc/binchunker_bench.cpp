// What the BIN chunker costs next to bchunk: the 74-minute audio image (18 tracks in one
// BIN/CUE pair) loaded as the layout loads a cue sheet and split into WAV files through
// the real "Track Extraction Options" window and job window (offscreen Qt), timed next
// to `bchunk -w` of the same image in the same run (target: at most 1.0 times).
//
//   bench_binchunker [cache-folder] [work-folder]
//
// Also reports the chunker without its windows. The image is made once (sox) into the
// cache folder; the outputs go under the work folder and are removed afterwards.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "bench/disc/audioimage.h"
#include "engine/sources/cue.h"
#include "engine/tools/trackchunker.h"
#include "engine/ui/binchunkerselector.h"
#include "engine/ui/statusform.h"

using namespace qv::bench;

int main(int argc, char** argv) {
  offscreenByDefault();
  QApplication app(argc, argv);
  const QString cache = argFolder(argc, argv, 1, QDir::tempPath() + "/quorvane-bench-disc");
  const QString work = argFolder(argc, argv, 2, QDir::tempPath()) + "/quorvane-bench-binchunker";
  const QString cue = makeAudioImage(cache);
  if (cue.isEmpty()) return 1;
  QDir(work).removeRecursively();
  QDir().mkpath(work);

  qv::TCueSegments segments;
  if (qv::CueSheetReader().LoadCueSheet(cue, segments)) {
    std::fprintf(stderr, "the cue sheet does not load\n");
    return 1;
  }
  std::vector<TSelectedTrack> tracks;
  for (const auto& segment : segments)
    for (const auto& track : segment) tracks.push_back({*track, int(tracks.size()) + 1});
  if (int(tracks.size()) != kImageTracks) return 1;

  // The best of three runs for everything: the first read of a 780 MB image measures
  // the page cache, not the splitter.
  QElapsedTimer timer;
  double bchunk = 1e9, alone = 1e9, windows = 1e9;
  for (int run = 0; run < 3; ++run) {
    settleDisk();
    timer.restart();
    if (!execute("bchunk", {"-w", cache + "/disc.bin", cue, work + "/b"})) {
      std::fprintf(stderr, "bchunk failed\n");
      return 1;
    }
    bchunk = std::min(bchunk, seconds(timer));
    if (!removeTrackWavs(work, "/b%02d.wav")) {
      std::fprintf(stderr, "bchunk's outputs are not whole\n");
      return 1;
    }

    TChunkOptions options;
    options.OutputFolder = work + "/";
    settleDisk();
    timer.restart();
    if (ChunkTracks(tracks, options, TToolRun{}) != TToolOutcome::Done) return 1;
    alone = std::min(alone, seconds(timer));
    if (!removeTrackWavs(work, "/disc T%02d Audio 2352.wav")) {
      std::fprintf(stderr, "a split without windows is not whole\n");
      return 1;
    }

    TStatusForm status;
    TBinChunkerForm form(status);
    form.LayoutItems = tracks;
    form.SelectedSectors = kImageSectors;
    form.ChooseFolder = [&] { return work; };
    form.show();
    settleDisk();
    timer.restart();
    form.OKButton->click();
    form.Job().Wait();
    windows = std::min(windows, seconds(timer));
    QCoreApplication::processEvents();
    const QString log = status.debug->toPlainText().trimmed();
    status.close();
    if (!log.endsWith("Conversion complete") || !removeTrackWavs(work, "/disc T%02d Audio 2352.wav")) {
      std::fprintf(stderr, "the split through the windows failed:\n%s\n", qPrintable(log.right(400)));
      return 1;
    }
  }
  QDir(work).removeRecursively();

  std::printf("image                  %d tracks, %d sectors (%.1f min)\n", kImageTracks, kImageSectors,
              kImageSectors / 75.0 / 60.0);
  std::printf("bchunk -w              %8.2f s\n", bchunk);
  std::printf("BIN chunker, no windows%8.2f s\n", alone);
  std::printf("BIN chunker, windows   %8.2f s\n", windows);
  std::printf("chunker / bchunk       %8.2f     (target at most 1.00)\n", windows / bchunk);
  return 0;
}
