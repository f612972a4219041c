#pragma once
// The main window of quorvane: the playlist with its totals against the two CD-R
// capacities, the start-up that restores the last playlist, the first run with the theme
// track, and the close that saves the playlist and sweeps the work folder.
//
// The player, the settings grid, the equalizer and the menus attach through the members
// marked as their seams below.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/mainwindow/playlisttotals.h"
#include "engine/ui/masterhandover.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class THKProgressBar;
class TAudioInfo;
class TMPEGFile;
class TPlaylistModel;
class TPlaylistView;

class Tmaster : public QWidget {
  Q_OBJECT
 public:
  explicit Tmaster(QWidget* parent = nullptr);
  ~Tmaster() override;

  // How long the splash screen stays, in milliseconds (tests shorten it).
  static int SplashTime;

  // ---- state other windows read and write ------------------------------------------
  std::unique_ptr<TAudioInfo> FAudioInfo;
  int32_t FTrackPcmBytes = 0;
  bool FStopRequested = false;
  bool FBurnAborted = false;
  QString FSelectedPath;
  bool FNormalizePending = false;
  // Sum of the counted tracks' lengths, in ms (64 bits: a long list passes 2^31 ms).
  int64_t FTotalTimeMs = 0;
  QString FPlayingPath;
  // Index of the playing item; -1 when that item is gone.
  int32_t FCurrentIndex = 0;
  bool FPlaying = false;
  bool FImporting = false;
  QString FPlayingItemId;
  bool FArtistColumnShown = false;
  bool FTrackTimeColumnShown = false;
  bool FFirstRunPending = false;
  // The cue sheet or image handed to the layout window (FImagePath, FBinCueMode, FIsoMode).
  qv::MasterHandover& Handover() { return qv::masterHandover(); }
  // Temporary files other windows registered for deletion at close (list "DeleteFiles").
  QStringList DeleteFiles;

  // ---- controls ---------------------------------------------------------------------
  TPlaylistModel* Playlist() const { return playlist_; }
  TPlaylistView* mainlist = nullptr;
  QProgressBar* Gauge1 = nullptr;
  QProgressBar* Gauge2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* label5 = nullptr;
  QPushButton* ImgBtn4 = nullptr;
  QPushButton* DFWImageButton6 = nullptr;
  QPushButton* DFWImageButton9 = nullptr;
  QToolButton* ExplorerButton1 = nullptr;
  QWidget* globaltime = nullptr;
  QCheckBox* flat1 = nullptr;
  QCheckBox* flat2 = nullptr;
  QMenuBar* MainMenu = nullptr;
  QMenu* cdtimes = nullptr;
  QMenu* PopupMenu20001 = nullptr;
  QAction* N74MinutesCDR2 = nullptr;
  QAction* N80MinutesCDR2 = nullptr;
  QAction* DeleteSelectedFiles1 = nullptr;
  QAction* Clearall2 = nullptr;
  QAction* FileDeleteAllFiles1 = nullptr;
  QAction* FileCloseQuorvane1 = nullptr;
  QAction* DigitalOptionsResetProgram1 = nullptr;
  QAction* DigitalOptionsGlobalLayoutTime1 = nullptr;
  QAction* AHMHotKeyHolder1GlobalKeys0 = nullptr;
  QTimer* Timer2 = nullptr;
  // The progress runners of the burn preparation and of the folder import.
  THKProgressBar* SetupProg = nullptr;
  THKProgressBar* dirx = nullptr;

  // ---- seams ------------------------------------------------------------------------
  // Player chain: starts the wave output on a file (false when it cannot), and stops it.
  std::function<bool(const QString& path)> StartPlayback;
  std::function<void()> StopPlayback;
  // Settings storage ("globalhex.gex"): active, and saving when the window closes.
  bool GlobalHexActive = false;
  bool SaveSettingsOnClose = false;
  // Applies the settings rows to the player, the meters and the spectrum at start.
  std::function<void()> ApplySettingsRows;
  // Band gains of the equalizer "eq" as loaded at start; the sliders GSlider0..15 follow them.
  std::array<int, 16> EqualizerSliders{};
  // The tool windows the window shows with itself ("Palvex-Interface" and the equalizer).
  QWidget* ToolWindow973 = nullptr;
  QWidget* EqToolbar = nullptr;

  // ---- operations -------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  // The close; false when the window must stay open.
  bool FormCloseQuery();
  void Timer2Timer();
  void DigitalOptionsResetProgram1Click();

  void AddThemeTrack();
  void CaptionThemeTrack();
  void PlaySelectedTrack();

  void RenumberCaptions();
  void FindPlayingItem();
  void RefreshTotals();
  void RefreshTotalLabels();
  TCdrMode CdrMode() const { return mode_; }

  void DeleteSelectedTracks();
  void ClearPlaylist();
  void MoveSelectedTrack(int step);
  void mainlistDragDrop(int targetRow);
  void mainlistHeaderColumnClick();
  void SetCdrMode(TCdrMode mode, bool fromMenu);
  void DigitalOptionsGlobalLayoutTime1Click();
  void globaltimeVisibleChanged(bool visible);

  // Loads a playlist file in place of the list; the list is unchanged when it throws.
  void LoadPlaylist(const QString& fileName);
  // Saves the list; throws qv::EFileError with the cause.
  void SavePlaylist(const QString& fileName) const;

  static QString AutosaveFileName();
  static QString ThemeTrackFileName();
  static QString FirstRunFileName();
  static QString EqualizerFileName();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void loadAutosave();
  void loadEqualizerState();
  void showSplash();
  void stopOutput();
  void setBusy(bool busy);
  void sweepWorkFolder();
  std::vector<bool> selectedRows() const;
  int selectedRow() const;
  void applyTotals(const TTotalsDisplay& d);
  void setModeChecks(TCdrMode mode, bool checkBox);

  TPlaylistModel* playlist_ = nullptr;
  std::unique_ptr<TMPEGFile> mpegfile_;
  TCdrMode mode_ = TCdrMode::Min74;
  bool shownOnce_ = false;
  bool closing_ = false;
};

// The main window of the process.
extern Tmaster* master;

// State the main window's other windows share, one of each for the process.
extern int32_t FolderImportMode;
extern QString FolderImportPath;
extern int32_t IndicatorMode;
extern int32_t CueMemory1, CueMemory2, CueMemory3;
extern bool BankLoadIdle;
extern int32_t BankToAssign;
extern int32_t VolumeMemory, PanningMemory;
extern QString KnobMode;
extern bool SliderDragging, PauseToggle;
// A long main-thread job runs: the mouse handlers leave the hourglass in place.
extern bool Busy;

// The warning a failed start-up step ends with; `cause` names what failed.
QString StartupFailureText(const QString& cause);
