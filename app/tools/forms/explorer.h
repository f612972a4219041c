#pragma once
// "MP3 Quorvane 2.7 - QV MP3 Explorer": browse folders for MP3 files, see a file's MPEG
// header data, keep favourite folders, search the content of every MP3 file under a
// folder, and hand the chosen files to the playlist import. The window is kept for the
// whole run: closing only hides it. Every way it closes (Cancel, "&End Session", the
// title bar, Escape, and the sends, which import and then close) ends in done(), which
// stops a search, saves the settings and tells the main window.
#include <QDialog>
#include <QModelIndex>
#include <array>
#include <memory>

#include "app/tools/explorerhost.h"
#include "app/tools/favourites.h"
#include "app/tools/scanner.h"

class TRecentFiles;

class QAction;
class QComboBox;
class QFrame;
class QListView;
class QMenu;
class QMenuBar;
class QToolButton;
class QFileSystemModel;
class QItemSelection;
class QLabel;
class QLineEdit;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTreeView;
class QTreeWidget;

class Texplorerx : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxSelected = 70;
  // View styles of the file list, in the order of the "&View" items and speed buttons.
  enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
  static const QString kInitialSearchText;  // "Song Title-Band"
  // The results list holds at most this many hits; a search with more ends there and
  // says that its results were cut.
  static constexpr int kMaxResultRows = 1000;

  explicit Texplorerx(qv::TExplorerHost& host, QWidget* parent = nullptr);
  ~Texplorerx() override;

  // Shows a folder's files in the list (and selects it in the tree).
  void OpenFolder(const QString& folder);
  QString CurrentFolder() const;

  QTreeView* PTShellTree1;
  QTreeView* PTShellList1;         // the report view of the file list
  QListView* PTShellList1Icons;    // its icon, small icon and list views, on the same model
  QTreeWidget* ElTree1;  // favourites
  QTreeWidget* ElTree2;  // search results
  QFrame* ExplorerPopup1;  // the drop-down results panel
  QComboBox* searchfield;
  QSpinBox* AHMSpinEdit1;
  QPushButton* ExplorerButton1;  // "Results"
  QPushButton* KamButton1;       // "Search"
  QPushButton* KamButton3;       // "Stop"
  QPushButton* KamButton8;       // "Clear"
  QPushButton* KamButton2;       // "&Send Selected"
  QPushButton* KamButton4;       // "Load >"
  QPushButton* KamButton5;       // "Cancel"
  QPushButton* KamButton7;       // "&Add"
  QPushButton* KamButton6;       // "Delete"
  QLineEdit* Edit1;              // the last folder opened from the tree
  QProgressBar* Gauge1;          // the main window's 74-minute gauge
  QProgressBar* Gauge2;          // and its 80-minute one
  QLabel *Label6, *Label7, *Label8, *Label18, *Label10, *esttime, *Filenamex, *Label12, *Stausscore1;
  QStatusBar* ElStatusBar1;
  QLabel* StatusPanel[2];
  qv::TContextScanner* ContextScanner1;
  std::array<QToolButton*, 4> SpeedButton;  // SpeedButton1 .. SpeedButton4
  QMenuBar* MainMenu1;
  QMenu *File1, *View1, *Napster1, *DVD1, *HandHeld1, *Help1;
  QAction *DynamicRefresh1, *Showhidden1, *VirtualFolders1, *AutoFill1, *SendFiles1, *EndSession1;
  std::array<QAction*, 4> ViewItem;  // ViewIcon1, ViewSmallIcon1, ViewList1, ViewReport1
  QAction* SharedFolders1;
  std::array<QAction*, 4> NapsterItem;  // the four ">Empty" items
  QAction *OnlineSupport1, *About1;
  QList<QAction*> RecentItems;  // the recent folders, at the end of "&File"

  TViewStyle ViewStyle() const { return FViewStyle; }
  QStringList RecentFolders() const;

  void SendSelectedFiles();    // "Load >", "&Send Files"
  void SearchClick();          // "Search"
  void SendSelectedResults();  // "&Send Selected"
  void AddFavourite();         // "&Add"
  void DeleteFavourite();      // "Delete"
  void OpenFavourite();        // favourite double-click
  void SpinChange(int value);
  void SpeedButtonClick(TViewStyle style);
  void ViewItemClick(TViewStyle style);
  void ShellOptionClick(QAction* item);
  void DropOnFavourites();  // files dropped on the favourites
  void OpenRecent(const QString& folder);
  // Every close ends here.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ListSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void Describe(const QString& path);
  void ShowSelection(const QModelIndexList& added);
  void CopyGauges();
  void BuildMenus();
  void FillNapsterMenu();
  void SetViewStyle(TViewStyle style);
  // The view's button is down, the other three up.
  void CheckSpeedButton(TViewStyle style);
  void ApplyShellOptions();
  void LoadSettings();
  void SaveSettings();
  void AddRecentFolder();
  void ShowRecentFolders();
  void ShowFavourites();
  void ScannerProcess(quint64 count, const QString& current);
  void ScannerHit(const QString& fileName, qint64 size);
  void ScannerDone(const QString& error);
  QStringList SelectedPaths() const;
  void FormClose();

  qv::TExplorerHost& FHost;
  QFileSystemModel* FFolders;
  QFileSystemModel* FFiles;
  qv::TFavourites FFavourites;
  QString FFolder;  // the folder the list shows
  TViewStyle FViewStyle = vsReport;
  // Closed since the settings were last loaded: the next show loads them again (a show
  // after a mere hide, or the desktop restoring the window, keeps what the user did).
  bool FClosed = true;
  std::unique_ptr<TRecentFiles> FRecent;
  // The shell options of the tree and the list ("&File" items).
  struct TShellOptions {
    bool AutoFill = true, DynamicRefresh = true, ShowHidden = true, VirtualFolders = false;
  } FTreeOptions, FListOptions;
};
