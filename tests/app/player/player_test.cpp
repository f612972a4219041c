// The player's transport on the silent output with a virtual clock: the seek tables,
// hold-to-seek, automatic advance, the last track, stops, and tracks that cannot play.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/player/player.h"
#include "tests/app/player/fake_playlist.h"

namespace qv {
namespace {

// Same wiring as the knob tests, with a helper that drives the clock and the event queue together.
class PlayerTest : public ::testing::Test {
 protected:
  VirtualAudioClock clock;
  test::FakePlaylist list;
  test::FakeView view;
  TPlayer player{list, view};

  PlayerTest() { player.setClock(&clock); }
  // Steps the clock 10 ms at a time and delivers posted events after each step, so queued handlers
  // run in the same order as in real time. A value that is not a multiple of 10 rounds up.
  void run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 10) {
      clock.advance(10);
      QCoreApplication::sendPostedEvents();
    }
  }
  // Plays item `index` of a list of one long track and pauses it, so only the commands
  // under test move the position.
  void playLongPaused() {
    list.setPaths({test::ToneTrack("long", 8.0)});
    list.select({0});
    player.DFWImageButton11Click();
    // ASSERT in a helper returns only from the helper. The test keeps running and later checks
    // fail as well.
    ASSERT_EQ(player.FPlaying, 1);
    player.DFWImageButton16Click();
    ASSERT_EQ(player.PauseToggle, 1);
  }
};

TEST_F(PlayerTest, RewindClickSteps) {
  playLongPaused();
  // Each pair is (position before, position after) one rewind click. At 30 ms and below the click
  // leaves the position where it is, while 31 steps to 21.
  const std::pair<int64_t, int64_t> steps[] = {{5000, 1495}, {2500, 395}, {1500, 90}, {31, 21},
                                               {30, 30},     {25, 25},    {10, 10},   {2011, 11}};
  for (auto [from, to] : steps) {
    player.setPosition(from);
    player.DFWImageButton12Click();
    // Streaming `from` labels a failure with its starting position.
    EXPECT_EQ(player.position(), to) << from;
  }
}

TEST_F(PlayerTest, ForwardClickAddsTwoSeconds) {
  playLongPaused();
  // 7000 plus 2000 passes the roughly 8 s tone, so the expected value is capped at Length().
  for (auto [from, to] : {std::pair<int64_t, int64_t>{0, 2000}, {3000, 5000}, {7000, 8000}}) {
    player.setPosition(from);
    player.DFWImageButton13Click();
    // Past the end the source stops at its end.
    EXPECT_EQ(player.position(), std::min<int64_t>(to, player.MMAudioFileX1.Length())) << from;
  }
}

TEST_F(PlayerTest, HoldToRewindStopsAt200AndTheReleaseClickTakesItTo95) {
  playLongPaused();
  player.setPosition(5000);
  // Above 300 ms, pressing the button starts the repeat timer.
  player.DFWImageButton12MouseDown();
  EXPECT_TRUE(player.timerup.Enabled());
  run(50);
  // 50 ms of virtual time moves the position back by 200 ms.
  EXPECT_EQ(player.position(), 4800);
  run(2000);
  // A long hold stops at 200 ms rather than reaching zero.
  EXPECT_EQ(player.position(), 200);
  player.DFWImageButton12MouseUp();
  // The click that follows the release does one more step, from 200 to 95.
  player.DFWImageButton12Click();
  EXPECT_EQ(player.position(), 95);
  EXPECT_FALSE(player.timerup.Enabled());
  // At 300 ms or less the hold does not start.
  player.setPosition(300);
  player.DFWImageButton12MouseDown();
  EXPECT_FALSE(player.timerup.Enabled());
  player.DFWImageButton12MouseUp();
}

TEST_F(PlayerTest, HoldToForwardMovesAheadUntilReleased) {
  playLongPaused();
  player.setPosition(1000);
  player.DFWImageButton13MouseDown();
  run(500);
  // 500 ms of hold moves forward 2000 ms, from 1000 to 3000.
  EXPECT_EQ(player.position(), 3000);
  player.DFWImageButton13MouseUp();
  player.DFWImageButton13Click();
  EXPECT_EQ(player.position(), 5000);
  // The track is paused, so nothing moves once the hold has ended.
  run(200);
  EXPECT_EQ(player.position(), 5000);
}

TEST_F(PlayerTest, SliderAndTimeTextFollowThePosition) {
  playLongPaused();
  // 3723 ms is shown as minutes, seconds and milliseconds on both the time text and indicator 1.
  player.setPosition(3723);
  run(1000);
  EXPECT_EQ(view.slider, 3723);
  EXPECT_EQ(view.time, "0:03.723");
  EXPECT_EQ(view.indicators[1], "0:03.723");
  // While a drag is in progress, the periodic update leaves the slider alone even though the
  // position changes.
  player.MMSliderX1Track();
  player.setPosition(100);
  run(1000);
  EXPECT_EQ(view.slider, 3723);  // not while the user drags
  // The drag's end seeks to the released value and clears the dragging flag.
  player.MMSliderX1TrackEnd(6000);
  EXPECT_EQ(player.position(), 6000);
  EXPECT_EQ(player.SliderDragging, 0);
}

TEST(PlayTime, Texts) {
  // Hours appear only from 3600000 ms and days only from 86400000 ms. Below that, minutes are not
  // zero-padded.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0:00.000"}, {61001, "1:01.001"}, {3599999, "59:59.999"}, {3600000, "1:00:00.000"},
      {86399999, "23:59:59.999"}, {86400000, "1:00:00:00.000"}};
  for (auto [ms, text] : cases) EXPECT_EQ(PlayTimeText(ms), text);
  // PathFileName accepts both backslash and slash separators.
  EXPECT_EQ(PathFileName("C:\\music\\a.mp3"), "a.mp3");
  EXPECT_EQ(PathFileName("/home/u/b.mp3"), "b.mp3");
}

TEST_F(PlayerTest, PlayShowsTheTrackAndBlinks) {
  list.setPaths({test::ToneTrack("a", 1.0), test::ToneTrack("long", 8.0), test::ToneTrack("c", 1.0)});
  list.select({1});
  player.DFWImageButton11Click();
  EXPECT_EQ(player.FPlaying, 1);
  EXPECT_EQ(player.FCurrentIndex, 1);
  EXPECT_EQ(player.FPlayingItemId, "id1");
  // The playing row gets image 0 and the other rows get 3.
  EXPECT_EQ(list.images(), (std::vector<int>{3, 0, 3}));
  EXPECT_EQ(view.bitRate, "128");
  EXPECT_EQ(view.sampleRate, "44100");
  EXPECT_EQ(view.nowPlaying, "Playing -long.mp3");
  // The slider maximum is the source's length, which may differ from the nominal 8 s by up to 60
  // ms.
  EXPECT_NEAR(double(view.sliderMax), 8000, 60);
  EXPECT_EQ(view.knobMax, 2);
  // With three rows the knob goes to selection mode, 0..2, pointing at the playing row.
  EXPECT_EQ(view.knob, 1);
  EXPECT_TRUE(player.Timer1.Enabled() && player.Timer3.Enabled() && player.Timer6.Enabled());
  run(800);
  // After 800 ms the playing row's image has switched to 1, and after another 800 ms it is back to
  // 0: this is the blink.
  EXPECT_EQ(list.images()[1], 1);
  run(800);
  EXPECT_EQ(list.images()[1], 0);
}

TEST_F(PlayerTest, AdvanceThroughTheListAndTheEndedStateAfterTheLast) {
  list.setPaths({test::ToneTrack("a", 1.0), test::ToneTrack("b", 1.0)});
  list.select({0});
  player.DFWImageButton11Click();
  // 1300 ms is past the end of the 1 s first track, so the automatic advance has happened.
  run(1300);
  // The second track plays, alone selected, with its header in the menu.
  EXPECT_EQ(player.FCurrentIndex, 1);
  EXPECT_EQ(list.selection(), std::vector<int>{1});
  EXPECT_EQ(list.images(), (std::vector<int>{3, 0}));
  EXPECT_EQ(player.FPlayingItemId, "id1");
  // The menu has 15 captions, with the file name in brackets first.
  ASSERT_EQ(view.trackInf.size(), 15);
  EXPECT_EQ(view.trackInf[0], "[b.mp3]");
  EXPECT_EQ(view.trackInf[1], "Track Version-1.0");
  EXPECT_EQ(view.trackInf[2], "Layer-III");
  EXPECT_EQ(view.trackInf[4], "KBitRate-128");
  EXPECT_EQ(view.nowPlaying, "Playing -b.mp3");
  run(1300);
  // The last track ended: the display is idle, the rest waits for a stop.
  EXPECT_EQ(list.images(), (std::vector<int>{3, 3}));
  EXPECT_FALSE(player.Timer1.Enabled() || player.Timer3.Enabled() || player.Timer6.Enabled());
  // The ended display uses "0:00:00", not the PlayTimeText format.
  EXPECT_EQ(view.time, "0:00:00");
  EXPECT_EQ(view.slider, 0);
  EXPECT_EQ(view.nowPlaying, "");
  // After the last track, FPlaying and the item id stay set until an explicit stop.
  EXPECT_EQ(player.FPlaying, 1);
  EXPECT_EQ(player.FPlayingItemId, "id1");
  EXPECT_EQ(view.trackInf[0], "[b.mp3]");
  // Stop restores the placeholder captions and clears the playing state.
  player.DFWImageButton14Click();
  EXPECT_EQ(view.trackInf, TrackInfResetCaptions());
  EXPECT_EQ(view.trackInf[0], "[Title]");
  EXPECT_EQ(player.FPlayingItemId, "");
  EXPECT_EQ(player.FPlaying, 0);
}

TEST_F(PlayerTest, TracksThatCannotPlayAreSkipped) {
  struct Case {
    const char* name;
    QStringList paths;
    int select;
    int runMs;
    // Index expected to be playing at the end.
    int expectIndex;  // -1: idle
  } cases[] = {
      {"play a broken track", {test::ToneTrack("a", 1.0), test::JunkTrack(), test::ToneTrack("b", 1.0)}, 1, 0, 2},
      {"advance over a broken track", {test::ToneTrack("a", 1.0), test::JunkTrack(), test::ToneTrack("b", 1.0)}, 0, 1300, 2},
      {"a missing file", {"/nonexistent/x.mp3", test::ToneTrack("a", 1.0)}, 0, 0, 1},
      {"nothing playable after", {test::ToneTrack("a", 1.0), test::JunkTrack(), "/nonexistent/y.mp3"}, 0, 1300, -1},
      {"nothing playable at all", {test::JunkTrack()}, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own clock, list, view and player, so no state carries over between
    // cases.
    VirtualAudioClock clk;
    test::FakePlaylist pl;
    test::FakeView vw;
    TPlayer p(pl, vw);
    p.setClock(&clk);
    pl.setPaths(c.paths);
    pl.select({c.select});
    p.DFWImageButton11Click();
    // Same stepping as run(), on this case's own clock.
    for (int t = 0; t < c.runMs; t += 10) {
      clk.advance(10);
      QCoreApplication::sendPostedEvents();
    }
    if (c.expectIndex >= 0) {
      EXPECT_EQ(p.FPlaying, 1);
      EXPECT_EQ(p.FCurrentIndex, c.expectIndex);
      EXPECT_EQ(pl.selection(), std::vector<int>{c.expectIndex});
      EXPECT_EQ(p.MMWaveOutx1.state(), TMMWaveOut::State::Playing);
      EXPECT_EQ(pl.images()[c.expectIndex], kImagePlaying);
      // Skipping a track writes a status text containing "skipped".
      EXPECT_TRUE(vw.status.contains("skipped")) << vw.status.toStdString();
    } else {
      EXPECT_EQ(p.FPlaying, 0);
      EXPECT_EQ(p.MMWaveOutx1.state(), TMMWaveOut::State::Closed);
      EXPECT_FALSE(p.Timer1.Enabled() || p.Timer3.Enabled() || p.Timer6.Enabled());
      for (int image : pl.images()) EXPECT_EQ(image, kImageIdle);
      EXPECT_EQ(vw.time, "0:00:00");
      EXPECT_EQ(p.FPlayingItemId, "");
      // A play command afterwards works as usual.
      pl.select({0});
      // ToneTrack returns its cached path, so the comparison holds. Only cases whose first row is
      // a real tone retry playing.
      if (c.paths[0] == test::ToneTrack("a", 1.0)) {
        p.DFWImageButton11Click();
        EXPECT_EQ(p.FPlaying, 1);
      }
    }
  }
}

TEST_F(PlayerTest, StopRequestedEndsWithoutAdvance) {
  list.setPaths({test::ToneTrack("a", 1.0), test::ToneTrack("b", 1.0)});
  list.select({0});
  player.DFWImageButton11Click();
  // Setting the flag before the track ends makes the end stop playback instead of advancing.
  player.FStopRequested = 1;
  run(1300);
  EXPECT_EQ(player.FPlaying, 0);
  EXPECT_EQ(player.FCurrentIndex, 0);
  EXPECT_EQ(list.images(), (std::vector<int>{3, 3}));
  EXPECT_EQ(view.trackInf[0], "[Title]");
  EXPECT_FALSE(player.Timer3.Enabled());
}

TEST_F(PlayerTest, AnEndStillQueuedWhenTheUserStopsIsDropped) {
  list.setPaths({test::ToneTrack("a", 1.0), test::ToneTrack("b", 1.0)});
  list.select({0});
  player.DFWImageButton11Click();
  // The clock passes the track's end without delivering posted events, so the end notice waits in
  // the queue.
  for (int i = 0; i < 130; ++i) clock.advance(10);  // the end is queued, not yet handled
  player.DFWImageButton14Click();
  // The stale end is delivered only after the stop, and it must not advance to track 1.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(player.FPlaying, 0);
  EXPECT_EQ(player.FCurrentIndex, 0);
  EXPECT_EQ(player.MMWaveOutx1.state(), TMMWaveOut::State::Closed);
  // And when the user starts another track meanwhile, that one keeps playing.
  player.DFWImageButton11Click();
  for (int i = 0; i < 130; ++i) clock.advance(10);
  list.select({1});
  // Playing track 1 while track 0's end is queued: the queued end must leave the new track
  // playing.
  player.DFWImageButton11Click();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(player.FCurrentIndex, 1);
  EXPECT_EQ(player.FPlaying, 1);
  EXPECT_EQ(player.MMWaveOutx1.state(), TMMWaveOut::State::Playing);
}

TEST_F(PlayerTest, PlayEntriesWithoutATrack) {
  player.DFWImageButton11Click();  // empty list
  EXPECT_EQ(player.FPlaying, 0);
  EXPECT_EQ(player.MMWaveOutx1.state(), TMMWaveOut::State::Closed);
  list.setPaths({test::ToneTrack("a", 1.0), test::ToneTrack("b", 1.0)});
  // Marks row 1 as playing so that the reset to 3 below can be seen.
  list.items[1].image = kImagePlaying;
  player.DFWImageButton11Click();  // nothing selected: only the images reset
  EXPECT_EQ(list.images(), (std::vector<int>{3, 3}));
  EXPECT_EQ(player.FPlaying, 0);
  list.select({0, 1});
  // A double click with two rows selected starts nothing.
  player.mainlistDblClick();  // two selected: nothing
  EXPECT_EQ(player.FPlaying, 0);
  list.select({});
  player.Knob1DblClick();  // knob with nothing selected: nothing
  EXPECT_EQ(player.FPlaying, 0);
}

TEST_F(PlayerTest, DoubleClickStopsBeforeRepointingAndFillsTheMenu) {
  list.setPaths({test::ToneTrack("a", 1.0), test::ToneTrack("b", 1.0), test::ToneTrack("c", 1.0)});
  list.select({0});
  player.DFWImageButton11Click();
  run(300);
  int stops = 0;
  // Counts output stops and checks that each happens before the source is pointed at the new file.
  QObject::connect(&player.MMWaveOutx1, &TMMWaveOut::OnStop, [&] {
    ++stops;
    // The source still names the old track when the output stops.
    EXPECT_TRUE(player.MMAudioFileX1.FileName().endsWith("a.mp3"));
  });
  list.select({2});
  player.mainlistDblClick();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(player.FCurrentIndex, 2);
  EXPECT_EQ(player.FPlaying, 1);
  EXPECT_EQ(view.trackInf[0], "[c.mp3]");
  EXPECT_EQ(list.images(), (std::vector<int>{3, 3, 0}));
  EXPECT_EQ(view.knobMin, 0);
  EXPECT_EQ(view.knobMax, 2);
  EXPECT_EQ(view.knob, 2);
}

TEST_F(PlayerTest, KnobDoubleClickInTheEndedStateStopsFirst) {
  list.setPaths({test::ToneTrack("a", 1.0)});
  list.select({0});
  player.DFWImageButton11Click();
  run(1300);
  ASSERT_EQ(player.FPlaying, 1);  // ended, not stopped
  // -1 is a marker that shows whether the knob gets written.
  view.knob = -1;
  player.Knob1DblClick();
  // The double click in the ended state restarts the same track, with the output playing again.
  EXPECT_EQ(player.FPlaying, 1);
  EXPECT_EQ(player.MMWaveOutx1.state(), TMMWaveOut::State::Playing);
  EXPECT_EQ(list.images(), std::vector<int>{0});
  EXPECT_EQ(view.knob, -1);  // one item: the knob is left alone
}

TEST_F(PlayerTest, StopAfterAnImportLeavesTheImageAlone) {
  list.setPaths({test::ToneTrack("a", 1.0), test::ToneTrack("b", 1.0)});
  list.select({1});
  player.DFWImageButton11Click();
  // With the import flag set, stop leaves the playing image in place and clears the flag.
  player.FImporting = 1;
  player.DFWImageButton14Click();
  EXPECT_EQ(list.images()[1], kImagePlaying);
  EXPECT_EQ(player.FImporting, 0);
  EXPECT_EQ(view.trackInf[0], "[Title]");
}

TEST_F(PlayerTest, PauseAndResume) {
  list.setPaths({test::ToneTrack("long", 8.0)});
  list.select({0});
  player.DFWImageButton11Click();
  player.DFWImageButton16Click();
  EXPECT_EQ(player.MMWaveOutx1.state(), TMMWaveOut::State::Paused);
  // The position is held still for 500 ms while paused.
  const int64_t held = player.position();
  run(500);
  EXPECT_EQ(player.position(), held);
  player.DFWImageButton16Click();
  EXPECT_EQ(player.PauseToggle, 0);
  EXPECT_EQ(player.MMWaveOutx1.state(), TMMWaveOut::State::Playing);
}

TEST_F(PlayerTest, OutputSettingsTakeEffect) {
  list.setPaths({test::ToneTrack("long", 8.0)});
  list.select({0});
  player.DFWImageButton11Click();
  // Buffer size: nothing while the output is open.
  player.setOutputBufferSize(4096);
  // The requested 4096 is ignored while the output is open, so the size stays 8192.
  EXPECT_EQ(player.MMWaveOutx1.BufferSize(), 8192);
  EXPECT_EQ(player.FPlaying, 1);
  // Buffer count: stops and closes the output, and the player goes idle.
  player.setOutputNumBuffers(10);
  EXPECT_EQ(player.FPlaying, 0);
  EXPECT_EQ(player.MMWaveOutx1.state(), TMMWaveOut::State::Closed);
  EXPECT_EQ(view.time, "0:00:00");
  player.setOutputBufferSize(4096);
  // Playback restarts with the new buffer size of 4096 and ten buffers.
  player.DFWImageButton11Click();
  // Ten buffers of 1024 frames are read ahead at the start.
  EXPECT_NEAR(double(player.position()), 10 * 1024 * 1000.0 / 44100, 2);
}

TEST_F(PlayerTest, MetersAndSpectrumAreFedWhilePlaying) {
  list.setPaths({test::ToneTrack("long", 8.0)});
  list.select({0});
  player.DFWImageButton11Click();
  run(500);
  // After 500 ms each meter has taken at least 19 readings.
  EXPECT_GE(player.MMLevel1.Readings(), 19);
  EXPECT_GE(player.MMLevel2.Readings(), 19);
  EXPECT_GE(player.MMSpectrum1.Readings(), 19);
  EXPECT_GT(player.MMLevel2.Level(), 0.5);
  // The equalizer switched on lowers the tone by its band's cut.
  player.eq.setFilters({{300, 600, -20, true}});
  player.eq.Open();
  // Linear amplitude with no decay makes the reading follow the signal directly.
  player.MMLevel2.LogAmp = false;
  player.MMLevel2.Decay = DecayMode::None;
  run(1000);
  const double cut = player.MMLevel2.Level();
  player.eq.Close();
  run(500);
  // A 20 dB cut is a factor of 10 in amplitude. The check asks only that the level without the
  // filter is more than 5 times the cut level.
  EXPECT_LT(cut * 5, player.MMLevel2.Level());
}

}  // namespace
}  // namespace qv
