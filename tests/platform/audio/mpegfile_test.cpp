/*
 * Checks TMPEGFile against MP3 files made by sox and lame. makeMp3 has sox write a 440 Hz sine WAV
 * and lame encode it with the given options. ExactLengthAndFormat then compares sample count,
 * time, rate, channels, MPEG version, layer, VBR flag, frame count and bit rate with what each
 * case asked for. Further tests cover a file encoded without lame's info frame, and inputs that
 * are not MPEG audio.
 */
#include "platform/audio/mpegfile.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace {

// A tone made by sox and encoded by lame, both independent of the code under test.
QString makeMp3(const QString& name, int rate, int channels, double seconds, const QStringList& lameOptions) {
  const QString dir = qv::test::tempDir();
  const QString wav = dir + name + ".wav", mp3 = dir + name + ".mp3";
  auto sox = qv::test::runProgram("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b", "16", wav,
                                         "synth", QString::number(seconds), "sine", "440"});
  // A failed tool is only recorded, and the path is still returned, so SetFileName then fails on
  // the missing file.
  EXPECT_TRUE(sox.ok) << sox.failure.toStdString();
  auto lame = qv::test::runProgram("lame", QStringList({"--quiet"}) + lameOptions + QStringList({wav, mp3}));
  EXPECT_TRUE(lame.ok) << lame.failure.toStdString();
  return mp3;
}

TEST(MPEGFile, ExactLengthAndFormat) {
  struct Case {
    const char* name;
    int rate, channels;
    double seconds;
    QStringList lame;
    // Version 1 for 44100 Hz, 2 for 22050 Hz, and 25 for the 8000 Hz MPEG-2.5 file.
    int version, outChannels;
    bool vbr;
  } cases[] = {
      {"cbr44", 44100, 2, 2.0, {"--cbr", "-b", "128"}, 1, 2, false},
      {"vbr22", 22050, 1, 1.5, {"-V", "4", "-m", "m"}, 2, 1, true},
      {"cbr8", 8000, 1, 1.0, {"--cbr", "-b", "24", "-m", "m"}, 25, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString mp3 = makeMp3(c.name, c.rate, c.channels, c.seconds, c.lame);
    TMPEGFile file;
    ASSERT_TRUE(file.SetFileName(mp3)) << file.LastError().toStdString();
    // The encoder's delay and padding are not counted: exactly the samples sox made.
    EXPECT_EQ(file.Samples(), int64_t(c.rate * c.seconds));
    // Time is whole milliseconds: 1.5 s gives 1500.
    EXPECT_EQ(file.Time(), int64_t(c.seconds * 1000));
    EXPECT_EQ(file.SampleRate(), c.rate);
    EXPECT_EQ(file.Channels(), c.outChannels);
    EXPECT_EQ(file.Version(), c.version);
    EXPECT_EQ(file.Layer(), 3);
    EXPECT_EQ(file.IsVBR(), c.vbr);
    // An MPEG-1 Layer III frame holds 1152 samples, an MPEG-2 or 2.5 frame 576.
    const int perFrame = c.version == 1 ? 1152 : 576;
    EXPECT_GE(file.Frames() * perFrame, file.Samples());
    // Encoder delay and padding add less than four frames.
    EXPECT_LT(file.Frames() * perFrame, file.Samples() + 4 * perFrame);
    // For CBR cases lame's third option is the bit rate in kbit/s: 128 or 24.
    if (!c.vbr) EXPECT_EQ(file.BitRate(), c.lame.at(2).toInt());
  }
}

TEST(MPEGFile, WithoutEncoderInfoEveryFrameCounts) {
  // "-t" leaves out the info frame, so delay and padding cannot be subtracted and the length runs
  // past the 1000 ms made.
  const QString mp3 = makeMp3("notag", 44100, 2, 1.0, {"--cbr", "-b", "128", "-t"});
  TMPEGFile file;
  ASSERT_TRUE(file.SetFileName(mp3));
  EXPECT_EQ(file.Samples(), file.Frames() * 1152);
  EXPECT_GE(file.Time(), 1000);
}

TEST(MPEGFile, RefusesWhatIsNotMpegAudio) {
  const QString dir = qv::test::tempDir();
  QFile text(dir + "text.mp3");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write(QByteArray(5000, 'x'));
  text.close();
  // Text bytes, a file that does not exist, and a directory.
  for (const QString& path : {dir + "text.mp3", dir + "missing.mp3", dir}) {
    TMPEGFile file;
    EXPECT_FALSE(file.SetFileName(path)) << path.toStdString();
    EXPECT_FALSE(file.Valid());
    EXPECT_FALSE(file.LastError().isEmpty());
    // After a refusal, time and frame count read as zero.
    EXPECT_EQ(file.Time(), 0);
    EXPECT_EQ(file.Frames(), 0);
  }
}

}  // namespace
