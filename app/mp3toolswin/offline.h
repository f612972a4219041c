#pragma once
// "MP3 Quorvane Digital Compiler": re-encodes the selected track through the 16-band
// equalizer. Opening decodes the track into a work file; the user previews it through
// the equalizer, moves the bands, chooses the encoder settings, and "Complie" renders
// the audio through the equalizer into a second work file and encodes that into the
// MP3 the user names. Decode, render and encode each run on a trigger's worker.
#include <QDialog>
#include <array>
#include <memory>

#include "app/encoder/lamecoder.h"
#include "app/mp3tools/encoderchoices.h"
#include "app/mp3toolswin/toolwindowfiles.h"
#include "platform/audio/mmconnector.h"
#include "platform/audio/mmequalizer.h"
#include "platform/audio/mmtrigger.h"
#include "platform/audio/mmwavefile.h"
#include "platform/audio/mmwaveout.h"
#include "platform/audio/spectrumanalyzer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class TMMSpectrum;

class TMpegEdit : public QDialog {
  Q_OBJECT
 public:
  // track: the selected playlist item's path; playing: the main window's current track,
  // which the MP3 may not overwrite either.
  TMpegEdit(const QString& track, const QString& playing, QWidget* parent = nullptr);
  ~TMpegEdit() override;

  QLabel* Label1 = nullptr;
  QProgressBar* Gauge = nullptr;
  // The band sliders by band number (MMBitmapSlider11..20, 2, 1, 3..6).
  std::array<QSlider*, 16> BandSliders{};
  QPushButton* DFWImageButton1 = nullptr;  // preview
  QPushButton* DFWImageButton2 = nullptr;  // stop
  QPushButton* DFWImageButton3 = nullptr;  // pause and resume
  TMMSpectrum* MMSpectrum2 = nullptr;      // the preview's spectrum
  QPushButton* FlatButton1 = nullptr;      // "Exit"
  QPushButton* FlatButton2 = nullptr;      // "Complie"
  QComboBox* FlatComboBox1 = nullptr;      // bit rate
  QComboBox* FlatComboBox2 = nullptr;      // mode
  QComboBox* combobox1 = nullptr;          // sample rate
  QCheckBox* CopyrightBox = nullptr;
  QCheckBox* CRCBox = nullptr;
  QCheckBox* EnableVBRBox = nullptr;
  QCheckBox* WriteVBRHeadersBox = nullptr;
  // Below the visible area, reached with the keyboard.
  QPushButton* FileButton = nullptr;     // "&File..."
  QPushButton* PreviewButton = nullptr;  // "&Preview"
  QPushButton* SaveButton = nullptr;     // "&Save"
  QPushButton* StopButton = nullptr;     // "S&top"
  qv::FileDialog SaveDialog1;     // the MP3
  qv::FileDialog WaveSaveDialog;  // "&Save"
  qv::FileDialog WaveOpenDialog;  // "&File..."

  TLameCoder LameCoder1;
  // What the boxes show; LameCoder1 follows it.
  qv::TEncoderBoxes Boxes;
  qv::TMMEqualizer EQ;
  qv::TMMWaveFile SourceWave;  // the preview's source, the WAV the render reads
  qv::TMMWaveOut WaveOut;
  // Feeds the spectrum from the preview's output while it plays.
  qv::TMMConnector Connector{&WaveOut};
  qv::SpectrumAnalyzer Spectrum;
  qv::TMMTrigger MMTrigger1;  // decode
  qv::TMMTrigger Trigger;     // render
  qv::TMMTrigger Encoder;     // encode

  QString SourceFile() const { return sourceFile_; }
  QString StorageFile() const { return storage_; }
  QString DirectiveFile() const { return directive_; }

  void FlatButton1Click();
  void FlatButton2Click();
  void PreviewClick();
  void StopClick();
  void PauseClick();
  void FileClick();
  void SaveClick();

 protected:
  void done(int result) override;

 private:
  void FormCreate();
  void MMTrigger1Stop(qv::TMMTrigger::Ending ending, const QString& error);
  void TriggerStop(qv::TMMTrigger::Ending ending, const QString& error);
  void EncoderStop(qv::TMMTrigger::Ending ending, const QString& error);
  void startRender(const QString& dest);
  // The MP3's name, asked until it is one the encoder may write; empty when cancelled.
  QString chooseMp3();
  void startEncode(const QString& target);
  void readChecks();
  // Fills the bit-rate box with what the encoder takes at the chosen sample rate, showing
  // the bit rate the change moved to.
  void offerBitrates(bool moved);
  void deleteWorkFiles();
  void stopAll();

  QString track_;
  QString playing_;
  QString sourceFile_;
  QString storage_;
  QString directive_;
  bool compileRender_ = false;
  std::shared_ptr<TLameCoder> encoding_;
  QTimer* previewTimer_ = nullptr;
};

// The preview's pause flag, one for the program.
extern uint8_t PreviewPauseFlag;
