#pragma once
// The WAV copy window "Copying Data": copies the selected audio tracks of the main
// window's hidden track list, one after another, to numbered WAV files through the
// main window's copy chain, with per-track and total statistics and a log.
#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TCDMainForm;

// "m:ss.mmm" below an hour, "h:mm:ss.mmm" above.
QString CopyTimeText(int64_t ms);

// The file a track is copied to: the chosen name less its extension, then the
// track's number as two digits and ".wav".
QString NumberedWavName(const QString& baseFileName, int index);

class TCopyDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TCopyDlg(TCDMainForm& form);
  ~TCopyDlg() override;

  QString BaseFileName;
  int32_t CurrentTrack = -1;
  bool CopyError = false;
  bool UserAbort = false;
  int64_t StartTime = 0;
  int32_t LastLap = 0;
  int32_t TotalTime = 0;

  QProgressBar* Meter1 = nullptr;
  QProgressBar* Meter2 = nullptr;
  QLabel *lblPercent1 = nullptr, *lblSpeed1 = nullptr, *lblTime1 = nullptr, *lblRemaining1 = nullptr;
  QLabel *lblPercent2 = nullptr, *lblSpeed2 = nullptr, *lblTime2 = nullptr, *lblRemaining2 = nullptr;
  QPlainTextEdit* Messages = nullptr;
  QPushButton* btnAbort = nullptr;
  QTimer* Timer = nullptr;
  QTimer* Timer2 = nullptr;

  void FormShow();
  void btnAbortClick();
  void TimerTimer();
  void Timer2Timer();
  void StartFirstTrack();
  void StartTrack(int index);
  int NextSelectedTrack() const;
  void UpdateStatistics();
  void CopyStarted();
  void CopyStopped();

  // The chain's events, passed on by the main window.
  void TriggerStop();
  void TriggerClose();
  void TriggerError();
  void WaveFileClose();

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool IsAudioRow(int row) const;
  bool IsSelectedAudioRow(int row) const;
  int32_t TrackLength(int row) const;
  // Moves on after the current track: the next one, or the end of the copy.
  void Advance();
  void Completed();
  void Failed();
  void ShowStatistics(int64_t done, int64_t length, int64_t elapsed, QLabel* percent, QLabel* speed, QLabel* time,
                      QLabel* remaining);
  // A close while the chain is open aborts the copy instead.
  bool AbortInsteadOfClose();
  void Log(const QString& line);

  TCDMainForm& form_;
};

extern TCopyDlg* CopyDlg;

// The copy command of the main window.
void CopyTracks(TCDMainForm& form);
