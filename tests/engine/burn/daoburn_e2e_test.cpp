// Raw disc-at-once burns end to end: the mixed layout burned frame by frame, lead-in
// to lead-out, through the real ASPI layer to a virtual recorder. The recorder rebuilds
// the TOC from the lead-in's Q and journals every inconsistency of the Q stream; the
// test reads the Q of every frame back (subq.bin) and checks it against the layout,
// and the exported disc goes to the judges.
#include <QTimer>

#include "engine/model/calculations.h"
#include "tests/engine/burn/layoutburn.h"

namespace qv::test {
namespace {

// A short lead-in keeps the test fast.
constexpr char kFastRecorder[] = "[identity]\nproduct=DAO TEST\n[disc]\nlead_in=99:40:00\n";
constexpr int32_t kLeadInStart = -1650;

int fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }
bool isBcd(uint8_t b) { return (b >> 4) < 10 && (b & 0x0F) < 10; }
int32_t bcdFrames(const uint8_t* p) { return (fromBcd(p[0]) * 60 + fromBcd(p[1])) * 75 + fromBcd(p[2]); }

// What the Q of one program-area frame must say, worked out from the layout alone.
struct ExpectedQ {
  int track = 0;
  int index = 0;
  int32_t relative = 0;
  bool p = false;
};

std::vector<ExpectedQ> expectedProgramQ(const LayoutModel& model) {
  std::vector<ExpectedQ> out;
  for (int i = 0; i < model.Count(); ++i) {
    const TTrackImageData& t = *model.Track(i);
    const TTrackImageData* next = i + 1 < model.Count() ? model.Track(i + 1) : nullptr;
    const bool audio = t.Mode == "Audio";
    // Audio carries P over its last 150 frames before a mode change or the lead-out,
    // or on its last frame before a pause.
    const bool endFlag = !next || next->NewMode;
    const bool nextPause = next && (next->Pregap > 0 || next->HasIndex00);
    const int32_t pregap = t.EffectivePregap();
    const int32_t length = t.TotalSectors();
    for (int32_t k = 0; k < length; ++k) {
      ExpectedQ q;
      q.track = i + 1;
      const int32_t left = length - k;
      if (k < pregap) {
        q.index = 0;
        q.relative = pregap - 1 - k;
        q.p = true;
      } else {
        q.index = 1;
        q.relative = k - pregap;
        q.p = audio && ((endFlag && left <= 150) || (nextPause && left == 1));
      }
      out.push_back(q);
    }
  }
  return out;
}

class DaoBurnTest : public LayoutBurnTest {};

TEST_F(DaoBurnTest, MixedLayoutBurnsRawWithAQStreamAndTocThatMatchTheLayout) {
  buildLayout();
  openRecorder("dao_burn_mixed", kFastRecorder);
  makeJob(kMethodDAO);
  burn();
  const QStringList log = status.Log();
  ASSERT_EQ(lastLine(), "Recording complete") << log.join("\n").toStdString();
  EXPECT_TRUE(log.contains("Thread1: Start LBA is -1650"));
  EXPECT_TRUE(log.contains("Thread1: Processing Lead-in"));
  EXPECT_TRUE(log.contains("Thread1: Processing Track 1 Pause [150 Sectors]"));
  EXPECT_TRUE(log.contains("Thread1: Processing Lead-out"));
  EXPECT_FALSE(log.filter("Error", Qt::CaseInsensitive).size()) << log.join("\n").toStdString();
  EXPECT_EQ(recorder->writeParameters()[2] & 0x1F, 0x03);
  EXPECT_EQ(recorder->writeParameters()[4] & 0x0F, 0x01);

  // The recorder found nothing to remark on in the Q stream.
  for (const QString& line : recorder->journalLines()) {
    EXPECT_FALSE(line.contains("Q at ")) << line.toStdString();
    EXPECT_FALSE(line.contains("lead-in puts") || line.contains("in the lead-in, at")) << line.toStdString();
  }

  // The TOC rebuilt from the lead-in is the layout's.
  const auto disc = recorder->disc();
  ASSERT_TRUE(disc);
  ASSERT_EQ(disc->status, aspi::VirtualDisc::Status::Complete);
  ASSERT_EQ(int(disc->tracks.size()), model.Count());
  int32_t lba = -150;
  std::vector<int32_t> starts;
  for (int i = 0; i < model.Count(); ++i) {
    const TTrackImageData& t = *model.Track(i);
    starts.push_back(lba + t.EffectivePregap());
    EXPECT_EQ(disc->tracks[size_t(i)].start, starts.back()) << "track " << i + 1;
    EXPECT_EQ(disc->tracks[size_t(i)].mode, t.Mode == "Audio" ? aspi::TrackMode::Audio : aspi::TrackMode::Mode1);
    lba += t.TotalSectors();
  }
  const int32_t leadOut = lba;
  EXPECT_EQ(disc->leadOut(), leadOut);

  exportAndJudge();
  const QByteArray bin = readAll(folder + "disc.bin");
  ASSERT_EQ(cueStarts().size(), starts.size());
  for (int i = 0; i < model.Count(); ++i) {
    EXPECT_EQ(cueStarts()[size_t(i)], starts[size_t(i)] + 150);
    if (model.Track(i)->Mode == "Audio") expectAudio(bin, *model.Track(i), starts[size_t(i)] + 150);
  }
  expectIsoBack();

  // Every frame's Q, from the lead-in start to the last lead-out frame.
  const QByteArray subq = readAll(folder + "subq.bin");
  ASSERT_EQ(subq.size(), qsizetype(leadOut + 6750 - kLeadInStart) * 16);
  auto q = [&](int32_t at) { return reinterpret_cast<const uint8_t*>(subq.constData()) + (at - kLeadInStart) * 16; };
  // Lead-in: the TOC entries three frames each, the relative time counting up.
  for (int32_t at = kLeadInStart; at < -150; ++at) {
    const uint8_t* f = q(at);
    ASSERT_EQ(f[1], 0x00) << at;
    EXPECT_EQ(bcdFrames(f + 3), at - kLeadInStart) << at;
    const int entry = ((at - kLeadInStart) / 3) % (model.Count() + 3);
    const uint8_t point = entry < model.Count() ? IntToBCD(uint8_t(entry + 1)) : uint8_t(0xA0 + entry - model.Count());
    ASSERT_EQ(f[2], point) << at;
  }
  // Program area: TNO and INDEX in BCD, relative times, P flags.
  const std::vector<ExpectedQ> program = expectedProgramQ(model);
  ASSERT_EQ(int32_t(program.size()), leadOut + 150);
  for (int32_t at = -150; at < leadOut; ++at) {
    const uint8_t* f = q(at);
    const ExpectedQ& e = program[size_t(at + 150)];
    SCOPED_TRACE(at);
    ASSERT_TRUE(isBcd(f[1]) && isBcd(f[2]));
    ASSERT_EQ(fromBcd(f[1]), e.track);
    ASSERT_EQ(fromBcd(f[2]), e.index);
    ASSERT_EQ(bcdFrames(f + 3), e.relative);
    ASSERT_EQ((f[15] & 0x80) != 0, e.p);
    uint8_t m = 0, s = 0, fr = 0;
    LBAToMSFBCD(at, m, s, fr);
    ASSERT_TRUE(f[7] == m && f[8] == s && f[9] == fr);
  }
  // Lead-out after a Mode 1 track: 156 frames without P, then 19 with and 19 without.
  for (int32_t k = 0; k < 6750; ++k) {
    const uint8_t* f = q(leadOut + k);
    ASSERT_EQ(f[1], 0xAA) << k;
    ASSERT_EQ(bcdFrames(f + 3), k);
    ASSERT_EQ((f[15] & 0x80) != 0, k >= 156 && ((k - 156) / 19) % 2 == 0) << k;
  }
}

TEST_F(DaoBurnTest, IndexZeroPartCountsDownOnceIndexesAreBcdAndThePostgapFollows) {
  // One audio track whose file holds a 100-sector INDEX 00 part behind a 150-sector
  // pregap, then indexes 1 to 9 of 30 sectors each and index 10, and a 100-sector postgap.
  const QString pcm = tempDir() + "indexed.pcm";
  ASSERT_TRUE(writeFile(pcm, patternBytes(4, 700 * 2352)));
  auto t = makeTrack(pcm, "Audio", 2352, 0, 700 * 2352, 150, 100);
  t->HasIndex00 = true;
  t->IndexCount = 11;
  t->Indexes[0] = TTrackIndex{0, 0, 100, 0};
  for (int i = 1; i <= 10; ++i) {
    const int32_t start = 100 + (i - 1) * 30;
    t->Indexes[size_t(i)] = TTrackIndex{i, start, i == 10 ? 700 - start : 30, int64_t(start) * 2352};
  }
  model.AddTrack(std::move(t));
  openRecorder("dao_burn_indexes", kFastRecorder);
  makeJob(kMethodDAO);
  burn();
  ASSERT_EQ(lastLine(), "Recording complete") << status.Log().join("\n").toStdString();
  for (const QString& line : recorder->journalLines()) EXPECT_FALSE(line.contains("Q at ")) << line.toStdString();
  const auto disc = recorder->disc();
  ASSERT_TRUE(disc);
  ASSERT_EQ(disc->tracks.size(), 1u);
  EXPECT_EQ(disc->tracks[0].start, 100);
  EXPECT_EQ(disc->tracks[0].pregap, 250);

  QString error;
  ASSERT_TRUE(recorder->exportDisc(&error)) << error.toStdString();
  const QByteArray subq = readAll(folder + "subq.bin");
  auto q = [&](int32_t at) { return reinterpret_cast<const uint8_t*>(subq.constData()) + (at - kLeadInStart) * 16; };
  // One count-down over the pause and the INDEX 00 part: 249 down to 0.
  for (int32_t at = -150; at < 100; ++at) {
    EXPECT_EQ(q(at)[2], 0x00) << at;
    EXPECT_EQ(bcdFrames(q(at) + 3), 99 - at) << at;
  }
  EXPECT_EQ(q(100)[2], 0x01);
  EXPECT_EQ(bcdFrames(q(100) + 3), 0);
  EXPECT_EQ(q(130)[2], 0x02);
  EXPECT_EQ(q(369)[2], 0x09);
  EXPECT_EQ(q(370)[2], 0x10);  // INDEX 10 in BCD
  EXPECT_EQ(bcdFrames(q(370) + 3), 270);
  // The postgap belongs to the track: its TNO, its last INDEX, the relative time going
  // on, and P over the last 150 frames before the lead-out.
  for (int32_t at = 600; at < 800; ++at) {
    EXPECT_EQ(q(at)[1], 0x01) << at;
    EXPECT_EQ(q(at)[2], 0x10) << at;
    EXPECT_EQ(bcdFrames(q(at) + 3), at - 100) << at;
    EXPECT_EQ((q(at)[15] & 0x80) != 0, at >= 650) << at;
  }
  EXPECT_EQ(q(800)[1], 0xAA);
  EXPECT_EQ(disc->leadOut(), 800);
}

TEST_F(DaoBurnTest, CompleteDiscCancelAndWriteErrorEndTheJobWithoutAHang) {
  const auto wav = FindWavData(src + "tone.wav");
  ASSERT_TRUE(wav);
  model.AddTrack(makeTrack(src + "tone.wav", "Audio", 2352, wav->DataOffset, wav->DataSize));
  model.AddTrack(makeTrack(src + "noise.pcm", "Audio", 2352, 0, QFileInfo(src + "noise.pcm").size()));
  struct Case {
    const char* name;
    QByteArray ini;
    bool cancel;
    int32_t badLba;
    const char* line;
    const char* last;
  } cases[] = {
      {"cancel", kFastRecorder, true, 0, nullptr, "Recording cancelled"},
      {"write error", kFastRecorder, false, 400, "Thread2: Write Error @ Sector", "Recording aborted due to error"},
      {"complete disc", kFastRecorder, false, 0,
       "Thread1: The disc is not blank - Disc at Once can only record a blank disc", "Recording aborted due to error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openRecorder(QString("dao_burn_") + QString(c.name).replace(' ', '_'), c.ini);
    if (QByteArray(c.name) == "complete disc") {
      // A disc someone burned before: session at once leaves it complete.
      makeJob(kMethodSAO);
      burn();
      ASSERT_EQ(recorder->disc()->status, aspi::VirtualDisc::Status::Complete);
    }
    if (c.badLba) recorder->injectWriteError(c.badLba);
    QTimer cancel;
    if (c.cancel) cancelOnceWriting(cancel, 8.0);
    makeJob(kMethodDAO);
    burn();
    recorder->setSlowWriting(0);
    const QStringList log = status.Log();
    EXPECT_EQ(lastLine(), c.last) << log.join("\n").toStdString();
    if (c.line) {
      EXPECT_EQ(log.filter(c.line).size(), 1) << log.join("\n").toStdString();
    }
    if (c.cancel || c.badLba) {
      EXPECT_TRUE(log.contains("Thread1: Thread 2 has terminated"));
    }
    if (c.cancel) {
      EXPECT_FALSE(log.contains("Recording aborted due to error"));
    }
  }
}

}  // namespace
}  // namespace qv::test
