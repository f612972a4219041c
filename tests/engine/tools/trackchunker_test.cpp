// The BIN chunker judged by bchunk where bchunk writes the same form, and by the image's
// own bytes for the forms bchunk does not write.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "engine/sources/windowswav.h"
#include "engine/tools/trackchunker.h"
#include "tests/engine/sources/mp3_fixture.h"
#include "tests/engine/tools/raw_image_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

// Track 1 Mode 1 (1000 sectors: nine full blocks and one of 10), track 2 audio, track 3 Mode 2.
RawImage mixedImage(const QString& dir) {
  // The tracks total 1000 + 300 + 310 = 1610 sectors, the progress total the chunker must report.
  return makeRawImage(dir, "Game", {{RawKind::Mode1, 1000}, {RawKind::Audio, 300}, {RawKind::Mode2Form1, 310}});
}

// The WAV data-chunk size sits at byte 40 of the 44-byte header; memcpy reads it in host byte
// order.
uint32_t wavDataSize(const QByteArray& file) {
  uint32_t size = 0;
  std::memcpy(&size, file.constData() + 40, 4);
  return size;
}

TEST(TrackChunker, OutputsEqualBchunkAndTheImage) {
  const QString dir = tempDir();
  const RawImage image = mixedImage(dir);
  ASSERT_EQ(image.Tracks.size(), 3u);

  struct Case {
    bool raw;  // our "2352" choices; bchunk -r
    QString track1, track3;
  };
  for (const Case& c : {Case{false, "Game T01 Mode1 2048.iso", "Game T03 Mode2 2336.iso"},
                        Case{true, "Game T01 Mode1 2352.iso", "Game T03 Mode2 2352.iso"}}) {
    SCOPED_TRACE(c.raw ? "raw" : "cooked");
    const QString out = dir + (c.raw ? "raw/" : "cooked/");
    QDir().mkpath(out);
    TChunkOptions options;
    options.AudioWav = true;
    // The raw case keeps both data tracks at 2352 bytes per sector, matching bchunk -r.
    options.Mode1Cooked = options.Mode2Cooked = !c.raw;
    options.OutputFolder = out;
    ToolLog log;
    ASSERT_EQ(ChunkTracks(image.Tracks, options, log.Run()), TToolOutcome::Done) << log.Lines.join('\n').toStdString();
    EXPECT_EQ(log.Lines.last(), "Conversion complete");
    EXPECT_EQ(log.LastTotal, 1610);
    EXPECT_TRUE(log.Lines.contains("Converting Mode1/2352 Track 1 --> Mode1/" + QString(c.raw ? "2352" : "2048")));

    QStringList args{"-w"};
    if (c.raw) args << "-r";
    // -w makes bchunk write WAV, and the base name "b" gives b01.iso, b02.wav and b03.iso.
    ASSERT_TRUE(runTool("bchunk", args << image.Bin << image.Cue << out + "b"));
    const QByteArray mode1 = readAll(out + c.track1);
    // 1000 sectors × 2048 or × 2352 bytes.
    EXPECT_EQ(mode1.size(), c.raw ? 2352000 : 2048000);
    // bchunk keeps Mode 1 cooked even with -r.
    EXPECT_TRUE(mode1 == (c.raw ? image.TrackBytes(0) : readAll(out + "b01.iso")));
    const QByteArray wav = readAll(out + "Game T02 Audio 2352.wav");
    const QByteArray bchunkWav = readAll(out + "b02.wav");
    ASSERT_GT(bchunkWav.size(), 44);
    // Only the samples are compared; the 44-byte headers may differ.
    EXPECT_TRUE(wav.mid(44) == bchunkWav.mid(44));
    EXPECT_TRUE(wav.mid(44) == image.TrackBytes(1));
    EXPECT_EQ(wavDataSize(wav), uint32_t(wav.size() - 44));
    const QByteArray mode2 = readAll(out + c.track3);
    if (c.raw)
      EXPECT_TRUE(mode2 == readAll(out + "b03.iso"));  // bchunk cooks Mode 2 to 2048 bytes
    else
      EXPECT_TRUE(mode2 == everySector(image.TrackBytes(2), 16, 2336));
  }
}

TEST(TrackChunker, PcmIsTheTrackBytes) {
  const QString dir = tempDir();
  const RawImage image = mixedImage(dir);
  TChunkOptions options;
  options.AudioWav = false;
  options.OutputFolder = dir;
  ToolLog log;
  int64_t total = 0;
  // With AudioWav false the track is written headerless as .pcm.
  ASSERT_EQ(ChunkTrack(image.Tracks[1].Track, 2, options, log.Run(), total), TToolOutcome::Done);
  EXPECT_TRUE(readAll(dir + "Game T02 Audio 2352.pcm") == image.TrackBytes(1));
  EXPECT_EQ(total, 300);
}

TEST(TrackChunker, ExistingFilesAreNeverReplaced) {
  const QString dir = tempDir();
  const RawImage image = mixedImage(dir);
  TChunkOptions options;
  options.OutputFolder = dir;
  const QString taken = dir + "Game T01 Mode1 2048.iso";
  QFile f(taken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("keep me") == 7);
  f.close();
  ToolLog log;
  int64_t total = 0;
  ASSERT_EQ(ChunkTrack(image.Tracks[0].Track, 1, options, log.Run(), total), TToolOutcome::Done);
  EXPECT_EQ(readAll(taken), "keep me");
  // A taken name gets " (2)" before the extension and the existing file is left as it was.
  EXPECT_EQ(readAll(dir + "Game T01 Mode1 2048 (2).iso").size(), 2048000);
  EXPECT_TRUE(log.Lines.contains(taken + " already exists; saving as " + dir + "Game T01 Mode1 2048 (2).iso"));
}

TEST(TrackChunker, RefusalsAbortTheTrackButNotTheChain) {
  const QString dir = tempDir();
  const RawImage image = mixedImage(dir);
  TChunkOptions options;
  options.Mode1Cooked = false;
  options.OutputFolder = dir;

  // A cooked source cannot become raw: refused before any file is made.
  TSelectedTrack cooked = image.Tracks[0];
  // 2048 bytes per sector marks a cooked source; Mode1Cooked false asks for 2352 output, which
  // cannot be rebuilt from it.
  cooked.Track.BytesPerSector = 2048;
  // A track type no chunker knows never names a file.
  TSelectedTrack unknown = image.Tracks[0];
  // The mode goes into output file names, so a path-like mode must be refused without creating
  // anything.
  unknown.Track.Mode = "../../evil";
  TSelectedTrack missing = image.Tracks[0];
  missing.Track.FileName = dir + "gone.bin";

  ToolLog log;
  // The chain ends Aborted, yet the audio track after the three refusals is still converted.
  EXPECT_EQ(ChunkTracks({cooked, unknown, missing, image.Tracks[1]}, options, log.Run()), TToolOutcome::Aborted);
  EXPECT_TRUE(log.Lines.contains("Error - This version of BINChunker can not \"uncook\" tracks"));
  EXPECT_TRUE(log.Lines.contains("Error - Track 1 has a track type or sector size that cannot be converted"));
  EXPECT_TRUE(log.Lines.contains("A critical error has occurred while trying to open " + dir +
                                 "gone.bin for reading: it does not exist"))
      << log.Lines.join('\n').toStdString();
  EXPECT_EQ(log.Lines.last(), "Conversion aborted due to error");
  EXPECT_FALSE(QFile::exists(dir + "Game T01 Mode1 2352.iso"));
  EXPECT_TRUE(readAll(dir + "Game T02 Audio 2352.wav").mid(44) == image.TrackBytes(1));
  EXPECT_EQ(QDir(dir).entryList({"*evil*"}).size(), 0);
}

TEST(TrackChunker, ShortSourceReadsAsZerosAndCancelStopsTheChain) {
  const QString dir = tempDir();
  const RawImage image = mixedImage(dir);
  TChunkOptions options;
  options.OutputFolder = dir;
  TSelectedTrack longer = image.Tracks[2];
  // The 10 sectors past the end of the BIN come out as zeros; the 2352 file name shows these
  // options keep Mode 2 raw.
  longer.Track.Sectors += 10;  // runs past the end of the BIN
  ToolLog log;
  int64_t total = 0;
  ASSERT_EQ(ChunkTrack(longer.Track, 3, options, log.Run(), total), TToolOutcome::Done);
  EXPECT_TRUE(readAll(dir + "Game T03 Mode2 2352.iso") == image.TrackBytes(2) + QByteArray(10 * 2352, '\0'));

  ToolLog cancelled;
  cancelled.Cancelled = true;
  EXPECT_EQ(ChunkTracks(image.Tracks, options, cancelled.Run()), TToolOutcome::Cancelled);
  // With Cancelled set from the start, no track is started and only the cancel line is logged.
  EXPECT_EQ(cancelled.Lines, QStringList{"Conversion cancelled"});
}

// A full disk (here the file size limit) in the middle of each track: the log names the
// cause, and nothing is left under a track's name nor under a temporary one.
TEST(TrackChunker, FullDiskLeavesNothingAndSaysWhy) {
  const QString dir = tempDir();
  const RawImage image = mixedImage(dir);
  const QString out = dir + "out/";
  QDir().mkpath(out);
  TChunkOptions options;
  options.AudioWav = true;
  options.OutputFolder = out;
  ToolLog log;
  {
    // A 300000-byte limit is below every output, the smallest being the audio WAV at 300 × 2352 +
    // 44 = 705644 bytes; the scope lifts the limit before the checks.
    const FileSizeLimit full(300000);  // every track is larger
    EXPECT_EQ(ChunkTracks(image.Tracks, options, log.Run()), TToolOutcome::Aborted);
  }
  EXPECT_EQ(log.Lines.last(), "Conversion aborted due to error");
  for (const char* name : {"Game T01 Mode1 2048.iso", "Game T02 Audio 2352.wav", "Game T03 Mode2 2352.iso"})
    EXPECT_TRUE(log.Lines.contains("A critical error has occurred while trying to write to " + out + name + ": " +
                                   QString::fromLocal8Bit(std::strerror(EFBIG))))
        << name << "\n" << log.Lines.join('\n').toStdString();
  // Hidden files are listed too, so no temporary file can escape the check.
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList()) << "files left behind";
}

TEST(TrackChunker, Mp3TracksAreDecoded) {
  const QString dir = tempDir();
  // Two seconds of stereo 44.1 kHz audio at 128 kbps.
  const QString mp3 = makeMp3(dir, "tone.mp3", 44100, 2, 2.0, {"-b", "128"});
  TTrackImageData track;
  track.FileName = mp3;
  track.Mode = "Audio";
  track.BytesPerSector = 2352;
  // 150 sectors are two seconds at 75 sectors a second: 150 × 2352 = 352800 bytes = 2 × 44100 × 4.
  track.Sectors = 150;
  TChunkOptions options;
  options.OutputFolder = dir;
  ToolLog log;
  int64_t total = 0;
  ASSERT_EQ(ChunkTrack(track, 1, options, log.Run(), total), TToolOutcome::Done) << log.Lines.join('\n').toStdString();
  const QByteArray wav = readAll(dir + "tone T01 Audio 2352.wav");
  ASSERT_EQ(wav.size(), 44 + 150 * 2352);
  // Decoded PCM of a tone, not the MP3's frames.
  EXPECT_FALSE(wav.mid(44).contains(readAll(mp3).left(64)));
  const QByteArray decoded = mpg123Raw(mp3);
  ASSERT_GT(decoded.size(), 44100 * 4);
  qint64 energy = 0;
  // Sums absolute 16-bit sample values over data bytes 44100..88199, that is 11025 stereo frames
  // or a quarter second; a total over a million shows sound rather than silence.
  for (int i = 44 + 44100; i < 44 + 88200; i += 2) energy += std::abs(*reinterpret_cast<const int16_t*>(wav.constData() + i));
  EXPECT_GT(energy, 1000000);
}

}  // namespace
}  // namespace qv::test
