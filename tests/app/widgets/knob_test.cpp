// The knob as a screen reader meets it: a dial with its value and scale, which the
// reader may set; a value set so is a turn, kept inside the scale.
#include <QAccessible>
#include <QSignalSpy>

#include "app/widgets/knob.h"
#include "tests/support/qtest_main.h"

class KnobReaderTest : public QObject {
  Q_OBJECT

 private slots:
  void readerSeesADialAndTurnsIt() {
    TKnob knob;
    knob.setScaleMinValue(0);
    knob.setScaleMaxValue(20768);
    knob.setKnobValue(10384);
    QSignalSpy turns(&knob, &TKnob::OnTurn);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&knob);
    QCOMPARE(reader->role(), QAccessible::Dial);
    QCOMPARE(reader->text(QAccessible::Value), QStringLiteral("10384"));
    QAccessibleValueInterface* value = reader->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toDouble(), 0.0);
    QCOMPARE(value->maximumValue().toDouble(), 20768.0);
    QCOMPARE(value->currentValue().toDouble(), 10384.0);
    value->setCurrentValue(5000);
    QCOMPARE(turns.count(), 1);
    QCOMPARE(knob.KnobValue(), 5000.0);
    // Past the scale the knob stops at its end.
    value->setCurrentValue(99999);
    QCOMPARE(knob.KnobValue(), 20768.0);
    // The panning scale runs through zero.
    knob.setScaleMinValue(-32768);
    knob.setScaleMaxValue(32768);
    QCOMPARE(value->minimumValue().toDouble(), -32768.0);
    value->setCurrentValue(-100);
    QCOMPARE(knob.KnobValue(), -100.0);
  }
};

QV_QTEST_MAIN(KnobReaderTest)
#include "knob_test.moc"
