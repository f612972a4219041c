// The job window, headless: what a job's threads show in it, when it may close, the
// cancel question, the hidden write-cache gauge and the reset for the next job.
#include "engine/ui/statusform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "engine/record/enginethread.h"
#include "platform/desktop/screensaver.h"
#include "platform/paths/apptitle.h"
#include "tests/support/qtest_main.h"

namespace {

// A worker that reports the way the engine's writers do, through the window.
class ReportingWorker : public qv::EngineThread {
 public:
  using EngineThread::EngineThread;
  ~ReportingWorker() override { Wait(); }

 protected:
  void Execute() override {
    Status.AddLogLine(QStringLiteral("Thread2: Executing"));
    Status.SetCaption(qv::JobCaption::TrackProgress, QStringLiteral("Saving Track 3 Image"));
    Status.SetProgress(qv::JobBar::Track, 30);
    Status.SetProgress(qv::JobBar::Total, 40);
    Status.SetProgress(qv::JobBar::WriteCache, 50);
    Status.SetApplicationTitle(QStringLiteral("Burn [40%]"));
    Status.AddLogLine(QStringLiteral("Thread2: Synchronizing Cache"));
  }
};

// The desktop's screen-saver service as the job window sees it, recorded.
class SpyScreenSaver : public qv::ScreenSaverControl {
 public:
  QStringList calls;
  bool held = false;
  void Inhibit(const QString& reason) override {
    if (held) return;
    held = true;
    calls << QStringLiteral("Inhibit ") + reason;
  }
  void Release() override {
    if (!held) return;
    held = false;
    calls << QStringLiteral("Release");
  }
  bool Held() const override { return held; }
};

}  // namespace

class StatusFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TStatusForm> form;
  SpyScreenSaver screenSaver;

  template <typename T>
  T* control(const char* name) {
    T* found = form->findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control %s", name);
    return found;
  }
  // Runs a job to its end as an end handler would: AllowClose, then close.
  void finishJob() {
    form->AllowClose();
    QVERIFY(form->close());
  }

 private slots:
  void init() {
    qv::ApplicationTitle::set(QStringLiteral("MP3 Quorvane 2.7 QV Edition"));
    screenSaver.calls.clear();
    screenSaver.held = false;
    qv::ScreenSaverControl::SetInstance(&screenSaver);
    form = std::make_unique<TStatusForm>();
  }
  void cleanup() {
    form->CanClose.Set();
    form.reset();
    QVERIFY(!screenSaver.held);  // whatever the test did, nothing is left held
    qv::ScreenSaverControl::SetInstance(nullptr);
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    qv::test::dialogs().clear();
  }

  void controlsCarryTheirNamesAndTexts() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Kestrava Digital CD Mastering"));
    QCOMPARE(control<QLabel>("Operation")->text(), QStringLiteral("[Operation]"));
    QCOMPARE(control<QLabel>("TrackProgress")->text(), QStringLiteral("Track Progress"));
    QCOMPARE(control<QLabel>("TotalProgress")->text(), QStringLiteral("Total Progress"));
    QCOMPARE(control<QLabel>("WriteCacheText")->text(), QStringLiteral("Write Cache"));
    for (const char* bar : {"trackprogressbar", "totalprogressbar", "bufferprogressbar"}) {
      QCOMPARE(control<QProgressBar>(bar)->minimum(), 0);
      QCOMPARE(control<QProgressBar>(bar)->maximum(), 100);
    }
    auto* log = control<QPlainTextEdit>("debug");
    QVERIFY(log->isReadOnly());
    QCOMPARE(log->palette().color(QPalette::Base), QColor(0xE8E8E8));
    QCOMPARE(control<QPushButton>("CopyBtn")->text(), QStringLiteral("Copy to Clipboard"));
    QCOMPARE(control<QPushButton>("CancelBtn")->text(), QStringLiteral("Cancel"));
    QCOMPARE(control<QPushButton>("OKButton")->text(), QStringLiteral("OK"));
    QVERIFY(control<QPushButton>("OKButton")->isHidden());
    QVERIFY(!control<QLabel>("Image1")->pixmap().isNull());
    QCOMPARE(control<QLabel>("Label1")->text(), QStringLiteral("Engine-Status-OK-1,90^"));
    QCOMPARE(form->size(), QSize(486, 234));
    // A picture of the window for a person to look at after the run.
    form->show();
    form->AddLogLine(QStringLiteral("Thread2: Executing"));
    form->SetProgress(qv::JobBar::Total, 40);
    form->SetProgress(qv::JobBar::WriteCache, 75);
    QVERIFY(form->grab().save(qv::test::artifactsDir(QStringLiteral("statusform")) + "/job-window.png"));
  }

  void showsWhatAWorkerThreadReports() {
    form->Operation->setText(QStringLiteral("[Burning]"));
    form->show();
    ReportingWorker worker(*form);
    bool ended = false;
    QString trackCaption;
    worker.OnTerminate = [&] {
      form->FlushReports();
      trackCaption = form->TrackProgress->text();
      form->AddLogLine(QStringLiteral("Recording complete"));
      form->AllowClose();
      ended = true;
    };
    worker.Start();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);
    QCOMPARE(form->debug->toPlainText(),
             QStringLiteral("Thread2: Executing\nThread2: Synchronizing Cache\nRecording complete"));
    // The worker's caption was shown; the ended job's captions say how it ended.
    QCOMPARE(trackCaption, QStringLiteral("Saving Track 3 Image"));
    QCOMPARE(form->TrackProgress->text(), QStringLiteral("Track Progress"));
    QCOMPARE(form->trackprogressbar->value(), 30);
    QCOMPARE(form->totalprogressbar->value(), 40);
    QCOMPARE(form->bufferprogressbar->value(), 50);
    QCOMPARE(form->Operation->text(), QStringLiteral("[Done]"));
    QCOMPARE(form->Label1->text(), QStringLiteral("Engine-Status-OK-1,90^"));
    // The job has ended: its progress has left the title.
    QCOMPARE(qv::ApplicationTitle::get(), QStringLiteral("MP3 Quorvane 2.7 QV Edition"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Kestrava Digital CD Mastering"));
    QVERIFY(form->CanClose.IsSet());
    QVERIFY(form->CancelBtn->isHidden());
    QVERIFY(!form->OKButton->isHidden());
    QVERIFY(form->CopyBtn->isEnabled());
  }

  void refusesToCloseWhileAJobRuns() {
    form->show();
    QVERIFY(!form->CopyBtn->isEnabled());
    form->SetApplicationTitle(QStringLiteral("Burn [12%]"));
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Burn [12%]"));
    form->AllowClose();
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    QCOMPARE(qv::ApplicationTitle::get(), QStringLiteral("MP3 Quorvane 2.7 QV Edition"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Kestrava Digital CD Mastering"));
  }

  // However a job ends, the progress title goes when the end handler lets the window
  // close, not only when the user closes it; a title a worker still had queued then is
  // not shown. The window it stands in for gets its own title back too.
  void everyEndRestoresTheTitles_data() {
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("done") << QStringLiteral("Recording complete");
    QTest::newRow("write error") << QStringLiteral("Recording aborted due to error");
    QTest::newRow("cancelled") << QStringLiteral("Recording cancelled");
  }
  void everyEndRestoresTheTitles() {
    QFETCH(QString, lastLine);
    QWidget hidden;
    hidden.setWindowTitle(QStringLiteral("Drive Selector"));
    hidden.show();
    form->HiddenForm = &hidden;
    form->show();
    QVERIFY(hidden.isHidden());
    QCOMPARE(screenSaver.calls, QStringList({"Inhibit Recording a CD"}));
    std::thread worker([this] { form->SetApplicationTitle(QStringLiteral("Burn [6%]")); });
    worker.join();
    QTRY_COMPARE(form->windowTitle(), QStringLiteral("Burn [6%]"));
    QCOMPARE(hidden.windowTitle(), QStringLiteral("Burn [6%]"));
    QCOMPARE(qv::ApplicationTitle::get(), QStringLiteral("Burn [6%]"));
    if (lastLine.endsWith(QStringLiteral("cancelled"))) {
      qv::test::dialogs().expect(QStringLiteral("Are you sure you want to cancel?"), qv::MsgResult::Yes);
      QTest::mouseClick(form->CancelBtn, Qt::LeftButton);
    }
    form->AddLogLine(lastLine);
    QVERIFY(screenSaver.held);
    form->AllowClose();
    QVERIFY(form->isVisible());
    // The job is over: the screen saver may come back while the window waits for OK.
    QCOMPARE(screenSaver.calls, QStringList({"Inhibit Recording a CD", "Release"}));
    QCOMPARE(form->windowTitle(), QStringLiteral("Kestrava Digital CD Mastering"));
    QCOMPARE(hidden.windowTitle(), QStringLiteral("Drive Selector"));
    QCOMPARE(qv::ApplicationTitle::get(), QStringLiteral("MP3 Quorvane 2.7 QV Edition"));
    // A late report from a worker of the ended job.
    std::thread late([this] { form->SetApplicationTitle(QStringLiteral("Burn [7%]")); });
    late.join();
    form->FlushReports();
    QCOMPARE(form->windowTitle(), QStringLiteral("Kestrava Digital CD Mastering"));
    QCOMPARE(qv::ApplicationTitle::get(), QStringLiteral("MP3 Quorvane 2.7 QV Edition"));
    QTest::mouseClick(form->OKButton, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QVERIFY(hidden.isVisible());
    QCOMPARE(hidden.windowTitle(), QStringLiteral("Drive Selector"));
    QCOMPARE(screenSaver.calls.size(), 2);
    form->HiddenForm = nullptr;
  }

  // The program may end while a job's window is up: the screen saver is released.
  void windowGoneWhileAJobRunsReleasesTheScreenSaver() {
    form->show();
    QVERIFY(screenSaver.held);
    form->CanClose.Set();
    form.reset();
    QCOMPARE(screenSaver.calls, QStringList({"Inhibit Recording a CD", "Release"}));
    form = std::make_unique<TStatusForm>();
  }

  void okButtonClosesTheFinishedJob() {
    form->show();
    form->AllowClose();
    QTest::mouseClick(form->OKButton, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QVERIFY(form->OKButton->isHidden());
    QVERIFY(!form->CancelBtn->isHidden());
  }

  void cancelAsksFirst() {
    form->show();
    qv::test::dialogs().expect(QStringLiteral("Are you sure you want to cancel?"), qv::MsgResult::No);
    QTest::mouseClick(form->CancelBtn, Qt::LeftButton);
    QVERIFY(!form->Cancelled.IsSet());
    QVERIFY(form->CancelBtn->isEnabled());

    qv::test::dialogs().expect(QStringLiteral("Are you sure you want to cancel?"), qv::MsgResult::Yes);
    QTest::mouseClick(form->CancelBtn, Qt::LeftButton);
    QVERIFY(form->Cancelled.IsSet());
    QVERIFY(!form->CancelBtn->isEnabled());
    // Cancelling does not end the job: only its end handler lets the window close.
    QVERIFY(!form->close());

    const auto shown = qv::test::dialogs().shown();
    QCOMPARE(shown.size(), size_t(2));
    QCOMPARE(shown[0].type, qv::MsgType::Confirmation);
    QCOMPARE(shown[0].buttons, qv::mbYesNo);
  }

  void jobWithoutRingHidesTheCacheGaugeOnlyForItself() {
    form->HideCacheGauge.Set();
    form->show();
    QVERIFY(form->WriteCacheText->isHidden());
    QVERIFY(form->bufferprogressbar->isHidden());
    finishJob();
    QVERIFY(!form->HideCacheGauge.IsSet());
    form->show();
    QVERIFY(!form->WriteCacheText->isHidden());
    QVERIFY(!form->bufferprogressbar->isHidden());
  }

  void secondJobStartsClean() {
    form->show();
    form->AddLogLine(QStringLiteral("Thread1: Executing"));
    form->SetProgress(qv::JobBar::Total, 77);
    form->SetCaption(qv::JobCaption::TrackProgress, QStringLiteral("Saving Track 9 Image"));
    form->Cancelled.Set();
    form->Aborted.Set();
    form->WriteError.Set();
    form->WriterFinished.Set();
    form->SectorsDone = 4321;
    finishJob();

    form->show();
    QVERIFY(form->debug->toPlainText().isEmpty());
    for (const qv::RunFlag* flag :
         {&form->CanClose, &form->WriterFinished, &form->Cancelled, &form->Aborted, &form->WriteError})
      QVERIFY(!flag->IsSet());
    QCOMPARE(form->SectorsDone.load(), 0);
    QCOMPARE(form->totalprogressbar->value(), 0);
    QCOMPARE(form->TrackProgress->text(), QStringLiteral("Track Progress"));
    QVERIFY(form->CancelBtn->isEnabled());
    QVERIFY(!form->CancelBtn->isHidden());
    QVERIFY(form->OKButton->isHidden());
    QVERIFY(!form->CopyBtn->isEnabled());
    QVERIFY(!form->close());
  }

  void hidesTheStartingWindowDuringTheJob() {
    QWidget host;
    host.show();
    form->HiddenForm = &host;
    form->show();
    QVERIFY(!host.isVisible());
    finishJob();
    QVERIFY(host.isVisible());
    QCOMPARE(form->HiddenForm.data(), &host);  // kept for the next job

    // Without one nothing else is hidden or shown.
    form->HiddenForm = nullptr;
    form->show();
    QVERIFY(host.isVisible());
    finishJob();
    QVERIFY(host.isVisible());
  }

  void copiesTheLogToTheClipboard() {
    form->show();
    form->AddLogLine(QStringLiteral("Thread1: Executing"));
    form->AddLogLine(QStringLiteral("Thread2: Write Error @ Sector 1064"));
    form->AllowClose();
    QTest::mouseClick(form->CopyBtn, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Thread1: Executing\nThread2: Write Error @ Sector 1064"));
  }
};

QV_QTEST_MAIN(StatusFormTest)
#include "statusform_test.moc"
