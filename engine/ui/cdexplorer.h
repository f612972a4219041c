#pragma once
// The CD explorer: the layout of the disc in a reading device, one row per track with
// its session, number, mode, start and size, plus totals. Its pop-up menu grabs the
// table of contents, opens the track browser on the selected track and copies the
// selected tracks through the track copy options.
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scsi/drivedata.h"
#include "engine/tools/cdexplorertypes.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTreeWidget;
class QWidget;
class TStatusForm;
class TTOCSelectorForm;

// What the explorer hands the track copy options.
struct TTrackCopyRequest {
  TDriveData Drive;
  int64_t SelectedSectors = 0;
  QWidget* HostForm = nullptr;
  std::vector<TTrackData> Tracks;  // every row; Selected says which are copied
  std::vector<bool> Selected;
};

class TCDExplorerForm : public QDialog {
  Q_OBJECT
 public:
  explicit TCDExplorerForm(QWidget* owner = nullptr);
  ~TCDExplorerForm() override;

  // One record per row, in row order.
  std::vector<TTrackData> Tracks;
  int64_t SelectedSectors = 0;
  TDriveData Drive;

  QWidget* TopPanel;
  QLabel* LayoutLabel;
  QLabel* DiscTypeLabel;
  QTreeWidget* ListView1;
  QStatusBar* BottomStatusBar;
  QLabel* TotalSectorsPanel;
  QLabel* TotalTimePanel;
  QStatusBar* StatusBar1;
  QLabel* SelectionPanel;
  QLabel* SectorsPanel;
  QLabel* BytesPanel;
  QMenu* PopupMenu;
  QAction* GetTOCItem;
  QAction* TrackBrowserItem;
  QAction* RipTracksItem;
  QAction* CopyDiscItem;

  // Shows the grabber modally (tests drive it instead).
  std::function<void(TTOCSelectorForm& grabber)> ExecGrabber;
  // Opens the track browser on a disc sector; while empty the command says it is not there.
  std::function<void(const TDriveData& drive, int32_t lba)> ShowTrackBrowser;
  // Opens the track copy options; while empty the command says it is not there.
  std::function<void(const TTrackCopyRequest& request)> ShowTrackCopyOptions;

  void GetTOC();
  void ListView1Click();
  void TrackBrowserClick();
  void RipTracksClick();
  void CopyDiscClick() {}
  void UpdateSelectionStatus();

 private:
  // The program's job window, or one of our own when there is none.
  TStatusForm& JobWindow();
  void FillRows();
  void FitTrackColumns();
  std::vector<bool> SelectedRows() const;

  std::unique_ptr<TStatusForm> ownJobWindow_;
};
