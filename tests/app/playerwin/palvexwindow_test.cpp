// The "Palvex-Interface" tool window: indicators choose the live memory, the buttons
// store and recall through the player.
#include "app/player/player.h"
#include "app/playerwin/palvexwindow.h"
#include "app/widgets/imagebutton.h"
#include "app/widgets/lcdindicator.h"
#include "tests/support/qtest_main.h"

namespace {
// A playlist with no tracks and no selection, so the player built on it has no file to play;
// ImageIndex answers 3 for any row and every setter does nothing.
struct NoList : qv::PlayerPlaylist {
  int Count() const override { return 0; }
  int SelectedIndex() const override { return -1; }
  int SelectedCount() const override { return 0; }
  QString Caption(int) const override { return {}; }
  QString Column(int, int) const override { return {}; }
  int ImageIndex(int) const override { return 3; }
  void SetImageIndex(int, int) override {}
  void SetSelected(int, bool) override {}
  void DeselectAll() override {}
  void SetFocused(int) override {}
  void SetMultiSelect(bool) override {}
};
}  // namespace

class PalvexWindowTest : public QObject {
  Q_OBJECT
 private slots:
  // The player runs on a virtual clock over the empty list, and the window is checked by object
  // name: three indicators that start at "0:00:00" with room for 11 characters, and six buttons.
  void indicatorsAndCueButtons() {
    qv::VirtualAudioClock clock;
    NoList list;
    qv::PlayerView view;
    qv::TPlayer player(list, view);
    player.setClock(&clock);
    TPalvexToolWindow window(&player);
    QCOMPARE(window.windowTitle(), "Palvex-Interface");
    for (const char* name : {"quorvane1", "quorvane2", "quorvane3"}) {
      auto* lcd = window.findChild<TLCDIndicator*>(name);
      QVERIFY(lcd);
      QCOMPARE(lcd->Text(), "0:00:00");
      QCOMPARE(lcd->Characters(), 11);
    }
    for (const char* name : {"ImageButton6", "ImageButton7", "ImageButton11", "ImageButton9", "ImageButton10", "ImageButton12"})
      QVERIFY(window.findChild<TImageButton*>(name));
    window.show();
    // Pressing the second indicator makes the player's IndicatorMode 2.
    QTest::mousePress(window.quorvane2, Qt::LeftButton);
    QCOMPARE(player.IndicatorMode, 2);
    // Nothing plays: store and recall do nothing.
    window.ImageButton11->Click();
    QCOMPARE(player.CueMemory[1], int64_t(0));
    QCOMPARE(player.IndicatorMode, 2);
    // Setting FPlaying by hand makes the player count as playing without any file loaded, so this
    // click does act, and IndicatorMode goes back to 0.
    player.FPlaying = 1;
    window.ImageButton11->Click();  // no file: the position reads 0
    QCOMPARE(player.IndicatorMode, 0);
    // Index 3 reaches quorvane3, so setIndicatorText numbers the indicators from 1.
    window.setIndicatorText(3, "1:02.003");
    QCOMPARE(window.quorvane3->Text(), "1:02.003");
  }

  // Each digit, the colon, the dot and the minus need at least one lit row among their seven, and
  // a character with no glyph, here 'x', gets seven empty rows.
  void digitsHaveDots() {
    for (QChar c : QString("0123456789:.-")) {
      const uint8_t* g = TLCDIndicator::Glyph(c);
      int lit = 0;
      for (int r = 0; r < 7; ++r) lit += g[r] != 0;
      QVERIFY(lit > 0);
    }
    const uint8_t* blank = TLCDIndicator::Glyph(u'x');
    for (int r = 0; r < 7; ++r) QCOMPARE(int(blank[r]), 0);
  }
};

QV_QTEST_MAIN(PalvexWindowTest)
#include "palvexwindow_test.moc"
