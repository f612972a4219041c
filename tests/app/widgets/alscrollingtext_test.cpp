// The scrolling banner: colour steps, the edge fade as it appears on screen, the key
// colour that cuts out the text, and the way the text moves.
#include <stdexcept>

#include "app/widgets/alscrollingtext.h"
#include "tests/support/qtest_main.h"

namespace {

// A banner whose text covers the whole control after one tick: a long run of wide
// glyphs, moved right to left far enough that it spans both edges.
void fillWithText(TALScrollingText& banner, int width = 200, int height = 30) {
  banner.resize(width, height);
  QFont font = banner.font();
  font.setPixelSize(20);
  banner.setFont(font);
  banner.setSpeed(3600000);  // the test moves the text itself
  banner.setText(QString(80, QLatin1Char('W')));
  banner.setTextDirection(tdRightToLeft);
  banner.setPixelJump(width + width / 2);
  banner.TimerTick();
}

// The colour the fill shows at column x: the fade near the edges, the font colour elsewhere.
QColor fillColourAt(int x, int width, int fade, QColor bg, QColor fg) {
  if (x < fade) return TALScrollingText::GradientColor(bg, fg, x + 1, fade);
  if (x >= width - fade) return TALScrollingText::GradientColor(bg, fg, width - x, fade);
  return fg;
}

}  // namespace

class ScrollingTextTest : public QObject {
  Q_OBJECT
 private slots:
  void valuesAtCreation() {
    TALScrollingText banner;
    QCOMPARE(banner.Text(), QStringLiteral("Text"));
    QCOMPARE(banner.Speed(), 20);
    QCOMPARE(banner.BackgroundColor(), QColor(Qt::black));
    QCOMPARE(banner.EdgeFadeWidth(), 10);
    QCOMPARE(banner.Layout(), tlCenter);
    QCOMPARE(banner.TextDirection(), tdLeftToRight);
    QCOMPARE(banner.PixelJump(), 1);
    QCOMPARE(banner.FontColor(), QColor(Qt::white));
    QVERIFY(banner.isEnabled());
    QCOMPARE(banner.size(), QSize(50, 30));
  }

  void gradientColor_data() {
    QTest::addColumn<QColor>("from");
    QTest::addColumn<QColor>("to");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QColor>("expected");
    const QColor black(0, 0, 0), white(255, 255, 255);
    QTest::newRow("first is From") << black << white << 1 << 10 << black;
    QTest::newRow("last is To") << black << white << 10 << 10 << white;
    QTest::newRow("second of ten") << black << white << 2 << 10 << QColor(28, 28, 28);
    QTest::newRow("fifth of ten") << black << white << 5 << 10 << QColor(113, 113, 113);
    QTest::newRow("half rounds up") << QColor(0, 0, 0) << QColor(3, 3, 3) << 2 << 3 << QColor(2, 2, 2);
    QTest::newRow("half rounds away from zero going down")
        << QColor(3, 3, 3) << QColor(0, 0, 0) << 2 << 3 << QColor(1, 1, 1);
    QTest::newRow("channels apart") << QColor(10, 200, 50) << QColor(250, 0, 50) << 3 << 5
                                    << QColor(130, 100, 50);
    QTest::newRow("count of one gives From") << QColor(9, 8, 7) << white << 1 << 1 << QColor(9, 8, 7);
  }

  void gradientColor() {
    QFETCH(QColor, from);
    QFETCH(QColor, to);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QColor, expected);
    QCOMPARE(TALScrollingText::GradientColor(from, to, index, count), expected);
  }

  void gradientColorRejectsIndex_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << 0 << 10 << "ColorIndex can't be less than 1 or greater than 10";
    QTest::newRow("negative") << -1 << 5 << "ColorIndex can't be less than 1 or greater than 5";
    QTest::newRow("past count") << 11 << 10 << "ColorIndex can't be less than 1 or greater than 10";
    QTest::newRow("count zero") << 1 << 0 << "ColorIndex can't be less than 1 or greater than 0";
  }

  void gradientColorRejectsIndex() {
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QString, message);
    try {
      TALScrollingText::GradientColor(Qt::black, Qt::white, index, count);
      QFAIL("no error raised");
    } catch (const std::invalid_argument& e) {
      QCOMPARE(QString::fromUtf8(e.what()), message);
    }
  }

  void edgeFadeOnScreen_data() {
    QTest::addColumn<int>("fade");
    QTest::newRow("no fade") << 0;
    QTest::newRow("fade 40") << 40;
  }

  void edgeFadeOnScreen() {
    QFETCH(int, fade);
    const QColor bg(Qt::black), fg(Qt::white);
    const int width = 200;
    TALScrollingText banner;
    banner.setEdgeFadeWidth(fade);
    fillWithText(banner, width);
    const QImage image = banner.grab().toImage();
    QCOMPARE(image.width(), width);

    // Every pixel is either background or the fill colour of its column.
    int leftTextColumns = 0, rightTextColumns = 0, outerTextPixels = 0;
    for (int x = 0; x < width; ++x) {
      const QColor fill = fillColourAt(x, width, fade, bg, fg);
      bool text = false;
      for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (c == bg) continue;
        if (c != fill)
          QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, expected %4 or background")
                               .arg(x).arg(y).arg(c.name(), fill.name())));
        text = true;
      }
      const int zone = qMax(fade, 4);
      if (text && x < zone) ++leftTextColumns;
      if (text && x >= width - zone) ++rightTextColumns;
      if (text && (x == 1 || x == width - 2)) ++outerTextPixels;
    }
    // The text reaches into both edge zones, so the check above saw the fade (or its absence).
    QVERIFY2(leftTextColumns >= qMax(fade, 4) / 3, qPrintable(QString::number(leftTextColumns)));
    QVERIFY2(rightTextColumns >= qMax(fade, 4) / 3, qPrintable(QString::number(rightTextColumns)));
    if (fade == 0) {
      // Without a fade the text keeps the full font colour up to the border.
      QVERIFY(outerTextPixels > 0);
    }
  }

  void keyColourDiffersFromBackgroundAndFont_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("font");
    QTest::addColumn<QColor>("key");
    const QColor red(Qt::red), green(Qt::green), blue(Qt::blue);
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << red;
    QTest::newRow("green background") << green << QColor(Qt::white) << red;
    QTest::newRow("green font") << QColor(Qt::black) << green << red;
    QTest::newRow("green on green") << green << green << red;
    QTest::newRow("red background") << red << QColor(Qt::white) << green;
    QTest::newRow("red background, green font") << red << green << blue;
    QTest::newRow("green background, red font") << green << red << blue;
  }

  void keyColourDiffersFromBackgroundAndFont() {
    QFETCH(QColor, background);
    QFETCH(QColor, font);
    QFETCH(QColor, key);
    QCOMPARE(TALScrollingText::KeyColor(background, font), key);
  }

  void textVisible_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("font");
    const QColor red(Qt::red), green(Qt::green);
    QTest::newRow("white on black") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("white on green") << green << QColor(Qt::white);
    QTest::newRow("green on black") << QColor(Qt::black) << green;
    QTest::newRow("green on red") << red << green;
    QTest::newRow("red on green") << green << red;
    QTest::newRow("white on red") << red << QColor(Qt::white);
  }

  void textVisible() {
    QFETCH(QColor, background);
    QFETCH(QColor, font);
    TALScrollingText banner;
    banner.setEdgeFadeWidth(0);
    banner.setBackgroundColor(background);
    banner.setFontColor(font);
    fillWithText(banner);
    const QImage image = banner.grab().toImage();
    int textPixels = 0, backgroundPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c == font) ++textPixels;
        else if (c == background) ++backgroundPixels;
        else QFAIL(qPrintable(QStringLiteral("stray colour %1").arg(c.name())));
      }
    }
    const int all = image.width() * image.height();
    // Text strokes take a fair share of the control, never all of it.
    QVERIFY2(textPixels > all / 20, qPrintable(QString::number(textPixels)));
    QVERIFY2(backgroundPixels > all / 5, qPrintable(QString::number(backgroundPixels)));
  }

  void layoutPlacesTheText_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("firstRowAtMost");
    QTest::addColumn<int>("lastRowAtLeast");
    // Control 60 high, glyphs about 15 high.
    QTest::newRow("top") << int(tlTop) << 10 << 0;
    QTest::newRow("center") << int(tlCenter) << 29 << 30;
    QTest::newRow("bottom") << int(tlBottom) << 59 << 49;
  }

  void layoutPlacesTheText() {
    QFETCH(int, layout);
    QFETCH(int, firstRowAtMost);
    QFETCH(int, lastRowAtLeast);
    TALScrollingText banner;
    banner.setEdgeFadeWidth(0);
    banner.setLayout(static_cast<TTextLayout>(layout));
    fillWithText(banner, 200, 60);
    const QImage image = banner.grab().toImage();
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == QColor(Qt::white)) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    }
    QVERIFY(first >= 0);
    QVERIFY2(first <= firstRowAtMost, qPrintable(QString::number(first)));
    QVERIFY2(last >= lastRowAtLeast, qPrintable(QString::number(last)));
    if (layout == tlTop) QVERIFY2(last < 30, qPrintable(QString::number(last)));
    if (layout == tlBottom) QVERIFY2(first > 30, qPrintable(QString::number(first)));
  }

  void leftToRightMovesAndWraps() {
    TALScrollingText banner;
    banner.setSpeed(3600000);
    banner.resize(100, 30);
    banner.setText(QStringLiteral("Hello"));
    banner.setTextDirection(tdRightToLeft);
    banner.setTextDirection(tdLeftToRight);
    const int start = banner.Offset();
    QVERIFY(start < -100);  // the strip is the text plus a control width on each side
    banner.setPixelJump(7);
    banner.TimerTick();
    QCOMPARE(banner.Offset(), start + 7);
    banner.setPixelJump(-start - 7);  // reaches 0 exactly
    banner.TimerTick();
    QCOMPARE(banner.Offset(), start);
  }

  void rightToLeftMovesAndWraps() {
    TALScrollingText banner;
    banner.setSpeed(3600000);
    banner.resize(100, 30);
    banner.setText(QStringLiteral("Hello"));
    banner.setTextDirection(tdRightToLeft);
    QCOMPARE(banner.Offset(), 0);
    banner.setPixelJump(5);
    banner.TimerTick();
    QCOMPARE(banner.Offset(), -5);
    banner.setPixelJump(100000);
    banner.TimerTick();
    QCOMPARE(banner.Offset(), 0);
  }

  void disabledDoesNotMove() {
    TALScrollingText banner;
    banner.setSpeed(3600000);
    banner.setTextDirection(tdRightToLeft);
    banner.setEnabled(false);
    banner.TimerTick();
    QCOMPARE(banner.Offset(), 0);
  }

  // The timer scrolls the text while it is shown, and rests while it is hidden.
  void timerScrollsEverySpeedMillisecondsWhileShown() {
    TALScrollingText banner;
    banner.setSpeed(1);
    banner.setTextDirection(tdRightToLeft);
    banner.show();
    QTRY_VERIFY_WITH_TIMEOUT(banner.Offset() < 0, 5000);
    banner.hide();
    const int offset = banner.Offset();
    QTest::qWait(20);
    QCOMPARE(banner.Offset(), offset);
  }
};

QV_QTEST_MAIN(ScrollingTextTest)
#include "alscrollingtext_test.moc"
