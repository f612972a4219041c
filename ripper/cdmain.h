#pragma once
// The main window of the ripper, zendrel: the CD drives, the table of contents of the
// disc in the chosen drive with CD-Text titles and ISRC codes, play controls, the
// encoder settings, and the rip of the selected track to MP3.
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "platform/audio/waveformat.h"
#include "platform/cd/cd_reader.h"
#include "platform/cddb/cddb_client.h"
#include "ripper/tracklistbox.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QHeaderView;
class TCDRIP;
class TImageButton;
class TLameCoder;
class TCDMainForm;
class TCDISRCDlg;
class TWaveCopy;

// The CDDB client's settings the window keeps.
struct TCddbSettings {
  QString Email;
  QString Server = QStringLiteral("freedb.freedb.org");
  QString HostName;
  int Port = 888;
};

// A packed time as hours:minutes:seconds, with ".frames" when asked.
QString FramesToTimeStr(qv::cd::PackedTime time, bool withFrames);

// A file name proposed from titles read off a disc or a server: no "/" or quote, no
// control characters, line breaks or direction marks, no leading dot or "~", under 200
// bytes (UTF-8).
QString SafeFileName(const QString& proposal);

// The name "Rip Track>>" proposes for track number `track`: "(artist)title", or the title
// alone without an artist; a title (or artist) of nothing but what SafeFileName drops
// counts as none, and a track without a title is "Track " and its number, as the track
// list names it.
QString ProposedMp3Name(const QString& artist, const QString& title, int track);

class TCDMainForm : public QWidget {
  Q_OBJECT
 public:
  explicit TCDMainForm(QWidget* parent = nullptr);
  ~TCDMainForm() override;

  // Published for the other ripper windows.
  void DisplayTOC(bool readToc);
  void ResetTrackInfos();

  std::array<QString, 100> ISRCCodes;
  QString CDDBLocation;
  int32_t DiscID = -1;
  bool HasCDText = false;
  QString CDDBArtist;

  // Components.
  std::unique_ptr<qv::cd::CdReader> CDReader;
  // The CDDB client; its results belong to the shown disc.
  qv::cddb::CddbClient CDDB;
  TCddbSettings CDDBSettings;
  // The WAV copy chain (reader range, converter, trigger, wave file).
  TWaveCopy* WaveCopy = nullptr;
  // The format converter's output format (the WAV copy writes it).
  qv::WaveFormat ConverterFormat;
  TLameCoder* LameCoder1 = nullptr;
  TCDRIP* CDRIP1 = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;

  // Controls.
  QMenuBar* MainMenu = nullptr;
  QAction* ConfigDrive = nullptr;
  QAction* SelectWaveformat1 = nullptr;
  QAction* miExit = nullptr;
  QAction* Copy = nullptr;
  QAction* ReadISRCCode1 = nullptr;
  QAction* GetFromCDDB1 = nullptr;
  QAction* ConfigureCDDB1 = nullptr;
  TImageButton* btnprev = nullptr;
  TImageButton* btnnext = nullptr;
  TImageButton* btnplay = nullptr;
  TImageButton* btnstop = nullptr;
  TImageButton* btneject = nullptr;
  QComboBox* Devcombo = nullptr;
  QComboBox* speedcombo = nullptr;
  QLineEdit* edittitle = nullptr;
  QTreeWidget* mainlist = nullptr;
  QWidget* Panel1 = nullptr;
  QHeaderView* Header = nullptr;
  TTrackListBox* TrackListBox = nullptr;
  QComboBox* combobox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QComboBox* combobox3 = nullptr;
  QComboBox* combobox4 = nullptr;
  QComboBox* combobox5 = nullptr;
  QCheckBox* Checkbox6 = nullptr;
  QCheckBox* Checkbox7 = nullptr;
  QScrollBar* trackbar1 = nullptr;
  QLabel* Label7 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox8 = nullptr;
  QProgressBar* FlatProgressBar1 = nullptr;
  QPushButton* FlatButton1 = nullptr;
  QPushButton* FlatButton2 = nullptr;
  QPushButton* copybtn = nullptr;
  QStatusBar* StatusBar = nullptr;
  std::array<QLabel*, 3> StatusPanels{};
  QPixmap AudioBitmap, DataBitmap;

  // Seams: the save dialog (returns the chosen name, empty when cancelled) and the
  // windows other parts of the program provide.
  std::function<QString(const QString& proposal)> ChooseMp3File;
  std::function<QString(const QString& proposal)> ChooseWavFile;
  // Called after each ISRC code read, with the window and the track index.
  std::function<void(TCDISRCDlg&, int)> OnIsrcRead;
  // The format chooser on the current format: the choice, or none when cancelled.
  std::function<std::optional<qv::WaveFormat>(const qv::WaveFormat& current)> ChooseWaveFormat;
  std::function<void()> ShowConfigDialog, ShowCopyWindow, ReadIsrcCodes, ShowCddbLookup,
      ShowCddbConfig;

  // Handlers.
  void FormCreate();
  void FormClose();
  void Timer1Timer();
  void Timer2Timer();
  void DevcomboChange();
  void mainlistClick();
  void ListBoxClick();
  void btnplayClick();
  void btnstopClick();
  void btnnextClick();
  void btnprevClick();
  void btnejectClick();
  void FlatButton1Click();
  void FlatButton2Click();
  void CopyClick();
  void ReadISRCCode1Click();
  void SelectWaveformat1Click();
  void combobox1Change();
  void ComboBox2Change();
  void combobox3Change();
  void combobox4Change();
  void combobox5Change();
  void trackbar1Change();
  void ApplyEncoderControls();
  void ConfigDriveClick();
  void ConfigureCDDB1Click();
  void GetFromCDDB1Click();
  void CDDBState(const QString& text);
  void CDDBSelectmatch(const std::vector<qv::cddb::CddbMatch>& matches, int& match);
  void CDDBError(const QString& message);
  // The copy chain's events, passed on to the copy window.
  void TriggerStart();
  void TriggerStop();
  void TriggerClose();
  void TriggerError();
  void WaveFileClose();
  // The client takes the kept server, port and e-mail address.
  void ApplyCddbSettings();

  // A task that holds the drive and the shown disc (reading ISRC codes, a CDDB
  // lookup). While it runs, the disc watcher rests, and a drive change, rip, copy or
  // eject is refused; a close asks the task to stop and happens when it has.
  class BusyScope {
   public:
    BusyScope(TCDMainForm& form, std::function<void()> stop);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    TCDMainForm& form_;
    bool watching_;
  };
  bool Busy() const { return bool(stopTask_) || RipRunning(); }
  // Closes the window when a close waited for a task.
  void FinishPendingClose();
  // The registry key and the settings file.
  static QString RegistryKey() { return QStringLiteral("Software\\Brevant\\OSL"); }
  static QString SettingsFile();
  void SaveProperties() const;
  void RestoreProperties();

  // Row drawing of the hidden list (track type picture, then the fields clipped to the header).
  void ListBoxDrawItem(QPainter& painter, const QRect& rect, int row, bool selected);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void BuildControls();
  void BuildMenu();
  // Builds the encoder settings into the group; returns the width they need.
  int BuildEncoderGroup(QWidget* group);
  void ReadRegistry();
  void WriteRegistry() const;
  void PlayTrackIndex(int index);
  void RipEnded();
  void CddbMenuEnabled(bool enabled);  // the "&CD DataBase" menu, shut while a rip runs
  bool RipRunning() const;
  void SetCommandsEnabled(bool copyAndIsrc, bool play, bool prev, bool next, bool stop, bool eject);
  void ShowError(const QString& text) const;

  bool restored_ = false;
  bool closed_ = false;
  std::function<void()> stopTask_;
  bool pendingClose_ = false;
};

extern TCDMainForm* CDMainForm;
