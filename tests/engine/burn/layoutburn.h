#pragma once
// End-to-end layout burns: the mixed layout (WAV, raw PCM, two MP3s and an ISO 9660
// image) burned through the real ASPI layer to a virtual recorder, the judges run on
// the exported disc, and the disc's audio and data compared with the sources.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include "engine/model/layoutmodel.h"
#include "engine/record/burnjob.h"
#include "engine/sources/getmp3decodeddata.h"
#include "platform/audio/wavfile.h"
#include "tests/engine/burn/burntracks.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace qv::test {

inline constexpr int kLayoutJobLimitMs = 120000;

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a judge; its output goes to the test log when it fails.
inline bool run(const QString& program, const QStringList& args, const QString& workDir = QString(),
                QByteArray* output = nullptr) {
  const ProgramRun r = runProgram(program, args, 60000, workDir, true);
  if (output) *output = r.out;
  if (!r.ok) ADD_FAILURE() << r.failure.toStdString();
  return r.ok;
}

class LayoutBurnTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    src = tempDir() + "sources/";
    QDir().mkpath(src);
    // A few seconds of tone each: long enough for several packets, short enough for a fast test.
    ASSERT_TRUE(run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", src + "tone.wav", "synth", "4.3", "sine",
                            "330", "sine", "550"}));
    ASSERT_TRUE(run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", src + "noise.pcm",
                            "synth", "4.01", "pinknoise", "vol", "0.3"}));
    ASSERT_TRUE(run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", src + "stereo.wav", "synth", "4.5", "sine",
                            "440", "sine", "660"}));
    ASSERT_TRUE(run("lame", {"--quiet", "-b", "160", src + "stereo.wav", src + "stereo.mp3"}));
    ASSERT_TRUE(run("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", src + "mono.wav", "synth", "4.2", "sine",
                            "500"}));
    ASSERT_TRUE(run("lame", {"--quiet", "-b", "64", src + "mono.wav", src + "Mono.MP3"}));
    QDir().mkpath(src + "tree/docs");
    ASSERT_TRUE(writeFile(src + "tree/readme.txt", "Burned by the layout tests.\n"));
    ASSERT_TRUE(writeFile(src + "tree/docs/data.bin", patternBytes(9, 700000)));
    ASSERT_TRUE(run("genisoimage", {"-quiet", "-R", "-J", "-V", "QVLAYOUT", "-o", src + "data.iso", src + "tree"}));
  }

  // The layout as the layout window would build it: pregaps at every mode change.
  void buildLayout() {
    const auto wav = FindWavData(src + "tone.wav");
    ASSERT_TRUE(wav);
    model.AddTrack(makeTrack(src + "tone.wav", "Audio", 2352, wav->DataOffset, wav->DataSize));
    model.AddTrack(makeTrack(src + "noise.pcm", "Audio", 2352, 0, QFileInfo(src + "noise.pcm").size()));
    model.AddTrack(makeTrack(src + "stereo.mp3", "Audio", 2352, 0, GetMP3DecodedSize(src + "stereo.mp3")));
    model.AddTrack(makeTrack(src + "Mono.MP3", "Audio", 2352, 0, GetMP3DecodedSize(src + "Mono.MP3")));
    model.AddTrack(makeTrack(src + "data.iso", "Mode1", 2048, 0, QFileInfo(src + "data.iso").size()));
  }

  void openRecorder(const QString& name, const QByteArray& ini = "[identity]\nproduct=LAYOUT TEST\n") {
    folder = artifactsDir(name);
    recorder = makeRecorder(folder, ini);
    ASSERT_TRUE(recorder);
    discover({recorder});
    ASSERT_EQ(RecorderList.Count(), 1);
  }

  TBurnJob& makeJob(int method, std::shared_ptr<BurnCommands> commands = nullptr) {
    job = std::make_unique<TBurnJob>(status, std::move(commands));
    job->Drive = *RecorderList.Objects(0);
    for (int i = 0; i < model.Count(); ++i) job->LayoutItems.push_back(model.Track(i));
    job->DiscType = model.DiscType;
    job->TrackSectors = model.TrackSectors;
    job->TotalSectors = model.TotalSectors;
    job->Options.Method = method;
    job->Options.EjectCD = false;
    return *job;
  }

  void burn() {
    ASSERT_EQ(job->Start(), TBurnJob::StartResult::Started);
    ASSERT_TRUE(job->RunUntilFinished(kLayoutJobLimitMs)) << "the burn did not end";
    job.reset();  // joins every thread the job started
  }

  // The user's cancel, arriving on the main thread once the recorder has begun writing
  // at `speedX`, slowly enough for the job to be cut short.
  void cancelOnceWriting(QTimer& timer, double speedX) {
    recorder->setSlowWriting(speedX);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (status.Progress(JobBar::Total) > 0) status.Cancelled.Set();
    });
    timer.start(20);
  }

  QString lastLine() const { return status.Log().isEmpty() ? QString() : status.Log().last(); }

  // The recorder's export, accepted by cd-info and cut into tracks by bchunk (into
  // folder/bchunk/); cd-info's report goes to `report`.
  void exportAndJudge(QByteArray* report = nullptr) {
    QString error;
    ASSERT_TRUE(recorder->exportDisc(&error)) << error.toStdString();
    ASSERT_TRUE(run("cd-info", {"--no-header", "--no-device-info", "--no-cddb", "--cue-file", folder + "disc.cue"},
                    QString(), report));
    QDir().mkpath(folder + "bchunk/");
    ASSERT_TRUE(run("bchunk", {folder + "disc.bin", folder + "disc.cue", folder + "bchunk/track"}));
  }

  // Where each track's INDEX 01 lies in the exported disc.bin, in sectors, as its cue
  // sheet says (sessions follow each other there without the gap between them).
  std::vector<int32_t> cueStarts() const {
    std::vector<int32_t> starts;
    static const QRegularExpression index01(QStringLiteral("INDEX 01 (\\d+):(\\d+):(\\d+)"));
    auto it = index01.globalMatch(QString::fromUtf8(readAll(folder + "disc.cue")));
    while (it.hasNext()) {
      const auto m = it.next();
      starts.push_back((m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 75 + m.captured(3).toInt());
    }
    return starts;
  }

  // The audio of track `t` in the exported disc.bin from sector `at` on equals its
  // source, zero-padded to whole sectors.
  void expectAudio(const QByteArray& disc, const TTrackImageData& t, int32_t at) {
    SCOPED_TRACE(t.FileName.toStdString());
    QByteArray want(qsizetype(t.Sectors) * 2352, '\0');
    if (t.FileName.endsWith(".mp3", Qt::CaseInsensitive)) {
      TGetMP3DecodedData(t.FileName).Read(want.data(), want.size());
    } else {
      const QByteArray file = readAll(t.FileName).mid(qsizetype(t.FileOffset), qsizetype(t.Bytes));
      std::copy(file.begin(), file.end(), want.begin());
    }
    EXPECT_TRUE(disc.mid(qsizetype(at) * 2352, want.size()) == want) << "audio differs at sector " << at;
  }

  // The data track, cut back to 2048-byte sectors by bchunk, is the source image, and a
  // file inside it reads back.
  void expectIsoBack() {
    const QString judged = folder + "bchunk/";
    const QStringList isos = QDir(judged).entryList({"*.iso"});
    ASSERT_EQ(isos.size(), 1);
    EXPECT_TRUE(readAll(judged + isos.first()).left(QFileInfo(src + "data.iso").size()) == readAll(src + "data.iso"));
    QByteArray extracted;
    ASSERT_TRUE(run("isoinfo", {"-i", judged + isos.first(), "-R", "-x", "/docs/data.bin"}, QString(), &extracted));
    EXPECT_TRUE(extracted == patternBytes(9, 700000));
  }

  inline static QString src;
  QString folder;
  LayoutModel model;
  RecordingJobStatus status;
  std::shared_ptr<aspi::VirtualRecorder> recorder;
  std::unique_ptr<TBurnJob> job;
};

}  // namespace qv::test
