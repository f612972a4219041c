// The track checker finds exactly the corruptions planted in a raw image.
#include <gtest/gtest.h>

#include <QFile>

#include "engine/tools/trackchecker.h"
#include "tests/engine/tools/raw_image_fixture.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

// Flips one byte of the BIN at sector `sector` of the image, byte `at`.
void plant(const RawImage& image, int64_t sector, int at) {
  QFile f(image.Bin);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek(sector * 2352 + at));
  char b = 0;
  ASSERT_TRUE(f.getChar(&b));
  ASSERT_TRUE(f.seek(sector * 2352 + at));
  ASSERT_TRUE(f.putChar(static_cast<char>(b ^ 0x5A)));
}

// The fault lines, one string for readable failures.
std::string faultLines(const QStringList& lines) {
  QStringList out;
  for (const QString& l : lines)
    if (l.startsWith('-')) out << l;
  return out.join('\n').toStdString();
}

TEST(TrackChecker, CleanTracksPassAndOthersAreSkipped) {
  const QString dir = tempDir();
  const RawImage image =
      makeRawImage(dir, "clean", {{RawKind::Mode1, 300}, {RawKind::Audio, 310}, {RawKind::Mode2Form2, 320}});
  std::vector<TSelectedTrack> tracks = image.Tracks;
  TSelectedTrack cooked = image.Tracks[0];
  cooked.Track.BytesPerSector = 2048;
  cooked.TrackNumber = 4;
  TSelectedTrack unknown = image.Tracks[0];
  unknown.Track.Mode = "CDI";
  unknown.TrackNumber = 5;
  tracks.push_back(cooked);
  tracks.push_back(unknown);
  ToolLog log;
  EXPECT_EQ(CheckTracks(tracks, log.Run()), TToolOutcome::Done);
  EXPECT_EQ(log.Lines, (QStringList{"Checking Mode1/2352 Track 1 from " + image.Bin, "Skipping Audio/2352 Track 2",
                                    "Checking Mode2/2352 Track 3 from " + image.Bin, "Skipping Mode1/2048 Track 4",
                                    "Skipping CDI/2352 Track 5", "", "Verification complete (No errors found)"}));
  EXPECT_EQ(log.LastTotal, 300 + 310 + 320 + 300 + 300);
}

TEST(TrackChecker, FindsExactlyThePlantedCorruptions) {
  const QString dir = tempDir();
  const RawImage image =
      makeRawImage(dir, "bad", {{RawKind::Mode1, 300}, {RawKind::Mode2Form1, 300}, {RawKind::Mode2Form2, 300}});
  plant(image, 17, 500);        // user data: EDC, P and Q
  plant(image, 111, 3);         // sync, in the second block
  plant(image, 299, 15);        // mode byte, last sector
  plant(image, 300 + 42, 17);   // sub-header copies differ (second track, offset 42)
  plant(image, 300 + 199, 2000);  // form 1 user data
  plant(image, 600 + 7, 1000);    // form 2 user data: not covered by any check
  ToolLog log;
  EXPECT_EQ(CheckTracks(image.Tracks, log.Run()), TToolOutcome::Aborted);
  // The EDC covers sync and header, the parity the header: those faults show there too.
  // A sub-header whose copies differ leaves the form unknown, so nothing more is checked;
  // form 2 user data has no check.
  EXPECT_EQ(faultLines(log.Lines),
            "-M1 EDC error detected in sector offset 17\n"
            "-M1 ECC_P error detected in sector offset 17\n"
            "-M1 ECC_Q error detected in sector offset 17\n"
            "-Sync error detected in sector offset 111\n"
            "-M1 EDC error detected in sector offset 111\n"
            "-Header error detected in sector offset 299\n"
            "-M1 EDC error detected in sector offset 299\n"
            "-M1 ECC_P error detected in sector offset 299\n"
            "-M1 ECC_Q error detected in sector offset 299\n"
            "-SubHeader error detected in sector offset 42\n"
            "-M2F1 EDC error detected in sector offset 199\n"
            "-M2F1 ECC_P error detected in sector offset 199\n"
            "-M2F1 ECC_Q error detected in sector offset 199");
  EXPECT_EQ(log.Lines.count("At least 1 corrupt sector has been detected in this track"), 2);
  EXPECT_EQ(log.Lines.mid(log.Lines.size() - 2),
            (QStringList{"Verification failed due to error", "Burn or BINChunk this BIN/CUE at your own risk"}));
}

TEST(TrackChecker, LogsTheFirstHundredFaultySectorsThenTheCount) {
  const QString dir = tempDir();
  const RawImage image = makeRawImage(dir, "many", {{RawKind::Mode1, 300}});
  for (int s = 0; s < 130; ++s) plant(image, s, 1);  // sync and EDC: two lines each
  ToolLog log;
  int64_t total = 0;
  EXPECT_EQ(CheckTrack(image.Tracks[0].Track, 1, log.Run(), total), TCheckOutcome::Corrupt);
  const QString faults = QString::fromStdString(faultLines(log.Lines));
  EXPECT_EQ(faults.count('\n') + 1, 200);
  EXPECT_TRUE(faults.endsWith("-Sync error detected in sector offset 99\n-M1 EDC error detected in sector offset 99"));
  EXPECT_TRUE(log.Lines.contains("30 more corrupt sectors in this track were not listed (130 in all)"));
  EXPECT_EQ(total, 300);
}

TEST(TrackChecker, UnreadableImagesAndCancel) {
  const QString dir = tempDir();
  const RawImage image = makeRawImage(dir, "c", {{RawKind::Mode1, 300}});
  TSelectedTrack gone = image.Tracks[0];
  gone.Track.FileName = dir + "gone.bin";
  ToolLog log;
  EXPECT_EQ(CheckTracks({gone, image.Tracks[0]}, log.Run()), TToolOutcome::Aborted);
  EXPECT_TRUE(log.Lines.contains("A critical error has occurred while trying to open " + dir + "gone.bin for reading: it does not exist"))
      << log.Lines.join('\n').toStdString();
  EXPECT_TRUE(log.Lines.contains("Checking Mode1/2352 Track 1 from " + image.Bin));  // the chain went on

  ToolLog cancelled;
  cancelled.Cancelled = true;
  EXPECT_EQ(CheckTracks(image.Tracks, cancelled.Run()), TToolOutcome::Cancelled);
  EXPECT_EQ(cancelled.Lines, (QStringList{"", "Verification cancelled"}));
}

}  // namespace
}  // namespace qv::test
