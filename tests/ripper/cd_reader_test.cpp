// The CD reader against the virtual recorder: the drive list, the table of contents,
// CD-Text and ISRC codes agree with the image (and with cd-info), and play, pause,
// stop, eject and load change the play status as on a drive.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <random>
#include <thread>

#include "platform/cd/cd_reader.h"
#include "platform/cd/cd_text.h"
#include "tests/ripper/audio_disc.h"
#include "tests/support/test_env.h"

namespace qv::test {
namespace {

using qv::cd::CdReader;
using qv::cd::CdTextField;

TEST(CdReader, TableOfContentsCdTextAndIsrc) {
  AudioDisc disc = makeAudioDisc();
  CdReader reader;
  ASSERT_EQ(reader.DeviceCount(), 1);
  EXPECT_EQ(reader.Devices()[0].name, "QUORVANE VIRTUAL RECORDER");
  EXPECT_EQ(reader.Devices()[0].driveLetter, QFileInfo(disc.folder).fileName());
  ASSERT_TRUE(reader.Open());
  EXPECT_TRUE(reader.MediaPresent());
  EXPECT_EQ(reader.PlayStatus(), qv::cd::cdStopped);
  ASSERT_TRUE(reader.ReadTOC());
  ASSERT_EQ(reader.TrackCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reader.Entry(i).number, i + 1);
    EXPECT_EQ(reader.Entry(i).start, disc.starts[size_t(i)]);
    EXPECT_EQ(reader.Entry(i).length, kTrackSectors[i]);
    EXPECT_EQ(reader.Entry(i).type(), 1);
    EXPECT_FALSE(reader.Entry(i).preEmphasis());
  }
  EXPECT_EQ(reader.TOC().leadOut, disc.leadOut);
  EXPECT_EQ(reader.DiscID(), reader.ShownDiscID());
  EXPECT_NE(reader.DiscID(), -1);

  ASSERT_TRUE(reader.ReadCDText());
  EXPECT_EQ(reader.CDTextField(0, CdTextField::Title), "Fixture Album");
  EXPECT_EQ(reader.CDTextField(0, CdTextField::Performer), "The Testers");
  EXPECT_EQ(reader.CDTextField(0, CdTextField::UpcIsrc), "4006381333931");
  // cd-info reads the same titles from the sheet.
  const QString info = QString::fromUtf8(
      programOutput("cd-info", {"--no-header", "--no-device-info", "--no-cddb", "--no-vcd", "--no-ioctl", "--cue-file", disc.cue}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reader.CDTextField(i + 1, CdTextField::Title), kTrackTitles[i]);
    EXPECT_EQ(reader.CDTextField(i + 1, CdTextField::UpcIsrc), kTrackIsrcs[i]);
    EXPECT_TRUE(info.contains(QString("TITLE: %1").arg(kTrackTitles[i])));
  }

  EXPECT_TRUE(reader.CanReadISRC());
  EXPECT_EQ(reader.ReadISRC(1), "GBAYE0000001");
  EXPECT_EQ(reader.ReadISRC(2), "USRC17607839");
  EXPECT_EQ(reader.ReadISRC(3), "");
  EXPECT_EQ(reader.ReadISRC(9), "");

  reader.DetectSpeeds();
  ASSERT_FALSE(reader.Speeds().empty());
  EXPECT_EQ(reader.Speeds().front().text, "40x");
  EXPECT_TRUE(reader.SetSpeed(reader.Speeds().back().kbs));
}

TEST(CdReader, PlayPauseStopAndTray) {
  AudioDisc disc = makeAudioDisc();
  CdReader reader;
  ASSERT_TRUE(reader.Open());
  ASSERT_TRUE(reader.ReadTOC());
  const auto& two = reader.Entry(1);
  ASSERT_TRUE(reader.Play(two.startTime(), two.lengthTime()));
  EXPECT_EQ(reader.PlayStatus(), qv::cd::cdPlaying);
  EXPECT_EQ(reader.CurrentTrack(), 2);
  // The play clock moves: waited for, not slept for (a minute only bounds a hang).
  int64_t at = reader.Position().toFrames();
  for (int i = 0; i < 60000 && at < two.start + 5; ++i, at = reader.Position().toFrames())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(at, two.start + 5);
  EXPECT_LT(at, two.start + two.length);

  ASSERT_TRUE(reader.Drive().pauseResume(false));
  EXPECT_EQ(reader.PlayStatus(), qv::cd::cdPaused);
  ASSERT_TRUE(reader.Drive().pauseResume(true));
  EXPECT_EQ(reader.PlayStatus(), qv::cd::cdPlaying);
  ASSERT_TRUE(reader.Stop());
  EXPECT_EQ(reader.PlayStatus(), qv::cd::cdStopped);
  EXPECT_FALSE(reader.Drive().pauseResume(true));  // nothing to resume

  // A data-free play request outside the disc is refused.
  EXPECT_FALSE(reader.Play(qv::cd::PackedTime::fromFrames(disc.leadOut - 10), qv::cd::PackedTime::fromFrames(75)));

  ASSERT_TRUE(reader.Eject());
  EXPECT_EQ(reader.PlayStatus(), qv::cd::cdOpen);
  EXPECT_FALSE(reader.MediaPresent());
  EXPECT_EQ(reader.DiscID(), -1);
  ASSERT_TRUE(reader.CloseTray());
  EXPECT_TRUE(reader.MediaPresent());
  EXPECT_EQ(reader.PlayStatus(), qv::cd::cdStopped);
}

TEST(CdText, MalformedPacksAreLeftOut) {
  // Packs with a wrong CRC, of another block or beyond 99 tracks give no text; a
  // reply shorter than its header says is read as far as it goes.
  std::vector<uint8_t> reply(4 + 18, 0);
  reply[1] = 20;
  reply[4] = 0x80;
  std::memcpy(&reply[8], "Bad CRC", 7);
  EXPECT_TRUE(qv::cd::parseCdText(reply.data(), reply.size()).empty());
  EXPECT_TRUE(qv::cd::parseCdText(reply.data(), 3).empty());
  reply[0] = 0xFF;
  EXPECT_TRUE(qv::cd::parseCdText(reply.data(), reply.size()).empty());
}

TEST(CdText, DamagedRepliesNeverCrashOrOverrun) {
  // Replies as the drive gave them, then damaged in fixed-seed ways: each parses to
  // something bounded or nothing (the sanitizers watch the reads).
  AudioDisc disc = makeAudioDisc();
  qv::cd::CdDrive drive(0, 0);
  std::vector<uint8_t> text, toc;
  ASSERT_TRUE(drive.readToc(5, 0, text));
  ASSERT_TRUE(drive.readToc(0, 1, toc));
  std::mt19937 rng(22);
  for (int round = 0; round < 3000; ++round) {
    for (std::vector<uint8_t>* valid : {&text, &toc}) {
      std::vector<uint8_t> bad = *valid;
      const int edits = 1 + int(rng() % 8);
      for (int e = 0; e < edits; ++e) {
        switch (rng() % 4) {
          case 0: bad[rng() % bad.size()] = uint8_t(rng()); break;
          case 1: bad.resize(rng() % (bad.size() + 1)); break;
          case 2: bad.insert(bad.begin() + std::ptrdiff_t(rng() % (bad.size() + 1)), uint8_t(rng())); break;
          default:
            if (bad.size() >= 2) bad[rng() % 2] = 0xFF;
        }
        if (bad.empty()) break;
      }
      if (valid == &text) {
        const auto blocks = qv::cd::parseCdText(bad.data(), bad.size());
        EXPECT_LE(blocks.size(), 100u);
        for (const auto& b : blocks)
          for (const QString& f : b) EXPECT_LE(f.size(), 160);
      } else if (const auto parsed = qv::cd::parseFormattedToc(bad.data(), bad.size())) {
        EXPECT_LE(parsed->tracks.size(), 99u);
        for (const auto& t : parsed->tracks) EXPECT_GT(t.length, 0);
      }
    }
  }
}

}  // namespace
}  // namespace qv::test
