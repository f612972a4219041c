// Cue sheets that load are burned session at once to a virtual recorder through the real
// ASPI layer; the exported disc is judged against the sheet: every index where the sheet
// puts it, gaps as silence, the audio as the files hold it (a partial last sector padded),
// and cuebreakpoints agreeing on INDEX 00 and 01. Sheets a recorder would refuse are
// refused at load, naming the sheet and the line; a layout longer than the disc is
// refused before the cue sheet is sent.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <array>

#include "engine/model/layoutmodel.h"
#include "engine/record/burnjob.h"
#include "engine/record/layoutimport.h"
#include "tests/engine/burn/burntracks.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

constexpr int64_t S = 2352;
constexpr int kJobLimitMs = 120000;

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A CD WAV file holding `pcm` in its data chunk, with a LIST chunk behind it.
QByteArray wavOf(const QByteArray& pcm) {
  auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  QByteArray body = "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16);
  body += "data" + le32(uint32_t(pcm.size())) + pcm;
  if (pcm.size() & 1) body += '\0';
  body += "LIST" + le32(12) + "INFOjunkjunk";
  return "RIFF" + le32(uint32_t(body.size())) + body;
}

struct SourceFile {
  QString name;
  int64_t bytes;
  bool wave = false;
};

struct CueBurnCase {
  const char* name;
  QByteArray sheet;
  std::vector<SourceFile> files;
  bool judgeSplitGaps = false;   // one BIN and INDEX lines only: cuebreakpoints --split-gaps
  bool judgeAppendGaps = false;  // ripper style: --append-gaps, and the disc plays the files in order
  int method = kMethodSAO;
  std::vector<std::array<int, 3>> marks = {};  // (track, index, frame in disc.bin) the exported cue must hold
};

const std::vector<CueBurnCase>& cases() {
  static const std::vector<CueBurnCase> all = {
      {"multi_index_single_bin",
       "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n    INDEX 02 00:02:10\n"
       "  TRACK 02 AUDIO\n    INDEX 00 00:05:00\n    INDEX 01 00:06:00\n    INDEX 02 00:08:00\n    INDEX 03 00:09:30\n"
       "  TRACK 03 AUDIO\n    INDEX 01 00:12:00\n",
       {{"disc.bin", 1300 * S}},
       true},
      {"gaps_and_data",
       "FILE \"mixed.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    PREGAP 00:01:00\n"
       "    INDEX 01 00:05:00\n    INDEX 02 00:07:00\n    POSTGAP 00:00:40\n  TRACK 03 AUDIO\n    INDEX 00 00:10:00\n"
       "    INDEX 01 00:11:00\n",
       {{"mixed.bin", 1200 * S}}},
      {"partial_last_sectors",
       "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"b.wav\" WAVE\n  TRACK 02 AUDIO\n"
       "    INDEX 01 00:00:00\nFILE \"c.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n",
       {{"a.bin", 400 * S + 1200}, {"b.wav", 883764, true}, {"c.bin", 320 * S + 100}}},
      {"ripper_style",
       "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:05:00\n"
       "FILE \"02.wav\" WAVE\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:04:30\n",
       {{"01.wav", 500 * S, true}, {"02.wav", 700 * S, true}},
       false, true},
      // Track 2's INDEX 00 where the sheet puts it in t1.wav (after the 150-frame first
      // pregap, 375 frames in), its INDEX 01 a second into t2.wav (which starts at 650):
      // the end of t1.wav and that second are both its pregap.
      {"ripper_style_index01_inside_next_file",
       "FILE \"t1.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:05:00\n"
       "FILE \"t2.wav\" WAVE\n    INDEX 01 00:01:00\n",
       {{"t1.wav", 500 * S, true}, {"t2.wav", 700 * S + 1000, true}},
       false, true, kMethodSAO, {{1, 1, 150}, {2, 0, 525}, {2, 1, 725}}},
      {"ripper_style_index01_inside_next_file_dao",
       "FILE \"t1.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:05:00\n"
       "FILE \"t2.wav\" WAVE\n    INDEX 01 00:01:00\n",
       {{"t1.wav", 500 * S, true}, {"t2.wav", 700 * S + 1000, true}},
       false, true, kMethodDAO, {{1, 1, 150}, {2, 0, 525}, {2, 1, 725}}},
      // Track 1's INDEX 01 a second into r1.bin: that second is its INDEX 00 part, and r1.bin
      // plays from frame 75 of the disc (the rest of the first pregap is silence). Track 2's
      // INDEX 00 at 00:06:00 of r1.bin is frame 525 (00:07:00 on the disc), its INDEX 01 at
      // 00:01:00 of r2.bin, which follows r1.bin at 675, is frame 750: a pregap of 225.
      {"index00_in_the_earlier_file",
       "FILE \"r1.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:01:00\n  TRACK 02 AUDIO\n    INDEX 00 00:06:00\n"
       "FILE \"r2.bin\" BINARY\n    INDEX 01 00:01:00\n",
       {{"r1.bin", 600 * S}, {"r2.bin", 700 * S}},
       false, true, kMethodSAO, {{1, 0, 0}, {1, 1, 150}, {2, 0, 525}, {2, 1, 750}}},
      {"index00_in_the_earlier_file_dao",
       "FILE \"r1.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:01:00\n  TRACK 02 AUDIO\n    INDEX 00 00:06:00\n"
       "FILE \"r2.bin\" BINARY\n    INDEX 01 00:01:00\n",
       {{"r1.bin", 600 * S}, {"r2.bin", 700 * S}},
       false, true, kMethodDAO, {{1, 0, 0}, {1, 1, 150}, {2, 0, 525}, {2, 1, 750}}},
  };
  return all;
}

void PrintTo(const CueBurnCase& c, std::ostream* os) { *os << c.name; }

// (track, index, frames from the start of disc.bin) of a cue sheet with one FILE.
struct IndexMark {
  int track, index, frames;
  bool operator==(const IndexMark&) const = default;
};
void PrintTo(const IndexMark& m, std::ostream* os) { *os << m.track << "/" << m.index << "@" << m.frames; }

std::vector<IndexMark> indexMarks(const QByteArray& cue) {
  static const QRegularExpression trackLine(QStringLiteral("^\\s*TRACK (\\d+)"));
  static const QRegularExpression indexLine(QStringLiteral("^\\s*INDEX (\\d+) (\\d+):(\\d+):(\\d+)"));
  std::vector<IndexMark> marks;
  int track = 0;
  for (const QString& line : QString::fromUtf8(cue).split('\n')) {
    if (const auto m = trackLine.match(line); m.hasMatch()) track = m.captured(1).toInt();
    if (const auto m = indexLine.match(line); m.hasMatch())
      marks.push_back({track, m.captured(1).toInt(),
                       (m.captured(2).toInt() * 60 + m.captured(3).toInt()) * 75 + m.captured(4).toInt()});
  }
  return marks;
}

QStringList breakpoints(const QString& mode, const QString& cue) {
  const ProgramRun run = runProgram("cuebreakpoints", {mode, cue});
  EXPECT_TRUE(run.ok) << run.failure.toStdString();
  return QString::fromLatin1(run.out).split('\n', Qt::SkipEmptyParts);
}

// Burns the layout session at once to the first recorder found; false when the job did
// not end in time.
bool burnLayout(const LayoutModel& model, RecordingJobStatus& status, int method = kMethodSAO) {
  auto job = std::make_unique<TBurnJob>(status);
  job->Drive = *RecorderList.Objects(0);
  for (int i = 0; i < model.Count(); ++i) job->LayoutItems.push_back(model.Track(i));
  job->DiscType = model.DiscType;
  job->TrackSectors = int32_t(model.TrackSectors);
  job->TotalSectors = int32_t(model.TotalSectors);
  job->Options.Method = method;
  job->Options.EjectCD = false;
  EXPECT_EQ(job->Start(), TBurnJob::StartResult::Started);
  return job->RunUntilFinished(kJobLimitMs);
}

QString breakpointText(int frames) { return QString::asprintf("%d:%02d.%02d", frames / 4500, frames / 75 % 60, frames % 75); }

class CueBurn : public ::testing::TestWithParam<CueBurnCase> {
 protected:
  void SetUp() override { dir = tempDir(); }

  QString writeSources(const CueBurnCase& c) {
    int seed = 1;
    for (const SourceFile& f : c.files) {
      const QByteArray pcm = patternBytes(seed++, f.bytes);
      EXPECT_TRUE(writeFile(dir + f.name, f.wave ? wavOf(pcm) : pcm));
      pcms[f.name] = pcm;
    }
    const QString cue = dir + c.name + QStringLiteral(".cue");
    EXPECT_TRUE(writeFile(cue, c.sheet));
    return cue;
  }

  bool burn(const QString& recorderIni = QString()) {
    folder = artifactsDir(QStringLiteral("cue_burn_") + GetParam().name);
    recorder = makeRecorder(folder, ("[identity]\nproduct=CUE TEST\n" + recorderIni).toUtf8());
    if (!recorder) return false;
    discover({recorder});
    return burnLayout(model, status, GetParam().method);
  }

  QString dir, folder;
  std::map<QString, QByteArray> pcms;
  LayoutModel model;
  RecordingJobStatus status;
  std::shared_ptr<aspi::VirtualRecorder> recorder;
};

TEST_P(CueBurn, TheDiscIsWhatTheSheetSays) {
  const CueBurnCase& c = GetParam();
  const QString cue = writeSources(c);
  LayoutImport import(model);
  ASSERT_FALSE(import.AddFile(cue)) << dialogs().shownTexts().join('\n').toStdString();
  ASSERT_TRUE(burn());
  ASSERT_EQ(status.Log().last(), "Recording complete") << status.Log().join('\n').toStdString();
  QString error;
  ASSERT_TRUE(recorder->exportDisc(&error)) << error.toStdString();

  // Where each index must be, from the layout the sheet made: a track's silent pregap and
  // any INDEX 00 it holds make the disc's INDEX 00, its postgap ends it.
  std::vector<IndexMark> want;
  struct Region {
    int64_t at;  // bytes into disc.bin
    QByteArray bytes;
  };
  std::vector<Region> regions;  // what the disc holds where the layout says
  int position = 0;
  for (int i = 0; i < model.Count(); ++i) {
    const TTrackImageData& t = *model.Track(i);
    const int number = i + 1;
    if (t.EffectivePregap() > 0) want.push_back({number, 0, position});
    for (int k = 0; k < t.IndexCount; ++k)
      if (t.Indexes[size_t(k)].Number > 0) want.push_back({number, t.Indexes[size_t(k)].Number, position + t.Pregap + t.Indexes[size_t(k)].Start});
    const int64_t base = t.FileType == "WAVE" ? 44 : 0;
    QByteArray data = pcms[QFileInfo(t.FileName).fileName()].mid(qsizetype(t.FileOffset - base), qsizetype(t.Bytes));
    // A track continued from the FILE before starts with that file's end, its last
    // sector padded.
    int64_t leadBytes = 0;
    if (t.LeadSectors > 0) {
      QByteArray lead = pcms[QFileInfo(t.LeadFileName).fileName()].mid(qsizetype(t.LeadFileOffset - base), qsizetype(t.LeadBytes));
      lead += QByteArray(qsizetype(int64_t(t.LeadSectors) * S - lead.size()), '\0');
      leadBytes = lead.size();
      data = lead + data;
    }
    // Silence in an audio track's gaps; a data track's gaps are empty data sectors.
    if (t.Mode == "Audio") regions.push_back({int64_t(position) * S, QByteArray(qsizetype(t.Pregap) * S, '\0')});
    regions.push_back({int64_t(position + t.Pregap) * S, data + QByteArray(qsizetype(int64_t(t.Sectors) * S - t.Bytes - leadBytes), '\0')});
    if (t.Mode == "Audio")
      regions.push_back({int64_t(position + t.Pregap + t.Sectors) * S, QByteArray(qsizetype(t.Postgap) * S, '\0')});
    position += t.TotalSectors();
  }
  const std::vector<IndexMark> written = indexMarks(readAll(folder + "disc.cue"));
  EXPECT_EQ(written, want) << readAll(folder + "disc.cue").toStdString();
  for (const auto& [track, index, frames] : c.marks)
    EXPECT_NE(std::find(written.begin(), written.end(), IndexMark{track, index, frames}), written.end())
        << "no INDEX " << index << " of track " << track << " at " << frames << " in\n" << readAll(folder + "disc.cue").toStdString();
  // cd-info reads the exported disc on its own: each track starts at its INDEX 01, the
  // lead-out behind the last track (its LSNs count from the start of disc.bin).
  {
    const ProgramRun info = runProgram("cd-info", {"--no-header", "--no-device-info", "--no-cddb", "--no-vcd", "--no-ioctl",
                                                   "--cue-file", folder + "disc.cue"});
    ASSERT_TRUE(info.ok) << info.failure.toStdString();
    static const QRegularExpression row(QStringLiteral("^\\s*(\\d+): \\d+:\\d+:\\d+\\s+(\\d+) "),
                                        QRegularExpression::MultilineOption);
    QStringList seen, expected;
    for (auto it = row.globalMatch(QString::fromLatin1(info.out)); it.hasNext();) {
      const auto m = it.next();
      seen << m.captured(1) + QLatin1Char('@') + QString::number(m.captured(2).toInt());
    }
    for (const IndexMark& m : want)
      if (m.index == 1) expected << QString::number(m.track) + QLatin1Char('@') + QString::number(m.frames);
    expected << QStringLiteral("170@") + QString::number(position);
    EXPECT_EQ(seen, expected) << info.out.toStdString();
  }
  const auto disc = recorder->disc();
  ASSERT_TRUE(disc);
  ASSERT_EQ(disc->sessions.size(), 1u);
  EXPECT_EQ(disc->sessions[0].leadOutStart, position - 150);

  // Every track holds its file's bytes, a partial last sector padded with zeros.
  const QByteArray bin = readAll(folder + "disc.bin");
  ASSERT_EQ(bin.size(), int64_t(position) * S);
  for (const Region& r : regions)
    EXPECT_TRUE(bin.mid(qsizetype(r.at), r.bytes.size()) == r.bytes) << "the disc differs at byte " << r.at;

  if (c.judgeSplitGaps) {
    // The same sheet read by cuebreakpoints: the disc's marks are the sheet's, 150 frames on.
    QStringList shifted{breakpointText(150)};
    for (const QString& b : breakpoints("--split-gaps", cue)) {
      static const QRegularExpression t(QStringLiteral("^(\\d+):(\\d+)\\.(\\d+)$"));
      const auto m = t.match(b);
      ASSERT_TRUE(m.hasMatch()) << b.toStdString();
      shifted << breakpointText((m.captured(1).toInt() * 60 + m.captured(2).toInt()) * 75 + m.captured(3).toInt() + 150);
    }
    EXPECT_EQ(breakpoints("--split-gaps", folder + "disc.cue"), shifted);
  }
  if (c.judgeAppendGaps) {
    // Played in order, the files are the disc after the silence of its first pregap: no
    // silence between. (The last file's partial last sector is padded with zeros on the disc.)
    const qsizetype from = qsizetype(model.Track(0)->Pregap) * S;
    QByteArray files;
    for (const SourceFile& f : c.files) files += pcms[f.name];
    files += QByteArray(qsizetype((S - files.size() % S) % S), '\0');
    EXPECT_TRUE(bin.mid(from) == files) << "the disc is not the files played in order";
    // The same judged by sox: the disc's audio after its first pregap against the WAV
    // files played one after the other (BIN files have no format for sox to read).
    if (std::all_of(c.files.begin(), c.files.end(), [](const SourceFile& f) { return f.wave; })) {
      QStringList wavs;
      for (const SourceFile& f : c.files) wavs << dir + f.name;
      const ProgramRun joined = runProgram("sox", wavs + QStringList{"-t", "raw", dir + "files.raw"});
      ASSERT_TRUE(joined.ok) << joined.failure.toStdString();
      const QByteArray played = readAll(dir + "files.raw");
      EXPECT_TRUE(bin.mid(from, played.size()) == played) << "sox plays the files otherwise than the disc";
    }
    // Each track starts at its INDEX 01 (cuebreakpoints leaves the gap audio with the
    // track before).
    QStringList starts;
    for (const IndexMark& m : want)
      if (m.index == 1 && m.track > 1) starts << breakpointText(m.frames);
    EXPECT_EQ(breakpoints("--append-gaps", folder + "disc.cue"), starts);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CueBurn, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Layouts a burn would find wrong are refused before the cue sheet goes out, and the disc
// stays blank: one longer than the disc (the log names both lengths), and one whose file
// was cut short after the layout measured it (found before the burn, not half way).
TEST(CueBurnRefusal, RefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    int64_t shrinkTo;  // the image's size at the burn; -1: as loaded
    const char* recorderIni;
    QString line;
  } cases[] = {
      // Room for 18 seconds: a last lead-out start of LBA 1200, 1350 sectors from the first pregap.
      {"too_long", -1, "[disc]\nlast_lead_out=00:18:00\n",
       "Thread1: The layout is too long for the disc: it needs 00:23:25 (1750 sectors), the disc holds 00:18:00 (1350 "
       "sectors)"},
      {"cut_file", 1600 * S - 588, "", "Thread1: The file ends 588 bytes before the track does: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = tempDir();
    ASSERT_TRUE(writeFile(dir + "long.bin", patternBytes(3, 1600 * S)));
    ASSERT_TRUE(writeFile(dir + "long.cue", "FILE \"long.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                            "  TRACK 02 AUDIO\n    INDEX 01 00:06:00\n"));
    LayoutModel model;
    LayoutImport import(model);
    ASSERT_FALSE(import.AddFile(dir + "long.cue"));
    if (c.shrinkTo >= 0) ASSERT_TRUE(QFile::resize(dir + "long.bin", c.shrinkTo));
    auto recorder = makeRecorder(artifactsDir(QStringLiteral("cue_burn_") + c.name), c.recorderIni);
    ASSERT_TRUE(recorder);
    discover({recorder});
    RecordingJobStatus status;
    ASSERT_TRUE(burnLayout(model, status));
    const QStringList log = status.Log();
    const QString line = c.shrinkTo >= 0 ? c.line + dir + "long.bin" : c.line;
    EXPECT_TRUE(log.contains(line)) << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), "Recording aborted due to error");
    EXPECT_TRUE(recorder->journalLines().filter("\"cdb\":\"5D").isEmpty()) << "SEND CUE SHEET was sent";
    EXPECT_EQ(recorder->disc()->status, aspi::VirtualDisc::Status::Blank);
  }
}

}  // namespace
}  // namespace qv::test
