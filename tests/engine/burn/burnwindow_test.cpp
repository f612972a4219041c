// Burns through the real windows, headless: the layout window, its drive selector and
// the job window, against a virtual recorder. The owner of a running burn is destroyed
// mid-burn, drives that stay "not ready" are given up on from either window, and the
// program keeps processing events all the while.
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <thread>

#include "engine/scsi/mmc.h"
#include "engine/scsi/scsiexec.h"
#include "engine/ui/driveselector.h"
#include "engine/ui/layoutlistview.h"
#include "engine/ui/statusform.h"
#include "engine/ui/visualcueburner.h"
#include "engine/ui/visualcueform.h"
#include "platform/dialogs/qtdialogs.h"
#include "tests/engine/burn/burntracks.h"
#include "tests/engine/burn/jobwindow.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/support/qtest_main.h"
#include "tests/support/stepper.h"

#if defined(__SANITIZE_THREAD__)
#define QV_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_UNDER_TSAN 1
#endif
#endif

using namespace qv::test;

namespace {

constexpr int kTracksSectors = 3000;

// Clicks outside the caller's slot: a click that opens a loop (OK starts the burn) must
// not hold up the timer that steps the test, which Qt does not fire again until its
// slot returns.
void clickLater(QPushButton* button) {
  QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// Threads of this process besides Qt's own thread pool, which grows as Qt likes.
int threadCount() {
  int count = 0;
  for (const QString& t : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(QStringLiteral("/proc/self/task/%1/comm").arg(t));
    if (!f.open(QIODevice::ReadOnly) || !f.readAll().startsWith("Thread (pooled)")) ++count;
  }
  return count;
}


}  // namespace

class BurnWindowTest : public QObject {
  Q_OBJECT

  QString root;
  QString pcm;
  std::shared_ptr<qv::aspi::VirtualRecorder> recorder;
  std::unique_ptr<TStatusForm> jobWindow;

  // Shows a layout window holding the long track.
  TVisualCueForm* makeLayoutWindow() {
    auto* form = new TVisualCueForm;
    form->show();
    if (form->VisualCueBurner->AddFile(pcm)) qFatal("the track was refused");
    return form;
  }
  static TDriveSelectorForm* selectorOf(TVisualCueForm* form) { return form->VisualCueBurner->DriveSelector; }
  // A drive "not ready" for longer than any test runs.
  static constexpr int kNeverReady = 1000000;
  // The job has met the drive not ready twice since kNeverReady was set: it is waiting
  // for it, retrying.
  bool askedAgain() const { return recorder->pendingNotReady() <= kNeverReady - 2; }
  // Starts the layout's burn from the event loop; `returned` is set once Burn returns
  // (Burn runs the drive selector's modal loop meanwhile).
  static void burnLater(TVisualCueForm* form, bool& returned) {
    QTimer::singleShot(0, form, [form, &returned] {
      form->VisualCueBurner->Burn();
      returned = true;
    });
  }

 private slots:
  void initTestCase() {
    root = tempDir();
    recorder = makeRecorder(root + "vr", "[identity]\nproduct=WINDOW RECORDER\n");
    QVERIFY(recorder);
    discover({recorder});
    QCOMPARE(RecorderList.Count(), 1);
    pcm = root + "long.pcm";
    QVERIFY(writeFile(pcm, patternBytes(3, int64_t(kTracksSectors) * 2352)));
    jobWindow = installJobWindow();
  }
  void cleanupTestCase() {
    removeJobWindow(jobWindow);
  }
  void init() {
    recorder->setSlowWriting(0);
    recorder->injectNotReady(0);
    QString error;
    QVERIFY2(recorder->insertBlank(80, &error), qPrintable(error));
  }
  void cleanup() {
    closeJobWindow(*jobWindow);
    QCOMPARE(dialogs().pending(), size_t(0));
    dialogs().clear();
  }

  void jobWindowBlocksTheOtherWindowsWhileItRuns() {
    QCOMPARE(jobWindow->windowModality(), Qt::ApplicationModal);
  }

  void ownerDestroyedMidBurnReturnsAndTheRecorderBurnsAgain() {
    const int threadsBefore = threadCount();
    QPointer<TVisualCueForm> owner = makeLayoutWindow();
    // Slow enough that the burn is still writing when its owner goes.
    recorder->setSlowWriting(4);
    bool burnReturned = false;
    int state = 0;
    bool jobWindowShown = false, selectorHidden = false;
    Stepper driver([&] {
      if (state == 0 && selectorOf(owner) && selectorOf(owner)->isVisible()) {
        clickLater(selectorOf(owner)->OKButton);
        state = 1;
      } else if (state == 1 && jobWindow->totalprogressbar->value() > 0) {
        jobWindowShown = jobWindow->isVisible();
        selectorHidden = !selectorOf(owner)->isVisible();
        delete owner.data();
        state = 2;
        return true;
      }
      return false;
    });
    burnLater(owner, burnReturned);
    QTRY_VERIFY_WITH_TIMEOUT(burnReturned, 60000);
    QVERIFY2(state == 2, qPrintable(jobWindow->debug->toPlainText()));
    QVERIFY(jobWindowShown);
    QVERIFY(selectorHidden);
    QVERIFY(owner.isNull());
    // Every thread of the job has been joined, and the job window may close.
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, 60000);
    QVERIFY2(jobWindow->CanClose.IsSet(), qPrintable(jobWindow->debug->toPlainText()));
    QVERIFY(jobWindow->Cancelled.IsSet());
    QVERIFY(jobWindow->debug->toPlainText().endsWith(QStringLiteral("Recording cancelled")));
    jobWindow->close();
    QVERIFY(!jobWindow->isVisible());

    // The same recorder burns the next layout to the end.
    recorder->setSlowWriting(0);
    QString error;
    QVERIFY2(recorder->insertBlank(80, &error), qPrintable(error));
    QPointer<TVisualCueForm> second = makeLayoutWindow();
    burnReturned = false;
    state = 0;
    Stepper again([&] {
      if (state == 0 && selectorOf(second) && selectorOf(second)->isVisible()) {
        clickLater(selectorOf(second)->OKButton);
        state = 1;
        return true;
      }
      return false;
    });
    burnLater(second, burnReturned);
    QTRY_VERIFY_WITH_TIMEOUT(burnReturned, 60000);
    QVERIFY(jobWindow->debug->toPlainText().endsWith(QStringLiteral("Recording complete")));
    // The bars show what was written; nothing is left in the write cache.
    QCOMPARE(jobWindow->totalprogressbar->value(), 100);
    QCOMPARE(jobWindow->bufferprogressbar->value(), 0);
    const auto disc = recorder->disc();
    QVERIFY(disc);
    QCOMPARE(disc->status, qv::aspi::VirtualDisc::Status::Complete);
    QCOMPARE(disc->leadOut(), kTracksSectors);
    jobWindow->close();
    delete second.data();
  }

  // Whichever way a burn ends, the job window's captions say so, as its log does; its OK
  // then closes it onto the layout window, which holds the same layout.
  void jobWindowSaysHowTheBurnEnded() {
    struct Case {
      const char* name;
      bool blank;  // else the disc the case before finished stays in the recorder
      bool cancel;
      const char* endLine;
      const char* operation;
      const char* engineStatus;
    };
    const Case cases[] = {
        {"done", true, false, "Recording complete", "[Done]", "Engine-Status-OK-1,90^"},
        {"failed on a finished disc", false, false, "Recording aborted due to error", "[Failed]",
         "Engine-Status-Failed-1,90^"},
        {"cancelled", true, true, "Recording cancelled", "[Cancelled]", "Engine-Status-Cancelled-1,90^"},
    };
    for (const Case& c : cases) {
      QString error;
      if (c.blank) QVERIFY2(recorder->insertBlank(80, &error), qPrintable(error));
      // Slow enough that the Cancel comes while the burn writes.
      recorder->setSlowWriting(c.cancel ? 4 : 0);
      QPointer<TVisualCueForm> owner = makeLayoutWindow();
      QVERIFY(QTest::qWaitForWindowActive(owner));
      bool burnReturned = false;
      int state = 0;
      QString operationWhileRunning;
      Stepper driver([&] {
        TDriveSelectorForm* selector = selectorOf(owner);
        if (state == 0 && selector && selector->isVisible()) {
          clickLater(selector->OKButton);
          state = 1;
          return !c.cancel;
        }
        if (state == 1 && jobWindow->totalprogressbar->value() > 0) {
          operationWhileRunning = jobWindow->Operation->text();
          dialogs().expect(QStringLiteral("Are you sure you want to cancel?"), qv::MsgResult::Yes);
          QTest::mouseClick(jobWindow->CancelBtn, Qt::LeftButton);
          state = 2;
          return true;
        }
        return false;
      });
      burnLater(owner, burnReturned);
      QTRY_VERIFY_WITH_TIMEOUT(burnReturned, 60000);
      const QString log = jobWindow->debug->toPlainText();
      QVERIFY2(log.split(QLatin1Char('\n')).contains(QString::fromLatin1(c.endLine)), qPrintable(c.name + ("\n" + log)));
      if (c.cancel) QCOMPARE(operationWhileRunning, QStringLiteral("[Burning]"));
      QVERIFY(jobWindow->isVisible());
      QVERIFY(QTest::qWaitForWindowActive(jobWindow.get()));
      QCOMPARE(jobWindow->Operation->text(), QString::fromLatin1(c.operation));
      QCOMPARE(jobWindow->TrackProgress->text(), QStringLiteral("Track Progress"));
      QCOMPARE(jobWindow->Label1->text(), QString::fromLatin1(c.engineStatus));
      QVERIFY(jobWindow->OKButton->isVisible());
      QVERIFY(!jobWindow->CancelBtn->isVisible());
      QTest::mouseClick(jobWindow->OKButton, Qt::LeftButton);
      QVERIFY(!jobWindow->isVisible());
      QVERIFY(owner->isVisible());
      QVERIFY(owner->isEnabled());
      QCOMPARE(owner->VisualCueBurner->LayoutListView->Model().Count(), 1);
      delete owner.data();
    }
  }

  // The drive never becomes ready: the job waits for it on a worker while the drive
  // selector, still up, answers the window thread's timer and takes the Cancel.
  void notReadyDriveIsGivenUpFromTheDriveSelector() {
    recorder->injectNotReady(kNeverReady);
    QPointer<TVisualCueForm> owner = makeLayoutWindow();
    bool burnReturned = false;
    int state = 0;
    bool stillWaiting = false;
    Stepper driver([&] {
      TDriveSelectorForm* selector = selectorOf(owner);
      if (state == 0 && selector && selector->isVisible()) {
        clickLater(selector->OKButton);
        state = 1;
      } else if (state == 1 && askedAgain()) {
        // Still waiting for the drive, and the dialog still answers.
        stillWaiting = selector->Job() && selector->Job()->Preparing() && selector->isVisible();
        QTest::mouseClick(selector->CancelButton, Qt::LeftButton);
        state = 2;
        return true;
      }
      return false;
    });
    burnLater(owner, burnReturned);
    QTRY_VERIFY_WITH_TIMEOUT(burnReturned, 60000);
    QCOMPARE(state, 2);
    QVERIFY(stillWaiting);
    QVERIFY(!selectorOf(owner)->isVisible());
    QCOMPARE(selectorOf(owner)->Job()->Outcome(), qv::TBurnJob::StartResult::Cancelled);
    QVERIFY(!jobWindow->isVisible());  // the job never began
    QVERIFY(recorder->journalLines().filter(QStringLiteral("WRITE")).isEmpty());
    delete owner.data();
  }

  void notReadyDriveIsGivenUpFromTheJobWindow() {
    QPointer<TVisualCueForm> owner = makeLayoutWindow();
    bool burnReturned = false;
    int state = 0;
    Stepper driver([&] {
      TDriveSelectorForm* selector = selectorOf(owner);
      if (state == 0 && selector && selector->isVisible()) {
        // The disc is ready; the drive then stays busy with SET CD SPEED and SEND OPC.
        const auto showJob = selector->ShowJobWindow;
        selector->ShowJobWindow = [this, showJob](QWidget* hidden) {
          recorder->injectNotReady(kNeverReady);
          showJob(hidden);
        };
        clickLater(selector->OKButton);
        state = 1;
      } else if (state == 1 && jobWindow->isVisible() && askedAgain()) {
        dialogs().expect(QStringLiteral("Are you sure you want to cancel?"), qv::MsgResult::Yes);
        QTest::mouseClick(jobWindow->CancelBtn, Qt::LeftButton);
        // The recorder answers again, so that the eject after the cancel goes through.
        recorder->injectNotReady(0);
        state = 2;
        return true;
      }
      return false;
    });
    burnLater(owner, burnReturned);
    QTRY_VERIFY_WITH_TIMEOUT(burnReturned, 60000);
    QCOMPARE(state, 2);
    const QStringList log = jobWindow->debug->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(log.last(), QStringLiteral("Recording cancelled"));
    QVERIFY(!log.contains(QStringLiteral("Thread1: Executing (Cache enabled)")));
    QVERIFY(jobWindow->CanClose.IsSet());
    QVERIFY(recorder->journalLines().filter(QStringLiteral("WRITE")).isEmpty());
    jobWindow->close();
    delete owner.data();
  }

  void workerTimeOutBoxNeverHoldsItsWorker() {
#ifdef QV_UNDER_TSAN
    // A real box reaches the GUI thread through Qt's own event queue, whose locks the
    // thread checker cannot see.
    QSKIP("real boxes are not checked for races");
#endif
    // Real boxes, and a drive that is never ready: the retry loop runs out at once.
    qv::QtDialogs real;
    qv::Dialogs::install(&real);
    const auto previousSleep = qv::scsi::setSleepFunction([](int) {});
    recorder->injectNotReady(kNeverReady);
    std::thread worker([] {
      TestUnitReady(RecorderList.Objects(0)->HostAdapter, RecorderList.Objects(0)->Target);
    });
    // Joined without the GUI thread turning once: the worker waited for nobody.
    worker.join();
    recorder->injectNotReady(0);
    qv::scsi::setSleepFunction(previousSleep);
    qv::Dialogs::install(&dialogs());
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = [] {
                               for (QWidget* w : QApplication::topLevelWidgets())
                                 if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
                               return static_cast<QMessageBox*>(nullptr);
                             }()) != nullptr,
                             5000);
    QCOMPARE(box->text(), QStringLiteral("Operation has timed out"));
    box->close();
  }
};

QV_QTEST_MAIN(BurnWindowTest)
#include "burnwindow_test.moc"
