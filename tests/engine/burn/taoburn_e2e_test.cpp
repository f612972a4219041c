// Track-at-once burns end to end: one producer and one writer per track through the
// real ASPI layer to a virtual recorder, each track at the recorder's next writable
// address, sessions closed and left open for more; the exported disc goes to the judges.
#include <QTimer>

#include "engine/sector/sectorencoder.h"
#include "tests/engine/burn/layoutburn.h"

namespace qv::test {
namespace {

constexpr char kFastRecorder[] = "[identity]\nproduct=TAO TEST\n[disc]\nlead_in=99:40:00\n";

class TaoBurnTest : public LayoutBurnTest {
 protected:
  int32_t nextWritable() const {
    const auto disc = recorder->disc();
    return disc ? disc->nextWritable : -1;
  }
  TBurnJob& makeTaoJob(bool multiSession, bool closeSession) {
    TBurnJob& j = makeJob(kMethodTAO);
    j.Options.MultiSession = multiSession;
    j.Options.CloseSession = closeSession;
    return j;
  }
};

TEST_F(TaoBurnTest, TwoSessionsOneAfterTheOtherReadBackThroughTheJudges) {
  buildLayout();
  openRecorder("tao_burn_sessions", kFastRecorder);
  makeTaoJob(true, true);
  burn();
  QStringList log = status.Log();
  ASSERT_EQ(lastLine(), "Recording complete") << log.join("\n").toStdString();
  EXPECT_TRUE(log.contains("Beginning TAO Burn"));
  EXPECT_EQ(log.filter("Thread1: Setting Write Parameters").size(), 2);  // audio, then the data track
  EXPECT_EQ(log.filter("Thread2: Closing Session").size(), 1);
  EXPECT_FALSE(log.filter("Error", Qt::CaseInsensitive).size()) << log.join("\n").toStdString();

  auto disc = recorder->disc();
  ASSERT_TRUE(disc);
  ASSERT_EQ(disc->status, aspi::VirtualDisc::Status::Appendable);
  ASSERT_EQ(int(disc->tracks.size()), model.Count());
  for (int i = 0; i < model.Count(); ++i) EXPECT_EQ(disc->tracks[size_t(i)].length, model.Track(i)->Sectors) << i;

  // The second session: two audio tracks at the next writable address the disc reports.
  const int32_t secondStart = nextWritable();
  std::vector<TTrackImageData> first;
  for (int i = 0; i < model.Count(); ++i) first.push_back(*model.Track(i));
  model.Clear();
  const auto wav = FindWavData(src + "tone.wav");
  ASSERT_TRUE(wav);
  model.AddTrack(makeTrack(src + "tone.wav", "Audio", 2352, wav->DataOffset, wav->DataSize));
  model.AddTrack(makeTrack(src + "stereo.mp3", "Audio", 2352, 0, GetMP3DecodedSize(src + "stereo.mp3")));
  makeTaoJob(true, true);
  burn();
  log = status.Log();
  ASSERT_EQ(lastLine(), "Recording complete") << log.join("\n").toStdString();
  EXPECT_TRUE(log.contains("Thread1: Start LBA is " + QString::number(secondStart)));
  EXPECT_TRUE(log.contains("Thread1: Processing Track 6  [Audio]  [" + QString::number(model.Track(0)->Sectors) +
                           " Sectors]"));

  disc = recorder->disc();
  ASSERT_EQ(disc->sessions.size(), 2u);
  ASSERT_EQ(disc->tracks.size(), 7u);
  EXPECT_EQ(disc->tracks[5].start, secondStart);
  EXPECT_EQ(disc->tracks[5].session, 2);

  QByteArray report;
  exportAndJudge(&report);
  EXPECT_TRUE(report.contains("Track List (1 - 7)")) << report.toStdString();
  const QByteArray bin = readAll(folder + "disc.bin");
  const std::vector<int32_t> starts = cueStarts();
  ASSERT_EQ(starts.size(), 7u);
  for (size_t i = 0; i < first.size(); ++i)
    if (first[i].Mode == "Audio") expectAudio(bin, first[i], starts[i]);
  for (int i = 0; i < model.Count(); ++i) expectAudio(bin, *model.Track(i), starts[size_t(5 + i)]);
  expectIsoBack();
  // The recorder's own TOC names both sessions.
  const QString toc = QString::fromUtf8(readAll(folder + "toc.txt"));
  EXPECT_TRUE(toc.contains("2 session(s)")) << toc.toStdString();
}

TEST_F(TaoBurnTest, RawDataSectorsAreSentCookedWithoutTheirIndexZeroPartAndPostgapsAreWritten) {
  // A BIN track of raw Mode 1 sectors whose first 150 sectors are INDEX 00, then audio.
  const QString bin = tempDir() + "raw.bin";
  QByteArray sectors;
  std::vector<uint8_t> user(2048), sector(2352);
  for (int32_t i = 0; i < 500; ++i) {
    for (int b = 0; b < 2048; ++b) user[size_t(b)] = fileByte(i, b);
    BuildMode1Sector(sector.data(), user.data(), i - 150);
    sectors.append(reinterpret_cast<const char*>(sector.data()), 2352);
  }
  ASSERT_TRUE(writeFile(bin, sectors));
  auto data = makeTrack(bin, "Mode1", 2352, 0, 500 * 2352);
  data->HasIndex00 = true;
  data->IndexCount = 2;
  data->Indexes[0] = TTrackIndex{0, 0, 150, 0};
  data->Indexes[1] = TTrackIndex{1, 150, 350, 150 * 2352};
  model.AddTrack(std::move(data));
  model.AddTrack(makeTrack(src + "noise.pcm", "Audio", 2352, 0, QFileInfo(src + "noise.pcm").size(), 0, 75));
  openRecorder("tao_burn_raw", kFastRecorder);
  makeTaoJob(false, true);
  burn();
  const QStringList log = status.Log();
  ASSERT_EQ(lastLine(), "Recording complete") << log.join("\n").toStdString();
  EXPECT_TRUE(log.contains("Thread1: Converting from Mode1/2352 to Mode1/2048 on the fly"));
  EXPECT_TRUE(log.contains("Thread1: Processing Track 1  [Mode1]  [350 Sectors]"));
  const auto disc = recorder->disc();
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->status, aspi::VirtualDisc::Status::Complete);
  ASSERT_EQ(disc->tracks.size(), 2u);
  EXPECT_EQ(disc->tracks[0].length, 350);
  EXPECT_EQ(disc->tracks[1].length, model.Track(1)->Sectors + 75);
  // The track's first sector is the file's first sector after INDEX 00.
  aspi::SectorReader reader(*disc);
  uint8_t read[2352];
  ASSERT_TRUE(reader.read(0, read));
  for (int b = 0; b < 2048; ++b) ASSERT_EQ(read[16 + b], fileByte(150, b)) << b;
}

TEST_F(TaoBurnTest, WriteErrorCancelAndClosedDiscEndTheJobWithoutAHang) {
  const auto wav = FindWavData(src + "tone.wav");
  ASSERT_TRUE(wav);
  model.AddTrack(makeTrack(src + "tone.wav", "Audio", 2352, wav->DataOffset, wav->DataSize));
  model.AddTrack(makeTrack(src + "noise.pcm", "Audio", 2352, 0, QFileInfo(src + "noise.pcm").size()));
  model.AddTrack(makeTrack(src + "stereo.mp3", "Audio", 2352, 0, GetMP3DecodedSize(src + "stereo.mp3")));
  struct Case {
    const char* name;
    bool cancel;
    int32_t badLba;
    bool closedDisc;
    const char* line;
    const char* last;
  } cases[] = {
      {"write error in track 2", false, 600, false, "Thread2: Write Error @ Sector", "Recording aborted due to error"},
      {"cancel", true, 0, false, nullptr, "Recording cancelled"},
      {"closed disc", false, 0, true, "Thread1: The disc is closed - no more tracks can be written to it",
       "Recording aborted due to error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openRecorder(QString("tao_burn_") + QString(c.name).replace(' ', '_'), kFastRecorder);
    if (c.closedDisc) {
      makeTaoJob(false, true);
      burn();
      ASSERT_EQ(recorder->disc()->status, aspi::VirtualDisc::Status::Complete);
    }
    if (c.badLba) recorder->injectWriteError(c.badLba);
    QTimer cancel;
    if (c.cancel) cancelOnceWriting(cancel, 8.0);
    const int logBefore = int(status.Log().size());
    makeTaoJob(true, true);
    burn();
    recorder->setSlowWriting(0);
    const QStringList log = status.Log().mid(logBefore);
    EXPECT_EQ(lastLine(), c.last) << log.join("\n").toStdString();
    if (c.line) {
      EXPECT_EQ(log.filter(c.line).size(), 1) << log.join("\n").toStdString();
    }
    // Nothing after the failing track is started, and no session is closed.
    EXPECT_FALSE(log.filter("Processing Track 3").size()) << log.join("\n").toStdString();
    EXPECT_FALSE(log.contains("Thread2: Closing Session"));
    if (c.badLba) {
      EXPECT_TRUE(log.contains("Thread1: Processing Track 2  [Audio]  [" + QString::number(model.Track(1)->Sectors) +
                               " Sectors]"));
    }
  }
}

}  // namespace
}  // namespace qv::test
