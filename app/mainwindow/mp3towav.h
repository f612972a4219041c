#pragma once
// The normalizer window "Preparing File for Normalization-": before a burn it makes a
// loudness-normalized copy of every playlist track ticked for normalizing and names
// each whole copy in the track's column 5, which the burn then takes in place of the
// track's own file. The work runs on a worker (qv::NormalizeQueue); this window shows
// where it is and lets the user cancel.
#include <QDialog>
#include <QStringList>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class Tmaster;

namespace qv {
class NormalizeQueue;
}

class Tmp3towavx : public QDialog {
  Q_OBJECT
 public:
  // Queues the ticked tracks of `owner`'s playlist.
  explicit Tmp3towavx(Tmaster* owner);
  ~Tmp3towavx() override;

  // How the run ended, once the window has closed.
  enum class Outcome { Running, Completed, Cancelled, Failed };
  Outcome Result() const { return outcome_; }
  // Why it failed (also shown in a box).
  const QString& Failure() const { return failure_; }

  QLabel* label1 = nullptr;
  QLabel* Label4 = nullptr;
  QProgressBar* Gauge = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* Button4 = nullptr;
  QTimer* Timer1 = nullptr;
  // The queue: the tracks' paths and their playlist rows as decimal text; the copies.
  QStringList ListBox1;
  QStringList ListBox2;
  QStringList ListBox4;

  void FormCreate();
  // Starts the queue on the worker (Timer1, about a second after the window opens).
  void ProcessQueue();
  // The worker's progress, on a timer; writes column 5 and closes once it has ended.
  void QueueTick();
  void Button4Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void finishQueue();

  Tmaster* master_;
  std::unique_ptr<qv::NormalizeQueue> queue_;
  QTimer* tick_ = nullptr;
  Outcome outcome_ = Outcome::Running;
  QString failure_;
  bool done_ = false;
};
