// The track copy against the virtual recorder through the real ASPI layer: copies equal
// the source image, injected read errors and the end of the disc behave as the drive
// says, and "MP3" goes through the encoder the program installs.
#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "engine/tools/explorertracks.h"
#include "engine/tools/tocgrab.h"
#include "engine/tools/trackcopyencoder.h"
#include "engine/tools/trackripper.h"
#include "tests/engine/burn/burntracks.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/engine/sources/mp3_fixture.h"
#include "tests/engine/tools/raw_image_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

class TrackCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tempDir();
    image = makeRawImage(dir, "src", {{RawKind::Mode1, 300}, {RawKind::Audio, 1000}, {RawKind::Mode2Form1, 310}});
    recorder = makeRecorder(dir + "reader", "[disc]\nlead_in=99:40:00\n");
    ASSERT_TRUE(recorder);
    QString error;
    ASSERT_TRUE(recorder->loadImage(image.Cue, &error)) << error.toStdString();
    discover({recorder});
    ASSERT_EQ(RecorderList.Count(), 1);
    drive = *RecorderList.Objects(0);
    TTocGrab grab;
    ASSERT_EQ(GrabTOC(drive, TTocMethod::Full, true, false, nullptr, grab), TGrabFailure::None);
    ASSERT_EQ(grab.Tracks.size(), 3u);
    // The explorer's pass: each track ends where the next starts, the last at the lead-out.
    for (size_t i = 0; i < grab.Tracks.size(); ++i) {
      TTrackData t = grab.Tracks[i];
      t.Length = (i + 1 < grab.Tracks.size() ? grab.Tracks[i + 1].StartLBA : grab.LeadOutLBA) - t.StartLBA;
      t.Bytes = uint32_t(t.Length) * 2352;
      tracks.push_back({t, int(i) + 1});
    }
    options.FileName = dir + "out/Disc.iso";
    QDir().mkpath(dir + "out");
  }
  void TearDown() override {
    aspi::AspiBus::setDevices({});
    SetTrackCopyMp3Encoder({});
  }
  QString dir;
  RawImage image;
  std::shared_ptr<aspi::VirtualRecorder> recorder;
  TDriveData drive;
  std::vector<TRipTrack> tracks;
  TRipOptions options;
};

TEST_F(TrackCopy, CopiesEqualTheSource) {
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "cooked");
    options.FileName = dir + (raw ? "raw/Disc.iso" : "cooked/Disc");
    QDir().mkpath(QFileInfo(options.FileName).path());
    options.Mode1Format = options.Mode2Format = raw ? TRipDataFormat::Raw : TRipDataFormat::Cooked;
    options.AudioFormat = raw ? TRipAudioFormat::Pcm : TRipAudioFormat::Wav;
    ToolLog log;
    ASSERT_EQ(RipTracks(drive, tracks, options, log.Run()), TToolOutcome::Done) << log.Lines.join('\n').toStdString();
    EXPECT_EQ(log.Lines.last(), "Copy successful");
    EXPECT_EQ(log.LastTotal, 1610);
    const QString base = QFileInfo(options.FileName).path() + "/Disc T0";
    if (raw) {
      EXPECT_TRUE(readAll(base + "1 Mode1 2352.iso") == image.TrackBytes(0));
      EXPECT_TRUE(readAll(base + "2 Audio 2352.pcm") == image.TrackBytes(1));
      EXPECT_TRUE(readAll(base + "3 Mode2 2352.iso") == image.TrackBytes(2));
    } else {
      EXPECT_TRUE(readAll(base + "1 Mode1 2048.iso") == everySector(image.TrackBytes(0), 16, 2048));
      EXPECT_TRUE(readAll(base + "3 Mode2 2336.iso") == everySector(image.TrackBytes(2), 16, 2336));
      const QString wav = base + "2 Audio 2352.wav";
      EXPECT_TRUE(readAll(wav).mid(44) == image.TrackBytes(1));
      QByteArray soxi;
      ASSERT_TRUE(runTool("soxi", {"-s", wav}, &soxi));
      EXPECT_EQ(soxi.trimmed().toInt(), 1000 * 588);
    }
  }
}

TEST_F(TrackCopy, ReadErrors) {
  struct Case {
    const char* name;
    bool ignore;
    TToolOutcome outcome;
    int tries;
  };
  // A copy with a filled sector is kept but not called a success.
  for (const Case& c : {Case{"ignored", true, TToolOutcome::Aborted, 1}, Case{"fatal", false, TToolOutcome::Aborted, 10}}) {
    SCOPED_TRACE(c.name);
    recorder->clearReadErrors();
    recorder->injectReadError(tracks[0].Track.StartLBA + 40);
    options.IgnoreBadSectors = c.ignore;
    options.FileName = dir + c.name + ".iso";
    ToolLog log;
    EXPECT_EQ(RipTracks(drive, {tracks[0]}, options, log.Run()), c.outcome) << log.Lines.join('\n').toStdString();
    const QString bad = QString::number(tracks[0].Track.StartLBA + 40);
    EXPECT_EQ(log.Lines.filter("Read Error @ LBA " + bad + "  (Try #").size(), c.tries);
    const QByteArray copy = readAll(dir + c.name + " T01 Mode1 2048.iso");
    const QByteArray source = everySector(image.TrackBytes(0), 16, 2048);
    if (c.ignore) {
      EXPECT_TRUE(log.Lines.contains("Ignoring bad sector @ LBA " + bad));
      EXPECT_EQ(log.Lines.last(), "Copy finished with read errors: 1 unreadable sector(s) were filled");
      EXPECT_FALSE(log.Lines.contains("Copy successful"));
      ASSERT_EQ(copy.size(), source.size());
      EXPECT_TRUE(copy.mid(40 * 2048, 2048) == QByteArray(2048, 0x55));
      EXPECT_TRUE(copy.left(40 * 2048) == source.left(40 * 2048));
      EXPECT_TRUE(copy.mid(41 * 2048) == source.mid(41 * 2048));
    } else {
      EXPECT_EQ(log.Lines.last(), "Copy failed");
      EXPECT_TRUE(log.Lines.contains("Track read operation failed"));
      // A failed copy leaves nothing under the track's name.
      EXPECT_FALSE(QFile::exists(dir + c.name + " T01 Mode1 2048.iso"));
    }
  }
}

// A full disk (here the file size limit) part way into every track: the log names the
// cause, the copy fails, and the output folder holds nothing, not even a temporary file.
TEST_F(TrackCopy, FullDiskLeavesNothingAndSaysWhy) {
  ToolLog log;
  {
    const FileSizeLimit full(300000);  // every track is larger
    EXPECT_EQ(RipTracks(drive, tracks, options, log.Run()), TToolOutcome::Aborted);
  }
  EXPECT_EQ(log.Lines.last(), "Copy failed");
  for (const char* name : {"Disc T01 Mode1 2048.iso", "Disc T02 Audio 2352.wav", "Disc T03 Mode2 2352.iso"})
    EXPECT_TRUE(log.Lines.contains("A critical error has occurred while trying to write to " + dir + "out/" + name + ": " +
                                   QString::fromLocal8Bit(std::strerror(EFBIG))))
        << name << "\n" << log.Lines.join('\n').toStdString();
  EXPECT_EQ(QDir(dir + "out").entryList(QDir::Files | QDir::Hidden), QStringList()) << "files left behind";
}

TEST_F(TrackCopy, EndOfTheDiscEndsTheTrackAndWavSizeIsTrue) {
  TRipTrack last = tracks[1];  // audio; read past the disc's end by asking for more
  last = tracks[2];
  last.Track.Length += 120;
  options.Mode2Format = TRipDataFormat::Raw;
  ToolLog log;
  EXPECT_EQ(RipTracks(drive, {last}, options, log.Run()), TToolOutcome::Done) << log.Lines.join('\n').toStdString();
  EXPECT_TRUE(log.Lines.contains("EOT detected"));
  EXPECT_TRUE(log.Lines.contains("120 sectors from LBA " + QString::number(tracks[2].Track.StartLBA + 310) +
                                 " to the end of the track were not read"));
  EXPECT_TRUE(readAll(dir + "out/Disc T03 Mode2 2352.iso") == image.TrackBytes(2));
  EXPECT_EQ(log.LastTotal, 430);

  // Far from the track's end the same answer is a read error.
  TRipTrack audio = tracks[1];
  audio.Track.StartLBA = tracks[2].Track.StartLBA + 280;
  audio.Track.Length = 430;  // 400 sectors past the disc's end
  options.IgnoreBadSectors = false;
  ToolLog far;
  EXPECT_EQ(RipTracks(drive, {audio}, options, far.Run()), TToolOutcome::Aborted);
  EXPECT_FALSE(far.Lines.contains("EOT detected"));
  // The failed copy leaves no WAV file with part of the track.
  EXPECT_FALSE(QFile::exists(dir + "out/Disc T02 Audio 2352.wav"));

  // A WAV copy that ends early at the end of the disc: its header tells what it holds.
  TRipTrack early = tracks[1];
  early.Track.StartLBA = tracks[2].Track.StartLBA + 280;
  early.Track.Length = 130;  // 100 sectors past the disc's end
  ToolLog eot;
  EXPECT_EQ(RipTracks(drive, {early}, options, eot.Run()), TToolOutcome::Done) << eot.Lines.join('\n').toStdString();
  EXPECT_TRUE(eot.Lines.contains("EOT detected"));
  EXPECT_EQ(eot.Lines.filter("Read Error").size(), 0);  // the drive's end is no read error
  const QByteArray wav = readAll(dir + "out/Disc T02 Audio 2352.wav");
  uint32_t dataSize = 0;
  std::memcpy(&dataSize, wav.constData() + 40, 4);
  EXPECT_EQ(dataSize, uint32_t(wav.size() - 44));
  EXPECT_EQ(wav.size() - 44, 30 * 2352);
}

TEST_F(TrackCopy, NamesFormatsAndTheMp3Seam) {
  TTrackData t;
  t.Mode = "Mode2";
  options.FileName = "/img/Disc";
  options.Mode2Subchannel = TRipSubchannel::RawPW;
  EXPECT_EQ(RipFileName(t, 3, options), "/img/Disc T03 Mode2 2448.iso");
  t.Mode = "Audio";
  options.AudioSubchannel = TRipSubchannel::Q;
  EXPECT_EQ(RipFileName(t, 1, options), "/img/Disc T01 Audio 2352.wav");  // Wav forces no sub-channel
  options.AudioFormat = TRipAudioFormat::Pcm;
  EXPECT_EQ(RipFileName(t, 1, options), "/img/Disc T01 Audio 2368.pcm");
  t.Mode = "Data (ID Error)";
  EXPECT_EQ(RipFileName(t, 4, options), "/img/Disc T04 Data 2352.iso");

  // An existing file is never replaced.
  options = TRipOptions{};
  options.FileName = dir + "out/Disc.iso";
  QFile keep(dir + "out/Disc T01 Mode1 2048.iso");
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly) && keep.write("keep") == 4);
  keep.close();
  ToolLog log;
  EXPECT_EQ(RipTracks(drive, {tracks[0]}, options, log.Run()), TToolOutcome::Done);
  EXPECT_EQ(readAll(dir + "out/Disc T01 Mode1 2048.iso"), "keep");
  EXPECT_EQ(readAll(dir + "out/Disc T01 Mode1 2048 (2).iso").size(), 300 * 2048);

  // "MP3" without an encoder is refused; with one, the encoder gets the track's audio.
  options.AudioFormat = TRipAudioFormat::Mp3;
  ToolLog refused;
  EXPECT_EQ(RipTracks(drive, {tracks[1]}, options, refused.Run()), TToolOutcome::Aborted);
  EXPECT_TRUE(refused.Lines.join('\n').contains("MP3 encoding is not available"));
  struct Capture : TAudioFileEncoder {
    QByteArray* sink;
    bool* finished;
    bool Write(const uint8_t* pcm, size_t bytes) override {
      sink->append(reinterpret_cast<const char*>(pcm), qsizetype(bytes));
      return true;
    }
    bool Finish() override { return *finished = true; }
  };
  QByteArray pcm;
  bool finished = false;
  QString encodedName;
  SetTrackCopyMp3Encoder([&](const QString& name, QString*) {
    encodedName = name;
    auto c = std::make_unique<Capture>();
    c->sink = &pcm;
    c->finished = &finished;
    return c;
  });
  ToolLog encoded;
  EXPECT_EQ(RipTracks(drive, {tracks[1]}, options, encoded.Run()), TToolOutcome::Done);
  EXPECT_EQ(encodedName, dir + "out/Disc T02 Audio 2352.mp3");
  EXPECT_TRUE(finished);
  EXPECT_TRUE(pcm == image.TrackBytes(1));
}

// A mixed-mode disc as every writer makes it: the audio track after the data track has
// its two-second pregap. The cooked copy of the data track is the ISO image that was
// loaded, byte for byte: it stops where the data stops, reads no pregap sector, logs no
// read error and says it succeeded.
TEST(TrackCopyMixedMode, DataTrackEndsWhereItsDataEnds) {
  const QString dir = tempDir();
  QDir().mkpath(dir + "tree/docs");
  ASSERT_TRUE(writeFile(dir + "tree/docs/readme.txt", patternBytes(7, 300000)));
  ASSERT_TRUE(writeFile(dir + "tree/top.bin", patternBytes(8, 500000)));
  ASSERT_TRUE(runTool("genisoimage", {"-quiet", "-R", "-V", "MIXED", "-o", dir + "data.iso", dir + "tree"}));
  const QByteArray iso = readAll(dir + "data.iso");
  ASSERT_EQ(iso.size() % 2048, 0);
  ASSERT_TRUE(writeFile(dir + "audio.bin", patternBytes(9, 600 * 2352)));
  ASSERT_TRUE(writeFile(dir + "mixed.cue", "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                                           "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n"
                                           "    INDEX 01 00:00:00\n"));
  auto recorder = makeRecorder(dir + "reader", "[disc]\nlead_in=99:40:00\n");
  ASSERT_TRUE(recorder);
  QString error;
  ASSERT_TRUE(recorder->loadImage(dir + "mixed.cue", &error)) << error.toStdString();
  discover({recorder});
  const TDriveData drive = *RecorderList.Objects(0);
  TTocGrab grab;
  ASSERT_EQ(GrabTOC(drive, TTocMethod::Full, true, false, nullptr, grab), TGrabFailure::None);
  ASSERT_EQ(grab.Tracks.size(), 2u);
  ASSERT_EQ(grab.Tracks[1].StartLBA - grab.Tracks[0].StartLBA, iso.size() / 2048 + 150);
  UpdateExplorerTrackSizes(grab.Tracks);
  EXPECT_EQ(grab.Tracks[0].Length, iso.size() / 2048);

  TRipOptions options;
  options.FileName = dir + "out/Copy.iso";
  QDir().mkpath(dir + "out");
  ToolLog log;
  EXPECT_EQ(RipTracks(drive, {{grab.Tracks[0], 1}}, options, log.Run()), TToolOutcome::Done) << log.Lines.join('\n').toStdString();
  EXPECT_EQ(log.Lines.filter("Read Error").size(), 0) << log.Lines.join('\n').toStdString();
  EXPECT_EQ(log.Lines.last(), "Copy successful");
  const QString copy = dir + "out/Copy T01 Mode1 2048.iso";
  QByteArray out;
  EXPECT_TRUE(runTool("cmp", {dir + "data.iso", copy}, &out)) << out.toStdString();
  ASSERT_TRUE(runTool("isoinfo", {"-d", "-i", copy}, &out));
  EXPECT_TRUE(out.contains(QString("Volume size is: %1").arg(iso.size() / 2048).toLatin1())) << out.toStdString();
  ASSERT_TRUE(runTool("isoinfo", {"-R", "-l", "-i", copy}, &out));
  EXPECT_TRUE(out.contains("readme.txt")) << out.toStdString();
  aspi::AspiBus::setDevices({});
}

TEST_F(TrackCopy, CancelWritesNothingMore) {
  ToolLog log;
  log.Cancelled = true;
  EXPECT_EQ(RipTracks(drive, tracks, options, log.Run()), TToolOutcome::Cancelled);
  EXPECT_EQ(log.Lines, QStringList{"Copy cancelled"});
}

}  // namespace
}  // namespace qv::test
