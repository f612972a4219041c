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
};

QV_QTEST_MAIN(AudioDisplaysTest)
#include "audiodisplays_test.moc"
