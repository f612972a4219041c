// Files turned into layout tracks: images, WAV, PCM, MP3 and cue sheets, and every refusal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "engine/record/layoutimport.h"
#include "engine/sources/getmp3decodeddata.h"
#include "tests/engine/layoutwin/layoutwin_fixture.h"
#include "tests/support/cue_file_names.h"
#include "tests/support/test_env.h"

namespace {

using qv::LayoutImport;
using qv::LayoutModel;
using qv::MsgResult;
using qv::test::dialogs;

const QString kCorrupt = QStringLiteral(
    " may be corrupt.  Sector size is not a multiple of 2048, 2336, or 2352.  Do you wish to continue importing this "
    "file as a track?");
const QString kBin = QStringLiteral(
    " appears to be a BIN file.  The way to import tracks into the layout from a BIN file is to open its Cue file.  "
    "Do you wish to continue loading this file as a track?");

class LayoutImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qv::test::tempDir();
    DecodeSizeFlag.clear();
  }
  void TearDown() override { EXPECT_EQ(dialogs().pending(), size_t(0)) << "a box that was expected did not show"; }

  const TTrackImageData& last() const { return *layout.Track(layout.Count() - 1); }

  QString dir;
  LayoutModel layout;
  LayoutImport import{layout};
};

// What a single file becomes.
struct Expected {
  const char* mode;
  int32_t bytesPerSector;
  int64_t fileOffset;
  int64_t bytes;
  int32_t sectors;
};

void expectTrack(const TTrackImageData& t, const QString& file, const Expected& e) {
  SCOPED_TRACE(file.toStdString());
  EXPECT_EQ(t.FileName, file);
  EXPECT_EQ(t.Mode, QString(e.mode));
  EXPECT_EQ(t.BytesPerSector, e.bytesPerSector);
  EXPECT_EQ(t.FileOffset, e.fileOffset);
  EXPECT_EQ(t.Bytes, e.bytes);
  EXPECT_EQ(t.Sectors, e.sectors);
  EXPECT_EQ(t.EndOffset, QFileInfo(file).size());
  EXPECT_EQ(t.TrackNumber, 0);
  EXPECT_TRUE(t.FileType.isEmpty());
  ASSERT_EQ(t.IndexCount, 1);
  EXPECT_EQ(t.Indexes[0].Number, 1);
  EXPECT_EQ(t.Indexes[0].Start, 0);
  EXPECT_EQ(t.Indexes[0].Length, e.sectors);
  EXPECT_EQ(t.Indexes[0].Offset, e.fileOffset);
  EXPECT_FALSE(t.HasIndex00);
}

TEST_F(LayoutImportTest, DiscImagesAreFoundByTheirVolumeDescriptor) {
  const QString cooked = qv::test::makeCookedIso(dir, "cooked.iso");
  ASSERT_FALSE(cooked.isEmpty());
  const int sectors = int(QFileInfo(cooked).size() / 2048);
  ASSERT_GT(sectors, 16);
  struct Case {
    QString file;
    Expected expected;
  } cases[] = {
      {cooked, {"Mode1", 2048, 0, sectors * 2048LL, sectors}},
      {qv::test::recodeIso(cooked, dir, "raw1.iso", qv::test::ImageCoding::RawMode1),
       {"Mode1", 2352, 0, sectors * 2352LL, sectors}},
      {qv::test::recodeIso(cooked, dir, "mode2.iso", qv::test::ImageCoding::Mode2),
       {"Mode2", 2336, 0, sectors * 2336LL, sectors}},
      // Any extension: the image is recognised by its contents, the way a ".img" arrives.
      {qv::test::recodeIso(cooked, dir, "raw2.IMG", qv::test::ImageCoding::RawMode2Form1),
       {"Mode2", 2352, 0, sectors * 2352LL, sectors}},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.file.isEmpty());
    TTrackImageData probe;
    probe.FileName = c.file;
    EXPECT_TRUE(LayoutImport::DetectImageMode(&probe)) << c.file.toStdString();
    EXPECT_EQ(probe.Mode, QString(c.expected.mode));
    EXPECT_EQ(probe.BytesPerSector, c.expected.bytesPerSector);
    ASSERT_FALSE(import.AddFile(c.file));
    expectTrack(last(), c.file, c.expected);
  }
  EXPECT_EQ(layout.DiscType, QStringLiteral("CD-ROM XA"));
  EXPECT_TRUE(dialogs().shown().empty());
}

TEST_F(LayoutImportTest, AnImageOfAnOddSizeAsksFirst) {
  const QString cooked = qv::test::makeCookedIso(dir, "cooked.iso");
  QFile f(cooked);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(QByteArray(1000, '\0'));
  f.close();
  const int64_t size = QFileInfo(cooked).size();

  dialogs().expect(QStringLiteral("Warning!  ") + cooked + kCorrupt, MsgResult::No);
  EXPECT_TRUE(import.AddFile(cooked));
  EXPECT_EQ(layout.Count(), 0);

  dialogs().expect(QStringLiteral("Warning!  ") + cooked + kCorrupt, MsgResult::Yes);
  EXPECT_FALSE(import.AddFile(cooked));
  ASSERT_EQ(layout.Count(), 1);
  EXPECT_EQ(last().Sectors, int32_t((size + 2047) / 2048));
  EXPECT_EQ(dialogs().shown().back().type, qv::MsgType::Warning);
}

TEST_F(LayoutImportTest, BadImageSizeKnowsEverySectorSize) {
  struct {
    int64_t size;
    bool bad;
  } cases[] = {{2368 * 7, false}, {2352 * 5, false}, {2336 * 3, false}, {2048 * 9, false}, {0, false},
               {1000, true},      {2352 * 5 + 1, true}, {(int64_t(1) << 32) + 2048, false},
               {(int64_t(1) << 32) + 1, true}};
  for (const auto& c : cases) EXPECT_EQ(LayoutImport::BadImageSize(c.size), c.bad) << c.size;
}

TEST_F(LayoutImportTest, AudioFilesOfEveryKind) {
  int64_t listOffset = 0;
  const QString listWav =
      qv::test::makeWav(dir, "chunks.wav", {.dataBytes = 883764, .extraChunks = true}, &listOffset);
  int64_t plainOffset = 0;
  const QString upperWav = qv::test::makeWav(dir, "PLAIN.WAV", {.dataBytes = 2352 * 300}, &plainOffset);
  const QString pcm = qv::test::makePcm(dir, "tone.pcm", 1000000);
  const QString upperPcm = qv::test::makePcm(dir, "TONE.PCM", 2352 * 300);
  const QString raw = qv::test::makePcm(dir, "tone.raw", 2352 * 300 + 1);
  ASSERT_EQ(listOffset, 90);
  ASSERT_EQ(plainOffset, 44);
  struct Case {
    QString file;
    Expected expected;
  } cases[] = {
      {listWav, {"Audio", 2352, 90, 883764, 376}},  // 375.75 sectors: the last one padded
      {upperWav, {"Audio", 2352, 44, 2352 * 300, 300}},
      {pcm, {"Audio", 2352, 0, 1000000, 426}},  // 425 full sectors and a partial one
      {upperPcm, {"Audio", 2352, 0, 2352 * 300, 300}},
      {raw, {"Audio", 2352, 0, 2352 * 300 + 1, 301}},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.file.isEmpty());
    ASSERT_FALSE(import.AddFile(c.file));
    expectTrack(last(), c.file, c.expected);
  }
  EXPECT_EQ(layout.DiscType, QStringLiteral("CD-DA or CD-ROM"));
  EXPECT_TRUE(dialogs().shown().empty());  // audio of any size never asks
}

TEST_F(LayoutImportTest, WavFilesThatAreNotCdAudioAreRefusedByName) {
  struct Case {
    const char* name;
    qv::test::WavSpec spec;
    const char* says;
  } cases[] = {
      {"mono.wav", {.channels = 1}, "this file holds 1 channel at 44100 Hz with 16 bits per sample."},
      {"rate.wav", {.rate = 22050}, "this file holds 2 channels at 22050 Hz with 16 bits per sample."},
      {"eight.wav", {.bits = 8}, "this file holds 2 channels at 44100 Hz with 8 bits per sample."},
      {"float.wav", {.formatTag = 3, .bits = 32}, "this file holds audio coded with format 3, not plain PCM."},
  };
  for (const Case& c : cases) {
    const QString file = qv::test::makeWav(dir, c.name, c.spec);
    dialogs().expect(file + " cannot be added as a track.  A WAV track must be 16-bit stereo PCM at 44,100 Hz, and " +
                     c.says);
    EXPECT_TRUE(import.AddFile(file)) << c.name;
  }
  const QString noData = qv::test::makeWav(dir, "nodata.wav", {.withData = false});
  const QString notRiff = dir + "/text.wav";
  ASSERT_TRUE(qv::test::writeBytes(notRiff, "just some words, not a RIFF file at all"));
  for (const QString& file : {noData, notRiff}) {
    dialogs().expect(file + " is not a WAV file that can be read: its format or data chunk is missing.");
    EXPECT_TRUE(import.AddFile(file));
  }
  EXPECT_EQ(layout.Count(), 0);
  for (const auto& box : dialogs().shown()) EXPECT_EQ(box.type, qv::MsgType::Error);
}

TEST_F(LayoutImportTest, Mp3FilesAreMeasuredUnlessTheirSizeIsHandedOver) {
  const QString lower = qv::test::makeMp3(dir, "tone.mp3", 4.5);
  ASSERT_FALSE(lower.isEmpty());
  const QString upper = dir + "/SONG.MP3";
  ASSERT_TRUE(QFile::copy(lower, upper));
  const int64_t judged = qv::test::mpg123DecodedBytes(lower);
  ASSERT_GT(judged, 0);
  const int64_t measured = GetMP3DecodedSize(lower);
  // Both decoders drop the encoder's delay and padding; a frame either way is tolerated.
  EXPECT_NEAR(double(measured), double(judged), 1152.0 * 4);
  EXPECT_NEAR(double(measured), 4.5 * 176400, 1152.0 * 4);
  const int32_t sectors = int32_t((measured + 2351) / 2352);

  // Nothing measured them: both are decoded, whatever the case of the extension.
  for (const QString& file : {lower, upper}) {
    ASSERT_FALSE(import.AddFile(file));
    expectTrack(last(), file, {"Audio", 2352, 0, measured, sectors});
  }
  // A size handed over is taken once.
  import.NextMP3Bytes = 1234567;
  ASSERT_FALSE(import.AddFile(upper));
  EXPECT_EQ(last().Bytes, 1234567);
  EXPECT_EQ(last().Sectors, 525);
  EXPECT_EQ(import.NextMP3Bytes, 0);
  ASSERT_FALSE(import.AddFile(upper));
  EXPECT_EQ(last().Bytes, measured);
  // While an import measures, a handed-over size is not used.
  import.NextMP3Bytes = 99;
  DecodeSizeFlag = QStringLiteral("dry");
  ASSERT_FALSE(import.AddFile(lower));
  EXPECT_EQ(last().Bytes, measured);
  EXPECT_TRUE(dialogs().shown().empty());
}

// The refusal says what is wrong with the file, not what the decoder said.
TEST_F(LayoutImportTest, AnMp3FileWithoutAudioIsRefused) {
  const QString broken = dir + "/broken.mp3";
  ASSERT_TRUE(qv::test::writeBytes(broken, QByteArray(5000, 'x')));
  const QString empty = dir + "/empty.mp3";
  ASSERT_TRUE(qv::test::writeBytes(empty, QByteArray()));
  dialogs().expect(broken + " is not an MP3 file: it holds no MPEG audio that can be decoded, so it cannot be added as a "
                            "track.");
  dialogs().expect(empty + " is empty and cannot be added as a track.");
  EXPECT_TRUE(import.AddFile(broken));
  EXPECT_TRUE(import.AddFile(empty));
  EXPECT_EQ(layout.Count(), 0);
}

// Recorders refuse tracks under 4 seconds, and no CD addresses more than 99:59:74:
// such files are refused when they are added, not when the burn has begun.
TEST_F(LayoutImportTest, TracksMustFitWhatARecorderWrites) {
  struct {
    int64_t bytes;
    bool refused;
    const char* says;
  } cases[] = {
      {2352 * 299, true, " holds 299 sectors; a track needs at least 300 (4 seconds)"},
      {2352 * 299 + 1, false, nullptr},
      {int64_t(2352) * 449999, false, nullptr},
      {int64_t(2352) * 449999 + 1, true, " holds 450000 sectors, more than any CD can hold (449999 sectors, 99:59:74)"},
      {(int64_t(5) << 30) + 1000, true, " holds 2282615 sectors, more than any CD can hold"},
  };
  int added = 0;
  for (const auto& c : cases) {
    const QString pcm = qv::test::makeSparse(dir, QString("t%1.pcm").arg(c.bytes), c.bytes);
    ASSERT_FALSE(pcm.isEmpty());
    if (c.refused) dialogs().expectContaining(pcm + c.says);
    EXPECT_EQ(import.AddFile(pcm), c.refused) << c.bytes;
    if (!c.refused) expectTrack(last(), pcm, {"Audio", 2352, 0, c.bytes, int32_t((c.bytes + 2351) / 2352)});
    added += c.refused ? 0 : 1;
  }
  EXPECT_EQ(layout.Count(), added);
  // A cooked ISO of 3 GiB is refused the same way; the totals never wrap.
  const QString iso = qv::test::makeSparse(dir, "big.iso", int64_t(3) << 30, 16 * 2048 + 1);
  dialogs().expectContaining(iso + " holds 1572864 sectors, more than any CD can hold");
  EXPECT_TRUE(import.AddFile(iso));
  EXPECT_EQ(layout.TotalSectors, 150 + 300 + 449999);
}

TEST_F(LayoutImportTest, BinFilesAreQuestionedAndThenTakenEitherWay) {
  const QString audio = qv::test::makePcm(dir, "audio.bin", 2352 * 300);
  const QString cooked = qv::test::makeCookedIso(dir, "cooked.iso");
  const QString data = qv::test::recodeIso(cooked, dir, "DATA.BIN", qv::test::ImageCoding::RawMode1);

  dialogs().expect(audio + kBin, MsgResult::No);
  EXPECT_TRUE(import.AddFile(audio));
  EXPECT_EQ(layout.Count(), 0);
  EXPECT_EQ(dialogs().shown().back().type, qv::MsgType::Warning);

  dialogs().expect(audio + kBin, MsgResult::Yes);
  ASSERT_FALSE(import.AddFile(audio));
  expectTrack(last(), audio, {"Audio", 2352, 0, 2352 * 300, 300});

  dialogs().expect(data + kBin, MsgResult::Yes);
  ASSERT_FALSE(import.AddFile(data));
  EXPECT_EQ(last().Mode, QStringLiteral("Mode1"));
  EXPECT_EQ(last().BytesPerSector, 2352);
}

TEST_F(LayoutImportTest, ACueSheetBringsAllItsTracks) {
  const QString bin = qv::test::makePcm(dir, "disc.bin", 2352 * 1000);
  const QString cue = dir + "/Disc.CUE";
  ASSERT_TRUE(qv::test::writeBytes(cue, "FILE \"disc.bin\" BINARY\r\n"
                                        "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                        "  TRACK 02 AUDIO\r\n    INDEX 00 00:04:00\r\n    INDEX 01 00:06:00\r\n"));
  EXPECT_FALSE(import.AddFile(cue));
  ASSERT_EQ(layout.Count(), 2);
  EXPECT_EQ(layout.Track(0)->Sectors, 300);
  EXPECT_EQ(layout.Track(1)->Sectors, 700);
  EXPECT_TRUE(layout.Track(1)->HasIndex00);
  EXPECT_EQ(layout.Track(1)->TrackNumber, 2);
  EXPECT_EQ(layout.Track(0)->FileType, QStringLiteral("BINARY"));

  dialogs().expect("Unable to load Cue file.  An error has trying to open " + dir + "/gone.cue.");
  EXPECT_TRUE(import.AddFile(dir + "/gone.cue"));
  EXPECT_EQ(layout.Count(), 2);
}

// The file a FILE line names, as written, before any other of a like name; a link named
// exactly that leads nowhere is refused with its name (the virtual recorder's cue image
// takes the same files, virtual_image_test).
TEST_F(LayoutImportTest, ACueSheetTakesTheFileItNamesAsWritten) {
  const QString folder = QDir::cleanPath(dir) + "/names/";
  const std::vector<qv::test::CueFileNameCase> cases = qv::test::makeCueFileNameCases(folder);
  for (size_t i = 0; i < cases.size(); ++i) {
    const qv::test::CueFileNameCase& c = cases[i];
    SCOPED_TRACE(c.label);
    LayoutModel model;
    LayoutImport reader{model};
    if (c.taken.isEmpty()) dialogs().expectContaining(c.refusedAs + " is a ");
    const bool refused = reader.AddFile(qv::test::cueSheetFor(folder, i, c));
    if (c.taken.isEmpty()) {
      EXPECT_EQ(model.Count(), 0);
      EXPECT_EQ(dialogs().pending(), size_t(0));
      continue;
    }
    EXPECT_FALSE(refused);
    ASSERT_EQ(model.Count(), 1);
    EXPECT_EQ(model.Track(0)->FileName, c.taken);
    EXPECT_EQ(model.Track(0)->Sectors, c.sectors);
  }
}

TEST_F(LayoutImportTest, FilesThatAreNoTracksAreRefusedByName) {
  const QString missing = dir + "/missing.wav";
  const QString folder = dir + "/folder.wav";
  QDir().mkpath(folder);
  const QString text = dir + "/notes.txt";
  ASSERT_TRUE(qv::test::writeBytes(text, "not audio"));
  const QString noExtension = qv::test::makePcm(dir, "noextension", 4704);
  const QString fakeIso = qv::test::makePcm(dir, "fake.iso", 2048 * 20);
  const QString empty = qv::test::makePcm(dir, "empty.pcm", 0);
  const QString noTrack = " is neither a track image (ISO or BIN) nor an audio file (WAV, PCM or MP3), and cannot be "
                          "added to the CD Layout.";

  dialogs().expect("Unable to track image file.  An error has trying to open " + missing + ".");
  dialogs().expect("You tried to import a directory as a track into the CD Layout.  Add only track image files.  " +
                   folder);
  dialogs().expect(text + noTrack);
  dialogs().expect(noExtension + noTrack);
  dialogs().expect(fakeIso +
                   " is not an ISO 9660 image: it holds no volume descriptor where a cooked, Mode 2 or raw image has one.");
  dialogs().expect(empty + " holds no audio and cannot be added as a track.");
  for (const QString& file : {missing, folder, text, noExtension, fakeIso, empty})
    EXPECT_TRUE(import.AddFile(file)) << file.toStdString();
  EXPECT_EQ(layout.Count(), 0);
  for (const auto& box : dialogs().shown()) EXPECT_EQ(box.type, qv::MsgType::Error);
}

TEST_F(LayoutImportTest, AnUnreadableFileIsAnOpenError) {
  const QString file = qv::test::makePcm(dir, "locked.pcm", 2352 * 300);
  QFile::setPermissions(file, QFileDevice::WriteOwner);
  // Root reads the file whatever its permissions say; the check is what is tested here.
  if (geteuid() == 0) import.CanRead = [&](const QString& name) { return name != file; };
  dialogs().expect("Unable to track image file.  An error has trying to open " + file + ".");
  EXPECT_TRUE(import.AddFile(file));
  EXPECT_EQ(layout.Count(), 0);
}

TEST_F(LayoutImportTest, PregapsAreTakenAboveOne) {
  const QString a = qv::test::makePcm(dir, "a.pcm", 2352 * 300);
  ASSERT_FALSE(import.AddFile(a));  // the first track gets the minimum pregap anyway
  struct {
    int32_t next;
    int32_t pregap;
  } cases[] = {{0, 0}, {1, 0}, {2, 2}, {300, 300}};
  for (const auto& c : cases) {
    import.NextPregap = c.next;
    ASSERT_FALSE(import.AddFile(a));
    EXPECT_EQ(last().Pregap, c.pregap) << c.next;
  }
  EXPECT_EQ(layout.Track(0)->Pregap, 150);
}

TEST_F(LayoutImportTest, ALayoutHoldsAtMost99Tracks) {
  const QString pcm = qv::test::makePcm(dir, "short.pcm", 2352 * 300);
  const QString cue = dir + "/two.cue";
  ASSERT_TRUE(qv::test::writeBytes(cue, "FILE \"short.pcm\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                        "FILE \"short.pcm\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"));
  for (int i = 0; i < 98; ++i) ASSERT_FALSE(import.AddFile(pcm));
  dialogs().expect("The CD Layout can hold at most 99 tracks.  " + cue +
                   " would bring it to 100 tracks, so none of them were added.");
  EXPECT_TRUE(import.AddFile(cue));
  EXPECT_EQ(layout.Count(), 98);
  ASSERT_FALSE(import.AddFile(pcm));
  dialogs().expect("The CD Layout already holds 99 tracks, the most a disc can hold.  " + pcm + " was not added.");
  EXPECT_TRUE(import.AddFile(pcm));
  EXPECT_EQ(layout.Count(), 99);
}

TEST_F(LayoutImportTest, AddFilesGoesOnPastARefusal) {
  const QString a = qv::test::makePcm(dir, "a.pcm", 2352 * 300);
  const QString b = qv::test::makePcm(dir, "b.pcm", 2352 * 301);
  dialogs().expectContaining(dir + "/gone.pcm");
  import.AddFiles({a, dir + "/gone.pcm", b});
  ASSERT_EQ(layout.Count(), 2);
  EXPECT_EQ(layout.Track(1)->FileName, b);
}

}  // namespace
