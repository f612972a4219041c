/*
 * A fixed-size dialog for picking MP3 files. The folder tree and the file list run on two
 * file-system models, and the list shows either as a report or as an icon list that shares the
 * report's selection model. Selecting rows caps the selection and describes the newest file's MPEG
 * header, while a context scanner searches file contents into a results list. Both paths end by
 * passing file paths to the host's import and closing. Settings, favourites and recent folders
 * load in showEvent once FormClose has marked the window closed, and are saved in FormClose, which
 * done runs on every close.
 */
#include "app/tools/forms/explorer.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolButton>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/mainwindow/recentfiles.h"
#include "app/widgets/windowkeys.h"
#include "app/mainwindow/timetext.h"
#include "app/tools/explorersettings.h"
#include "app/media/importlists.h"
#include "platform/audio/mpegfile.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/dialogs/dialogs.h"
#include "platform/registry/registry.h"
#include "platform/dialogs/plainlabel.h"
#include "platform/text/caption.h"

// SearchClick treats this text as no search at all, so the prompt itself is never searched for.
const QString Texplorerx::kInitialSearchText = QStringLiteral("Song Title-Band");

namespace {
// With auto-default off, no push button becomes the dialog's default just by taking focus.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) { return qv::PlainLabel(text, parent, name); }

// The size of one Layer III frame in bytes, as the header data shows it.
int FrameSize(const TMPEGFile& f) {
  // A header without a sample rate gives 0 instead of dividing by zero.
  if (f.SampleRate() <= 0) return 0;
  // The factor is 12 for Layer 1, 72 for Layer 3 of a version other than 1, and 144 otherwise.
  const int factor = f.Layer() == 1 ? 12 : (f.Layer() == 3 && f.Version() != 1 ? 72 : 144);
  // The product is widened to 64 bits first. A Layer 3, version 1 file at bit rate 128 and 44100
  // Hz gives 144 × 128 × 1000 / 44100 = 417, with the fraction cut off.
  return int(qint64(factor) * f.BitRate() * 1000 / f.SampleRate());
}
}  // namespace

// The host reference is kept for the dialog's whole life; every import, playback stop, gauge read,
// timer restart and help request goes through it.
Texplorerx::Texplorerx(qv::TExplorerHost& host, QWidget* parent)
    // Above the main window, as a window it owns, but not above every window: one that
    // stays on top of all would cover the windows and boxes the main window opens later.
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      FHost(host),
      FRecent(std::make_unique<TRecentFiles>(qv::TExplorerSettings::kRecentSection, qv::TExplorerSettings::kMaxRecent)) {
  setObjectName(QStringLiteral("explorerx"));
  setWindowTitle(QStringLiteral("MP3 Quorvane 2.7 - QV MP3 Explorer"));
  // The window cannot be resized, so the layout below shares these 710 by 430 pixels among its
  // three columns.
  setFixedSize(710, 430);

  FFolders = new QFileSystemModel(this);
  FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
  FFolders->setReadOnly(true);
  // setRootPath starts the folder model loading from the filesystem root.
  FFolders->setRootPath(QDir::rootPath());
  PTShellTree1 = new QTreeView(this);
  PTShellTree1->setObjectName(QStringLiteral("PTShellTree1"));
  PTShellTree1->setModel(FFolders);
  // Only the name column stays visible; the model's other columns are hidden.
  for (int c = 1; c < FFolders->columnCount(); ++c) PTShellTree1->hideColumn(c);
  PTShellTree1->setHeaderHidden(true);
  PTShellTree1->setAccessibleName(QStringLiteral("Folders"));

  // MP3 files in any case of their extension, as the playlist import takes them.
  FFiles = new QFileSystemModel(this);
  FFiles->setFilter(QDir::Files | QDir::Hidden);
  FFiles->setNameFilters({QStringLiteral("*.mp3")});
  // Files that fail the name filter are hidden instead of being shown greyed out.
  FFiles->setNameFilterDisables(false);
  FFiles->setReadOnly(true);
  PTShellList1 = new QTreeView(this);
  PTShellList1->setObjectName(QStringLiteral("PTShellList1"));
  PTShellList1->setModel(FFiles);
  PTShellList1->setRootIsDecorated(false);
  PTShellList1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  PTShellList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PTShellList1->setAccessibleName(QStringLiteral("MP3 Files"));
  PTShellList1Icons = new QListView(this);
  PTShellList1Icons->setObjectName(QStringLiteral("PTShellList1Icons"));
  PTShellList1Icons->setModel(FFiles);
  // Both views use one selection model, so SelectedPaths, the limit in ListSelectionChanged and
  // the header display all read the same rows whichever view is showing.
  PTShellList1Icons->setSelectionModel(PTShellList1->selectionModel());
  PTShellList1Icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
  PTShellList1Icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The same files in the icon views; only one of the two lists shows at a time.
  PTShellList1Icons->setAccessibleName(QStringLiteral("MP3 Files"));
  PTShellList1Icons->setResizeMode(QListView::Adjust);
  PTShellList1Icons->hide();
  const char* const speedNames[4] = {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"};
  const QString speedHints[4] = {QStringLiteral("Show Large Icons"), QStringLiteral("Show Small Icons"),
                                 QStringLiteral("Show List"), QStringLiteral("Show Report")};
  for (int i = 0; i < 4; ++i) {
    SpeedButton[size_t(i)] = new QToolButton(this);
    SpeedButton[size_t(i)]->setObjectName(QString::fromLatin1(speedNames[i]));
    // The hint also becomes the caption once its first five characters are removed, so "Show Large
    // Icons" gives "Large Icons".
    SpeedButton[size_t(i)]->setToolTip(speedHints[i]);
    // The view's name as caption: a letter alone said two views alike ("L" for Large
    // Icons and for List), and voice control calls a button by what it shows.
    SpeedButton[size_t(i)]->setText(speedHints[i].mid(5));
    SpeedButton[size_t(i)]->setCheckable(true);
    // Each of the four is a Tab stop and Space or Return presses it. Buttons Qt keeps
    // exclusive give Tab to one of them only (the arrows move between them, which a
    // tool button row does not suggest), so the window keeps one of them down itself.
    SpeedButton[size_t(i)]->setFocusPolicy(Qt::TabFocus);
    qv::PressOnEnter(SpeedButton[size_t(i)]);
  }
  // Report is the starting view. The buttons are not exclusive, so CheckSpeedButton sets all four
  // to leave exactly one down.
  CheckSpeedButton(vsReport);

  ElTree1 = new QTreeWidget(this);
  ElTree1->setObjectName(QStringLiteral("ElTree1"));
  ElTree1->setHeaderLabels({QStringLiteral("Favorites"), QStringLiteral("Drive")});
  ElTree1->setAccessibleName(QStringLiteral("Favorites"));
  ElTree1->setRootIsDecorated(false);
  ElTree1->setSelectionMode(QAbstractItemView::SingleSelection);
  ElTree1->setAcceptDrops(true);
  ElTree1->viewport()->setAcceptDrops(true);
  // Drag events reach the viewport, not the tree itself, so the filter is installed there;
  // eventFilter turns a drop into a new favourite.
  ElTree1->viewport()->installEventFilter(this);
  ElTree2 = new QTreeWidget(this);
  ElTree2->setObjectName(QStringLiteral("ElTree2"));
  ElTree2->setHeaderLabels({QStringLiteral("FileName"), QStringLiteral("Directory"), QStringLiteral("FSize")});
  ElTree2->setAccessibleName(QStringLiteral("Search Results"));
  ElTree2->setRootIsDecorated(false);
  ElTree2->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ExplorerPopup1 = new QFrame(this);
  ExplorerPopup1->setObjectName(QStringLiteral("ExplorerPopup1"));
  ExplorerPopup1->setFrameShape(QFrame::StyledPanel);

  searchfield = new QComboBox(this);
  searchfield->setObjectName(QStringLiteral("searchfield"));
  searchfield->setEditable(true);
  // With NoInsert, Return does not add the typed text to the list; the history grows only in
  // ScannerDone.
  searchfield->setInsertPolicy(QComboBox::NoInsert);
  searchfield->setEditText(kInitialSearchText);
  // Read by what it is for, not by the text in it.
  qv::NameDropDown(searchfield, QStringLiteral("Search Text"));
  AHMSpinEdit1 = new QSpinBox(this);
  AHMSpinEdit1->setObjectName(QStringLiteral("AHMSpinEdit1"));
  AHMSpinEdit1->setToolTip(QStringLiteral("Search Buffer Size"));
  AHMSpinEdit1->setAccessibleName(AHMSpinEdit1->toolTip());
  // The scanner takes 1 to 8192 KB: the spin offers nothing it would refuse.
  AHMSpinEdit1->setRange(0, qv::TContext::kMaxBufferKb);
  // Matches the 10 KB the context is given below, so the spin and the scanner agree before any
  // change.
  AHMSpinEdit1->setValue(10);

  ExplorerButton1 = MakeButton(this, "ExplorerButton1", QStringLiteral("Results"));
  KamButton1 = MakeButton(this, "KamButton1", QStringLiteral("Search"));
  KamButton3 = MakeButton(this, "KamButton3", QStringLiteral("Stop"));
  // Stop is enabled only while a search started by SearchClick runs, and ScannerDone disables it
  // again.
  KamButton3->setEnabled(false);
  KamButton8 = MakeButton(this, "KamButton8", QStringLiteral("Clear"));
  KamButton2 = MakeButton(this, "KamButton2", QStringLiteral("&Send Selected"));
  KamButton4 = MakeButton(this, "KamButton4", QStringLiteral("Load >"));
  // ShowSelection enables this button once a selected file row is described.
  KamButton4->setEnabled(false);
  KamButton5 = MakeButton(this, "KamButton5", QStringLiteral("Cancel"));
  KamButton7 = MakeButton(this, "KamButton7", QStringLiteral("&Add"));
  KamButton6 = MakeButton(this, "KamButton6", QStringLiteral("Delete"));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  // A hidden holder for the folder last double-clicked in the tree. It is saved as the last folder
  // and reopened when the window is shown.
  Edit1->hide();

  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName(QStringLiteral("Gauge1"));
  // CopyGauges clamps the host's positions into this range and into Gauge2's range.
  Gauge1->setRange(0, 4380000);
  Gauge2 = new QProgressBar(this);
  Gauge2->setObjectName(QStringLiteral("Gauge2"));
  Gauge2->setRange(0, 4740000);
  // The captions beside them are the bare figures "74" and "80".
  Gauge1->setAccessibleName(QStringLiteral("74 min CD-R"));
  Gauge2->setAccessibleName(QStringLiteral("80 min CD-R"));

  Label6 = MakeLabel(this, "Label6", QStringLiteral("File BitRate:-"));
  Label7 = MakeLabel(this, "Label7", QStringLiteral("Time:-"));
  Label8 = MakeLabel(this, "Label8", QStringLiteral("Sample Rate:-"));
  Label18 = MakeLabel(this, "Label18", QStringLiteral("FrameSize:-"));
  Label10 = MakeLabel(this, "Label10", QStringLiteral("Layer:-"));
  esttime = MakeLabel(this, "esttime", QStringLiteral("EST- 0:00:00"));
  Filenamex = MakeLabel(this, "Filenamex", QStringLiteral("Filename:"));
  Label12 = MakeLabel(this, "Label12", QStringLiteral("Selected-"));
  Stausscore1 = MakeLabel(this, "Stausscore1", QString());
  ElStatusBar1 = new QStatusBar(this);
  ElStatusBar1->setObjectName(QStringLiteral("ElStatusBar1"));
  ElStatusBar1->setSizeGripEnabled(false);
  // Panel 0 shows the scan count or the engine state. Panel 1 shows the open folder, the selection
  // count or the file being scanned.
  for (int i = 0; i < 2; ++i) {
    StatusPanel[i] = new QLabel(ElStatusBar1);
    StatusPanel[i]->setTextFormat(Qt::PlainText);
    StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    ElStatusBar1->addWidget(StatusPanel[i], i);
  }

  ContextScanner1 = new qv::TContextScanner(this);
  ContextScanner1->setObjectName(QStringLiteral("ContextScanner1"));
  ContextScanner1->setDirectory(QDir::rootPath());
  ContextScanner1->setFiles(QStringLiteral("*.mp3"));
  ContextScanner1->setScanStrategy(qv::ssSpecifiedDir);
  ContextScanner1->setAttributes(0);
  ContextScanner1->setRecursive(true);
  ContextScanner1->Context().setReplaceChar(u'#');
  // Content matching ignores case and searches recursively below whatever folder SearchClick sets.
  ContextScanner1->Context().setCaseSensitive(false);
  ContextScanner1->Context().setBufferSizeKb(10);
  ContextScanner1->Context().setFirstEntryOnly(false);
  // Hits stop at kMaxResultRows, and ScannerDone then reports the search as cut short through
  // Truncated.
  ContextScanner1->setMaxHits(kMaxResultRows);

  // Layout: tree and favourites on the left, the list and header data in the middle,
  // the search on the right, the status bar below.
  auto* left = new QVBoxLayout;
  left->addWidget(PTShellTree1, 3);
  left->addWidget(ElTree1, 2);
  auto* favouriteButtons = new QHBoxLayout;
  favouriteButtons->addWidget(KamButton7);
  favouriteButtons->addWidget(KamButton6);
  left->addLayout(favouriteButtons);
  auto* info = new QGridLayout;
  QLabel* infoLabels[] = {Filenamex, Label6, Label7, Label8, Label18, Label10, esttime, Label12};
  // Two labels per row: i / 2 is the row and i % 2 the column, so esttime and Label12 share row 3.
  for (int i = 0; i < 8; ++i) info->addWidget(infoLabels[i], i / 2, i % 2);
  auto* middle = new QVBoxLayout;
  auto* speedRow = new QHBoxLayout;
  for (QToolButton* b : SpeedButton) speedRow->addWidget(b);
  speedRow->addStretch();
  middle->addLayout(speedRow);
  middle->addWidget(PTShellList1, 1);
  middle->addWidget(PTShellList1Icons, 1);
  middle->addLayout(info);
  auto* gauges = new QGridLayout;
  gauges->addWidget(qv::PlainLabel(QStringLiteral("74"), this), 0, 0);
  gauges->addWidget(Gauge1, 0, 1);
  gauges->addWidget(qv::PlainLabel(QStringLiteral("80"), this), 1, 0);
  gauges->addWidget(Gauge2, 1, 1);
  gauges->addWidget(qv::PlainLabel(QStringLiteral("Global CDR"), this), 2, 1);
  middle->addLayout(gauges);
  auto* loadRow = new QHBoxLayout;
  loadRow->addStretch();
  loadRow->addWidget(KamButton4);
  loadRow->addWidget(KamButton5);
  middle->addLayout(loadRow);
  auto* right = new QVBoxLayout;
  right->addWidget(searchfield);
  right->addWidget(AHMSpinEdit1);
  for (QPushButton* b : {KamButton1, KamButton3, ExplorerButton1, KamButton8, KamButton2}) right->addWidget(b);
  auto* popup = new QVBoxLayout(ExplorerPopup1);
  popup->setContentsMargins(0, 0, 0, 0);
  popup->addWidget(ElTree2, 1);
  popup->addWidget(Stausscore1);
  right->addWidget(ExplorerPopup1, 1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 2);
  columns->addLayout(middle, 3);
  columns->addLayout(right, 2);
  auto* layout = new QVBoxLayout(this);
  // BuildMenus creates MainMenu1, so it must run before setMenuBar.
  BuildMenus();
  layout->setMenuBar(MainMenu1);
  layout->addLayout(columns, 1);
  layout->addWidget(ElStatusBar1);

  connect(PTShellTree1, &QTreeView::clicked, this, [this](const QModelIndex& i) { OpenFolder(FFolders->filePath(i)); });
  // A double-click only records the folder in the hidden Edit1; the single click that came before
  // it already opened the folder.
  connect(PTShellTree1, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
    Edit1->setText(FFolders->filePath(i));
  });
  connect(PTShellList1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &Texplorerx::ListSelectionChanged);
  // A double-click in either view sends the selection, which the two views share.
  for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(PTShellList1), static_cast<QAbstractItemView*>(PTShellList1Icons)})
    connect(list, &QAbstractItemView::doubleClicked, this, [this] {
      if (!SelectedPaths().isEmpty()) SendSelectedFiles();
    });
  // The list once filled: the name wide enough to read, the size column narrow.
  connect(FFiles, &QFileSystemModel::directoryLoaded, this, [this] {
    PTShellList1->setColumnWidth(0, 320);
    PTShellList1->setColumnWidth(1, 75);
  });
  // The loop index is the view style, so button i always sets style i.
  for (int i = 0; i < 4; ++i)
    connect(SpeedButton[size_t(i)], &QToolButton::clicked, this, [this, i] { SpeedButtonClick(TViewStyle(i)); });
  connect(KamButton4, &QPushButton::clicked, this, &Texplorerx::SendSelectedFiles);
  connect(KamButton5, &QPushButton::clicked, this, &QDialog::reject);
  connect(KamButton7, &QPushButton::clicked, this, &Texplorerx::AddFavourite);
  connect(KamButton6, &QPushButton::clicked, this, &Texplorerx::DeleteFavourite);
  connect(ElTree1, &QTreeWidget::itemDoubleClicked, this, &Texplorerx::OpenFavourite);
  connect(KamButton1, &QPushButton::clicked, this, &Texplorerx::SearchClick);
  connect(KamButton3, &QPushButton::clicked, ContextScanner1, &qv::TBaseScanner::Stop);
  connect(KamButton8, &QPushButton::clicked, ElTree2, &QTreeWidget::clear);
  connect(KamButton2, &QPushButton::clicked, this, &Texplorerx::SendSelectedResults);
  // The Results button toggles the results frame between shown and hidden.
  connect(ExplorerButton1, &QPushButton::clicked, this, [this] { ExplorerPopup1->setHidden(!ExplorerPopup1->isHidden()); });
  connect(AHMSpinEdit1, &QSpinBox::valueChanged, this, &Texplorerx::SpinChange);
  connect(ContextScanner1, &qv::TBaseScanner::OnProcess, this,
          [this](quint64 count, quint64, const QString& current) { ScannerProcess(count, current); });
  connect(ContextScanner1, &qv::TContextScanner::OnContextFound, this,
          [this](const QString& file, qint64 size) { ScannerHit(file, size); });
  connect(ContextScanner1, &qv::TBaseScanner::OnProcessDone, this,
          [this](quint64, quint64, const QString& error) { ScannerDone(error); });

  // The list follows the tree's current folder however it got there: a click, the arrow
  // keys, typing a name.
  connect(PTShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
    const QString folder = FFolders->filePath(i);
    // OpenFolder sets the tree's current index, which emits currentChanged again. Comparing with
    // the open folder ends that round trip instead of reopening the folder.
    if (i.isValid() && folder != QDir::cleanPath(FFolder)) OpenFolder(folder);
  });
  // Long status texts (a capped search, a deep path) give way: they wrap or are cut, the
  // columns keep their widths.
  Stausscore1->setWordWrap(true);
  // An Ignored width lets the label be narrower than its text, so a long message cannot widen the
  // right column.
  Stausscore1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  for (QLabel* panel : StatusPanel) panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The history offers what it holds in a list; what was typed stays what is searched.
  searchfield->completer()->setCompletionMode(QCompleter::PopupCompletion);

  ShowFavourites();
  FillNapsterMenu();
  CopyGauges();
  // Edit1 is filled only by a tree double-click or by LoadSettings. An entry that is no longer a
  // folder is not opened.
  if (!Edit1->text().isEmpty() && QFileInfo(Edit1->text()).isDir()) OpenFolder(Edit1->text());
}

Texplorerx::~Texplorerx() = default;

void Texplorerx::OpenFolder(const QString& folder) {
  // FFolder, not the tree's display, is what CurrentFolder, the favourites, the recent folders and
  // the search use.
  FFolder = folder;
  // setRootPath returns the folder's index in the file model. Both views are rooted there, so they
  // list the same folder.
  const QModelIndex root = FFiles->setRootPath(folder);
  PTShellList1->setRootIndex(root);
  PTShellList1Icons->setRootIndex(root);
  // Clears the previous folder's rows from the shared selection.
  PTShellList1->clearSelection();
  PTShellTree1->setCurrentIndex(FFolders->index(folder));
  StatusPanel[1]->setText(QDir::toNativeSeparators(folder));
}

QString Texplorerx::CurrentFolder() const { return FFolder; }

QStringList Texplorerx::SelectedPaths() const {
  QStringList paths;
  QModelIndexList rows = PTShellList1->selectionModel()->selectedRows();
  // Sorted by row so the paths come in list order, whatever order the selection model reports them
  // in.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& i : rows) paths << FFiles->filePath(i);
  return paths;
}

void Texplorerx::ListSelectionChanged(const QItemSelection& selected, const QItemSelection&) {
  QItemSelectionModel* model = PTShellList1->selectionModel();
  // Counted after this event's change, so the count already includes the rows just added.
  const int count = int(model->selectedRows().size());
  // The rows this event selected, in list order: one for a click, many for Shift+click,
  // Shift+End or Ctrl+A.
  QModelIndexList added;
  for (const QModelIndex& i : selected.indexes())
    if (i.column() == 0) added << i;
  std::sort(added.begin(), added.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  // A deselection event carries no selected rows, so when this handler re-enters it skips this
  // branch and only refreshes the display. The outer call's ShowSelection runs last, so its
  // display is the one that stays.
  if (count > kMaxSelected && !added.isEmpty()) {
    // Each deselection below runs this handler again and updates the count.
    if (added.size() == 1) {
      // The newest and the first selected file make way again.
      const QModelIndex item = added.last();
      // first is the lowest-row file still selected. With a limit L and L files selected, one more
      // click makes L+1, and deselecting the clicked file and the lowest one leaves L-1. If the
      // clicked file is itself the lowest, only it is deselected.
      const QModelIndex first = [&] {
        QModelIndexList rows = model->selectedRows();
        return *std::min_element(rows.begin(), rows.end(),
                                 [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
      }();
      model->select(item, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
      if (first != item) model->select(first, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    } else {
      // A range past the limit: its last rows make way, so the limit holds with the files
      // the range began with.
      QItemSelection over;
      // Walks back from the range's last row, one row for each row over the limit, so a count of
      // L+2 deselects the last two rows of added.
      for (qsizetype i = added.size() - 1, excess = count - kMaxSelected; i >= 0 && excess > 0; --i, --excess)
        over.select(added[i], added[i]);
      model->select(over, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
  }
  ShowSelection(added);
}

void Texplorerx::ShowSelection(const QModelIndexList& added) {
  // What is selected once the limit has held: the count, and the newest file of this
  // event that is still selected is the one described.
  QItemSelectionModel* model = PTShellList1->selectionModel();
  const int count = int(model->selectedRows().size());
  QModelIndex item;
  // added is in row order, so walking from the back finds the highest-row file of this event that
  // survived the limit.
  for (auto i = added.rbegin(); i != added.rend() && !item.isValid(); ++i)
    if (model->isRowSelected(i->row(), i->parent())) item = *i;
  const QString range = QStringLiteral("Selection File Range-");
  // The count replaces panel 1's text only when this event selected something or the panel already
  // shows a count, so a deselection alone leaves a folder path in place.
  if (item.isValid() || StatusPanel[1]->text().startsWith(range)) StatusPanel[1]->setText(range + QString::number(count));
  if (item.isValid()) {
    KamButton4->setEnabled(true);
    const QString path = FFiles->filePath(item);
    // Only files with an MP3 extension have their header read.
    if (qv::import::HasMp3Extension(path)) Describe(path);
  }
  Label12->setText(QStringLiteral("Selected-%1").arg(count));
}

void Texplorerx::Describe(const QString& path) {
  Filenamex->setText(QStringLiteral("MP3 File-") + QFileInfo(path).fileName());
  TMPEGFile mp3x;
  // The file name is set before any header value is read, and every label below reads from this
  // one object.
  mp3x.SetFileName(path);
  esttime->setText(QStringLiteral("EST-") + TimeText(mp3x.Time()));
  Label7->setText(TimeText(mp3x.Time()));
  Label6->setText(QString::number(mp3x.BitRate()));
  Label8->setText(QString::number(mp3x.SampleRate()));
  Label18->setText(QString::number(FrameSize(mp3x)));
  Label10->setText(QString::number(mp3x.Layer()));
}

void Texplorerx::SendSelectedFiles() {
  // The wait cursor covers the host's import, which runs before this call returns.
  setCursor(Qt::WaitCursor);
  QStringList paths;
  // ".MP3" is an MP3 file as much as ".mp3": the import takes both.
  for (const QString& path : SelectedPaths())
    if (qv::import::HasMp3Extension(path)) paths << path;
  // Files without an MP3 extension have been dropped; the host is called even when no paths are
  // left.
  FHost.ImportListedFiles(paths);
  PTShellList1->clearSelection();
  // Must come before accept, because accept reaches FormClose through done and that saves the
  // recent list, so the folder has to be in the list by then.
  AddRecentFolder();
  unsetCursor();
  accept();
}

void Texplorerx::SearchClick() {
  ContextScanner1->setDirectory(CurrentFolder());
  const QString text = searchfield->currentText();
  // The scanner's folder is set before this check, so even a refused search leaves it on the open
  // folder. Empty text, the prompt or a running scan end the call here without any other change.
  if (text.isEmpty() || text == kInitialSearchText || ContextScanner1->IsScanning()) return;
  if (FHost.Playing()) FHost.StopPlayback();
  ExplorerButton1->setEnabled(true);
  ElTree2->clear();
  searchfield->setEnabled(false);
  AHMSpinEdit1->setEnabled(false);
  KamButton3->setEnabled(true);
  ContextScanner1->setFiles(QStringLiteral("*.mp3"));
  // A text that is too long takes the normal end of a search, so the controls disabled above come
  // back and the reason is shown. The text still enters the history.
  if (!ContextScanner1->Context().setContextAsString(text)) {
    ScannerDone(QStringLiteral("The search text is longer than %1 characters").arg(qv::TContext::kMaxLength));
    return;
  }
  ContextScanner1->Start();
  // Disabled only after Start has returned; ScannerDone enables it again.
  KamButton1->setEnabled(false);
}

void Texplorerx::ScannerProcess(quint64 count, const QString& current) {
  StatusPanel[1]->setText(current);
  Stausscore1->setText(current);
  StatusPanel[0]->setText(QStringLiteral("Scanned-%1").arg(count));
}

void Texplorerx::ScannerHit(const QString& fileName, qint64 size) {
  const QFileInfo info(fileName);
  // The directory column ends in a slash. The full path goes into the row's user data, which
  // SendSelectedResults reads.
  auto* row = new QTreeWidgetItem(ElTree2, {info.fileName(), info.path() + QLatin1Char('/'), QString::number(size)});
  row->setData(0, Qt::UserRole, fileName);
}

void Texplorerx::ScannerDone(const QString& error) {
  QStringList history;
  // The history is rebuilt from the combo box's own items, which are the only copy of it.
  for (int i = 0; i < searchfield->count(); ++i) history << searchfield->itemText(i);
  const QString text = searchfield->currentText();
  qv::AddSearchHistory(history, text);
  // clear() also empties the edit text, so the typed text is put back after the items are added.
  searchfield->clear();
  searchfield->addItems(history);
  searchfield->setEditText(text);
  // Sets panel 1 to the bare range label so that ShowSelection's test lets the next selection
  // write its count there.
  StatusPanel[1]->setText(QStringLiteral("Selection File Range-"));
  StatusPanel[0]->setText(QStringLiteral("Engine-Active"));
  // A search that failed says why instead of claiming to be complete.
  Stausscore1->setText(!error.isEmpty() ? error
                       : ContextScanner1->Truncated()
                           ? QStringLiteral("File Search stopped: only the first %1 results are listed").arg(kMaxResultRows)
                           : QStringLiteral("File Search Completed"));
  KamButton1->setEnabled(true);
  searchfield->setEnabled(true);
  AHMSpinEdit1->setEnabled(true);
  KamButton3->setEnabled(false);
}

void Texplorerx::SendSelectedResults() {
  const QList<QTreeWidgetItem*> rows = ElTree2->selectedItems();
  // With nothing selected, the dialog stays open and the scan goes on.
  if (rows.isEmpty()) return;
  setCursor(Qt::WaitCursor);
  // The scan stops before the import, so no more hits are added while the dialog closes.
  ContextScanner1->Stop();
  QList<QTreeWidgetItem*> ordered = rows;
  // Sorted by position in the results, so the paths reach the host in listed order.
  std::sort(ordered.begin(), ordered.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return ElTree2->indexOfTopLevelItem(a) < ElTree2->indexOfTopLevelItem(b);
  });
  QStringList paths;
  for (QTreeWidgetItem* row : ordered) paths << row->data(0, Qt::UserRole).toString();
  FHost.ImportListedFiles(paths);
  // As in SendSelectedFiles, the recent entry is the open folder, not the folders of the results,
  // and it is added before accept saves it.
  AddRecentFolder();
  ExplorerPopup1->hide();
  unsetCursor();
  accept();
}

void Texplorerx::SpinChange(int value) {
  // Zero, which the spin allows, leaves the buffer at its last positive size.
  if (value <= 0) return;
  try {
    ContextScanner1->Context().setBufferSizeKb(value);
  } catch (const std::invalid_argument&) {
    // Only while a search holds the context, and the spin is disabled then.
  }
}

void Texplorerx::ShowFavourites() {
  // The tree is rebuilt in full, so top-level item i is always FFavourites.Items[i];
  // DeleteFavourite and OpenFavourite rely on this.
  ElTree1->clear();
  for (const qv::TFavourite& f : FFavourites.Items) {
    auto* item = new QTreeWidgetItem(ElTree1, {f.Label});
    // The placeholder shows only its caption, and its folder column stays empty.
    if (!f.Placeholder()) item->setText(1, f.Folder);
  }
}

void Texplorerx::AddFavourite() {
  // Adds the open folder even if it is already listed; duplicates are kept.
  FFavourites.Add(CurrentFolder());
  ShowFavourites();
}

void Texplorerx::DeleteFavourite() {
  QTreeWidgetItem* item = ElTree1->currentItem();
  if (!item) return;
  FFavourites.Delete(ElTree1->indexOfTopLevelItem(item));
  ShowFavourites();
}

void Texplorerx::OpenFavourite() {
  QTreeWidgetItem* item = ElTree1->currentItem();
  if (!item) return;
  // FolderOf gives an empty string for the placeholder, and then nothing opens.
  const QString folder = FFavourites.FolderOf(ElTree1->indexOfTopLevelItem(item));
  if (!folder.isEmpty()) OpenFolder(folder);
}

void Texplorerx::CopyGauges() {
  // qBound keeps the value inside the gauge: a negative position shows 0, and one past the maximum
  // shows the gauge full.
  Gauge1->setValue(qBound(0, FHost.Gauge74Position(), Gauge1->maximum()));
  Gauge2->setValue(qBound(0, FHost.Gauge80Position(), Gauge2->maximum()));
}

void Texplorerx::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The gauges follow the host on every show; the rest of this method runs only after FormClose
  // has set FClosed.
  CopyGauges();
  if (!FClosed) return;
  FClosed = false;
  LoadSettings();
  // The later of several checked items wins.
  for (int i = 0; i < 4; ++i)
    if (ViewItem[size_t(i)]->isChecked()) SetViewStyle(TViewStyle(i));
  // LoadSettings has just filled Edit1, so the saved folder reopens if it still exists.
  if (!Edit1->text().isEmpty() && QFileInfo(Edit1->text()).isDir()) OpenFolder(Edit1->text());
  // The File menu's checks are set from FTreeOptions.
  AutoFill1->setChecked(FTreeOptions.AutoFill);
  Showhidden1->setChecked(FTreeOptions.ShowHidden);
  VirtualFolders1->setChecked(FTreeOptions.VirtualFolders);
  DynamicRefresh1->setChecked(FTreeOptions.DynamicRefresh);
}

void Texplorerx::done(int result) {
  // A dialog closes through here however it is closed; Escape would otherwise hide it
  // without the close handling.
  FormClose();
  QDialog::done(result);
}

void Texplorerx::FormClose() {
  // The scan stops whenever the window closes, whether by Cancel, Escape, sending files or the
  // close button.
  ContextScanner1->Stop();
  FHost.EnableCapacityTimer();
  // Settings are saved on every close, and FClosed makes the next showEvent load them back.
  SaveSettings();
  FClosed = true;
}

void Texplorerx::BuildMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  MainMenu1->setNativeMenuBar(false);
  // The menu and item helpers set the object names; the view items' names also serve as their
  // settings keys.
  const auto menu = [this](const char* name, const QString& title) {
    QMenu* m = MainMenu1->addMenu(title);
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  const auto item = [this](QMenu* m, const char* name, const QString& text) {
    QAction* a = m->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  File1 = menu("File1", QStringLiteral("&File"));
  DynamicRefresh1 = item(File1, "DynamicRefresh1", QStringLiteral("Dynamic Refresh"));
  Showhidden1 = item(File1, "Showhidden1", QStringLiteral("Showhidden"));
  VirtualFolders1 = item(File1, "VirtualFolders1", QStringLiteral("Virtual Folders"));
  AutoFill1 = item(File1, "AutoFill1", QStringLiteral("Auto Fill"));
  // These items are checkable, and ShellOptionClick reads the check after Qt has already flipped
  // it.
  for (QAction* a : {DynamicRefresh1, Showhidden1, VirtualFolders1, AutoFill1}) {
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, a] { ShellOptionClick(a); });
  }
  File1->addSeparator();
  SendFiles1 = item(File1, "SendFiles1", QStringLiteral("&Send Files"));
  connect(SendFiles1, &QAction::triggered, this, &Texplorerx::SendSelectedFiles);
  EndSession1 = item(File1, "EndSession1", QStringLiteral("&End Session"));
  connect(EndSession1, &QAction::triggered, this, &QDialog::reject);
  File1->addSeparator();

  View1 = menu("View1", QStringLiteral("&View"));
  const QString viewTexts[4] = {QStringLiteral("Icon"), QStringLiteral("Small Icon"), QStringLiteral("List"),
                                QStringLiteral("Report")};
  for (int i = 0; i < 4; ++i) {
    // The names come from kViewItems, so a change there also changes the item's key in the
    // settings file.
    QAction* a = item(View1, qv::TExplorerSettings::kViewItems[i], viewTexts[i]);
    a->setCheckable(true);
    ViewItem[size_t(i)] = a;
    connect(a, &QAction::triggered, this, [this, i] { ViewItemClick(TViewStyle(i)); });
  }

  Napster1 = menu("Napster1", QStringLiteral("Napster"));
  SharedFolders1 = item(Napster1, "SharedFolders1", QStringLiteral("Shared Folders"));
  SharedFolders1->setEnabled(false);
  for (int i = 0; i < 4; ++i) {
    // Created without a name and then named Empty1 to Empty4. They stay disabled and show ">Empty"
    // until the registry names fill them.
    QAction* a = item(Napster1, "", QStringLiteral(">Empty"));
    a->setObjectName(QStringLiteral("Empty%1").arg(i + 1));
    a->setEnabled(false);
    NapsterItem[size_t(i)] = a;
    // A triggered item opens its stored folder through OpenRecent, which ignores anything that is
    // not a directory.
    connect(a, &QAction::triggered, this, [this, a] { OpenRecent(a->data().toString()); });
  }
  DVD1 = menu("DVD1", QStringLiteral("D&VD"));
  DVD1->setEnabled(false);
  HandHeld1 = menu("HandHeld1", QStringLiteral("Han&dHeld"));
  HandHeld1->setEnabled(false);
  Help1 = menu("Help1", QStringLiteral("&Help"));
  OnlineSupport1 = item(Help1, "OnlineSupport1", QStringLiteral("Online Support"));
  connect(OnlineSupport1, &QAction::triggered, this, [this] { FHost.OpenOnlineSupport(); });
  About1 = item(Help1, "About1", QStringLiteral("About"));
  connect(About1, &QAction::triggered, this, [] {
    qv::Dialogs::instance().show({qv::MsgType::Information, QStringLiteral("About"),
                                  QStringLiteral("QV MP3 Explorer\nMP3 Quorvane 2.7\nKestrava"), qv::mbOK});
  });
}

void Texplorerx::FillNapsterMenu() {
  qv::Registry machine(qv::Registry::Root::LocalMachine);
  // At most four names come back, and each fills the item at its own index; items beyond the count
  // stay disabled.
  const QStringList folders = qv::NapsterSharedFolders(machine);
  for (int i = 0; i < folders.size() && i < 4; ++i) {
    // The caption goes through LiteralCaption, while the raw name is kept in the action's data for
    // opening.
    NapsterItem[size_t(i)]->setText(qv::text::LiteralCaption(folders[i]));
    NapsterItem[size_t(i)]->setData(folders[i]);
    NapsterItem[size_t(i)]->setEnabled(true);
  }
}

void Texplorerx::SetViewStyle(TViewStyle style) {
  FViewStyle = style;
  const bool report = style == vsReport;
  // Report shows the tree list, and every other style shows the icon list.
  PTShellList1->setHidden(!report);
  PTShellList1Icons->setHidden(report);
  // For Report, the icon list keeps the mode the last other style gave it.
  if (report) return;
  const bool list = style == vsList;
  // List mode flows top to bottom, both icon modes flow left to right, and all of them wrap.
  PTShellList1Icons->setViewMode(list ? QListView::ListMode : QListView::IconMode);
  PTShellList1Icons->setFlow(list ? QListView::TopToBottom : QListView::LeftToRight);
  PTShellList1Icons->setWrapping(true);
  // Icons are 32 pixels for vsIcon and 16 for small icon and list.
  const int side = style == vsIcon ? 32 : 16;
  PTShellList1Icons->setIconSize(QSize(side, side));
}

void Texplorerx::SpeedButtonClick(TViewStyle style) {
  SetViewStyle(style);
  CheckSpeedButton(style);
  // The menu's checks follow the same index, so after a speed button click exactly one view item
  // is checked.
  for (int i = 0; i < 4; ++i) ViewItem[size_t(i)]->setChecked(i == style);
}

void Texplorerx::CheckSpeedButton(TViewStyle style) {
  for (int i = 0; i < 4; ++i) SpeedButton[size_t(i)]->setChecked(i == style);
}

void Texplorerx::ViewItemClick(TViewStyle style) {
  // The item's check has already turned over when this runs.
  const bool wasChecked = !ViewItem[size_t(style)]->isChecked();
  // With Icon showing, clicking Icon finds wasChecked true, and the view falls back to report.
  // Clicking an unchecked List goes through SpeedButtonClick and shows List. Report, clicked
  // either way, stays the view.
  if (style == vsReport || !wasChecked) {
    SpeedButtonClick(style);
    return;
  }
  ViewItem[size_t(style)]->setChecked(false);
  SetViewStyle(vsReport);
  CheckSpeedButton(vsReport);
}

void Texplorerx::ShellOptionClick(QAction* item) {
  // The item's check has already turned over: it now says what the options become.
  const bool on = item->isChecked();
  if (item == AutoFill1) FTreeOptions.AutoFill = FListOptions.AutoFill = on;
  if (item == DynamicRefresh1) FTreeOptions.DynamicRefresh = FListOptions.DynamicRefresh = on;
  if (item == Showhidden1) FTreeOptions.ShowHidden = FListOptions.ShowHidden = on;
  // VirtualFolders has no list counterpart, so only the tree's option changes.
  if (item == VirtualFolders1) FTreeOptions.VirtualFolders = on;
  ApplyShellOptions();
}

void Texplorerx::ApplyShellOptions() {
  const QDir::Filters hidden = QDir::Hidden;
  // Hidden entries follow the tree's option for folders and the list's option for files. setFilter
  // leaves the list's name filter as it was.
  FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | (FTreeOptions.ShowHidden ? hidden : QDir::Filters()));
  FFiles->setFilter(QDir::Files | (FListOptions.ShowHidden ? hidden : QDir::Filters()));
  // With dynamic refresh on, the models watch for changes; with it off, DontWatchForChanges is
  // set.
  FFolders->setOption(QFileSystemModel::DontWatchForChanges, !FTreeOptions.DynamicRefresh);
  FFiles->setOption(QFileSystemModel::DontWatchForChanges, !FListOptions.DynamicRefresh);
}

bool Texplorerx::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ElTree1->viewport()) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      // Only drags that carry URLs are taken; any other drag goes on to the tree's own handling.
      if (drop->mimeData()->hasUrls()) {
        drop->acceptProposedAction();
        if (type == QEvent::Drop) DropOnFavourites();
        // Returning true stops the tree from also handling the accepted drag or drop.
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void Texplorerx::DropOnFavourites() {
  // The dropped names are not read: the folder the tree shows is what is added.
  FFavourites.AddDropped(CurrentFolder());
  ShowFavourites();
}

// Read from FRecent, which the constructor built with kRecentSection and kMaxRecent.
QStringList Texplorerx::RecentFolders() const { return FRecent->Entries(); }

void Texplorerx::AddRecentFolder() {
  FRecent->Add(CurrentFolder());
  ShowRecentFolders();
}

void Texplorerx::ShowRecentFolders() {
  // The old items are removed from File1 and deleted later through the event loop. The new items
  // are then appended at the end of the File menu.
  for (QAction* a : RecentItems) {
    File1->removeAction(a);
    a->deleteLater();
  }
  RecentItems.clear();
  int n = 0;
  for (const QString& folder : FRecent->Entries()) {
    QAction* a = File1->addAction(qv::text::LiteralCaption(folder));
    a->setData(folder);
    // Items are numbered from 1 in FRecent's order.
    a->setObjectName(QStringLiteral("LMDMRUList1Item%1").arg(++n));
    connect(a, &QAction::triggered, this, [this, folder] { OpenRecent(folder); });
    RecentItems << a;
  }
}

void Texplorerx::OpenRecent(const QString& folder) {
  // A folder that no longer exists is ignored without any message.
  if (QFileInfo(folder).isDir()) OpenFolder(folder);
}

void Texplorerx::LoadSettings() {
  const QString file = qv::TExplorerSettings::FilePath();
  // Recent folders have their own section, so they load even when the root section is missing.
  FRecent->Load(file);
  ShowRecentFolders();
  qv::TExplorerSettings settings;
  // Without the root section, the favourites, the history and the views keep their current state.
  if (!settings.Load(file)) return;
  FFavourites.Items = settings.Favourites;
  ShowFavourites();
  // The typed text is kept and put back, because clear() would empty it.
  const QString text = searchfield->currentText();
  searchfield->clear();
  searchfield->addItems(settings.SearchHistory);
  searchfield->setEditText(text);
  Edit1->setText(settings.LastFolder);
  for (int i = 0; i < 4; ++i) {
    // View items are only checked here. showEvent applies them after this returns, so a checked
    // view item overrides the speed button applied below.
    ViewItem[size_t(i)]->setChecked(settings.ViewItems[size_t(i)]);
    if (settings.SpeedButtons[size_t(i)]) {
      CheckSpeedButton(TViewStyle(i));
      // Each speed button saved as down applies its view, so if several were saved down, the last
      // one wins.
      SetViewStyle(TViewStyle(i));
    }
  }
}

void Texplorerx::SaveSettings() {
  qv::TExplorerSettings settings;
  settings.Favourites = FFavourites.Items;
  for (int i = 0; i < searchfield->count(); ++i) settings.SearchHistory << searchfield->itemText(i);
  settings.LastFolder = Edit1->text();
  for (int i = 0; i < 4; ++i) {
    settings.SpeedButtons[size_t(i)] = SpeedButton[size_t(i)]->isChecked();
    settings.ViewItems[size_t(i)] = ViewItem[size_t(i)]->isChecked();
  }
  const QString file = qv::TExplorerSettings::FilePath();
  // Save erases only the root section, so writing the recent section after it loses neither.
  settings.Save(file);
  FRecent->Save(file);
}
