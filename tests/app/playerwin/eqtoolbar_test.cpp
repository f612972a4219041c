// The equalizer tool window: sliders and bands, presets through the file seams, the
// On/Off box, and the band editor acting on the equalizer at once.
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "app/media/eqinifile.h"
#include "app/playerwin/eqtoolbar.h"
#include "app/widgets/mlcheckbox.h"
#include "platform/audio/equalizerdialog.h"
#include "platform/audio/mmequalizer.h"
#include "tests/support/qtest_main.h"

namespace {

// Band i takes 100·(i+1) and 100·(i+2) as its first two values and a gain of -8 + gainStep·i,
// enabled. With n=16 and step 1, the gains run from -8 to 7.
std::vector<qv::TMMEQFilter> Bands(int n, float gainStep) {
  std::vector<qv::TMMEQFilter> bands;
  for (int i = 0; i < n; ++i) bands.push_back({100.f * (i + 1), 100.f * (i + 2), -8 + gainStep * i, true});
  return bands;
}

// QVERIFY returns from this helper only, so the calling test goes on.
void writeFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(text);
}

}  // namespace

// QtTest runs each private slot as a test and calls init() before each one.
class EqToolbarTest : public QObject {
  Q_OBJECT
 private slots:
  // Clears the recorded dialog expectations so one test's dialogs cannot satisfy another's.
  void init() { qv::test::dialogs().clear(); }

  void controlsAreNamed() {
    qv::TMMEqualizer eq;
    TEqToolbar bar(&eq);
    // Sixteen sliders are expected, named GSlider0 to GSlider15.
    for (int i = 0; i < 16; ++i) QVERIFY(bar.findChild<TGSlider*>(QString("GSlider%1").arg(i)));
    QCOMPARE(bar.findChild<QPushButton*>("FlatButton1")->text(), "Load");
    QCOMPARE(bar.findChild<QPushButton*>("FlatButton2")->text(), "Save");
    QCOMPARE(bar.findChild<TMLCheckBox*>("MLCheckBox1")->text(), "On/Off");
    QVERIFY(!bar.MLCheckBox1->isChecked());
  }

  void movingASliderChangesOnlyItsBand() {
    qv::TMMEqualizer eq;
    eq.setFilters(Bands(16, 1));
    TEqToolbar bar(&eq);
    // Calls the QSlider base setValue, whose integer units are tenths of a decibel, so 55 gives
    // 5.5.
    bar.GSlider[7]->QSlider::setValue(55);  // 5.5 dB, as the user's move
    const auto bands = eq.Filters();
    QCOMPARE(bands[7].Gain, 5.5f);
    const auto before = Bands(16, 1);
    for (int i = 0; i < 16; ++i)
      if (i != 7) QCOMPARE(bands[i], before[i]);
    // The slider changes only the gain; the band's f1 is kept.
    QCOMPARE(bands[7].f1, before[7].f1);
  }

  void presetRoundTripSetsTheSliders() {
    const QString file = qv::test::tempDir() + "p.ksq";
    qv::TMMEqualizer eq;
    eq.setFilters(Bands(16, 1));
    TEqToolbar bar(&eq);
    // The lambdas stand in for the file dialogs; the returned path is what gets saved or loaded.
    bar.ChooseSaveFile = [&] { return file; };
    bar.FlatButton2->click();
    qv::TMMEqualizer other;
    TEqToolbar bar2(&other);
    bar2.ChooseOpenFile = [&] { return file; };
    bar2.FlatButton1->click();
    QCOMPARE(other.Filters(), Bands(16, 1));
    // A loaded preset takes the preset's section name as its description.
    QCOMPARE(other.Description(), "EQ.KESTRAVAX");
    QCOMPARE(bar2.GSlider[0]->Value(), -8.0);
    QCOMPARE(bar2.GSlider[15]->Value(), 7.0);
    // A cancelled dialog does nothing.
    bar2.ChooseOpenFile = [] { return QString(); };
    // Emptying the filters means any load that did happen would show up in the count.
    other.setFilters({});
    bar2.FlatButton1->click();
    QCOMPARE(other.FilterCount(), 0);
  }

  void aPresetWithFewerBandsSetsOnlyTheirSliders() {
    const QString file = qv::test::tempDir() + "few.ksq";
    qv::TMMEqualizer source;
    source.setFilters(Bands(4, 2));
    // The preset has only 4 bands, with gains -8, -6, -4 and -2.
    qv::SaveToIniFile(source, file, qv::kEqPresetName);
    qv::TMMEqualizer eq;
    TEqToolbar bar(&eq);
    for (int i = 0; i < 16; ++i) {
      // The blocker keeps these setup moves from writing to the equalizer.
      const QSignalBlocker quiet(bar.GSlider[i]);
      bar.GSlider[i]->setValue(3.0);
    }
    bar.ChooseOpenFile = [&] { return file; };
    bar.FlatButton1->click();
    QCOMPARE(eq.FilterCount(), 4);
    for (int i = 0; i < 4; ++i) QCOMPARE(bar.GSlider[i]->Value(), double(-8 + 2 * i));
    for (int i = 4; i < 16; ++i) QCOMPARE(bar.GSlider[i]->Value(), 3.0);
    // A slider without a band does nothing.
    bar.GSlider[10]->QSlider::setValue(-40);
    QCOMPARE(eq.FilterCount(), 4);
    QCOMPARE(eq.Filters(), Bands(4, 2));
  }

  void aBadPresetIsReportedAndChangesNothing() {
    const QString file = qv::test::tempDir() + "bad.ksq";
    // The second band's gain cannot be read as a number.
    writeFile(file, "[EQ.KESTRAVAX]\nFFTLen=256\nBands=2\nBand0 Gain=1\nBand1 Gain=loud\n");
    qv::TMMEqualizer eq;
    eq.setFilters(Bands(16, 1));
    TEqToolbar bar(&eq);
    // Syncs the sliders with the 16 bands first, so the check at the end proves the failed load
    // left them alone.
    bar.SetSlidersFromBands();
    bar.ChooseOpenFile = [&] { return file; };
    // The dialog must mention the offending line. pending() of 0 afterwards shows that it was
    // shown.
    qv::test::dialogs().expectContaining("Band1 Gain=loud");
    bar.FlatButton1->click();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    QCOMPARE(eq.Filters(), Bands(16, 1));
    QCOMPARE(bar.GSlider[15]->Value(), 7.0);
  }

  void startUpTruncatesTowardZero() {
    qv::TMMEqualizer eq;
    eq.setFilters({{100, 200, -2.7f, true}, {200, 300, 3.9f, true}});
    TEqToolbar bar(&eq);
    // The true argument truncates toward zero: -2.7 gives -2 and 3.9 gives 3.
    bar.SetSlidersFromBands(true);
    QCOMPARE(bar.GSlider[0]->Value(), -2.0);
    QCOMPARE(bar.GSlider[1]->Value(), 3.0);
  }

  void onOffOpensAndClosesTheFilter() {
    qv::TMMEqualizer eq;
    TEqToolbar bar(&eq);
    // The widget must be shown for the simulated clicks. Point (2,2) is inside the box.
    bar.show();
    QTest::mouseClick(bar.MLCheckBox1, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(eq.isOpen());
    QTest::mouseClick(bar.MLCheckBox1, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!eq.isOpen());
  }

  void bandEditorActsAtOnce() {
    qv::TMMEqualizer eq;
    eq.setFilters(Bands(2, 1));
    qv::TMMEqualizerDialog dialog;
    dialog.Source = &eq;
    // Execute() blocks in the dialog's own event loop. The zero-delay timer runs the edits inside
    // that loop, and CloseButton ends it.
    QTimer::singleShot(0, &dialog, [&] {
      QCOMPARE(dialog.windowTitle(), "Equalizer Editor");
      QCOMPARE(dialog.BandTable->rowCount(), 2);
      // Column 2 holds the gain; the change reaches the equalizer without any apply step.
      dialog.BandTable->item(1, 2)->setText("4.5");
      QCOMPARE(eq.Filters()[1].Gain, 4.5f);
      dialog.BandTable->item(0, 3)->setCheckState(Qt::Unchecked);
      QVERIFY(!eq.Filters()[0].Enabled);
      // Column 0 is the first frequency value. Text that is not a number is replaced by the old
      // value.
      dialog.BandTable->item(0, 0)->setText("many");  // refused, put back
      QCOMPARE(dialog.BandTable->item(0, 0)->text(), "100");
      dialog.AddButton->click();
      QCOMPARE(eq.FilterCount(), 3);
      dialog.BandTable->setCurrentCell(0, 0);
      dialog.DeleteButton->click();
      QCOMPARE(eq.FilterCount(), 2);
      // findData selects the entry whose data is 4096, whatever its position in the box.
      dialog.FFTLengthBox->setCurrentIndex(dialog.FFTLengthBox->findData(4096));
      QCOMPARE(eq.FFTLength(), 4096);
      dialog.WindowBox->setCurrentIndex(3);
      QCOMPARE(int(eq.Window()), 3);
      dialog.CloseButton->click();
    });
    dialog.Execute();
  }
};

QV_QTEST_MAIN(EqToolbarTest)
#include "eqtoolbar_test.moc"
