#pragma once
// The layout editor: a panel with the layout list, its header and status bar and a
// pop-up menu. It turns image files and cue sheets into layout tracks and starts every
// layout burn. The rules live in qv::LayoutImport and the layout commands; this panel
// shows the layout and asks the user.
#include <QFrame>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/model/trackimagedata.h"
#include "engine/record/layoutimport.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QTimer;
class TLayoutListView;
class TDriveSelectorForm;
class TStatusForm;
class TBinChunkerForm;
class TTrackScanner;

// What a burn hands the drive selector.
struct TLayoutBurnRequest {
  std::vector<const TTrackImageData*> LayoutItems;
  QString DiscType;
  int32_t TrackSectors = 0;
  int32_t TotalSectors = 0;
  QWidget* HostForm = nullptr;  // hidden while the job runs
};

// What the track tools (sector browser, BIN chunker, track checker) are handed.
struct TLayoutToolRequest {
  QWidget* HostForm = nullptr;
  const qv::LayoutModel* Layout = nullptr;
  int SelectedRow = -1;
  int32_t SelectedSectors = 0;
};

class TVisualCueBurner : public QFrame {
  Q_OBJECT
  // First, because the public fields below refer to them.
  TLayoutListView* const list_;
  std::unique_ptr<qv::LayoutImport> import_;

 public:
  explicit TVisualCueBurner(QWidget* owner = nullptr);
  ~TVisualCueBurner() override;

  // Pregap sectors of the next track AddFile creates (used when greater than 1), and the
  // decoded size of the next MP3 file it adds; set by the user before AddFile.
  int32_t& NextPregap;
  int64_t& NextMP3Bytes;

  void Loaded();
  // Removes every track; the labels keep their texts until the next change.
  void ClearLayout();
  // True when the file was refused or failed.
  bool AddFile(const QString& name);
  // Every file in order. MP3 files among them are measured off the GUI thread first
  // (the status bar shows how far), so the tracks may be added after this returns.
  void AddFiles(const QStringList& names);
  // Files are being measured or added.
  bool Importing() const;
  // Drops the import that is being measured.
  void CancelImport();
  // Lets the window run until the import has ended; false when the component was
  // destroyed meanwhile.
  bool WaitForImport();
  // True on failure.
  bool LoadCue(const QString& cueFileName);
  // True when refused; otherwise returns once the drive selector has closed.
  bool Burn();
  // Before the window holding the component closes: false when a burn runs and the
  // user wants it to go on; otherwise a running burn is cancelled and true.
  bool CancelRunningBurn();

  void PopupMenuPopup();
  void StatusBarResize();

  // The menu's commands.
  void LoadTracksClick();
  void LoadCueClick();
  void OpenWindowsExplorerClick();
  void TrackSectorBrowserClick();
  void SaveTrackAsClick();
  void ScanTrackClick();
  void MoveTrackUpClick();
  void MoveTrackDownClick();
  void DeleteTrackClick();
  void ClearCDLayoutClick();

  qv::LayoutImport& Import() { return *import_; }

  QWidget* HeaderPanel = nullptr;
  QLabel* TitleLabel = nullptr;
  QLabel* DiscTypeLabel = nullptr;
  TLayoutListView* LayoutListView;
  QWidget* StatusBar = nullptr;
  QLabel* SectorStatusPanel = nullptr;
  QLabel* TimeStatusPanel = nullptr;
  QMenu* PopupMenu = nullptr;
  // The dialog of the load commands, made on first use: a file dialog watches and reads
  // its folder from the moment it exists, which a window that may never load anything
  // should not pay for.
  QFileDialog* OpenDialog();
  // Made on the first burn: it needs the program's job window.
  TDriveSelectorForm* DriveSelector = nullptr;
  // Made on first use, like the drive selector.
  TBinChunkerForm* BinChunker = nullptr;
  std::unique_ptr<TTrackScanner> TrackScanner;
  // The fifteen menu items in menu order, separators included.
  std::vector<QAction*> MenuItems;
  QAction* LoadTracksItem = nullptr;
  QAction* LoadCueItem = nullptr;
  QAction* OpenWindowsExplorerItem = nullptr;
  QAction* TrackSectorBrowserItem = nullptr;
  QAction* SaveTrackAsItem = nullptr;
  QAction* ScanTrackItem = nullptr;
  QAction* BurnItem = nullptr;
  QAction* MoveTrackUpItem = nullptr;
  QAction* MoveTrackDownItem = nullptr;
  QAction* DeleteTrackItem = nullptr;
  QAction* ClearCDLayoutItem = nullptr;

  // Seams. The open dialog on its first (0) or second (1) filter: the chosen files,
  // empty when cancelled.
  std::function<QStringList(int filter)> ChooseFiles;
  // Opens a folder in the desktop's file manager.
  std::function<void(const QString& folder)> OpenFolder;
  // Shows the drive selector for the layout modally; returns when it has closed.
  std::function<void(const TLayoutBurnRequest& request)> ShowDriveSelector;
  // The track tools; while one is empty its command says it is not available. The sector
  // browser, the BIN chunker and the track checker are this component's own from the start.
  std::function<void(const TLayoutToolRequest& request)> ShowSectorBrowser;
  std::function<void(const TLayoutToolRequest& request)> ShowBinChunker;
  std::function<void(const TLayoutToolRequest& request)> StartTrackChecker;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildMenu();
  void MoveTrack(int delta);
  TLayoutToolRequest ToolRequest() const;
  void PlaceHeader();
  QStringList RunOpenDialog(int filter);
  QFileDialog* openDialog_ = nullptr;
  void ShowDriveSelectorDialog(const TLayoutBurnRequest& request);
  TStatusForm& JobWindow();
  void ShowBinChunkerDialog(const TLayoutToolRequest& request);
  void StartTrackScan(const TLayoutToolRequest& request);
  void ShowFileSectorBrowser(const TLayoutToolRequest& request);
  void StartImport();
  void MeasureTick();
  void DropImport();

  std::unique_ptr<qv::Mp3Measurer> measurer_;
  // The files of the import being measured, and those dropped meanwhile.
  QStringList measuringNames_;
  QStringList waitingNames_;
  bool addingFiles_ = false;
  QTimer* measureTimer_ = nullptr;

  // The job window, when the program has not made one.
  std::unique_ptr<TStatusForm> ownJobWindow_;
};
