/*
 * Builds the CD track layout panel: a header with the disc type, the layout list, a two-panel
 * status bar and a right-click menu, and wires the menu to layout import, editing and job dialogs.
 * Added files go through a queue: AddFiles appends names, and StartImport takes the whole queue as
 * one batch. A batch with MP3 files is first measured by an Mp3Measurer, which MeasureTick polls,
 * before import_ adds it. Burn and the track tools wait for that import, then hand a request to
 * std::function members that the constructor points at this panel's own dialog methods. The drive
 * selector, BIN chunker and track scanner are made on first use and report to the window from
 * JobWindow.
 */
#include "engine/ui/visualcueburner.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "engine/record/layoutedit.h"
#include "engine/scsi/discovery.h"
#include "engine/ui/binchunkerselector.h"
#include "engine/ui/driveselector.h"
#include "engine/ui/filesectorbrowser.h"
#include "engine/ui/hostedwindow.h"
#include "engine/ui/layoutlistview.h"
#include "engine/ui/statusform.h"
#include "engine/ui/trackscanner.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/plainlabel.h"

namespace {

// Header height in pixels. The title and disc type labels are placed inside it by hand, not by a
// layout.
constexpr int kHeaderHeight = 32;

// The menu's captions in order; "-" is a separator. The items are named after their
// captions, letters and digits only, with a "1" behind (separators "N1" to "N4").
const char* const kMenuCaptions[] = {
    "Load Tracks from *.ISO, *.WAV, *.PCM or *.MP3",
    "Load Tracks from *.CUE",
    "Open a File Manager",
    "-",
    "Track Sector Browser",
    "Save Track As (BINChunker)",
    "Scan Track for Corruption",
    "-",
    "Burn / Test Burn",
    "-",
    "Move Track Up",
    "Move Track Down",
    "Delete Track",
    "-",
    "Clear CD Layout",
};

// Keeps letters and digits and appends 1: Move Track Up gives MoveTrackUp1, and Burn / Test Burn
// gives BurnTestBurn1.
QString itemName(const QString& caption) {
  QString name;
  for (QChar c : caption)
    if (c.isLetterOrNumber()) name += c;
  return name + QLatin1Char('1');
}

}  // namespace

// Members are built in declaration order. import_ needs list_'s model, and NextPregap and
// NextMP3Bytes are taken from import_, so list_ and import_ must exist first.
TVisualCueBurner::TVisualCueBurner(QWidget* owner)
    : QFrame(owner),
      list_(new TLayoutListView),
      import_(std::make_unique<qv::LayoutImport>(
          list_->Model(), [this](std::unique_ptr<TTrackImageData> track) { list_->AddTrack(std::move(track)); })),
      NextPregap(import_->NextPregap),
      NextMP3Bytes(import_->NextMP3Bytes),
      LayoutListView(list_) {
  setObjectName(QStringLiteral("VisualCueBurner"));
  setToolTip(QStringLiteral("Right click for pop-up menu"));
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);

  HeaderPanel = new QWidget(this);
  HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
  HeaderPanel->setFixedHeight(kHeaderHeight);
  TitleLabel = qv::PlainLabel(QStringLiteral("CD Track Layout"), HeaderPanel, "TitleLabel");
  QFont titleFont = TitleLabel->font();
  titleFont.setPointSize(10);
  titleFont.setBold(true);
  TitleLabel->setFont(titleFont);
  TitleLabel->adjustSize();
  // The title is placed once; the disc type label is placed again by PlaceHeader on every resize.
  TitleLabel->move(10, 8);
  DiscTypeLabel = qv::PlainLabel(QStringLiteral("DiscType: Unknown"), HeaderPanel, "DiscTypeLabel");
  DiscTypeLabel->adjustSize();

  // list_ was created without a parent; reparenting it here lets the frame own and delete it.
  LayoutListView->setParent(this);
  LayoutListView->setObjectName(QStringLiteral("LayoutListView"));
  LayoutListView->setAccessibleName(QStringLiteral("CD Track Layout"));

  StatusBar = new QWidget(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  SectorStatusPanel = qv::PlainLabel(QStringLiteral("Total Sectors:  0"), StatusBar, "SectorStatusPanel");
  TimeStatusPanel =
      qv::PlainLabel(QStringLiteral("Total Time:  00:00:00 (Mins:Secs:Frames)"), StatusBar, "TimeStatusPanel");
  for (QLabel* panel : {SectorStatusPanel, TimeStatusPanel}) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setIndent(2);
  }
  // The bar has no layout of its own, so the filter places its panels again on every resize or
  // layout request.
  StatusBar->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(HeaderPanel);
  layout->addWidget(LayoutListView, 1);
  layout->addWidget(StatusBar);

  // The list view writes the disc type and the totals into these labels itself.
  LayoutListView->DiscTypeLabel = DiscTypeLabel;
  LayoutListView->SectorStatusPanel = SectorStatusPanel;
  LayoutListView->TimeStatusPanel = TimeStatusPanel;

  // The click handlers call through these members and test each one for emptiness first.
  ChooseFiles = [this](int filter) { return RunOpenDialog(filter); };
  OpenFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  ShowDriveSelector = [this](const TLayoutBurnRequest& request) { ShowDriveSelectorDialog(request); };
  ShowBinChunker = [this](const TLayoutToolRequest& request) { ShowBinChunkerDialog(request); };
  StartTrackChecker = [this](const TLayoutToolRequest& request) { StartTrackScan(request); };
  ShowSectorBrowser = [this](const TLayoutToolRequest& request) { ShowFileSectorBrowser(request); };
  import_->ImageChooser = [this](const QString& title, const QString& filter, const QString& folder) {
    return QFileDialog::getOpenFileName(this, title, folder, filter);
  };

  measureTimer_ = new QTimer(this);
  // While it runs, MeasureTick polls the MP3 measurement every 50 ms.
  measureTimer_->setInterval(50);
  connect(measureTimer_, &QTimer::timeout, this, &TVisualCueBurner::MeasureTick);

  // Widgets are not streamed in, so the component finishes itself here.
  Loaded();
  StatusBarResize();
}

TVisualCueBurner::~TVisualCueBurner() {
  // The selector and the track tools report to the job window, which may be ours: they
  // go first, a running tool chain cancelled and waited for.
  delete DriveSelector;
  // A running chain is cancelled through the job window's flag before the tools go. The scanner's
  // TToolJob destructor then waits for its worker.
  const bool toolRunning = (TrackScanner && TrackScanner->Job().Running()) || (BinChunker && BinChunker->Job().Running());
  if (toolRunning && StatusForm) StatusForm->Cancelled.Set();
  TrackScanner.reset();
  delete BinChunker;
}

// Places the header and sizes each column to its caption plus 20 pixels. The menu is built only
// once, however often this runs.
void TVisualCueBurner::Loaded() {
  PlaceHeader();
  const QFontMetrics metrics = LayoutListView->header()->fontMetrics();
  const QStringList captions = qv::LayoutModel::ColumnCaptions();
  for (int c = 0; c < captions.size(); ++c) LayoutListView->setColumnWidth(c, metrics.horizontalAdvance(captions[c]) + 20);

  if (!PopupMenu) BuildMenu();
}

void TVisualCueBurner::BuildMenu() {
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  // Counts separators, so they are named N1 to N4 in order.
  int separator = 0;
  for (const char* text : kMenuCaptions) {
    const QString caption = QString::fromLatin1(text);
    QAction* item;
    if (caption == QLatin1String("-")) {
      item = PopupMenu->addSeparator();
      item->setObjectName(QStringLiteral("N%1").arg(++separator));
    } else {
      // Captions carry no '&': the menu shows them as written.
      item = PopupMenu->addAction(caption);
      item->setObjectName(itemName(caption));
    }
    MenuItems.push_back(item);
  }
  // These indices follow kMenuCaptions with its separators at 3, 7, 9 and 13 counted, so any
  // change to the caption list must change them too.
  LoadTracksItem = MenuItems[0];
  LoadCueItem = MenuItems[1];
  OpenWindowsExplorerItem = MenuItems[2];
  TrackSectorBrowserItem = MenuItems[4];
  SaveTrackAsItem = MenuItems[5];
  ScanTrackItem = MenuItems[6];
  BurnItem = MenuItems[8];
  MoveTrackUpItem = MenuItems[10];
  MoveTrackDownItem = MenuItems[11];
  DeleteTrackItem = MenuItems[12];
  ClearCDLayoutItem = MenuItems[14];
  // The item keeps the name the program has always given it; only its caption speaks of
  // a file manager, since a Linux desktop has no "Windows Explorer".
  OpenWindowsExplorerItem->setObjectName(QStringLiteral("OpenWindowsExplorer1"));
  connect(LoadTracksItem, &QAction::triggered, this, &TVisualCueBurner::LoadTracksClick);
  connect(LoadCueItem, &QAction::triggered, this, &TVisualCueBurner::LoadCueClick);
  connect(OpenWindowsExplorerItem, &QAction::triggered, this, &TVisualCueBurner::OpenWindowsExplorerClick);
  connect(TrackSectorBrowserItem, &QAction::triggered, this, &TVisualCueBurner::TrackSectorBrowserClick);
  connect(SaveTrackAsItem, &QAction::triggered, this, &TVisualCueBurner::SaveTrackAsClick);
  connect(ScanTrackItem, &QAction::triggered, this, &TVisualCueBurner::ScanTrackClick);
  connect(BurnItem, &QAction::triggered, this, [this] { Burn(); });
  connect(MoveTrackUpItem, &QAction::triggered, this, &TVisualCueBurner::MoveTrackUpClick);
  connect(MoveTrackDownItem, &QAction::triggered, this, &TVisualCueBurner::MoveTrackDownClick);
  connect(DeleteTrackItem, &QAction::triggered, this, &TVisualCueBurner::DeleteTrackClick);
  connect(ClearCDLayoutItem, &QAction::triggered, this, &TVisualCueBurner::ClearCDLayoutClick);

  LayoutListView->setContextMenuPolicy(Qt::CustomContextMenu);
  // Enable states are set again before each popup, so they follow the current selection and
  // recorder count.
  connect(LayoutListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenuPopup();
    PopupMenu->popup(LayoutListView->viewport()->mapToGlobal(at));
  });
}

void TVisualCueBurner::PlaceHeader() {
  // The label sizes itself to its text; it may take the header's right half.
  const int left = HeaderPanel->width() / 2;
  // The width is at least 1, so a header not yet laid out still gets a valid geometry. A 600-pixel
  // header puts the label at x 300 with width 300.
  DiscTypeLabel->setGeometry(left, 9, std::max(HeaderPanel->width() - left, 1), DiscTypeLabel->sizeHint().height());
}

void TVisualCueBurner::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  PlaceHeader();
}

bool TVisualCueBurner::eventFilter(QObject* watched, QEvent* event) {
  // A panel's new text asks its bar for room.
  if (watched == StatusBar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) StatusBarResize();
  return QFrame::eventFilter(watched, event);
}

// Sets the bar's height to the font height plus 10 and splits its width between the two panels,
// the first taking the odd pixel: a width of 301 gives 151 and 150.
void TVisualCueBurner::StatusBarResize() {
  const int height = SectorStatusPanel->fontMetrics().height() + 10;
  // Each size is set only when it differs, so the resize events this call causes end at the next
  // pass.
  if (StatusBar->height() != height) StatusBar->setFixedHeight(height);
  // Each panel takes half the bar: the bar is at least twice as wide as the wider text,
  // so the window widens rather than cut a total.
  const int widest = std::max(SectorStatusPanel->sizeHint().width(), TimeStatusPanel->sizeHint().width());
  if (StatusBar->minimumWidth() != 2 * widest) StatusBar->setMinimumWidth(2 * widest);
  const int width = StatusBar->width();
  const int first = (width + 1) / 2;
  SectorStatusPanel->setGeometry(0, 0, first, height);
  TimeStatusPanel->setGeometry(first, 0, width - first, height);
}

void TVisualCueBurner::ClearLayout() {
  // The labels show the old layout until the next change.
  const QString discType = DiscTypeLabel->text();
  const QString sectors = SectorStatusPanel->text();
  const QString time = TimeStatusPanel->text();
  // Any queued or running import is dropped first, so no measured batch lands in the cleared list.
  DropImport();
  LayoutListView->Clear();
  DiscTypeLabel->setText(discType);
  SectorStatusPanel->setText(sectors);
  TimeStatusPanel->setText(time);
}

bool TVisualCueBurner::AddFile(const QString& name) { return import_->AddFile(name); }

void TVisualCueBurner::AddFiles(const QStringList& names) {
  waitingNames_ += names;
  // Files dropped while an import runs follow it, in the order they came.
  if (!measurer_ && !addingFiles_) StartImport();
}

// True while MP3 files are being measured, a batch is being added, or names wait their turn.
bool TVisualCueBurner::Importing() const { return measurer_ || addingFiles_ || !waitingNames_.isEmpty(); }

// Takes every waiting name as one batch. Only existing files whose suffix is mp3, in any case, are
// measured. A batch without any is added at once, and names that came in during the add start the
// next batch.
void TVisualCueBurner::StartImport() {
  QStringList batch = std::exchange(waitingNames_, {});
  QStringList mp3s;
  for (const QString& name : batch)
    if (QFileInfo(name).suffix().compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0 && QFileInfo(name).isFile())
      mp3s << name;
  if (mp3s.isEmpty()) {
    // addingFiles_ marks the add as running, so AddFiles called meanwhile, for example from a
    // message box's event loop, only queues its names.
    addingFiles_ = true;
    import_->AddFiles(batch);
    addingFiles_ = false;
    if (!waitingNames_.isEmpty()) StartImport();
    return;
  }
  // The whole batch waits, not just its MP3 files, so the files keep their order.
  measuringNames_ = std::move(batch);
  measurer_ = std::make_unique<qv::Mp3Measurer>();
  measurer_->Start(mp3s);
  // One tick right away shows the count before the first timer interval.
  MeasureTick();
  measureTimer_->start();
}

// While measuring, shows the progress in the sectors panel. Once measuring is finished, hands the
// results to import_ and adds the whole batch.
void TVisualCueBurner::MeasureTick() {
  if (!measurer_) {
    measureTimer_->stop();
    return;
  }
  if (!measurer_->Finished()) {
    SectorStatusPanel->setText(
        QStringLiteral("Measuring MP3 files:  %1 of %2").arg(measurer_->Measured()).arg(measurer_->Count()));
    return;
  }
  measureTimer_->stop();
  // import_ reads these results during AddFiles, and they are cleared once the batch is in.
  import_->Measured = measurer_->Results();
  measurer_.reset();
  const QStringList batch = std::exchange(measuringNames_, {});
  const QPointer<TVisualCueBurner> self(this);
  addingFiles_ = true;
  // Refusals are boxes: the window may go while one is open.
  import_->AddFiles(batch);
  // A panel destroyed during the add must not be touched again.
  if (!self) return;
  addingFiles_ = false;
  import_->Measured.clear();
  // The list is updated once, after the whole batch.
  LayoutListView->UpdateLayout();
  if (!waitingNames_.isEmpty()) StartImport();
}

// Stops the poll and discards the measurer and every queued name; the layout itself is left as it
// is.
void TVisualCueBurner::DropImport() {
  measureTimer_->stop();
  measurer_.reset();
  measuringNames_.clear();
  waitingNames_.clear();
}

void TVisualCueBurner::CancelImport() {
  DropImport();
  LayoutListView->UpdateLayout();
}

// Serves events until the import is done. False means the panel was destroyed meanwhile, and every
// caller then returns without touching it.
bool TVisualCueBurner::WaitForImport() {
  const QPointer<TVisualCueBurner> self(this);
  while (self && Importing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return bool(self);
}

bool TVisualCueBurner::LoadCue(const QString& cueFileName) { return import_->LoadCue(cueFileName); }

bool TVisualCueBurner::Burn() {
  // The files being measured belong to the layout to be burned.
  if (!WaitForImport()) return true;
  // Returns true when no burn starts, because the panel is gone or the layout is refused, and
  // false once the drive selector has been asked to show.
  if (qv::RefuseBurn(LayoutListView->Model(), RecorderList.Count())) return true;
  const qv::LayoutModel& layout = LayoutListView->Model();
  TLayoutBurnRequest request;
  // Every row goes into the request, selected or not.
  for (int i = 0; i < layout.Count(); ++i) request.LayoutItems.push_back(layout.Track(i));
  request.DiscType = LayoutListView->DiscType();
  request.TrackSectors = LayoutListView->TrackSectors();
  request.TotalSectors = LayoutListView->TotalSectors();
  request.HostForm = window();
  if (ShowDriveSelector) ShowDriveSelector(request);
  return false;
}

// Returns true when the window may go: no burn is running, or the user confirmed and the job was
// cancelled. Running is checked again after the box, since the job may have ended while the box
// was open.
bool TVisualCueBurner::CancelRunningBurn() {
  qv::TBurnJob* job = DriveSelector ? DriveSelector->Job() : nullptr;
  if (!job || !job->Running()) return true;
  if (qv::MessageDlg(QStringLiteral("Are you sure you want to cancel?"), qv::MsgType::Confirmation, qv::mbYesNo) !=
      qv::MsgResult::Yes)
    return false;
  // Whoever destroys the window then tears the job down; nothing of it waits for us.
  if (job->Running()) job->Cancel();
  return true;
}

// Uses the program's job window or, without one, a window kept in ownJobWindow_ for this panel's
// lifetime.
TStatusForm& TVisualCueBurner::JobWindow() { return ProgramJobWindow(ownJobWindow_); }

void TVisualCueBurner::ShowBinChunkerDialog(const TLayoutToolRequest& request) {
  // The chunker dialog is made once and reused; each request gives it fresh tracks and a fresh
  // sector count.
  if (!BinChunker) BinChunker = new TBinChunkerForm(JobWindow(), this);
  BinChunker->HostForm = request.HostForm;
  BinChunker->LayoutItems = SelectedLayoutTracks(*request.Layout);
  BinChunker->SelectedSectors = request.SelectedSectors;
  BinChunker->show();
}

void TVisualCueBurner::ShowFileSectorBrowser(const TLayoutToolRequest& request) {
  const TTrackImageData* track = request.Layout->Track(request.SelectedRow);
  if (!track) return;
  // The browser is modal and local, so it is freed when this call returns.
  TFileSectorBrowserForm browser(this);
  browser.Track = TImageTrack{track->FileName,     track->FileOffset,     track->Sectors,    track->BytesPerSector,
                              track->LeadFileName, track->LeadFileOffset, track->LeadSectors};
  browser.exec();
}

void TVisualCueBurner::StartTrackScan(const TLayoutToolRequest& request) {
  // Made once. Each scan gives it a fresh host form, tracks and sector total before it starts.
  if (!TrackScanner) TrackScanner = std::make_unique<TTrackScanner>(JobWindow());
  TrackScanner->HostForm = request.HostForm;
  TrackScanner->LayoutItems = SelectedLayoutTracks(*request.Layout);
  TrackScanner->SelectedSectors = request.SelectedSectors;
  TrackScanner->Scan();
}

void TVisualCueBurner::ShowDriveSelectorDialog(const TLayoutBurnRequest& request) {
  // Called only for its effect: it makes sure StatusForm is set before the selector and the show
  // hook take it.
  JobWindow();
  if (!DriveSelector) {
    DriveSelector = new TDriveSelectorForm(*StatusForm, this);
    // The hook holds the job window pointer, not this panel, and shows that window over the form
    // it hides.
    DriveSelector->ShowJobWindow = [status = StatusForm](QWidget* hiddenForm) {
      status->HiddenForm = hiddenForm;
      status->show();
    };
  }
  DriveSelector->LayoutItems = request.LayoutItems;
  DriveSelector->DiscType = request.DiscType;
  DriveSelector->TrackSectors = request.TrackSectors;
  DriveSelector->TotalSectors = request.TotalSectors;
  DriveSelector->HostForm = request.HostForm;
  // Returns once the job has ended: the dialog stays in this call, hidden, meanwhile.
  DriveSelector->exec();
}

// The track commands share one enable state. The burn item has its own, taken from the layout and
// the recorder count.
void TVisualCueBurner::PopupMenuPopup() {
  const qv::LayoutMenuState state = qv::PopupMenuState(LayoutListView->Model(), RecorderList.Count());
  for (QAction* item : {TrackSectorBrowserItem, SaveTrackAsItem, ScanTrackItem, MoveTrackUpItem, MoveTrackDownItem,
                        DeleteTrackItem})
    item->setEnabled(state.TrackCommands);
  BurnItem->setEnabled(state.Burn);
}

// The open dialog is made on first use and kept, so it stays in its last folder between uses.
QFileDialog* TVisualCueBurner::FileOpenDialog() {
  if (!OpenDialog) {
    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setNameFilters({QStringLiteral("ISO, WAV, PCM and MP3 files (*.ISO *.WAV *.PCM *.MP3)"),
                                QStringLiteral("CUE files (*.CUE)")});
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setSizeGripEnabled(true);
  }
  return OpenDialog;
}

QStringList TVisualCueBurner::RunOpenDialog(int filter) {
  QFileDialog* dialog = FileOpenDialog();
  // filter picks the name filter by index: 0 for the image files and 1 for CUE files.
  dialog->selectNameFilter(dialog->nameFilters().value(filter));
  if (dialog->exec() != QDialog::Accepted) return {};
  return dialog->selectedFiles();
}

void TVisualCueBurner::LoadTracksClick() {
  // MP3 files chosen here are measured by decoding, until the import is done.
  DecodeSizeFlag = QStringLiteral("dry");
  // The guard clears the flag when this call returns, whether or not files were chosen.
  struct ClearFlag {
    ~ClearFlag() { DecodeSizeFlag.clear(); }
  } clearFlag;
  const QStringList files = ChooseFiles ? ChooseFiles(0) : QStringList();
  if (!files.isEmpty()) AddFiles(files);
}

// Opens the chooser on the CUE filter and queues the chosen files like any others.
void TVisualCueBurner::LoadCueClick() {
  const QStringList files = ChooseFiles ? ChooseFiles(1) : QStringList();
  if (!files.isEmpty()) AddFiles(files);
}

void TVisualCueBurner::OpenWindowsExplorerClick() {
  // Opens the folder LayoutFolder picks for the current layout with the desktop's handler for
  // local folders.
  if (OpenFolder) OpenFolder(qv::LayoutFolder(LayoutListView->Model()));
}

// Bundles the top-level window, the layout, its first selected row (negative when there is none)
// and the selected sectors for the tool hooks.
TLayoutToolRequest TVisualCueBurner::ToolRequest() const {
  TLayoutToolRequest request;
  request.HostForm = window();
  request.Layout = &LayoutListView->Model();
  request.SelectedRow = qv::FirstSelectedRow(LayoutListView->Model());
  request.SelectedSectors = LayoutListView->SelectedSectors();
  return request;
}

void TVisualCueBurner::TrackSectorBrowserClick() {
  const TLayoutToolRequest request = ToolRequest();
  if (request.SelectedRow < 0) {
    qv::MessageDlg(QStringLiteral("You must select a track to view with the sector browser!"), qv::MsgType::Error,
                   qv::mbOK);
    return;
  }
  if (!ShowSectorBrowser) {
    qv::MessageDlg(QStringLiteral("The track sector browser is not available yet."), qv::MsgType::Information,
                   qv::mbOK);
    return;
  }
  // The host window is hidden while the modal browser runs and shown again once it returns.
  qv::HideForJob(request.HostForm);
  ShowSectorBrowser(request);
  qv::ShowAfterJob(request.HostForm);
}

void TVisualCueBurner::SaveTrackAsClick() {
  // Waits for a running import, so the chunker sees the finished layout.
  if (!WaitForImport()) return;
  if (!ShowBinChunker) {
    qv::MessageDlg(QStringLiteral("The BIN chunker is not available yet."), qv::MsgType::Information, qv::mbOK);
    return;
  }
  ShowBinChunker(ToolRequest());
}

void TVisualCueBurner::ScanTrackClick() {
  // Waits for a running import, so the checker scans the finished layout.
  if (!WaitForImport()) return;
  if (!StartTrackChecker) {
    qv::MessageDlg(QStringLiteral("The track checker is not available yet."), qv::MsgType::Information, qv::mbOK);
    return;
  }
  StartTrackChecker(ToolRequest());
}

// Moves the first selected row by delta in the model, then moves its list item to the same target.
// A negative target from MoveLayoutTrack means the row does not move.
void TVisualCueBurner::MoveTrack(int delta) {
  qv::LayoutModel& layout = LayoutListView->Model();
  const int row = qv::FirstSelectedRow(layout);
  if (layout.Count() == 0 || row < 0) return;
  {
    // The selection handler stays out while the row is taken out and put back.
    const QSignalBlocker block(LayoutListView);
    const int target = qv::MoveLayoutTrack(layout, row, delta);
    if (target < 0) return;
    QTreeWidgetItem* item = LayoutListView->takeTopLevelItem(row);
    LayoutListView->insertTopLevelItem(target, item);
    item->setSelected(false);
  }
  // UpdateLayout runs after the blocker has ended, so its signals reach their handlers.
  LayoutListView->UpdateLayout();
}

void TVisualCueBurner::MoveTrackUpClick() { MoveTrack(-1); }

void TVisualCueBurner::MoveTrackDownClick() { MoveTrack(+1); }

void TVisualCueBurner::DeleteTrackClick() {
  // Rows are deleted from the last one up, so each deletion leaves the lower indices valid.
  for (int row : qv::SelectedRowsFromLast(LayoutListView->Model())) LayoutListView->DeleteItem(row);
  LayoutListView->UpdateLayout();
}

void TVisualCueBurner::ClearCDLayoutClick() {
  // Any import is cancelled, even when the layout is already empty.
  CancelImport();
  if (LayoutListView->Model().Count() == 0) return;
  LayoutListView->Clear();
  LayoutListView->UpdateLayout();
}
