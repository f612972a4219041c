// The knob's modes, the cue memories, and the meter and spectrum buttons.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/player/player.h"
#include "tests/app/player/fake_playlist.h"

namespace qv {
namespace {

// Each test gets a fresh player wired to the fake list and view.
class KnobTest : public ::testing::Test {
 protected:
  VirtualAudioClock clock;
  test::FakePlaylist list;
  test::FakeView view;
  // Declared after list and view so both exist before the player is constructed with references to
  // them.
  TPlayer player{list, view};
  // The virtual clock is installed before any test runs, so the player's timers advance only when
  // a test moves the clock.
  KnobTest() { player.setClock(&clock); }
  // Mimics a user turn: knobValue() reads the fake's knob field, so the value must be written
  // before the handler runs.
  void turnTo(double v) {
    view.knob = v;
    player.Knob1Turn();
  }
};

TEST_F(KnobTest, VolumeRemembersTheLastTurnButNotZero) {
  // Entering volume mode with nothing remembered sets the scale to 0..20768 and starts the knob at
  // 10384.
  player.ImgBtn1Click();
  EXPECT_EQ(player.KnobMode, KnobModes::Volume);
  EXPECT_EQ(view.knobMin, 0);
  EXPECT_EQ(view.knobMax, 20768);
  EXPECT_EQ(view.knob, 10384);
  // The fractional part is dropped, so 5000.7 sets volume 5000 and is remembered.
  turnTo(5000.7);
  EXPECT_EQ(player.MMAudioFileX1.Volume(), 5000);
  // Panning mode uses a symmetric -32768..32768 scale centred at 0.
  player.ImgBtn3Click();
  EXPECT_EQ(view.knobMin, -32768);
  EXPECT_EQ(view.knobMax, 32768);
  EXPECT_EQ(view.knob, 0);
  player.ImgBtn1Click();
  EXPECT_EQ(view.knob, 5000);
  // A zero turn is not remembered, so re-entering volume mode falls back to 10384.
  turnTo(0);
  player.ImgBtn1Click();
  EXPECT_EQ(view.knob, 10384);
}

TEST_F(KnobTest, PanningIsStoredClamped) {
  player.ImgBtn3Click();
  // -40000 is below the scale, and both the source and the memory hold the clamped -32768.
  // Re-entering panning restores it.
  turnTo(-40000);
  EXPECT_EQ(player.MMAudioFileX1.Panning(), -32768);
  EXPECT_EQ(player.PanningMemory, -32768);
  player.ImgBtn1Click();
  player.ImgBtn3Click();
  EXPECT_EQ(view.knob, -32768);
}

TEST_F(KnobTest, TrackSelection) {
  // Empty list: a turn only switches multiple selection on.
  list.multiSelect = false;
  turnTo(3);
  EXPECT_TRUE(list.multiSelect);
  EXPECT_EQ(list.focused, -1);
  // One item: the focus stays.
  list.setPaths({"/a.mp3"});
  turnTo(0);
  EXPECT_EQ(list.focused, -1);
  // Several: the turned-to item becomes the only selected one.
  list.setPaths({"/a.mp3", "/b.mp3", "/c.mp3"});
  list.select({0, 1});
  // Entering the knob sets its maximum to Count()-1 and switches multiple selection off while it
  // is in use.
  player.Knob1Enter();
  EXPECT_EQ(view.knobMax, 2);
  EXPECT_FALSE(list.multiSelect);
  // 2.9 selects item 2: the value is truncated to an index.
  turnTo(2.9);
  EXPECT_EQ(list.focused, 2);
  EXPECT_EQ(list.selection(), std::vector<int>{2});
  EXPECT_TRUE(list.multiSelect);
  // A value past a list that shrank selects nothing.
  turnTo(7);
  // 7 and -1 both fall outside 0..2, so neither moves the focus.
  EXPECT_EQ(list.focused, 2);
  turnTo(-1);
  EXPECT_EQ(list.focused, 2);
}

TEST_F(KnobTest, CueMemories) {
  list.setPaths({test::ToneTrack("long", 8.0)});
  list.select({0});
  // Store while nothing plays: nothing.
  player.StoreCue(1);
  EXPECT_EQ(player.CueMemory[0], 0);
  // Play, then pause.
  player.DFWImageButton11Click();
  player.DFWImageButton16Click();  // paused: only the commands move the position
  player.setPosition(3000);
  // Store on memory 2 while indicator 1 is live: nothing.
  player.StoreCue(2);
  EXPECT_EQ(player.CueMemory[1], 0);
  EXPECT_EQ(player.IndicatorMode, 1);
  player.StoreCue(1);
  EXPECT_EQ(player.CueMemory[0], 3000);
  EXPECT_EQ(player.IndicatorMode, 0);
  // Memory 3 is made live here, which is why the next store on 3 succeeds.
  player.IndicatorMouseDown(3);
  player.setPosition(5000);
  player.StoreCue(3);
  EXPECT_EQ(player.CueMemory[2], 5000);
  player.RecallCue(1);
  EXPECT_EQ(player.position(), 3000);
  player.RecallCue(2);  // never stored: the start
  EXPECT_EQ(player.position(), 0);
  player.RecallCue(3);
  EXPECT_EQ(player.position(), 5000);
}

TEST_F(KnobTest, MetersButtonSwitchesAllThreeTogether) {
  // The meters start enabled, so the first click turns them off.
  ASSERT_TRUE(player.MMLevel1.Enabled);
  player.ImageButton5Click();
  EXPECT_FALSE(player.MMLevel1.Enabled || player.MMLevel2.Enabled || player.MMSpectrum1.Enabled);
  // Turning the meters off also detaches them from the connector.
  EXPECT_EQ(player.MMConnector1.Level1, nullptr);
  EXPECT_EQ(player.MMConnector1.Spectrum1, nullptr);
  player.ImageButton5Click();
  EXPECT_TRUE(player.MMLevel1.Enabled && player.MMLevel2.Enabled && player.MMSpectrum1.Enabled);
  // Turning them back on reattaches each meter by address.
  EXPECT_EQ(player.MMConnector1.Level1, &player.MMLevel1);
  EXPECT_EQ(player.MMConnector1.Level2, &player.MMLevel2);
  EXPECT_EQ(player.MMConnector1.Spectrum1, &player.MMSpectrum1);
}

TEST_F(KnobTest, SpectrumStyle) {
  // Pairs of (kind before, kind after) one click: every other kind goes to Bars, and Bars goes to
  // Lines.
  const std::pair<SpectrumKind, SpectrumKind> cases[] = {{SpectrumKind::Lines, SpectrumKind::Bars},
                                                         {SpectrumKind::Dots, SpectrumKind::Bars},
                                                         {SpectrumKind::Peaks, SpectrumKind::Bars},
                                                         {SpectrumKind::Scroll, SpectrumKind::Bars},
                                                         {SpectrumKind::Bars, SpectrumKind::Lines}};
  for (auto [from, to] : cases) {
    player.MMSpectrum1.Kind = from;
    player.DFWImageButton17Click();
    EXPECT_EQ(player.MMSpectrum1.Kind, to);
  }
}

TEST_F(KnobTest, ConnectorComesBackWithin100Ms) {
  player.MMConnector1.setEnabled(false);
  // 100 ms of virtual time is enough for the connector to re-enable itself.
  clock.advance(100);
  EXPECT_TRUE(player.MMConnector1.Enabled());
}

}  // namespace
}  // namespace qv
