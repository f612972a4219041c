#pragma once
// "Palvex  MP3 ENV": measures the selected track. The scan counts its frames and predicts
// the size of its decoded audio; the decode pulls the whole track through the decoder
// without output, timing it and counting the bytes.
#include <QDialog>
#include <QElapsedTimer>

#include "app/mp3toolswin/toolwindowfiles.h"
#include "platform/audio/mmtrigger.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TMP3S : public QDialog {
  Q_OBJECT
 public:
  explicit TMP3S(const QString& path, QWidget* parent = nullptr);
  ~TMP3S() override;

  QLabel* label6 = nullptr;
  QProgressBar* Gauge = nullptr;
  QLabel* lblScan = nullptr;     // "Scanned:"
  QLabel* lblDecoded = nullptr;  // "Decoded:"
  QLabel* lblTime = nullptr;     // "Time:"
  QLabel* Label5 = nullptr;      // "Digital Clean:"
  QPushButton* KamButton1 = nullptr;  // "Process>>"
  QPushButton* btnFile = nullptr;     // below the visible area, as the next two
  QPushButton* btnScan = nullptr;
  QPushButton* btnDecode = nullptr;
  QTimer* Timer = nullptr;
  qv::FileDialog OpenDialog;
  qv::TMMTrigger Trigger;

  QString MPEGFile() const { return mpegFile_; }

  void KamButton1Click();
  void btnFileClick();
  void btnScanClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void startDecode();
  void setButtons(bool enabled);
  void TimerTimer();
  void TriggerStop(qv::TMMTrigger::Ending ending, const QString& error);

  QString path_;
  QString mpegFile_;
  bool shown_ = false;
  QElapsedTimer started_;
};
