/*
 * Shows a disc's layout as a flat, unsorted table of tracks, with the disc type above it, totals
 * below it and a second status bar for the selection. GetTOC fills Tracks from a table-of-contents
 * grab. FillRows turns Tracks into rows in the same order, and SelectedRows maps the selection
 * back to Tracks by index, which every selection command depends on. The grabber, track browser
 * and track copy options are reached through replaceable std::function members. An options dialog
 * whose copy is still running outlives its own exec.
 */
#include "engine/ui/cdexplorer.h"

#include <QAction>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/model/calculations.h"
#include "engine/tools/explorertracks.h"
#include "engine/ui/ripperselector.h"
#include "engine/ui/statusform.h"
#include "engine/ui/tocselector.h"
#include "engine/ui/trackbrowser.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/fitcolumns.h"
#include "platform/dialogs/plainlabel.h"

namespace {

QLabel* label(QWidget* owner, const char* name, const QString& text) { return qv::PlainLabel(text, owner, name); }

// Formats the start address as two-digit minutes, seconds and frames; 2, 5 and 7 give "02:05.07".
QString startText(const TTrackData& t) {
  return QStringLiteral("%1:%2.%3")
      .arg(t.PMin, 2, 10, QLatin1Char('0'))
      .arg(t.PSec, 2, 10, QLatin1Char('0'))
      .arg(t.PFrame, 2, 10, QLatin1Char('0'));
}

}  // namespace

TCDExplorerForm::TCDExplorerForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("CDExplorerForm"));
  setWindowTitle(QStringLiteral("MP3 Quorvane CD Explorer-"));
  resize(478, 377);
  setToolTip(QStringLiteral("Right click for pop-up menu"));

  TopPanel = new QWidget(this);
  TopPanel->setObjectName(QStringLiteral("TopPanel"));
  LayoutLabel = label(TopPanel, "LayoutLabel", QStringLiteral("CD Layout"));
  QFont bold = LayoutLabel->font();
  bold.setBold(true);
  LayoutLabel->setFont(bold);
  DiscTypeLabel = label(TopPanel, "DiscTypeLabel", QStringLiteral("DiscType: Unknown"));
  auto* top = new QHBoxLayout(TopPanel);
  top->addWidget(LayoutLabel);
  top->addStretch();
  top->addWidget(DiscTypeLabel);

  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setAccessibleName(QStringLiteral("CD Layout"));
  ListView1->setHeaderLabels({QStringLiteral("Session"), QStringLiteral("Track"), QStringLiteral("Mode"),
                              QStringLiteral("Actual MSF"), QStringLiteral("Start Sector"),
                              QStringLiteral("Est Size (Sectors)"), QStringLiteral("Est Time")});
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Sorting stays off so row i always shows Tracks[i]; SelectedRows and the commands index Tracks
  // by row.
  ListView1->setSortingEnabled(false);
  // Fitted once for the empty table and again after every refill.
  FitTrackColumns();
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

  BottomStatusBar = new QStatusBar(this);
  BottomStatusBar->setObjectName(QStringLiteral("BottomStatusBar"));
  BottomStatusBar->setSizeGripEnabled(false);
  TotalSectorsPanel = label(BottomStatusBar, "TotalSectorsPanel", QStringLiteral("Total Sectors:  0"));
  TotalTimePanel = label(BottomStatusBar, "TotalTimePanel", QStringLiteral("Total Time:  00:00:00 (Mins:Secs:Frames)"));
  BottomStatusBar->addWidget(TotalSectorsPanel, 1);
  BottomStatusBar->addWidget(TotalTimePanel, 1);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  SelectionPanel = label(StatusBar1, "SelectionPanel", QString());
  SectorsPanel = label(StatusBar1, "SectorsPanel", QString());
  BytesPanel = label(StatusBar1, "BytesPanel", QString());
  SelectionPanel->setMinimumWidth(190);
  SectorsPanel->setMinimumWidth(190);
  BytesPanel->setMinimumWidth(50);
  StatusBar1->addWidget(SelectionPanel);
  StatusBar1->addWidget(SectorsPanel);
  StatusBar1->addWidget(BytesPanel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(TopPanel);
  layout->addWidget(ListView1, 1);
  layout->addWidget(BottomStatusBar);
  layout->addWidget(StatusBar1);

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  GetTOCItem = PopupMenu->addAction(QStringLiteral("Grab Table of Contents (TOC)"), this, &TCDExplorerForm::GetTOC);
  PopupMenu->addSeparator();
  TrackBrowserItem = PopupMenu->addAction(QStringLiteral("Browse Track"), this, &TCDExplorerForm::TrackBrowserClick);
  PopupMenu->addSeparator();
  RipTracksItem = PopupMenu->addAction(QStringLiteral("Rip Selected Track(s) "), this, &TCDExplorerForm::RipTracksClick);
  CopyDiscItem = PopupMenu->addAction(QStringLiteral("Make Cue/Bin Disk Image"), this, &TCDExplorerForm::CopyDiscClick);
  CopyDiscItem->setEnabled(false);
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu->popup(ListView1->viewport()->mapToGlobal(at)); });
  // Every selection change refreshes the selection panels and SelectedSectors.
  connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TCDExplorerForm::ListView1Click);

  ExecGrabber = [](TTOCSelectorForm& grabber) { grabber.exec(); };
  // The default browser is a modal dialog on the stack, opened at the given sector.
  ShowTrackBrowser = [this](const TDriveData& drive, int32_t lba) {
    TTrackBrowserForm browser(this);
    browser.Drive = drive;
    browser.StartLBA = lba;
    browser.exec();
  };
  // The options form is created on the heap, with the explorer as its owner, and is handed the job
  // window so a copy started from it reports there.
  ShowTrackCopyOptions = [this](const TTrackCopyRequest& request) {
    auto* options = new TTrackRipperOptionsForm(JobWindow(), this);
    options->Drive = request.Drive;
    options->SelectedSectors = request.SelectedSectors;
    options->HostForm = request.HostForm;
    options->TrackItems = request.Tracks;
    options->Selected = request.Selected;
    options->exec();
    // A started copy keeps its dialog until the job has ended.
    if (options->Job().Running())
      options->Job().OnEnded = [options] { options->deleteLater(); };
    else
      delete options;
  };
}

TStatusForm& TCDExplorerForm::JobWindow() { return ProgramJobWindow(ownJobWindow_); }

// Members are destroyed after this body, and child widgets only after the members, so without the
// loop below an options form would outlive ownJobWindow_.
TCDExplorerForm::~TCDExplorerForm() {
  // Copies still running report to the job window: they go first.
  for (auto* options : findChildren<TTrackRipperOptionsForm*>()) delete options;
  // StatusForm is cleared when it names this explorer's own job window, which is destroyed with
  // the explorer.
  if (StatusForm == ownJobWindow_.get()) StatusForm = nullptr;
}

void TCDExplorerForm::GetTOC() {
  // The grabber lives only for this call; everything the explorer keeps is copied out of it below.
  TTOCSelectorForm grabber(this);
  // With ExecGrabber empty, the grabber is never shown.
  if (ExecGrabber) ExecGrabber(grabber);
  // A grab given up (or never started) leaves the explorer as it was.
  if (!grabber.Grabbed) return;
  DiscTypeLabel->setText(grabber.DiscType);
  // The lead-out LBA serves as the disc's total sector count and, through FramesToTimeText, its
  // total time.
  TotalSectorsPanel->setText(QStringLiteral("Total Sectors:  ") + QString::number(grabber.LeadOutLBA));
  TotalTimePanel->setText(QStringLiteral("Total Time:  ") + FramesToTimeText(grabber.LeadOutLBA));
  Drive = grabber.Drive;
  Tracks = grabber.Tracks;
  // Sizes are updated before FillRows, which shows each track's Length in the size and time
  // columns.
  UpdateExplorerTrackSizes(Tracks);
  FillRows();
  UpdateSelectionStatus();
}

void TCDExplorerForm::FitTrackColumns() {
  // Never narrower than a caption or a cell needs in the current font, and the window
  // widens so that every column shows without scrolling sideways.
  ListView1->setMinimumWidth(qv::FitColumns(ListView1, {60, 45, 80, 70, 70, 100, 80}));
}

void TCDExplorerForm::FillRows() {
  // Rebuilds every row from Tracks, so the previous selection goes with the old rows.
  ListView1->clear();
  for (const TTrackData& t : Tracks) {
    // Full TOC rows carry their POINT (a track number, never 0); "TOC" rows carry none.
    const bool full = t.Point != 0;
    // A full TOC row with Point 3 shows 3 in the Track column whatever its TrackNumber is; a row
    // with Point 0 shows its TrackNumber.
    new QTreeWidgetItem(ListView1, {QString::number(t.Session), QString::number(full ? t.Point : t.TrackNumber), t.Mode,
                                    startText(t), QString::number(t.StartLBA), QString::number(t.Length),
                                    FramesToTimeText(t.Length)});
  }
  FitTrackColumns();
}

std::vector<bool> TCDExplorerForm::SelectedRows() const {
  std::vector<bool> selected(Tracks.size(), false);
  // The loop is bounded by both counts, so rows beyond Tracks are ignored and tracks without a row
  // read as unselected.
  for (int i = 0; i < ListView1->topLevelItemCount() && i < int(Tracks.size()); ++i)
    selected[size_t(i)] = ListView1->topLevelItem(i)->isSelected();
  return selected;
}

void TCDExplorerForm::ListView1Click() { UpdateSelectionStatus(); }

void TCDExplorerForm::UpdateSelectionStatus() {
  const TSelectionStatus status = SelectionStatus(Tracks, SelectedRows());
  // SelectedSectors is updated even with no tracks, but the panels then keep their text.
  SelectedSectors = status.SelectedSectors;
  if (Tracks.empty()) return;
  SelectionPanel->setText(status.CountText);
  SectorsPanel->setText(status.SectorsText);
  BytesPanel->setText(status.BytesText);
}

void TCDExplorerForm::TrackBrowserClick() {
  const std::vector<bool> selected = SelectedRows();
  // Only the first selected row counts; the browser opens at its start sector.
  const auto first = std::find(selected.begin(), selected.end(), true);
  if (first == selected.end()) {
    qv::MessageDlg(QStringLiteral("No tracks have been selected"), qv::MsgType::Error, qv::mbOK);
    return;
  }
  const int32_t lba = Tracks[size_t(first - selected.begin())].StartLBA;
  if (!ShowTrackBrowser) {
    qv::MessageDlg(QStringLiteral("The track browser is not available yet."), qv::MsgType::Information, qv::mbOK);
    return;
  }
  ShowTrackBrowser(Drive, lba);
}

void TCDExplorerForm::RipTracksClick() {
  const std::vector<bool> selected = SelectedRows();
  if (std::find(selected.begin(), selected.end(), true) == selected.end()) {
    qv::MessageDlg(QStringLiteral("No tracks have been selected.  Remember you can multi-select tracks by using "
                                  "CTRL+click and SHIFT+Click."),
                   qv::MsgType::Error, qv::mbOK);
    return;
  }
  if (!ShowTrackCopyOptions) {
    qv::MessageDlg(QStringLiteral("The track copy is not available yet."), qv::MsgType::Information, qv::mbOK);
    return;
  }
  // Every track goes along with the selection mask, so the options form sees all rows and which
  // ones to copy.
  ShowTrackCopyOptions(TTrackCopyRequest{Drive, SelectedSectors, this, Tracks, selected});
}
