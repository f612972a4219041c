#pragma once
// The normalizer window "Preparing File for Normalization-": before a burn it makes a
// loudness-normalized copy of every playlist track ticked for normalizing and names
// each whole copy in the track's column 5, which the burn then takes in place of the
// track's own file. The work runs on a worker (qv::NormalizeQueue); this window shows
// where it is and lets the user cancel.
//
// Below its visible area (reached with the keyboard) the window also holds a converter
// of its own: "Convert..." asks for an audio file and a WAV to write and decodes the one
// into the other on a worker, which the same "&Cancel" stops.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/mp3toolswin/toolwindowfiles.h"
#include "platform/audio/mmtrigger.h"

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
  // The converter, below the visible area.
  QPushButton* btnConvert = nullptr;  // "Convert..."
  QPushButton* Button1 = nullptr;     // "Normalize"
  QPushButton* Button3 = nullptr;     // "Normalize"
  QPushButton* Button2 = nullptr;     // "Begin >>"
  QProgressBar* MMGauge1 = nullptr;
  qv::FileDialog OpenDialog;
  qv::FileDialog SaveDialog;
  // The converter's decode, on the worker: qv::ConvertToWav.
  std::function<void(const QString& audio, const QString& wav, qv::TMMTrigger::Control&)> Convert;
  qv::TMMTrigger Trigger;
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
  // Asks for the audio file and the WAV, then starts the conversion.
  void btnConvertClick();
  // "Normalize": nothing more to normalize.
  void Button1Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void finishQueue();
  // Closes the window once no conversion runs or is being asked for.
  void closeWhenIdle();
  void TriggerStop(qv::TMMTrigger::Ending ending, const QString& error);

  Tmaster* master_;
  std::unique_ptr<qv::NormalizeQueue> queue_;
  QTimer* tick_ = nullptr;
  Outcome outcome_ = Outcome::Running;
  QString failure_;
  bool done_ = false;
  bool asking_ = false;        // the converter's dialogs are open
  bool closePending_ = false;  // the run has ended; the window closes once the converter is idle
  int result_ = QDialog::Accepted;
};
