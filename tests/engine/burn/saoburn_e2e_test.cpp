// Session-at-once burns end to end: a layout of WAV, raw PCM, two MP3s and an ISO 9660
// image burned through the real ASPI layer to a virtual recorder, whose exported disc
// is then judged by bchunk, cd-info and isoinfo and compared with the sources.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "engine/record/percent.h"

#include "tests/engine/burn/layoutburn.h"

namespace qv::test {
namespace {

constexpr int kJobLimitMs = kLayoutJobLimitMs;

class SaoBurnTest : public LayoutBurnTest {
 protected:
  void openRecorder(const QString& name) { LayoutBurnTest::openRecorder(name, "[identity]\nproduct=SAO TEST\n"); }
  TBurnJob& makeJob(std::shared_ptr<BurnCommands> commands = nullptr) {
    return LayoutBurnTest::makeJob(kMethodSAO, std::move(commands));
  }

  // The address after the last WRITE(10) the recorder took without an error.
  int32_t writtenEnd() const {
    int32_t end = -150;
    for (const QString& line : recorder->journalLines()) {
      const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
      const QStringList cdb = o["cdb"].toString().split(' ');
      if (cdb.size() != 10 || cdb[0] != "2A" || o["target"].toString() != "00") continue;
      const auto byte = [&](int i) { return uint32_t(cdb[i].toUInt(nullptr, 16)); };
      const int32_t lba = int32_t(byte(2) << 24 | byte(3) << 16 | byte(4) << 8 | byte(5));
      end = lba + int32_t(byte(7) << 8 | byte(8));
    }
    return end;
  }
  // A job cut short shows on the track bar the share of the track being read that
  // reached the disc (not what was read ahead), and an empty write cache.
  void expectBarsShowWhatWasWritten() {
    const QStringList reading = status.Log().filter(QRegularExpression("^Thread1: Processing Track \\d+ "));
    ASSERT_FALSE(reading.isEmpty());
    const int track = reading.last().split(' ')[3].toInt();
    int32_t start = -150;
    for (int i = 0; i + 1 < track; ++i) start += model.Track(i)->TotalSectors();
    const int32_t length = model.Track(track - 1)->TotalSectors();
    const int64_t written = std::clamp<int64_t>(writtenEnd() - start, 0, length);
    EXPECT_LT(written, length) << "the job was not cut short in track " << track;
    EXPECT_EQ(status.Progress(JobBar::Track), RoundedPercent(written, length)) << "track " << track;
    EXPECT_EQ(status.Progress(JobBar::WriteCache), 0);
  }
};

TEST_F(SaoBurnTest, MixedLayoutBurnsToADiscTheJudgesAccept) {
  buildLayout();
  openRecorder("sao_burn_mixed");
  makeJob();
  burn();
  const QStringList log = status.Log();
  ASSERT_EQ(lastLine(), "Recording complete") << log.join("\n").toStdString();
  EXPECT_EQ(log.first(), "Recording Device is QUORVANE SAO TEST");
  EXPECT_TRUE(log.contains("Thread1: Processing Track 5  [Mode1]  [" + QString::number(model.Track(4)->Sectors) +
                           " Sectors]"));
  EXPECT_TRUE(log.contains("Thread1: Thread 2 has terminated"));
  EXPECT_FALSE(log.filter("Error", Qt::CaseInsensitive).size()) << log.join("\n").toStdString();

  exportAndJudge();
  // Each track's audio from its INDEX 01 on equals its source.
  const QByteArray disc = readAll(folder + "disc.bin");
  const std::vector<int32_t> starts = cueStarts();
  ASSERT_EQ(int(starts.size()), model.Count());
  int32_t lba = -150;
  for (int i = 0; i < model.Count(); ++i) {
    const TTrackImageData& t = *model.Track(i);
    lba += t.Pregap;
    EXPECT_EQ(starts[size_t(i)], lba + 150);
    if (t.Mode == "Audio") expectAudio(disc, t, starts[size_t(i)]);
    lba += t.Sectors + t.Postgap;
  }
  expectIsoBack();
}

TEST_F(SaoBurnTest, CancelWriteErrorAndTestBurnEndAsTheySay) {
  const auto wav = FindWavData(src + "tone.wav");
  ASSERT_TRUE(wav);
  model.AddTrack(makeTrack(src + "tone.wav", "Audio", 2352, wav->DataOffset, wav->DataSize));
  model.AddTrack(makeTrack(src + "stereo.mp3", "Audio", 2352, 0, GetMP3DecodedSize(src + "stereo.mp3")));
  struct Case {
    const char* name;
    bool cancel;
    int32_t badLba;
    bool test;
    const char* last;
  } cases[] = {
      {"cancel", true, 0, false, "Recording cancelled"},
      {"write error", false, 500, false, "Recording aborted due to error"},
      {"test burn", false, 0, true, "Recording complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openRecorder(QString("sao_burn_") + QString(c.name).replace(' ', '_'));
    status.ClearRunFlags();
    if (c.badLba) recorder->injectWriteError(c.badLba);
    QTimer cancel;
    if (c.cancel) cancelOnceWriting(cancel, 4.0);
    makeJob().Options.TestBurn = c.test;
    burn();
    recorder->setSlowWriting(0);
    EXPECT_EQ(lastLine(), c.last) << status.Log().join("\n").toStdString();
    const auto disc = recorder->disc();
    ASSERT_TRUE(disc);
    if (c.test) {
      EXPECT_EQ(disc->status, aspi::VirtualDisc::Status::Blank);
      EXPECT_EQ(recorder->writeParameters()[2] & 0x1F, 0x12);  // SAO with the test write bit
    }
    if (!c.test) expectBarsShowWhatWasWritten();
    if (c.cancel) {
      EXPECT_TRUE(status.Log().contains("Thread1: Thread 2 has terminated"));
      EXPECT_NE(disc->status, aspi::VirtualDisc::Status::Complete);
      // The drive refusing to finish the cut-short session is no error of the user's cancel.
      EXPECT_FALSE(status.Log().contains("Recording aborted due to error"));
    }
    if (c.badLba) {
      EXPECT_EQ(status.Log().filter("Thread2: Write Error @ Sector").size(), 1);
    }
  }
}

}  // namespace
}  // namespace qv::test
