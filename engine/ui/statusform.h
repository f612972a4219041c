#pragma once
// The one log and progress window of every engine job (burns, file-system burns,
// track copies, BIN chunking, track checks). The job's starter sets it up and shows
// it, the job's threads fill it through the JobStatus calls, and the job's end
// handler lets it close. It starts nothing itself.
//
// Worker threads never wait for it: what they report is queued (log lines in order,
// bars, captions and the title by their latest value) and shown by the window's own
// thread a few times a second, and at once before anything the GUI thread itself
// reports, so an end handler's final line always comes after every worker's line.
// While a job runs the window blocks input to every other window of the program.
// The window must outlive every job that reports to it.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <mutex>

#include "engine/record/jobreports.h"
#include "engine/record/jobstatus.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class TStatusForm : public QWidget, public qv::JobStatus {
  Q_OBJECT
 public:
  explicit TStatusForm(QWidget* owner = nullptr);
  ~TStatusForm() override;

  // The application title before the job.
  QString SavedTitle;
  // The window hidden while the job runs and shown again afterwards (may be null).
  QPointer<QWidget> HiddenForm;

  QLabel* Operation;
  QLabel* TrackProgress;
  QLabel* TotalProgress;
  QLabel* WriteCacheText;
  QProgressBar* trackprogressbar;
  QProgressBar* totalprogressbar;
  QProgressBar* bufferprogressbar;
  QPlainTextEdit* debug;
  QPushButton* CopyBtn;
  QPushButton* CancelBtn;
  QPushButton* OKButton;
  QLabel* Image1;
  QLabel* Label1;

  void Synchronize(const std::function<void()>& step) override;

  void CancelBtnClick();
  void OKButtonClick();
  void CopyBtnClick();
  // Shows what the workers have reported so far.
  void FlushReports();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Return and Enter press OK once the job is over, wherever in the window the keyboard is.
  void keyPressEvent(QKeyEvent* event) override;

  void ShowLogLine(const QString& line) override;
  void ShowProgress(qv::JobBar bar, int percent) override;
  void ShowCaption(qv::JobCaption caption, const QString& text) override;
  void ShowApplicationTitle(const QString& title) override;
  void ShowCloseAllowed(qv::JobOutcome outcome) override;

 private:
  bool OnOwnThread() const;
  void FormShow();
  bool FormCloseQuery() const;
  void FormClose();
  // The application title, this window's and HiddenForm's as they were before the job.
  void RestoreTitles();

  qv::JobReports reports_;
  QTimer* flushTimer_;
  // Groups a worker's steps (Synchronize) without involving the GUI thread.
  std::recursive_mutex stepLock_;
  // The title of HiddenForm before the job's progress replaced it.
  QString hiddenFormTitle_;
  // The job's end handler has let the window close.
  bool ended_ = false;
};

// The job window, created at program start and reused by every job.
extern TStatusForm* StatusForm;
// The program's job window; without one (a window used on its own, tests) one is made
// in `own`, which its caller keeps, and serves as StatusForm meanwhile.
TStatusForm& ProgramJobWindow(std::unique_ptr<TStatusForm>& own);
