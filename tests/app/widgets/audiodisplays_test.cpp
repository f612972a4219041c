// The knob and the meter and spectrum displays.
#include <QSignalSpy>
#include <QWheelEvent>

#include "app/widgets/knob.h"
#include "app/widgets/mmlevel.h"
#include "app/widgets/mmspectrum.h"
#include "platform/audio/levelanalyzer.h"
#include "platform/audio/spectrumanalyzer.h"
#include "tests/support/qtest_main.h"

class AudioDisplaysTest : public QObject {
  Q_OBJECT
 private slots:
  void knobKeepsSetValuesAndTurnsInsideItsScale() {
    TKnob knob;
    knob.setScaleMinValue(0);
    knob.setScaleMaxValue(20768);
    knob.setKnobValue(30000);  // as set
    QCOMPARE(knob.KnobValue(), 30000.0);
    QSignalSpy turns(&knob, &TKnob::OnTurn);
    knob.turn(1);
    QCOMPARE(knob.KnobValue(), 20768.0);
    QCOMPARE(turns.count(), 1);
    knob.setKnobValue(0);
    knob.turn(-5);  // already at the bottom: no turn
    QCOMPARE(turns.count(), 1);
    QTest::keyClick(&knob, Qt::Key_Up);
    QCOMPARE(knob.KnobValue(), 207.68);
    QCOMPARE(turns.count(), 2);
  }

  void knobDoubleClickAndEnter() {
    TKnob knob;
    knob.show();
    QSignalSpy dbl(&knob, &TKnob::OnDblClick), enter(&knob, &TKnob::OnEnter);
    QTest::mouseDClick(&knob, Qt::LeftButton);
    QCOMPARE(dbl.count(), 1);
    knob.setFocus();
    QTRY_COMPARE(enter.count(), 1);
  }

  void levelRepaintsWhenFed() {
    qv::LevelAnalyzer analyzer;
    analyzer.Enabled = true;
    analyzer.LogAmp = false;
    analyzer.Decay = qv::DecayMode::None;
    TMMLevel level;
    level.resize(10, 100);
    level.setAnalyzer(&analyzer);
    level.show();
    const float frames[4] = {0.5f, -0.5f, 0.25f, 0.1f};
    analyzer.feed(frames, 2, 44100);
    QCOMPARE(analyzer.Level(), 0.5);
    const QImage image = level.grab().toImage();
    QVERIFY(image.pixelColor(5, 90) != QColor(Qt::black));  // the lower half is lit
    QCOMPARE(image.pixelColor(5, 20), QColor(Qt::black));
  }

  void spectrumDrawsEveryKind() {
    qv::SpectrumAnalyzer analyzer;
    analyzer.Enabled = true;
    std::vector<float> tone(512);
    for (int i = 0; i < 256; ++i) tone[2 * i] = tone[2 * i + 1] = float(std::sin(2 * M_PI * 4000 * i / 44100.0));
    analyzer.feed(tone.data(), 256, 44100);
    TMMSpectrum spectrum;
    spectrum.resize(128, 40);
    spectrum.setAnalyzer(&analyzer);
    for (int kind = 0; kind <= 5; ++kind) {
      analyzer.Kind = qv::SpectrumKind(kind);
      const QImage image = spectrum.grab().toImage();
      bool lit = false;
      for (int x = 0; x < image.width() && !lit; ++x)
        for (int y = 0; y < image.height() && !lit; ++y) lit = image.pixelColor(x, y) != QColor(Qt::black);
      QVERIFY2(lit, qPrintable(QString::number(kind)));
    }
    analyzer.Enabled = false;
    const QImage off = spectrum.grab().toImage();
    QCOMPARE(off.pixelColor(64, 39), QColor(Qt::black));
  }

  // A reading that moves nothing by a pixel paints nothing; a hidden display's analyser
  // takes no readings.
  void displaysRepaintOnlyChangesAndRestWhileHidden() {
    qv::LevelAnalyzer meter;
    meter.Enabled = true;
    meter.LogAmp = false;
    meter.Decay = qv::DecayMode::None;
    TMMLevel level;
    level.resize(10, 100);
    level.setAnalyzer(&meter);
    level.show();
    QVERIFY(QTest::qWaitForWindowExposed(&level));
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f}, more[4] = {0.8f, 0.8f, 0.8f, 0.8f};
    meter.feed(half, 2, 44100);
    QTRY_VERIFY(level.paints() > 0);
    QTest::qWait(50);
    const int paints = level.paints();
    for (int i = 0; i < 3; ++i) meter.feed(half, 2, 44100);
    QTest::qWait(50);
    QCOMPARE(level.paints(), paints);
    meter.feed(more, 2, 44100);
    QTRY_VERIFY(level.paints() > paints);
    QVERIFY(meter.displayEnabled());
    level.hide();
    QVERIFY(!meter.displayEnabled());
    level.show();
    QVERIFY(meter.displayEnabled());

    qv::SpectrumAnalyzer analyzer;
    analyzer.Enabled = true;
    analyzer.Decay = qv::DecayMode::None;
    std::vector<float> tone(512);
    for (int i = 0; i < 256; ++i) tone[2 * i] = tone[2 * i + 1] = float(std::sin(2 * M_PI * 4000 * i / 44100.0));
    TMMSpectrum spectrum;
    spectrum.resize(128, 40);
    spectrum.setAnalyzer(&analyzer);
    spectrum.show();
    QVERIFY(QTest::qWaitForWindowExposed(&spectrum));
    analyzer.feed(tone.data(), 256, 44100);
    QTRY_VERIFY(spectrum.paints() > 0);
    QTest::qWait(50);
    const int drawn = spectrum.paints();
    analyzer.feed(tone.data(), 256, 44100);
    QTest::qWait(50);
    QCOMPARE(spectrum.paints(), drawn);
    std::fill(tone.begin(), tone.end(), 0.f);
    analyzer.feed(tone.data(), 256, 44100);
    QTRY_VERIFY(spectrum.paints() > drawn);
    spectrum.hide();
    QVERIFY(!analyzer.displayEnabled());
  }

  // The look: the meter's colour points and segments, the spectrum in stereo (left above
  // right) and its grid.
  void displaysDrawTheirLook() {
    qv::LevelAnalyzer meter;
    meter.Enabled = true;
    meter.LogAmp = false;
    meter.Decay = qv::DecayMode::None;
    meter.Point1 = 10;
    meter.Point2 = 20;
    meter.ActiveDoted = true;
    TMMLevel level;
    level.resize(10, 99);
    level.setAnalyzer(&meter);
    const float full[2] = {1.f, 1.f};
    meter.feed(full, 1, 44100);
    QImage image = level.grab().toImage();
    QCOMPARE(image.pixelColor(5, 97), QColor(Qt::green));   // the bottom tenth
    QCOMPARE(image.pixelColor(5, 83), QColor(Qt::yellow));  // 15 %
    QCOMPARE(image.pixelColor(5, 49), QColor(Qt::red));     // a half
    int dark = 0;
    for (int y = 3; y < 99; ++y) dark += image.pixelColor(5, y) == QColor(Qt::black);
    QVERIFY(dark >= 30);  // one row in three between the segments

    qv::SpectrumAnalyzer analyzer;
    analyzer.Enabled = true;
    analyzer.Mode = qv::SpectrumMode::Stereo;
    analyzer.Kind = qv::SpectrumKind::Bars;
    analyzer.LogAmp = false;
    std::vector<float> tone(512);
    for (int i = 0; i < 256; ++i) tone[2 * i] = float(std::sin(2 * M_PI * 8 * i / 256));  // left only, bin 8
    analyzer.feed(tone.data(), 256, 44100);
    TMMSpectrum spectrum;
    spectrum.resize(160, 80);
    spectrum.setAnalyzer(&analyzer);
    image = spectrum.grab().toImage();
    // Bin 8 of 128 lies in the second of sixteen bars (x 10 to 20): lit above, dark below.
    QVERIFY(image.pixelColor(15, 39) != QColor(Qt::black));
    QCOMPARE(image.pixelColor(15, 79), QColor(Qt::black));
    analyzer.Mode = qv::SpectrumMode::Mono;
    analyzer.DrawGrid = true;
    analyzer.clear();
    image = spectrum.grab().toImage();
    QCOMPARE(image.pixelColor(80, 20), QColor(60, 60, 60));  // a quarter down
  }
};

QV_QTEST_MAIN(AudioDisplaysTest)
#include "audiodisplays_test.moc"
