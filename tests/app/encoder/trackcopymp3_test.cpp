// The track copy's "MP3" output as the main program installs it: audio tracks read from
// a virtual recorder (through the real ASPI layer) and encoded by the LAME component,
// judged by mpg123 and soxi.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/encoder/lamefileencoder.h"
#include "engine/tools/explorertracks.h"
#include "engine/tools/tocgrab.h"
#include "engine/tools/trackripper.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/engine/sources/mp3_fixture.h"
#include "tests/engine/tools/raw_image_fixture.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

// The samples mpg123 decodes from an MP3; -1 when it cannot.
int64_t decodedSamples(const QString& mp3, const QString& wav) {
  QByteArray samples;
  if (!runTool("mpg123", {"-q", "-w", wav, mp3}) || !runTool("soxi", {"-s", wav}, &samples)) return -1;
  return samples.trimmed().toLongLong();
}

TEST(TrackCopyMp3, AudioTracksAreEncodedToTheirExactLength) {
  const QString dir = tempDir();
  // 1000 sectors: whole blocks of 27 and a short last one, and a last encoder chunk that
  // is not whole.
  const RawImage image = makeRawImage(dir, "Disc", {{RawKind::Mode1, 300}, {RawKind::Audio, 1000}, {RawKind::Audio, 301}});
  auto recorder = makeRecorder(dir + "reader", "[disc]\nlead_in=99:40:00\n");
  ASSERT_TRUE(recorder);
  QString error;
  ASSERT_TRUE(recorder->loadImage(image.Cue, &error)) << error.toStdString();
  discover({recorder});
  ASSERT_EQ(ReaderList.Count(), 1);
  const TDriveData drive = *ReaderList.Objects(0);
  TTocGrab grab;
  ASSERT_EQ(GrabTOC(drive, TTocMethod::Full, true, false, nullptr, grab), TGrabFailure::None);
  UpdateExplorerTrackSizes(grab.Tracks);
  ASSERT_EQ(grab.Tracks.size(), 3u);

  InstallTrackCopyMp3Encoder();
  TRipOptions options;
  options.AudioFormat = TRipAudioFormat::Mp3;
  options.FileName = dir + "out/Disc.iso";
  QDir().mkpath(dir + "out");
  ToolLog log;
  ASSERT_EQ(RipTracks(drive, {{grab.Tracks[1], 2}, {grab.Tracks[2], 3}}, options, log.Run()), TToolOutcome::Done)
      << log.Lines.join('\n').toStdString();
  EXPECT_EQ(log.Lines.last(), "Copy successful");
  EXPECT_EQ(log.LastTotal, 1301);

  const QString second = dir + "out/Disc T02 Audio 2352.mp3", third = dir + "out/Disc T03 Audio 2352.mp3";
  for (const QString& mp3 : {second, third}) {
    SCOPED_TRACE(mp3.toStdString());
    QByteArray head;
    ASSERT_TRUE(runTool("mpg123", {"-t", mp3}, &head));
    EXPECT_FALSE(readAll(mp3).isEmpty());
  }
  // The header frame tells the decoder the encoder's delay and padding: every sample of
  // the track, no more.
  EXPECT_EQ(decodedSamples(second, dir + "second.wav"), 1000 * 588);
  EXPECT_EQ(decodedSamples(third, dir + "third.wav"), 301 * 588);
  QByteArray info;
  ASSERT_TRUE(runTool("soxi", {"-r", dir + "second.wav"}, &info));
  EXPECT_EQ(info.trimmed(), "44100");
  ASSERT_TRUE(runTool("soxi", {"-c", dir + "second.wav"}, &info));
  EXPECT_EQ(info.trimmed(), "2");

  // A copy to the same names keeps the first files and encodes beside them.
  const QByteArray first = readAll(second);
  ToolLog again;
  ASSERT_EQ(RipTracks(drive, {{grab.Tracks[1], 2}}, options, again.Run()), TToolOutcome::Done);
  EXPECT_TRUE(readAll(second) == first);
  EXPECT_EQ(decodedSamples(dir + "out/Disc T02 Audio 2352 (2).mp3", dir + "again.wav"), 1000 * 588);

  // A name that cannot be created is the copy's open failure, with the encoder's reason.
  options.FileName = dir + "missing/Disc.iso";
  ToolLog refused;
  EXPECT_EQ(RipTracks(drive, {{grab.Tracks[1], 2}}, options, refused.Run()), TToolOutcome::Aborted);
  EXPECT_TRUE(refused.Lines.join('\n').contains("A critical error has occurred while trying to open " + dir +
                                                "missing/Disc T02 Audio 2352.mp3: "));
  EXPECT_FALSE(QFileInfo::exists(dir + "missing"));

  SetTrackCopyMp3Encoder({});
  aspi::AspiBus::setDevices({});
}

}  // namespace
}  // namespace qv::test
