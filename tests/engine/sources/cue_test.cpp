// Cue sheets read into layout tracks. Where bchunk and cuebreakpoints accept a sheet,
// they judge the track positions: bchunk cuts each track from its INDEX 01 to the next
// track's first index, cuebreakpoints --prepend-gaps lists where each later track begins.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <vector>

#include "engine/sources/cue.h"
#include "platform/audio/wavfile.h"
#include "tests/engine/sources/cue_fixture.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/program_run.h"
#include "tests/support/test_env.h"

using namespace qv::test;

namespace {

constexpr int64_t S = 2352;

struct FileSpec {
  QString name;
  int64_t bytes;      // BIN: size in bytes
  int64_t wavFrames;  // > 0: a CD WAV file of that many sample frames instead
  int listBytes = 0;
  int trailingBytes = 0;  // a WAV file: a LIST chunk of that many bytes behind the data
};

struct Expect {
  int number;
  QString mode;
  int bps;
  int64_t fileOffset;
  int sectors;
  bool index00;
  int pregap;
  int postgap;
  std::vector<int> indexLengths;
  QString file;  // file name the track reads
  int64_t bytes = -1;  // what the file holds of the track when not whole sectors
  int leadSectors = 0;  // a track continued from the FILE before: sectors at that file's end
  QString leadFile;
};

struct CueCase {
  const char* name;
  QByteArray cue;
  std::vector<FileSpec> files;
  std::vector<std::vector<Expect>> segments;
  bool judgeByBchunk;  // one BIN file and sheet bchunk reads
  int judgeByCuebreakpoints;  // 0 no; kPrepend or kAppend: the gap mode whose breakpoints are ours
};

constexpr int kPrepend = 1;  // a track starts at its INDEX 00
constexpr int kAppend = 2;   // a track starts at its INDEX 01

QString writeCase(const CueCase& c, const QString& dir) {
  for (const FileSpec& f : c.files) {
    const QString path = dir + "/" + f.name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (f.wavFrames > 0) {
      writeCdWav(path, f.wavFrames, f.listBytes);
      if (f.trailingBytes) {
        QFile wav(path);
        EXPECT_TRUE(wav.open(QIODevice::Append));
        const quint32 size = quint32(f.trailingBytes);
        wav.write("LIST");
        wav.write(reinterpret_cast<const char*>(&size), 4);
        wav.write(QByteArray(f.trailingBytes, 'x'));
      }
    } else
      writeZeros(path, f.bytes);
  }
  const QString cue = dir + "/" + c.name + ".cue";
  QFile file(cue);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(c.cue);
  return cue;
}

const std::vector<CueCase>& cases() {
  static const std::vector<CueCase> all = {
      {"three_tracks",
       "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 03:00:00\n"
       "  TRACK 03 AUDIO\n    INDEX 01 05:00:00\n",
       {{"disc.bin", 40000 * S, 0}},
       {{{1, "Audio", 2352, 0, 13500, false, 0, 0, {13500}, "disc.bin"},
         {2, "Audio", 2352, 31752000, 9000, false, 0, 0, {9000}, "disc.bin"},
         {3, "Audio", 2352, 52920000, 17500, false, 0, 0, {17500}, "disc.bin"}}},
       false, kPrepend},
      // CRLF, keywords in another case, REM/TITLE/CATALOG before FILE, INDEX 00 and 02.
      {"gaps_and_indexes",
       "REM GENRE Rock\r\nCATALOG 0000000000000\r\nTITLE \"Mixed\"\r\nFILE \"gaps.bin\" BINARY\r\n"
       "  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
       "  TRACK 02 AUDIO\r\n    FLAGS DCP\r\n    INDEX 00 00:10:00\r\n    INDEX 01 00:12:00\r\n    INDEX 02 00:13:25\r\n"
       "  TRACK 03 AUDIO\r\n    PREGAP 00:02:00\r\n    INDEX 01 00:20:00\r\n    POSTGAP 00:01:00\r\n",
       {{"gaps.bin", 2000 * S, 0}},
       {{{1, "Mode1", 2352, 0, 750, false, 0, 0, {750}, "gaps.bin"},
         {2, "Audio", 2352, 750 * S, 750, true, 0, 0, {150, 100, 500}, "gaps.bin"},
         {3, "Audio", 2352, 1500 * S, 500, false, 150, 75, {500}, "gaps.bin"}}},
       false, kPrepend},  // bchunk starts a track at its last INDEX line, so it cannot judge INDEX 02
      {"index00_between_tracks",
       "FILE \"pre.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:06:00\n"
       "    INDEX 01 00:08:00\n  TRACK 03 AUDIO\n    INDEX 01 00:16:10\n",
       {{"pre.bin", 3000 * S, 0}},
       {{{1, "Mode1", 2352, 0, 450, false, 0, 0, {450}, "pre.bin"},
         {2, "Audio", 2352, 450 * S, 760, true, 0, 0, {150, 610}, "pre.bin"},
         {3, "Audio", 2352, 1210 * S, 1790, false, 0, 0, {1790}, "pre.bin"}}},
       true, kPrepend},
      // Keywords and types in any case; the file name keeps its own.
      {"lower_case_keywords",
       "rem comment\nfile \"Lower Case.bin\" binary\n  track 01 audio\n    index 01 00:00:00\n  track 02 mode1/2048\n"
       "    index 01 00:05:00\n",
       {{"Lower Case.bin", 375 * S + 300 * 2048, 0}},
       {{{1, "Audio", 2352, 0, 375, false, 0, 0, {375}, "Lower Case.bin"},
         {2, "Mode1", 2048, 375 * S, 300, false, 0, 0, {300}, "Lower Case.bin"}}},
       false, false},
      {"first_index_not_at_start",
       "FILE \"late.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:10\n  TRACK 02 AUDIO\n    INDEX 01 00:06:00\n",
       {{"late.bin", 900 * S, 0}},
       // The 10 frames in front of INDEX 01 are track 1's INDEX 00 part: nothing of the file is dropped.
       {{{1, "Audio", 2352, 0, 450, true, 0, 0, {10, 440}, "late.bin"},
         {2, "Audio", 2352, 450 * S, 450, false, 0, 0, {450}, "late.bin"}}},
       true, false},  // cuebreakpoints knows no INDEX 00 part that the sheet does not write
      {"mode1_2048",
       "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n",
       {{"data.iso", 900 * 2048, 0}},
       {{{1, "Mode1", 2048, 0, 900, false, 0, 0, {900}, "data.iso"}}},
       true, false},
      // Last tracks end at the image's end; a partial last sector is kept whole, padded
      // with zeros when it is burned, however few bytes it holds.
      {"three_files",
       "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"b.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n"
       "FILE \"c.bin\" BINARY\nTRACK 03 MODE2/2336\nINDEX 01 00:00:00\n",
       {{"a.bin", 1000 * S, 0}, {"b.bin", 500 * S + 1200, 0}, {"c.bin", 701 * 2336 + 100, 0}},
       {{{1, "Audio", 2352, 0, 1000, false, 0, 0, {1000}, "a.bin"}},
        {{2, "Audio", 2352, 0, 501, false, 0, 0, {501}, "b.bin", 500 * S + 1200}},
        {{3, "Mode2", 2336, 0, 702, false, 0, 0, {702}, "c.bin", 701 * 2336 + 100}}},
       false, kAppend},
      // WAVE files: the audio of the data chunk, wherever it lies.
      {"wave_files",
       "FILE \"one.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n"
       "FILE \"two.wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n",
       {{"one.wav", 0, 588 * 1000, 31}, {"two.wav", 0, 588 * 400}},
       {{{1, "Audio", 2352, 44 + 40, 375, false, 0, 0, {375}, "one.wav"},
         {2, "Audio", 2352, 44 + 40 + 375 * S, 625, false, 0, 0, {625}, "one.wav"}},
        {{3, "Audio", 2352, 44, 400, false, 0, 0, {400}, "two.wav"}}},
       false, kPrepend},
      // A WAVE file's extent is its data chunk, not the file: a chunk behind it is no
      // audio, and 883,764 bytes of audio (375.75 sectors) make 376 sectors.
      {"wave_partial_sector_and_trailing_chunk",
       "FILE \"tail.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
       {{"tail.wav", 0, 883764 / 4, 0, 2000}},
       {{{1, "Audio", 2352, 44, 376, false, 0, 0, {376}, "tail.wav", 883764}}},
       false, false},
      // As rippers write it: track 2's INDEX 00 at the end of the first file, INDEX 01 in
      // the second. Track 1 ends at that INDEX 00; track 2 starts there, its last 150
      // sectors of 01.wav leading into 02.wav: the disc plays the files in order, with the
      // pregap the sheet gives.
      {"index00_in_previous_file",
       "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:06:00\n"
       "FILE \"02.wav\" WAVE\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    INDEX 01 00:05:00\n",
       {{"01.wav", 0, 588 * 600}, {"02.wav", 0, 588 * 1000}},
       {{{1, "Audio", 2352, 44, 450, false, 0, 0, {450}, "01.wav"}},
        {{2, "Audio", 2352, 44, 525, true, 0, 0, {150, 375}, "02.wav", -1, 150, "01.wav"},
         {3, "Audio", 2352, 44 + 375 * S, 625, false, 0, 0, {625}, "02.wav"}}},
       false, kAppend},
      // Track 2's INDEX 01 a second into the next FILE: its INDEX 00 part is the end of
      // 01.wav from its INDEX 00 and that second. Nothing of either file is dropped.
      {"index01_inside_next_file",
       "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:06:00\n"
       "FILE \"02.wav\" WAVE\n    INDEX 01 00:01:00\n  TRACK 03 AUDIO\n    INDEX 01 00:05:00\n",
       {{"01.wav", 0, 588 * 600}, {"02.wav", 0, 588 * 1000}},
       {{{1, "Audio", 2352, 44, 450, false, 0, 0, {450}, "01.wav"}},
        {{2, "Audio", 2352, 44, 525, true, 0, 0, {225, 300}, "02.wav", -1, 150, "01.wav"},
         {3, "Audio", 2352, 44 + 375 * S, 625, false, 0, 0, {625}, "02.wav"}}},
       false, kAppend},
      // A FILE without TRACK adds no track; an image named with another folder or as a
      // Windows path is found beside the cue sheet, also in another case.
      {"located_beside_the_sheet",
       "FILE \"/no/such/folder/First.bin\" BINARY\nFILE \"/no/such/folder/First.bin\" BINARY\n  TRACK 01 AUDIO\n"
       "    INDEX 01 00:00:00\nFILE \"C:\\Rips\\Disc Two\\SECOND.BIN\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n",
       {{"First.bin", 300 * S, 0}, {"second.bin", 350 * S, 0}},
       {{},
        {{1, "Audio", 2352, 0, 300, false, 0, 0, {300}, "First.bin"}},
        {{2, "Mode2", 2352, 0, 350, false, 0, 0, {350}, "second.bin"}}},
       false, false},
  };
  return all;
}

void PrintTo(const CueCase& c, std::ostream* os) { *os << c.name; }

class CueSheets : public ::testing::TestWithParam<CueCase> {};

TEST_P(CueSheets, TracksAsWritten) {
  const CueCase& c = GetParam();
  const QString dir = tempDir();
  const QString cue = writeCase(c, dir);
  qv::TCueSegments segments;
  ASSERT_FALSE(LoadCueSheet(cue, segments)) << dialogs().shownTexts().join('\n').toStdString();
  ASSERT_EQ(segments.size(), c.segments.size());
  for (size_t s = 0; s < segments.size(); ++s) {
    ASSERT_EQ(segments[s].size(), c.segments[s].size()) << "segment " << s;
    for (size_t i = 0; i < segments[s].size(); ++i) {
      SCOPED_TRACE(testing::Message() << "segment " << s << " track " << i);
      const TTrackImageData& t = *segments[s][i];
      const Expect& e = c.segments[s][i];
      EXPECT_EQ(t.TrackNumber, e.number);
      EXPECT_EQ(t.Mode, e.mode);
      EXPECT_EQ(t.BytesPerSector, e.bps);
      EXPECT_EQ(t.FileOffset, e.fileOffset);
      EXPECT_EQ(t.Sectors, e.sectors);
      EXPECT_EQ(t.Bytes, e.bytes >= 0 ? e.bytes : int64_t(e.sectors - e.leadSectors) * e.bps);
      EXPECT_EQ(t.LeadSectors, e.leadSectors);
      EXPECT_EQ(QFileInfo(t.LeadFileName).fileName(), e.leadFile);
      if (e.leadSectors > 0) {
        // The lead is the earlier file's end, from the INDEX 00 the sheet put there.
        const auto wav = qv::FindWavData(t.LeadFileName);
        ASSERT_TRUE(wav);
        EXPECT_EQ(t.LeadBytes, int64_t(e.leadSectors) * e.bps);
        EXPECT_EQ(t.LeadFileOffset + t.LeadBytes, wav->DataOffset + wav->DataSize);
      }
      EXPECT_EQ(t.EndOffset, t.FileOffset + t.Bytes);
      EXPECT_EQ(t.HasIndex00, e.index00);
      EXPECT_EQ(t.Pregap, e.pregap);
      EXPECT_EQ(t.Postgap, e.postgap);
      EXPECT_EQ(QFileInfo(t.FileName).fileName(), e.file);
      EXPECT_TRUE(QFileInfo(t.FileName).isAbsolute());
      ASSERT_EQ(t.IndexCount, int(e.indexLengths.size()));
      int start = 0;
      for (int k = 0; k < t.IndexCount; ++k) {
        EXPECT_EQ(t.Indexes[size_t(k)].Start, start);
        EXPECT_EQ(t.Indexes[size_t(k)].Length, e.indexLengths[size_t(k)]);
        start += e.indexLengths[size_t(k)];
      }
    }
  }
  EXPECT_TRUE(dialogs().shown().empty());

  if (c.judgeByBchunk) {
    const ProgramRun bchunk = runProgram("bchunk", {"-v", c.files[0].name, QFileInfo(cue).fileName(), "cut"}, 60000, dir);
    ASSERT_TRUE(bchunk.finished) << bchunk.failure.toStdString();
    const QString log = QString::fromLatin1(bchunk.out);
    static const QRegularExpression bytesLine(QStringLiteral("mmc bytes (\\d+)->(\\d+)"));
    auto it = bytesLine.globalMatch(log);
    size_t i = 0;
    for (; it.hasNext(); ++i) {
      const auto m = it.next();
      ASSERT_LT(i, segments[0].size()) << log.toStdString();
      const TTrackImageData& t = *segments[0][i];
      // bchunk starts a track at INDEX 01: behind the INDEX 00 part our track holds.
      EXPECT_EQ(m.captured(1).toLongLong(), t.FileOffset + int64_t(t.Index00Length()) * t.BytesPerSector) << "track " << i;
      EXPECT_EQ(m.captured(2).toLongLong() + 1, t.EndOffset) << "track " << i;
    }
    EXPECT_EQ(i, segments[0].size()) << log.toStdString();
  }
  if (c.judgeByCuebreakpoints) {
    // cuebreakpoints gives each later track's start within its own file, 0 left out.
    QByteArray out;
    ASSERT_TRUE(runTool("cuebreakpoints", {c.judgeByCuebreakpoints == kPrepend ? "--prepend-gaps" : "--append-gaps", cue}, &out));
    QStringList expected;
    for (const auto& segment : segments)
      for (const auto& t : segment) {
        int64_t base = 0;
        if (t->FileType == "WAVE") base = qv::FindWavData(t->FileName)->DataOffset;
        // A continued track's lead lies in the file before: its INDEX 01 is in its own.
        const int64_t start = t->FileOffset - base +
                              (c.judgeByCuebreakpoints == kAppend ? int64_t(t->Index00Length() - t->LeadSectors) * t->BytesPerSector : 0);
        const int frames = int(start / t->BytesPerSector);
        if (frames > 0) expected << QString::asprintf("%d:%02d.%02d", frames / 4500, frames / 75 % 60, frames % 75);
      }
    EXPECT_EQ(QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CueSheets, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Refusals name the line; nothing of the sheet is loaded.
struct Refusal {
  const char* name;
  QByteArray cue;
  QString message;  // part of the error box text
};

const std::vector<Refusal>& refusals() {
  static const std::vector<Refusal> all = {
      {"unknown_track_type", "FILE \"r.bin\" BINARY\nTRACK 01 CDG\nINDEX 01 00:00:00\n", "line 2: track type CDG"},
      {"mode1_2336", "FILE \"r.bin\" BINARY\nTRACK 01 MODE1/2336\nINDEX 01 00:00:00\n", "line 2: track type MODE1/2336"},
      {"zero_sector_size", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO/0\nINDEX 01 00:00:00\n", "line 2: track type AUDIO/0"},
      {"track_without_index", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
       "line 2: TRACK 01 has no INDEX"},
      {"last_track_without_index", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n",
       "line 4: TRACK 02 has no INDEX"},
      {"index_backwards_in_track", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:01:00\nINDEX 02 00:00:50\n",
       "line 4: the index time 00:00:50 does not lie behind"},
      {"index_backwards_across_tracks",
       "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:01:00\nTRACK 02 AUDIO\nINDEX 01 00:00:74\n", "line 5:"},
      {"index_numbers_fall", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 01 00:00:05\n",
       "line 4: INDEX 1 follows INDEX 1"},
      {"index_number_100", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 100 00:00:00\n", "line 3:"},
      {"seconds_60", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", "line 3: \"00:60:00\" is not a valid time"},
      {"frames_75", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nPREGAP 00:00:75\nINDEX 01 00:00:00\n", "line 3: \"00:00:75\""},
      {"malformed_time", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 0a:00:00\n", "line 3:"},
      {"malformed_track_number", "FILE \"r.bin\" BINARY\nTRACK x1 AUDIO\nINDEX 01 00:00:00\n", "line 2:"},
      {"mp3_file", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"song.mp3\" MP3\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
       "line 4: files of type MP3 cannot be read"},
      {"aiff_file", "FILE \"song.aiff\" AIFF\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: files of type AIFF"},
      {"motorola_file", "FILE \"r.bin\" MOTOROLA\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: files of type MOTOROLA"},
      {"wave_48k", "FILE \"48k.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: 48k.wav holds 48000 Hz"},
      {"wave_mono", "FILE \"mono.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: mono.wav holds 44100 Hz, 16-bit, 1-channel"},
      {"wave_not_riff", "FILE \"r.bin\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: r.bin is not a WAVE file"},
      {"index_behind_image_end", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n",
       "line 5: track 2 starts behind the end of r.bin"},
      // Tracks a recorder refuses at SEND CUE SHEET (r.bin holds 1000 sectors).
      {"same_index01_time", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
       "line 2: track 1 runs 00:00:00 from INDEX 01 to its end"},
      {"last_index01_at_file_end", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:13:25\n",
       "line 4: track 2 runs 00:00:00"},
      {"empty_bin", "FILE \"empty.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 2: track 1 runs 00:00:00"},
      {"shorter_than_four_seconds",
       "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:03:74\n",
       "line 2: track 1 runs 00:03:74 from INDEX 01 to its end in r.bin; a track needs at least 4 seconds"},
      {"index00_does_not_count",
       "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:04:00\nINDEX 01 00:13:00\n",
       "line 4: track 2 runs 00:00:25"},
      // INDEX 01 behind the file's end: said as such, never as a negative time.
      {"index01_behind_file_end",
       "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:12:00\nINDEX 01 00:14:00\n",
       "line 6: INDEX 01 of track 2 lies behind the end of the track in r.bin"},
      {"only_index00", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", "line 2: TRACK 01 has no INDEX 01"},
      {"only_index02", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 02 00:00:00\n",
       "line 3: a track's first index is INDEX 00 or INDEX 01, not INDEX 2"},
      {"index_number_skipped", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 02 00:02:00\n",
       "line 4: INDEX 2 follows INDEX 0; index numbers rise by one"},
      {"index_times_equal", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 00:00:00\n",
       "line 4: the index time 00:00:00 does not lie behind"},
      {"index02_at_track_end", "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 00:13:25\n",
       "line 4: INDEX 02 of track 1 lies at or behind the end of r.bin"},
      {"track_longer_than_a_cd", "FILE \"huge.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
       "line 2: track 1 would run 500000 sectors, longer than any CD"},
      // Lines that would be dropped or misread.
      {"index_before_first_track", "FILE \"r.bin\" BINARY\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:03:00\n",
       "line 2: INDEX comes before the first TRACK of its FILE"},
      {"track_before_file", "REM x\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"r.bin\" BINARY\n",
       "line 2: track lines come before any FILE line"},
      {"track_numbers_repeat",
       "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:05:00\n",
       "line 4: TRACK 01 follows TRACK 01; track numbers must rise"},
      {"track_numbers_fall",
       "FILE \"r.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:05:00\n",
       "line 4: TRACK 01 follows TRACK 02"},
      // Audio before track 1 in a FILE of its own has no track to join.
      {"hidden_first_track_audio",
       "FILE \"empty.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nFILE \"r.bin\" BINARY\nINDEX 01 00:00:00\n",
       "line 2: the INDEX 00 of TRACK 01 is alone in its FILE"},
      // Not a cue sheet at all.
      {"empty_sheet", "", "no tracks"},
      {"random_bytes", QByteArray("\x8f\x01\xfe\x00 PK\x03\x04 \xff\xd8 noise\n\x00\x00", 21), "no tracks"},
      {"file_without_tracks", "FILE \"r.bin\" BINARY\nREM nothing else\n", "no tracks"},
  };
  return all;
}

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class CueRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(CueRefusals, NameTheLine) {
  const QString dir = tempDir();
  writeZeros(dir + "/r.bin", 1000 * S);
  writeZeros(dir + "/empty.bin", 0);
  writeZeros(dir + "/huge.bin", 500000 * S);
  writeCdWav(dir + "/48k.wav", 1000, 0, 48000, 2);
  writeCdWav(dir + "/mono.wav", 1000, 0, 44100, 1);
  writeZeros(dir + "/song.mp3", 1000);
  writeZeros(dir + "/song.aiff", 1000);
  const QString cue = dir + "/bad.cue";
  QFile f(cue);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(GetParam().cue);
  f.close();
  dialogs().expectContaining(GetParam().message);
  qv::TCueSegments segments;
  EXPECT_TRUE(LoadCueSheet(cue, segments));
  EXPECT_TRUE(segments.empty());
  EXPECT_EQ(dialogs().pending(), 0u);
  ASSERT_EQ(dialogs().shown().size(), 1u);
  EXPECT_TRUE(dialogs().shown()[0].text.startsWith("Cue sheet bad.cue, ")) << dialogs().shown()[0].text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, CueRefusals, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CueSheet, MoreThanOneHundredIndexesAreRefused) {
  const QString dir = tempDir();
  writeZeros(dir + "/r.bin", 1000 * S);
  qv::TCueSegments segments;
  // 100 indexes (00 to 99) fit; one more cannot.
  QByteArray cue = "FILE \"r.bin\" BINARY\nTRACK 01 AUDIO\n";
  for (int i = 0; i <= 99; ++i) cue += QString::asprintf("INDEX %02d 00:%02d:%02d\n", i, i / 75, i % 75).toLatin1();
  QFile f(dir + "/many.cue");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(cue);
  f.close();
  ASSERT_FALSE(LoadCueSheet(dir + "/many.cue", segments));
  EXPECT_EQ(segments[0][0]->IndexCount, 100);
  EXPECT_EQ(segments[0][0]->Indexes[99].Length, 1000 - 99);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("INDEX 99 00:02:00\n");
  f.close();
  dialogs().expectContaining("line 103:");
  EXPECT_TRUE(LoadCueSheet(dir + "/many.cue", segments));
}

// A sheet that is not there, or is no regular file: a pipe is never opened (the watch
// would have to release it), a device or folder never read.
TEST(CueSheet, UnopenableCueSheet) {
  const QString dir = tempDir();
  FifoWatch pipe(dir + "/pipe.cue");
  ASSERT_TRUE(pipe.Made());
  ASSERT_TRUE(QFile::link("/dev/zero", dir + "/zero.cue"));
  ASSERT_TRUE(QDir().mkpath(dir + "/folder.cue"));
  const std::pair<QString, QString> cases[] = {
      {dir + "/absent.cue", "Unable to load Cue file.  An error has trying to open " + dir + "/absent.cue."},
      {dir + "/pipe.cue", "Unable to load Cue file.  " + dir + "/pipe.cue is a named pipe (FIFO), not a regular file."},
      {dir + "/zero.cue", "Unable to load Cue file.  " + dir + "/zero.cue is a device, not a regular file."},
      {dir + "/folder.cue", "Unable to load Cue file.  " + dir + "/folder.cue is a folder, not a file."},
  };
  for (const auto& [name, box] : cases) {
    dialogs().expect(box);
    qv::TCueSegments segments;
    EXPECT_TRUE(LoadCueSheet(name, segments));
    EXPECT_TRUE(segments.empty());
    EXPECT_EQ(dialogs().pending(), 0u);
  }
  EXPECT_EQ(pipe.Opened(), 0);
}

// A missing image: the user is asked; cancelling skips that FILE segment only.
TEST(CueSheet, MissingImageAsksAndSkipsOnCancel) {
  const QString dir = tempDir();
  QDir().mkpath(dir + "/elsewhere");
  writeZeros(dir + "/elsewhere/found.bin", 300 * S);
  const QByteArray sheet =
      "FILE \"gone.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"lost.wav\" WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n";
  QFile f(dir + "/m.cue");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(sheet);
  f.close();
  QStringList titles, filters, folders;
  auto chooser = [&](const QString& title, const QString& filter, const QString& folder) {
    titles << title;
    filters << filter;
    folders << folder;
    return titles.size() == 1 ? dir + "/elsewhere/found.bin" : QString();
  };
  dialogs().expect(
      "Unable to find image file!  The operation to import tracks for this FILE command segment of the Cue has been "
      "aborted.  Missing file: lost.wav");
  qv::TCueSegments segments;
  EXPECT_FALSE(LoadCueSheet(dir + "/m.cue", segments, chooser));
  EXPECT_EQ(titles, QStringList({"gone.bin not found.  Please specify location.", "lost.wav not found.  Please specify location."}));
  // The chooser opens beside the sheet, and a WAVE line's chooser shows WAV files.
  ASSERT_EQ(folders.size(), 2);
  for (const QString& folder : folders) EXPECT_EQ(QDir::cleanPath(folder), QDir::cleanPath(dir));
  EXPECT_TRUE(filters[0].contains("*.BIN")) << filters[0].toStdString();
  EXPECT_TRUE(filters[1].startsWith("WAV files (*.WAV *.wav)")) << filters[1].toStdString();
  ASSERT_EQ(segments.size(), 2u);
  ASSERT_EQ(segments[0].size(), 1u);
  EXPECT_EQ(segments[0][0]->FileName, dir + "/elsewhere/found.bin");
  EXPECT_EQ(segments[0][0]->Sectors, 300);
  EXPECT_TRUE(segments[1].empty());
  EXPECT_EQ(dialogs().pending(), 0u);

  // When every image is missing nothing loads, and the load says so.
  dialogs().expectContaining("Missing file: gone.bin");
  dialogs().expectContaining("Missing file: lost.wav");
  EXPECT_TRUE(LoadCueSheet(dir + "/m.cue", segments, [](const QString&, const QString&, const QString&) { return QString(); }));
  EXPECT_TRUE(segments.empty());
  EXPECT_EQ(dialogs().pending(), 0u);
}

// The sheet's text may be UTF-8 (with or without a byte-order mark), Windows-1252, or
// UTF-16 with a byte-order mark; file names keep their case.
TEST(CueSheet, FileNamesInEveryEncoding) {
  const QString dir = tempDir();
  const QString name = QString::fromUtf8("Caf\xc3\xa9 M\xc3\xbcsik.bin");
  writeZeros(dir + "/" + name, 300 * S);
  const QString text = "FILE \"" + name + "\" BINARY\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n";
  QByteArray utf16le("\xff\xfe", 2), utf16be("\xfe\xff", 2);
  for (QChar c : text) {
    const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
    utf16le.append(lo).append(hi);
    utf16be.append(hi).append(lo);
  }
  for (const QByteArray& sheet : {text.toUtf8(), "\xef\xbb\xbf" + text.toUtf8(), utf16le, utf16be,
                                  QByteArray("FILE \"Caf\xe9 M\xfcsik.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n")}) {
    QFile f(dir + "/enc.cue");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sheet);
    f.close();
    qv::TCueSegments segments;
    ASSERT_FALSE(LoadCueSheet(dir + "/enc.cue", segments));
    ASSERT_EQ(segments.at(0).size(), 1u);
    EXPECT_EQ(QFileInfo(segments[0][0]->FileName).fileName(), name);
    EXPECT_EQ(segments[0][0]->FileType, "BINARY");
  }
}

// Large images are measured, not wrapped at 2 GiB; no track may be longer than a CD
// can address (99:59:74), however large its image.
TEST(CueSheet, ImagesBeyondTwoGigabytes) {
  const QString dir = tempDir();
  const int64_t sectors = 1200000;  // about 2.6 GiB, sparse
  writeZeros(dir + "/big.bin", sectors * S);
  QFile f(dir + "/big.cue");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("FILE \"big.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 90:00:00\n"
          "TRACK 03 AUDIO\nINDEX 01 180:00:00\n");
  f.close();
  qv::TCueSegments segments;
  ASSERT_FALSE(LoadCueSheet(dir + "/big.cue", segments));
  const TTrackImageData& last = *segments[0][2];
  EXPECT_EQ(last.FileOffset, int64_t(810000) * S);
  EXPECT_EQ(last.Sectors, 390000);
  EXPECT_EQ(last.EndOffset, sectors * S);

  // A 1 TiB sparse image: refused by its length, never wrapped.
  writeZeros(dir + "/huge.bin", int64_t(1) << 40);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("FILE \"huge.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
  f.close();
  dialogs().expectContaining("line 2: track 1 would run 467479434 sectors, longer than any CD (99:59:74)");
  EXPECT_TRUE(LoadCueSheet(dir + "/big.cue", segments));
  EXPECT_EQ(dialogs().pending(), 0u);
}

}  // namespace
