// The re-encoder's boxes reach the MP3: each check box sets its setting to its state,
// the rate and mode boxes choose the output. Judged by mpg123 -t -vvv.
#include "app/mp3tools/encoderchoices.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "app/encoder/lamecoder.h"
#include "app/mp3tools/reencode.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/app/mp3tools/mp3tools_fixture.h"
#include "tests/support/test_env.h"

using namespace qv::test;

TEST(EncoderChoices, BoxesChooseTheOutput) {
  const QString wav = MakeWav(tempDir() + "in.wav", 44100, 2, 1.0);
  ASSERT_FALSE(wav.isEmpty());
  struct Case {
    const char* name;
    qv::TEncoderChecks checks;
    QString bitrate, mode, rate;
    // What mpg123 reports.
    int outBitrate;  // -1 VBR
    bool xing, crc, copyright;
    int outRate, channels;
    QString version;
  } cases[] = {
      {"design", qv::DesignChecks(), "128", "JStereo", "44100", -1, true, true, false, 44100, 2, "1.0"},
      {"cbr", {false, false, false, false}, "192", "Stereo", "44100", 192, false, false, false, 44100, 2, "1.0"},
      {"vbrNoHeader", {true, true, true, false}, "128", "Stereo", "32000", -1, false, true, true, 32000, 2, "1.0"},
      {"mono22", {false, false, false, false}, "64", "Mono", "22050", 64, false, false, false, 22050, 1, "2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLameCoder coder;
    qv::SetDesignSettings(coder);
    ASSERT_TRUE(qv::ApplyBitrateText(coder, c.bitrate));
    ASSERT_TRUE(qv::ApplyModeText(coder, c.mode));
    ASSERT_TRUE(qv::ApplySampleRateText(coder, c.rate));
    qv::ApplyEncoderChecks(coder, c.checks);
    const QString mp3 = tempDir() + c.name + ".mp3";
    const TriggerRun run = RunOnTrigger([&](qv::TMMTrigger::Control& control) { qv::EncodeToMp3(coder, wav, mp3, control); });
    ASSERT_EQ(run.ending, qv::TMMTrigger::Ending::Finished) << run.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(mp3 + ".part"));
    const Mpg123Info info = ProbeMp3(mp3);
    ASSERT_TRUE(info.ok) << info.raw.toStdString();
    if (c.outBitrate < 0 && !c.xing) {
      // Without the header mpg123 names each frame's rate; VBR shows in their spread only.
      EXPECT_NE(info.bitrate, 0);
    } else {
      EXPECT_EQ(info.bitrate, c.outBitrate);
    }
    EXPECT_EQ(info.xingFrames >= 0, c.xing);
    EXPECT_EQ(info.crc, c.crc);
    EXPECT_EQ(info.copyright, c.copyright);
    EXPECT_EQ(info.rate, c.outRate);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.version, c.version);
  }
}

TEST(EncoderChoices, TextsTheBoxesDoNotListChangeNothing) {
  TLameCoder coder;
  qv::SetDesignSettings(coder);
  EXPECT_FALSE(qv::ApplyBitrateText(coder, "Bitrate"));
  EXPECT_FALSE(qv::ApplyBitrateText(coder, "100"));
  EXPECT_FALSE(qv::ApplyModeText(coder, "Mode"));
  EXPECT_FALSE(qv::ApplySampleRateText(coder, "48000"));
  EXPECT_EQ(coder.Bitrate(), 320u);
  EXPECT_EQ(coder.Mode(), TLameMode::STEREO);
  EXPECT_EQ(coder.SampleRate(), 44100u);
  ASSERT_TRUE(qv::ApplyModeText(coder, "Mono"));
  EXPECT_EQ(int(coder.Mode()), 3);
  EXPECT_TRUE(coder.EnableVBR());
  EXPECT_TRUE(coder.WriteVBRHeader());
  EXPECT_TRUE(coder.CRC());
}

TEST(EncoderChoices, CancelledOrFailedEncodeKeepsTheOldFile) {
  const QString wav = MakeWav(tempDir() + "long.wav", 44100, 2, 30.0);
  ASSERT_FALSE(wav.isEmpty());
  const QString target = tempDir() + "old.mp3";
  WriteAll(target, "old mp3");
  TLameCoder coder;
  qv::SetDesignSettings(coder);
  TriggerRun run = RunOnTrigger([&](qv::TMMTrigger::Control& c) { qv::EncodeToMp3(coder, wav, target, c); }, true);
  EXPECT_EQ(run.ending, qv::TMMTrigger::Ending::Cancelled);
  // 22,050 Hz output cannot carry 320 kbit/s: the encoder refuses before writing anything.
  ASSERT_TRUE(qv::ApplySampleRateText(coder, "22050"));
  run = RunOnTrigger([&](qv::TMMTrigger::Control& c) { qv::EncodeToMp3(coder, wav, target, c); });
  EXPECT_EQ(run.ending, qv::TMMTrigger::Ending::Failed);
  EXPECT_EQ(ReadAll(target), QByteArray("old mp3"));
  EXPECT_FALSE(QFileInfo::exists(target + ".part"));
}

// The bit-rate box offers what the encoder takes at each rate, and every choice it
// refuses is named before any work, with the box to change.
TEST(EncoderChoices, OffersAndRefusalsFollowTheSampleRate) {
  const QStringList all{"320", "256", "224", "192", "160", "128", "112", "96", "80", "64", "56", "48", "40", "32"};
  EXPECT_EQ(qv::BitrateItems(44100), all);
  EXPECT_EQ(qv::BitrateItems(32000), all);
  EXPECT_EQ(qv::BitrateItems(22050), all.mid(4));
  struct Case {
    const char* rate;
    const char* bitrate;  // nullptr: the design's 320
    bool vbr;
    const char* refusal;  // a part of the message, nullptr when accepted
  } cases[] = {
      {"44100", nullptr, true, nullptr},
      {"32000", "320", false, nullptr},
      {"22050", nullptr, true, "Choose a bit rate of 160 or less in the Bitrate box"},
      {"22050", "192", false, "The bit rate 192 kbit/s cannot be used at a sample rate of 22050 Hz"},
      {"22050", "160", false, nullptr},
      {"22050", "160", true, nullptr},
      {"22050", "32", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rate) + "/" + (c.bitrate ? c.bitrate : "design") + (c.vbr ? "/vbr" : "/cbr"));
    TLameCoder coder;
    qv::SetDesignSettings(coder);
    if (c.bitrate) ASSERT_TRUE(qv::ApplyBitrateText(coder, c.bitrate));
    ASSERT_TRUE(qv::ApplySampleRateText(coder, c.rate));
    qv::ApplyEncoderChecks(coder, {false, true, c.vbr, c.vbr});
    const QString refusal = qv::EncoderRefusal(coder, 44100, 2);
    // The refusal and the encoder agree.
    TLameCoder probe;
    probe.Assign(coder);
    EXPECT_EQ(probe.InitStream(44100, 2) == BE_ERR_SUCCESSFUL, refusal.isEmpty());
    if (c.refusal) EXPECT_TRUE(refusal.contains(QLatin1String(c.refusal))) << refusal.toStdString();
    else EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
  }
  // Back at an MPEG-1 rate, VBR may reach 320 again.
  TLameCoder coder;
  qv::SetDesignSettings(coder);
  qv::ApplySampleRateText(coder, "22050");
  EXPECT_EQ(coder.MaxBitrate(), 160u);
  qv::ApplySampleRateText(coder, "44100");
  EXPECT_EQ(coder.MaxBitrate(), 320u);
}

// Whatever order the boxes are set in, what they show is what the encoder takes: a rate
// that cannot carry the bit rate shown moves it to the nearest one it can.
TEST(EncoderChoices, BoxesShowOnlyWhatTheEncoderTakesInAnyOrder) {
  enum Box { Bitrate, Mode, Rate, Vbr };
  const char* bitrates[] = {"320", "192", "160", "32"};
  const char* modes[] = {"Stereo", "Mono"};
  const char* rates[] = {"44100", "32000", "22050"};
  std::map<std::string, QString> refusals;
  for (const char* bitrate : bitrates)
    for (const char* mode : modes)
      for (const char* rate : rates)
        for (const bool vbr : {true, false}) {
          std::array<Box, 4> order{Bitrate, Mode, Rate, Vbr};
          do {
            qv::TEncoderBoxes boxes;
            std::string trace;
            for (const Box box : order) {
              switch (box) {
                case Bitrate: boxes.SetBitrate(bitrate); break;
                case Mode: boxes.SetMode(mode); break;
                case Rate: boxes.SetSampleRate(rate); break;
                case Vbr: boxes.SetChecks({false, true, vbr, vbr}); break;
              }
              trace += std::to_string(int(box));
              ASSERT_TRUE(boxes.BitrateItems().contains(boxes.Bitrate())) << trace;
              TLameCoder coder;
              qv::SetDesignSettings(coder);
              boxes.ApplyTo(coder);
              // The encoder is asked once per state the boxes can show.
              const std::string state = (boxes.Bitrate() + "/" + boxes.Mode() + "/" + boxes.SampleRate()).toStdString() +
                                        (boxes.Checks().EnableVBR ? "/vbr" : "/cbr");
              if (!refusals.count(state)) refusals[state] = qv::EncoderRefusal(coder, 44100, 2);
              const QString refusal = refusals[state];
              ASSERT_TRUE(refusal.isEmpty()) << bitrate << " " << mode << " " << rate << " " << vbr << " order "
                                             << trace << ": " << refusal.toStdString();
              EXPECT_EQ(QString::number(coder.Bitrate()), boxes.Bitrate());
              EXPECT_EQ(QString::number(coder.SampleRate()), boxes.SampleRate());
            }
            // The rate and the mode are always as chosen; the bit rate as chosen where the
            // rate takes it, else the rate's top.
            EXPECT_EQ(boxes.SampleRate(), rate);
            EXPECT_EQ(boxes.Mode(), mode);
            EXPECT_EQ(boxes.Checks().EnableVBR, vbr);
            const bool fits = QString(bitrate).toUInt() <= qv::TopBitrate(QString(rate).toUInt());
            const bool rateAfterBitrate =
                std::find(order.begin(), order.end(), Rate) > std::find(order.begin(), order.end(), Bitrate);
            if (fits) EXPECT_EQ(boxes.Bitrate(), bitrate);
            else if (rateAfterBitrate) EXPECT_EQ(boxes.Bitrate(), "160");
          } while (std::next_permutation(order.begin(), order.end()));
        }
  // A text a box does not offer (at this rate) changes nothing.
  qv::TEncoderBoxes boxes;
  EXPECT_EQ(boxes.SetSampleRate("22050"), unsigned(qv::TEncoderBoxes::BitrateMoved));
  EXPECT_EQ(boxes.Bitrate(), "160");
  boxes.SetBitrate("320");
  boxes.SetBitrate("Bitrate");
  boxes.SetSampleRate("48000");
  boxes.SetMode("Mode");
  EXPECT_EQ(boxes.Bitrate(), "160");
  EXPECT_EQ(boxes.SampleRate(), "22050");
  EXPECT_EQ(boxes.Mode(), "Stereo");
  EXPECT_EQ(boxes.SetSampleRate("44100"), unsigned(qv::TEncoderBoxes::None));
  EXPECT_EQ(boxes.Bitrate(), "160");
}
