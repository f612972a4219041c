#pragma once
// "MP3 to WAV Technology- Kestrava": converts the selected playlist track into a WAV file
// of its own format that the user names. The conversion runs on the trigger's worker;
// the window closes when it ends.
#include <QDialog>
#include <functional>

#include "app/mp3toolswin/toolwindowfiles.h"
#include "platform/audio/mmtrigger.h"

class QLabel;
class QProgressBar;
class QPushButton;

class Tmp3wav : public QDialog {
  Q_OBJECT
 public:
  // source: the path of the selected playlist item.
  explicit Tmp3wav(const QString& source, QWidget* parent = nullptr);
  ~Tmp3wav() override;

  QLabel* caption1 = nullptr;
  QProgressBar* Gauge = nullptr;
  QPushButton* KamButton1 = nullptr;  // "Save Location"
  QPushButton* KamButton2 = nullptr;  // "&Compile"
  QPushButton* btnConvert = nullptr;  // "Convert...", below the visible area
  qv::FileDialog SaveDialog;          // "Save Wave File"
  qv::FileDialog OpenDialog;
  // The main window's player is stopped and its flags cleared when the window closes.
  std::function<void()> OnClosing;
  qv::TMMTrigger Trigger;

  QString AudioFile() const { return audioFile_; }
  QString WaveFile() const { return waveFile_; }

  void KamButton1Click();
  void KamButton2Click();
  void btnConvertClick();

 protected:
  // Every way the window closes (the end of the conversion, Esc, the title bar) ends here.
  void done(int result) override;

 private:
  // The chosen target, or empty when it is refused or the user keeps the old file.
  QString chooseTarget(const QString& source);
  void startConversion();
  void TriggerStop(qv::TMMTrigger::Ending ending, const QString& error);

  QString source_;
  QString audioFile_;
  QString waveFile_;
};
