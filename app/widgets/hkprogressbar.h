#pragma once
// Runs one piece of work under a small progress window, on the calling (GUI) thread or
// on a worker thread, and reports the end. The work reports its progress through
// UpdateProgress. While the window is up, no other window of the program takes input,
// so nothing can start a second job through a modeless window; no window is disabled
// for it, so whatever dialog the work or its end opens stays usable.
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

enum class TFormPosition { fpTopRight, fpTopLeft, fpBottomRight, fpBottomLeft, fpCenter };

class TProgressForm : public QDialog {
  Q_OBJECT
 public:
  explicit TProgressForm(QWidget* parent = nullptr);

  QLabel* lblText = nullptr;
  QLabel* lblProg = nullptr;
  QProgressBar* bar = nullptr;
  QPushButton* btnCancel = nullptr;
  // The Cancel button was pressed; the run reports it at its end.
  bool Cancelled = false;

  void btnCancelClick();

 protected:
  // Only the run closes the window: no Escape, no title-bar close.
  void reject() override {}
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class THKProgressBar;
  bool closing_ = false;
};

class THKProgressBar : public QObject {
  Q_OBJECT
 public:
  explicit THKProgressBar(QObject* owner = nullptr);
  // Waits for a work still running on the worker thread.
  ~THKProgressBar() override;

  std::function<void()> OnProcessItem;
  std::function<void(bool cancelled)> OnEnd;
  bool InThread = true;
  bool ShowDialog = true;
  bool WaitTillFinish = false;
  bool CanCancel = true;
  QString Caption = QStringLiteral("Processing...");
  QString TextString = QStringLiteral("Please wait");
  int UpdateTImes = 200;
  TFormPosition FormPosition = TFormPosition::fpBottomRight;

  // KnownTotal false shows the text line with the position, true the bar and percentage.
  void Execute(bool KnownTotal);
  // From the work, on whichever thread it runs.
  void UpdateProgress(int Position, int Max);
  // The Cancel button was pressed in the run under way; a work may look at it.
  bool CancelRequested() const { return cancelRequested_.load(); }
  // The window of the run under way, or null.
  TProgressForm* Form() const { return form_; }
  bool Running() const { return running_; }

  // TextString with `position` put in its one integer field ("%d", "%5d", "%.3d"; "%%" is
  // a percent sign). A text with any other "%" is shown as it stands: a path is never a format.
  static QString FormatText(const QString& pattern, int position);

 private:
  QWidget* formOwner() const;
  void createForm();
  void showValues(int position, int max);
  void finish();

  QPointer<TProgressForm> form_;
  // How often a work on the GUI thread lets window messages through.
  static constexpr qint64 kEventsIntervalMs = 15;

  bool textMode_ = true;
  int counter_ = 0;
  QElapsedTimer sinceEvents_;
  bool running_ = false;
  std::atomic<bool> cancelRequested_{false};
  std::thread worker_;
  class QEventLoop* modalLoop_ = nullptr;
};
