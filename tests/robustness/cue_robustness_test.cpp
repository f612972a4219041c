// Damaged cue sheets: each is refused with one error box and no tracks, or read into
// tracks that lie inside their files.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFileInfo>

#include "engine/sources/cue.h"
#include "tests/robustness/corruption.h"
#include "tests/support/test_env.h"

namespace {

using qv::test::dialogs;

QByteArray digest(const QString& path) {
  return QCryptographicHash::hash(qv::test::readBytes(path), QCryptographicHash::Sha1);
}

// What a load must leave behind; the text says what broke, for the failure message.
QString checkLoad(bool refused, const qv::TCueSegments& result) {
  const auto shown = dialogs().shown();
  if (refused) {
    if (!result.empty()) return "refused, yet tracks were kept";
    if (shown.empty() || shown.back().text.isEmpty()) return "refused without a message";
    return {};
  }
  for (const auto& segment : result)
    for (const auto& t : segment) {
      const int64_t size = QFileInfo(t->FileName).size();
      if (!QFileInfo(t->FileName).isFile()) return "a track names no file";
      if (t->BytesPerSector <= 0) return "a track without a sector size";
      // A file's last track may end in part of a sector, which the burn pads. A track
      // continued from the FILE before holds the end of that file first, inside its INDEX 00.
      const int64_t own = int64_t(t->Sectors) - t->LeadSectors;
      if (t->Sectors <= 0 || own <= 0 || t->Bytes > own * t->BytesPerSector || t->Bytes <= (own - 1) * t->BytesPerSector)
        return "a track whose length and bytes disagree";
      if (t->LeadSectors > 0 &&
          (!t->HasIndex00 || t->Indexes[0].Length < t->LeadSectors || t->LeadBytes > int64_t(t->LeadSectors) * t->BytesPerSector ||
           t->LeadBytes <= int64_t(t->LeadSectors - 1) * t->BytesPerSector || t->LeadFileOffset < 0 ||
           t->LeadFileOffset + t->LeadBytes > QFileInfo(t->LeadFileName).size()))
        return QString("track %1 has a lead outside the file before or its INDEX 00").arg(t->TrackNumber);
      if (t->TrackProperSectors() < 300) return QString("track %1 is shorter than a recorder takes").arg(t->TrackNumber);
      if (t->FileOffset < 0 || t->FileOffset > size) return QString("track %1 starts outside its file").arg(t->TrackNumber);
      if (t->FileOffset + t->Bytes > size) return QString("track %1 runs past the end of its file").arg(t->TrackNumber);
      if (t->IndexCount < 1 || t->IndexCount > kMaxTrackIndexes) return "a track with a bad index count";
      if (t->Indexes[0].Start != 0) return "the first index is not at the track's start";
      for (int i = 0; i < t->IndexCount; ++i) {
        const TTrackIndex& x = t->Indexes[size_t(i)];
        if (x.Start < 0 || x.Start > t->Sectors || x.Length <= 0 || x.Start + x.Length > t->Sectors)
          return QString("track %1 has an index outside the track").arg(t->TrackNumber);
      }
      if (t->Pregap < 0 || t->Postgap < 0) return "a negative gap";
    }
  return {};
}

class CueRobustness : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs().onUnexpected = [](const QString&) {};  // refusals show boxes; checkLoad judges them
    dir_ = qv::test::tempDir();
    wav_ = qv::test::makeToneWav(dir_ + "tone.wav", 44100, 2, 20.0);
    ASSERT_FALSE(wav_.isEmpty()) << "sox failed";
    QByteArray bin(2352 * 2000, '\0');
    for (qsizetype i = 0; i < bin.size(); ++i) bin[i] = char(i * 7 + i / 2352);
    qv::test::writeBytes(dir_ + "data.bin", bin);
  }
  void TearDown() override { dialogs().onUnexpected = nullptr; }

  // Loads one sheet written as `bytes`; fails the test with the sheet on a bad outcome.
  // True when the sheet was refused.
  bool load(const QByteArray& bytes, const QString& label) {
    const QString cue = dir_ + "sheet.cue";
    qv::test::writeBytes(cue, bytes);
    dialogs().clear();
    qv::TCueSegments result;
    bool refused = false;
    qv::test::withinTime("LoadCueSheet " + label, 10, [&] { refused = LoadCueSheet(cue, result); });
    const QString why = checkLoad(refused, result);
    EXPECT_TRUE(why.isEmpty()) << label.toStdString() << ": " << why.toStdString() << "\n" << bytes.left(2000).toStdString();
    dialogs().clear();
    return refused;
  }

  QString dir_, wav_;
};

const char* const kValidSheets[] = {
    "REM a WAVE sheet\nPERFORMER \"Someone\"\nFILE \"tone.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
    "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 00 00:05:00\n    INDEX 01 00:07:00\n"
    "    INDEX 02 00:09:00\n  TRACK 03 AUDIO\n    INDEX 01 00:12:00\n    POSTGAP 00:01:00\n",
    "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
    "    INDEX 00 00:05:00\n    INDEX 01 00:07:00\n  TRACK 03 MODE2/2352\n    INDEX 01 00:14:00\n",
    "FILE \"tone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:10:00\n"
    "FILE \"data.bin\" BINARY\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    INDEX 01 00:05:00\n",
};

TEST_F(CueRobustness, ValidSheetsLoad) {
  for (const char* sheet : kValidSheets) {
    qv::test::writeBytes(dir_ + "sheet.cue", sheet);
    qv::TCueSegments result;
    bool refused = true;
    qv::test::withinTime("LoadCueSheet of a valid sheet", 10, [&] { refused = LoadCueSheet(dir_ + "sheet.cue", result); });
    ASSERT_FALSE(refused) << sheet << dialogs().shownTexts().join('\n').toStdString();
    EXPECT_TRUE(checkLoad(false, result).isEmpty()) << checkLoad(false, result).toStdString();
  }
}

TEST_F(CueRobustness, HostileSheetsNeverCrashAndLeaveImagesAlone) {
  const QByteArray wavDigest = digest(wav_), binDigest = digest(dir_ + "data.bin");
  const QByteArray huge(300000, 'x');
  const QByteArray hostile[] = {
      "",
      QByteArray("\0\0\0\0", 4),
      "FILE\n",
      "FILE \"\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
      "FILE \"tone.wav WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
      "FILE tone.wav\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
      "FILE \"tone.wav\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
      "FILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
      "FILE \"data.bin\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",  // no RIFF header
      "TRACK 01 AUDIO\n  INDEX 01 00:00:00\n",                                 // no FILE at all
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 999:59:74\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n    INDEX 02 999:59:74\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 90:00:00\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:05:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n    PREGAP 999:59:74\n    POSTGAP 999:59:74\n",
      "FILE \"data.bin\" BINARY\n  TRACK 99999999999 AUDIO\n    INDEX 01 00:00:00\n",
      "FILE \"data.bin\" BINARY\n  TRACK -1 MODE1/-2352\n    INDEX -1 -1:00:00\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/99999999999\n    INDEX 01 00:00:00\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 0000000000000000000001 00:00:00\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00 extra\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n    INDEX 01 00:00:01\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n",  // INDEX 00 only, nothing follows
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\nFILE \"missing.wav\" WAVE\n    INDEX 01 00:00:00\n",
      "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n" + huge + "\n",
      "FILE \"" + huge + "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
      "FILE \"/dev/zero\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
      "FILE \"/\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
      "FILE \"C:\\\\Music\\\\DATA.BIN\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
      qv::test::readBytes(wav_).left(50000),  // binary junk named .cue
  };
  int n = 0;
  for (const QByteArray& sheet : hostile) load(sheet, QString("hostile sheet %1").arg(n++));

  // Many indexes: more than a track may have.
  QByteArray many = "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n";
  for (int i = 1; i <= 120; ++i) many += QByteArray("    INDEX ") + QByteArray::number(i) + " 00:00:" + QByteArray::number(i % 75).rightJustified(2, '0') + "\n";
  load(many, "120 indexes");
  // Many tracks: 200 TRACK lines in one file.
  QByteArray tracks = "FILE \"data.bin\" BINARY\n";
  for (int i = 1; i <= 200; ++i) tracks += "  TRACK " + QByteArray::number(i) + " AUDIO\n    INDEX 01 00:00:" + QByteArray::number(i % 75).rightJustified(2, '0') + "\n";
  load(tracks, "200 tracks");

  EXPECT_EQ(digest(wav_), wavDigest);
  EXPECT_EQ(digest(dir_ + "data.bin"), binDigest);
}

TEST_F(CueRobustness, MutatedSheetsAreRefusedOrInsideTheirFiles) {
  const QByteArray wavDigest = digest(wav_), binDigest = digest(dir_ + "data.bin");
  int n = 0;
  int refused = 0;
  for (const char* sheet : kValidSheets) {
    qv::test::Corruptor corrupt(0xC0E5EED + n);
    for (int i = 0; i < 250; ++i) refused += load(corrupt.mutateText(sheet), QString("sheet %1 mutation %2").arg(n).arg(i));
    ++n;
  }
  // Damage that changes nothing or everything would prove little.
  EXPECT_GT(refused, 50);
  EXPECT_LT(refused, 700);
  EXPECT_EQ(digest(wav_), wavDigest);
  EXPECT_EQ(digest(dir_ + "data.bin"), binDigest);
}

// The sheet stays valid, the WAVE file it names is damaged.
TEST_F(CueRobustness, DamagedWaveImagesAreRefusedOrMeasured) {
  const QByteArray valid = qv::test::readBytes(wav_);
  qv::test::Corruptor corrupt(0x3A7E);
  for (int i = 0; i < 250; ++i) {
    qv::test::writeBytes(wav_, corrupt.mutate(valid, 64));
    load(kValidSheets[0], QString("damaged WAVE %1").arg(i));
  }
}

}  // namespace
