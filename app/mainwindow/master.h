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
#include <utility>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/mainwindow/playlisttotals.h"
#include "app/mainwindow/settingsrows.h"
#include "app/media/playlistkind.h"
#include "app/player/player.h"
#include "engine/ui/masterhandover.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class TRecentFiles;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class THKProgressBar;
class TAudioInfo;
class TMPEGFile;
class TPlaylistModel;
class TPlaylistView;
struct TMasterPlayer;
struct TPlayerControls;
class TVisualCueBurner;
class Texplorerx;

class Tmaster : public QWidget {
  Q_OBJECT
 public:
  explicit Tmaster(QWidget* parent = nullptr);
  ~Tmaster() override;

  // How long the splash screen stays, in milliseconds (tests shorten it).
  static int SplashTime;

  // ---- the player ---------------------------------------------------------------------
  // The audio chain, the transport, the knob and the cue memories (masterplayer.cpp). It
  // comes first: the play state below lives in it, so the window, the other windows and
  // the player always see one state.
 private:
  struct PlayerDeleter {
    void operator()(TMasterPlayer* player) const;
  };
  static std::unique_ptr<TMasterPlayer, PlayerDeleter> MakePlayer(Tmaster* window);
  std::unique_ptr<TMasterPlayer, PlayerDeleter> player_ = MakePlayer(this);
 public:
  qv::TPlayer& Player() const;

  // ---- state other windows read and write ------------------------------------------
  TAudioInfo& FAudioInfo = Player().FAudioInfo;
  int32_t FTrackPcmBytes = 0;
  int& FStopRequested = Player().FStopRequested;
  bool FBurnAborted = false;
  QString FSelectedPath;
  bool FNormalizePending = false;
  // Sum of the counted tracks' lengths, in ms (64 bits: a long list passes 2^31 ms).
  int64_t FTotalTimeMs = 0;
  QString& FPlayingPath = Player().FPlayingPath;
  // Index of the playing item; -1 when that item is gone.
  int& FCurrentIndex = Player().FCurrentIndex;
  int& FPlaying = Player().FPlaying;
  int& FImporting = Player().FImporting;
  QString& FPlayingItemId = Player().FPlayingItemId;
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
  // The close-retry timer, and the capacity timer that refreshes the totals once.
  QTimer* Timer2 = nullptr;
  QTimer* Timer7 = nullptr;
  // Imports: the hidden list of paths the MP3 explorer hands over ("ListBox2"), the folder
  // import's menu item, and the shared-folder menu "Napster" with its items Napster2..5.
  QStringList ListBox2;
  QAction* FileMP3DirectFolder1 = nullptr;
  QMenu* Napster1 = nullptr;
  std::array<QAction*, 4> NapsterItems{};
  // Banks and recent playlists: the bank items of "Fa&vorites" (FavoritesBank11, 21, 31,
  // 42), the bank buttons DFWImageButton1..4, the assign window "ToolWindow972" with its
  // bank buttons (DFWImageButton19, 20, 24, 18), status label and file field, and the
  // recent entries of the "File" menu.
  std::array<QAction*, 4> FavoritesBanks{};
  std::array<QPushButton*, 4> BankButtons{};
  QPushButton* DFWImageButton10 = nullptr;
  QPushButton* ImgBtn5 = nullptr;
  QAction* FavoritesAddFavorite1 = nullptr;
  QAction* FileOpenPlaylistFiles1 = nullptr;
  QAction* FileSaveall1 = nullptr;
  QWidget* ToolWindow972 = nullptr;
  std::array<QPushButton*, 4> AssignButtons{};
  QLabel* faderx = nullptr;
  QLineEdit* AHMFileLookup2 = nullptr;
  QMenu* mrulistMenu = nullptr;
  // The progress runners of the burn preparation and of the folder import.
  THKProgressBar* SetupProg = nullptr;
  THKProgressBar* dirx = nullptr;
  // Burning: the button "Burn your new CD", the hidden layout that takes the playlist,
  // and the playlist's menu "Normalize" with its three items.
  QPushButton* FlatButton4 = nullptr;
  TVisualCueBurner* VisualCueBurner1 = nullptr;
  QMenu* Normalize1 = nullptr;
  QAction* NormalizeQueFile1 = nullptr;
  QAction* NormalizeClearFile1 = nullptr;
  QAction* NormalizeRefreshList1 = nullptr;
  // The engine's windows: the menu items and buttons that open them, and the long-lived
  // windows the program makes (null while a window is not part of the program).
  QAction* FileBINCUE1 = nullptr;
  QAction* FileISO1 = nullptr;
  QAction* FileCDExplorer1 = nullptr;
  QAction* DigitalOptionsDisplayDriveInformation1 = nullptr;
  QPushButton* DFWImageButton25 = nullptr;
  QPushButton* DFWImageButton21 = nullptr;
  QWidget* VisualCueForm = nullptr;
  QWidget* FileSystemBuilderForm = nullptr;
  QWidget* CDExplorerForm = nullptr;
  QWidget* DeviceInformationForm = nullptr;
  // "Locate your CUE file-" and "Locate ISO Files": the chosen file, empty when cancelled.
  std::function<QString()> OpenDialog1;
  std::function<QString()> OpenDialog5;

  // ---- seams ------------------------------------------------------------------------
  // Stops the player's output for a command that must not run while a track plays.
  std::function<void()> StopPlayback;
  // The folder dialog (LMDBrowseDlg1), captioned LMDBrowseDlg1Caption; empty when cancelled.
  std::function<QString()> LMDBrowseDlg1;
  static inline const QString kFolderLoadCaption = QStringLiteral("Direct MP3 Folder Load..");
  QString LMDBrowseDlg1Caption = kFolderLoadCaption;
  // The knob's scale follows the list (its maximum is the last row).
  std::function<void(int maximum)> SetKnobScaleMax;
  // "Open Digital Playlist File" (OpenDialog4): the file and the filter index (1 playlist,
  // 2 M3U, 3 PLS); an empty file when cancelled.
  std::function<std::pair<QString, int>()> OpenDialog4;
  // "Save Current DIGITAL-EAC" (AgSaveDialog1) and the assign field's "Locate Favorites".
  std::function<QString()> AgSaveDialog1;
  std::function<QString()> LocateFavorites;
  // The settings values "playlistx": the four bank paths and one value of the close.
  std::array<QString, 5> playlistx;
  // Settings storage ("globalhex.gex"): active, and saving when the window closes.
  bool GlobalHexActive = false;
  bool SaveSettingsOnClose = false;
  // The settings grid's components: the setters by row name (meters, spectrum, output,
  // connector), whether the wave output is open, closing it (stop and close), and the
  // values the output rows show at start (empty: the stored text stays).
  TSettingsTargets SettingsTargets;
  std::function<bool()> OutputOpen;
  std::function<void()> CloseOutput;
  std::function<QString(const QString& row)> OutputValue;
  QTreeWidget* dxInspector1 = nullptr;
  // Band gains of the equalizer "eq" as loaded at start; the sliders GSlider0..15 follow them.
  std::array<int, 16> EqualizerSliders{};
  // The tool windows the window shows with itself ("Palvex-Interface" and the equalizer).
  QWidget* ToolWindow973 = nullptr;
  QWidget* EqToolbar = nullptr;
  // The menu commands, exports and secondary windows.
  class TMasterCommands* Commands = nullptr;
  // The player's controls (masterplayer.cpp), bound to the player's handlers.
  TPlayerControls* PlayerControls = nullptr;
  // The audio connector that feeds the meters, off while another window works.
  std::function<void(bool on)> SetConnector;

  // ---- operations -------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  // The close; false when the window must stay open.
  bool FormCloseQuery();
  void Timer2Timer();
  void Timer7Timer();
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

  // Imports: the listed paths and a folder append, M3U and PLS files replace the list.
  // A file that cannot be read as MPEG audio is skipped; the skipped files are reported
  // once, when the import ends.
  void ImportListedFiles();
  void FileMP3DirectFolder1Click();
  void NapsterClick(int item);
  void dirxProcessItem();
  void dirxEnd();
  void ReadM3UPlaylist(const QString& path);
  void ReadPLSPlaylist(const QString& path);
  void FillNapsterMenu();

  // Settings grid: a row's text, and an edit of a row (false when it is not taken).
  QString RowText(const QString& row) const;
  // Applies the rows to their components in the start-up's order and fills the output
  // rows, "Cd Burner" and the collapsed "Digital MP3 Configuration" (the start-up calls it).
  void ApplySettingsRows();
  bool dxInspector1Edited(const QString& row, const QString& text);
  // The edit button of "Primary Explorer Folder": the folder dialog as "Directory Finder".
  // The folder chosen there is where the kept MP3 explorer's folder list points.
  void propexplorerfolderEditButtonClick();

  // Banks and recent playlists.
  void FileOpenPlaylistFiles1Click();
  void ImgBtn5Click();
  void FileSaveall1Click();
  void mrulistClick(const QString& fileName);
  void BankClick(int bank);
  void ShowAssignWindow();
  void AssignButtonClick(int bank);
  void AHMFileLookup2Change(const QString& fileName);
  void AHMFileLookup2KeyPress();
  void ToolWindow972Close();
  const class TRecentFiles& RecentFiles() const { return *mrulist_; }
  static QString SettingsFileName();

  // Burning the playlist: the button, the progress runner's work and end, and the
  // normalize menu. The file a row is burned from: its normalized copy when column 5
  // names one that exists in the work folder, else its own file.
  void FlatButton4Click();
  void SetupProgProcessItem();
  void SetupProgEnd();
  void NormalizeQueFile1Click();
  void NormalizeClearFile1Click();
  void NormalizeRefreshList1Click();
  QString BurnFileOf(int row) const;
  void FileBINCUE1Click();
  void FileISO1Click();
  void DFWImageButton25Click();
  void DFWImageButton21Click();
  void FileCDExplorer1Click();
  void DigitalOptionsDisplayDriveInformation1Click();
  // The MP3 explorer, made once (at start by the program) and kept for the run. Shown
  // without waiting ("Explorer Interface") or modally, returning once it has closed
  // ("Load MP3 Files"); closing it only hides it.
  Texplorerx* Mp3Explorer();
  void ShowMp3Explorer(bool modal);
  // Shows a window modally and returns once its user has closed it; a job that hides
  // the window for a while does not end the showing.
  void ShowWindowModal(QWidget* window);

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
  void buildPlayerControls();
  void buildBankControls();
  void buildBurnControls();
  void buildImageControls();
  void showLayoutWindow();
  void openImage(bool cue);
  void stopPlaybackForCommand();
  void loadSettings();
  void buildSettingsGrid();
  void loadRowTexts();
  void showRowText(const QString& row);
  bool saveRowTexts() const;
  // Empty when the settings were written, else why not.
  QString saveSettings() const;
  void loadAutosave();
  void loadEqualizerState();
  void showSplash();
  void stopOutput();
  void setBusy(bool busy);
  void sweepWorkFolder();
  std::vector<bool> selectedRows() const;
  int selectedRow() const;
  void applyTotals(const TTotalsDisplay& d);
  // Measures and appends the files; the refused ones go to `skipped`.
  void importFiles(const QStringList& paths, QStringList& skipped, const std::function<void(int, int)>& progress = {});
  void stopForLoad();
  // Reads the file as M3U or PLS when it is one (true); false for a playlist file.
  bool readIfForeign(const QString& fileName, qv::playlist::TPlaylistKind guess);
  // Loads the file in place of the list; false (and the error box) when it cannot.
  bool loadForCommand(const QString& fileName);
  void recount(bool renumber);
  void storeBank(int bank, const QString& fileName, bool menuItem);
  void showBanks();
  void showRecentFiles();
  void addRecent(const QString& fileName);
  void readForeignPlaylist(const QString& path, bool pls);
  void reportSkipped(const QStringList& skipped);
  void importEnded();
  friend class ImportScope;
  void setModeChecks(TCdrMode mode, bool checkBox);

  TPlaylistModel* playlist_ = nullptr;
  std::unique_ptr<TMPEGFile> mpegfile_;
  TCdrMode mode_ = TCdrMode::Min74;
  bool shownOnce_ = false;
  bool closing_ = false;
  QString chosenFolder_;
  std::unique_ptr<TRecentFiles> mrulist_;
  std::map<QString, QString> rowTexts_;
  std::map<QString, class QTreeWidgetItem*> rowItems_;
  bool fillingGrid_ = false;
  // Every track of the playlist is in the layout: the burn may go on.
  bool burnReady_ = false;
  Texplorerx* explorerx_ = nullptr;
};

// The main window of the process.
extern Tmaster* master;

// State the main window's other windows share, one of each for the process.
extern int32_t FolderImportMode;
extern QString FolderImportPath;
extern bool BankLoadIdle;
extern int32_t BankToAssign;
// The player's own state (knob mode, live indicator, cue memories, volume and panning
// memories, slider drag, pause) is kept by the player: master->Player().
// A long main-thread job runs: the mouse handlers leave the hourglass in place.
extern bool Busy;

// The warning a failed start-up step ends with; `cause` names what failed.
QString StartupFailureText(const QString& cause);
