#include "app/widgets/hkprogressbar.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <stdexcept>
#include <vector>

#include "tests/support/qtest_main.h"

class HKProgressBarTest : public QObject {
  Q_OBJECT
 private slots:
  // Text mode, a refresh on every call but the first: the text carries the position.
  void textModeShowsThePosition() {
    THKProgressBar runner;
    runner.InThread = false;
    runner.WaitTillFinish = true;
    runner.CanCancel = false;
    runner.UpdateTImes = 1;
    runner.TextString = "Item %d of the list";
    QStringList seen;
    bool ended = false, cancelledArg = true;
    runner.OnProcessItem = [&] {
      for (int i = 1; i <= 3; ++i) {
        runner.UpdateProgress(i, 0);
        seen << runner.Form()->lblText->text();
      }
      QVERIFY(!runner.Form()->btnCancel->isVisible());
      QVERIFY(!runner.Form()->bar->isVisible());
      QCOMPARE(runner.Form()->height(), 104 - 23);
      QVERIFY(runner.Form()->isModal());
    };
    runner.OnEnd = [&](bool cancelled) {
      ended = true;
      cancelledArg = cancelled;
    };
    runner.Execute(false);
    QCOMPARE(seen, QStringList({"Item %d of the list", "Item 2 of the list", "Item 3 of the list"}));
    QVERIFY(ended);
    QVERIFY(!cancelledArg);
    QVERIFY(!runner.Form());
  }

  void percentageMode() {
    struct Case {
      int position, max;
      const char* label;
      int barMax, barValue;
    } cases[] = {{1, 3, "33%", 3, 1}, {2, 3, "66%", 3, 2}, {5, 0, "100%", 1, 1}};
    for (const Case& c : cases) {
      THKProgressBar runner;
      runner.InThread = false;
      runner.UpdateTImes = 0;  // refresh on the first call
      QString label;
      int barMax = -1, barValue = -1;
      runner.OnProcessItem = [&] {
        runner.UpdateProgress(c.position, c.max);
        label = runner.Form()->lblProg->text();
        barMax = runner.Form()->bar->maximum();
        barValue = runner.Form()->bar->value();
      };
      runner.Execute(true);
      QCOMPARE(label, QString(c.label));
      QCOMPARE(barMax, c.barMax);
      QCOMPARE(barValue, c.barValue);
    }
  }

  // A path or any text with a stray "%" is shown as it stands, never taken as a format.
  void textIsNeverInterpretedAsAFormat() {
    const std::pair<const char*, const char*> cases[] = {
        {"Analyzing %d files", "Analyzing 7 files"},
        {"%5d|", "    7|"},
        {"%-3d|", "7  |"},
        {"%.3d", "007"},
        {"100%% of %d", "100% of 7"},
        {"/music/100%s/%n%x.mp3", "/music/100%s/%n%x.mp3"},
        {"50% done", "50% done"},
        {"%d and %d", "%d and %d"},
        {"no field", "no field"},
        {"trailing %", "trailing %"},
    };
    for (auto [pattern, shown] : cases) QCOMPARE(THKProgressBar::FormatText(pattern, 7), QString(shown));
  }

  void withoutWorkNothingHappens() {
    THKProgressBar runner;
    bool ended = false;
    runner.OnEnd = [&](bool) { ended = true; };
    runner.Execute(true);
    QVERIFY(!runner.Form());
    QVERIFY(!ended);
  }

  // While the work runs the progress window holds every other window (it is the modal
  // one); the work's error still ends the run and reaches the caller.
  void errorOfTheWorkReachesTheCaller() {
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    THKProgressBar runner;
    runner.InThread = false;
    runner.WaitTillFinish = true;
    bool heldMeanwhile = false, ended = false;
    runner.OnProcessItem = [&] {
      heldMeanwhile = QApplication::activeModalWidget() == runner.Form();
      throw std::runtime_error("disk full");
    };
    runner.OnEnd = [&](bool) { ended = true; };
    bool thrown = false;
    try {
      runner.Execute(true);
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    QVERIFY(thrown);
    QVERIFY(ended);
    QVERIFY(heldMeanwhile);
    QVERIFY(mainWindow.isEnabled());
    QVERIFY(!QApplication::activeModalWidget());
  }

  // A dialog of the main window shown by the work or by the end of every run is usable,
  // the second run's as much as the first's.
  void dialogsOfTheMainWindowStayUsable() {
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QWidget inner(&mainWindow);  // a hidden component of the window, like the burn layout
    QDialog dialog(&inner);
    THKProgressBar runner;
    runner.InThread = false;
    runner.WaitTillFinish = true;
    std::vector<bool> usable;
    auto look = [&] {
      dialog.show();
      usable.push_back(dialog.isEnabled() && mainWindow.isEnabled());
      dialog.hide();
    };
    runner.OnProcessItem = look;
    runner.OnEnd = [&](bool) { look(); };
    runner.Execute(false);
    runner.Execute(false);
    QCOMPARE(usable, std::vector<bool>(4, true));
  }

  void cancelIsReportedAtTheEnd() {
    THKProgressBar runner;
    runner.InThread = false;
    bool cancelledArg = false;
    runner.OnProcessItem = [&] {
      runner.Form()->btnCancel->click();
      runner.UpdateProgress(1, 2);
      QVERIFY(runner.CancelRequested());
    };
    runner.OnEnd = [&](bool cancelled) { cancelledArg = cancelled; };
    runner.Execute(true);
    QVERIFY(cancelledArg);
  }

  void placement() {
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    struct Case {
      TFormPosition position;
      QPoint at;
    } cases[] = {
        {TFormPosition::fpTopLeft, {5, 5}},
        {TFormPosition::fpTopRight, {s.width() - 274 - 5, 5}},
        {TFormPosition::fpBottomRight, {s.width() - 274 - 5, s.height() - 104 - 5}},
        {TFormPosition::fpBottomLeft, {5, s.height() - 104 - 5}},
        {TFormPosition::fpCenter, {(s.width() - 274) / 2, (s.height() - 104) / 2}},
    };
    for (const Case& c : cases) {
      THKProgressBar runner;
      runner.InThread = false;
      runner.FormPosition = c.position;
      QPoint at;
      runner.OnProcessItem = [&] { at = runner.Form()->pos(); };
      runner.Execute(false);
      QCOMPARE(at, c.at);
    }
  }

  // On a worker thread the display changes reach the window on the GUI thread, and the
  // end comes there too.
  void workerThreadRun() {
    THKProgressBar runner;
    runner.InThread = true;
    runner.WaitTillFinish = true;
    runner.UpdateTImes = 1;
    std::thread::id workThread;
    std::thread::id endThread;
    runner.OnProcessItem = [&] {
      workThread = std::this_thread::get_id();
      for (int i = 0; i <= 50; ++i) runner.UpdateProgress(i, 50);
    };
    runner.OnEnd = [&](bool) { endThread = std::this_thread::get_id(); };
    runner.Execute(true);  // returns when the work has ended
    QVERIFY(workThread != std::this_thread::get_id());
    QVERIFY(endThread == std::this_thread::get_id());
    QVERIFY(!runner.Running());
  }
};

QV_QTEST_MAIN(HKProgressBarTest)
#include "hkprogressbar_test.moc"
