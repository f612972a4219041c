// The main window's controls and what each one is bound to.
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "app/mainwindow/master.h"
#include "app/mainwindow/masterlayout.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/widgets/hkprogressbar.h"
#include "app/widgets/windowkeys.h"
#include "app/widgets/windowplace.h"

namespace {

using qv::masterlayout::Place;

// Creates an action owned by owner and named for lookup by object name. A shortcut is set only
// when key is non-empty, so the default empty sequence leaves the action without one. The shortcut
// fires only once the caller adds the action to a menu or widget.
QAction* action(QObject* owner, const char* name, const QString& text, const QKeySequence& key = {}) {
  auto* a = new QAction(text, owner);
  a->setObjectName(QLatin1String(name));
  if (!key.isEmpty()) a->setShortcut(key);
  return a;
}

// Tells the main window when the tool window "Global Layout Time" shows, hides or closes.
class VisibilityWatch : public QObject {
 public:
  // Parented to the watched widget, so the watch is deleted along with it. It installs itself as
  // that widget's event filter straight away.
  VisibilityWatch(QWidget* watched, Tmaster* owner) : QObject(watched), owner_(owner) { watched->installEventFilter(this); }

 protected:
  // Reports the widget's visibility on every Show or Hide event. A close reaches it as a Hide.
  // Returning false lets the event go on to the widget unchanged.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
      owner_->globaltimeVisibleChanged(static_cast<QWidget*>(watched)->isVisible());
    return false;
  }

 private:
  // Not owned; the main window outlives the tool window it parents.
  Tmaster* owner_;
};

}  // namespace

// Builds this window's menus, list, gauges, buttons, tool window, progress runners and timers,
// then connects them. The sub-builders run last because they rely on what is made here.
void Tmaster::buildControls() {
  MainMenu = Place(new QMenuBar(this), "MainMenu");
  FileDeleteAllFiles1 =
      action(this, "FileDeleteAllFiles1", QStringLiteral("Delete All Files"), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  FileCloseQuorvane1 = action(this, "FileCloseQuorvane1", QStringLiteral("Close Quorvane"), QKeySequence(Qt::Key_Escape));
  DigitalOptionsGlobalLayoutTime1 =
      action(this, "DigitalOptionsGlobalLayoutTime1", QStringLiteral("Global Layout Time"), QKeySequence(Qt::Key_Insert));
  // Checkable so the menu shows a tick; a trigger still goes to
  // DigitalOptionsGlobalLayoutTime1Click.
  DigitalOptionsGlobalLayoutTime1->setCheckable(true);
  DigitalOptionsResetProgram1 = action(this, "DigitalOptionsResetProgram1", QStringLiteral("Reset Program"));
  FileMP3DirectFolder1 = action(this, "FileMP3DirectFolder1", QStringLiteral("MP3 Direct Folder"), QKeySequence(Qt::CTRL | Qt::Key_D));
  QMenu* file = MainMenu->addMenu(QStringLiteral("File"));
  // buildImageControls finds this menu by the name "File1" to add its items, so the name must
  // stay.
  file->setObjectName(QStringLiteral("File1"));
  file->addAction(FileMP3DirectFolder1);
  file->addAction(FileDeleteAllFiles1);
  file->addSeparator();
  file->addAction(FileCloseQuorvane1);
  QMenu* options = MainMenu->addMenu(QStringLiteral("Digital Options"));
  // Likewise found by buildImageControls as "DigitalOptions1".
  options->setObjectName(QStringLiteral("DigitalOptions1"));
  options->addAction(DigitalOptionsGlobalLayoutTime1);
  options->addSeparator();
  options->addAction(DigitalOptionsResetProgram1);
  Napster1 = MainMenu->addMenu(QStringLiteral("Napster"));
  Napster1->setObjectName(QStringLiteral("Napster1"));
  // NapsterItems may hold no more than these four keys, since napsterKeys is indexed by the same
  // i.
  const Qt::Key napsterKeys[] = {Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
  for (size_t i = 0; i < NapsterItems.size(); ++i) {
    // Names start at Napster2 because the menu itself is Napster1: i = 0 gives "Napster2", i = 3
    // gives "Napster5".
    const QByteArray name = "Napster" + QByteArray::number(int(i) + 2);
    NapsterItems[i] = action(this, name.constData(), QStringLiteral(">Empty"), QKeySequence(napsterKeys[i]));
    // Stays disabled until FillNapsterMenu gives it a folder. NapsterClick also ignores a disabled
    // item.
    NapsterItems[i]->setEnabled(false);
    Napster1->addAction(NapsterItems[i]);
    // Added to the window as well, so F9 to F12 work while the menu is closed.
    addAction(NapsterItems[i]);
    // i is captured by value, so each item reports its own index.
    connect(NapsterItems[i], &QAction::triggered, this, [this, i] { NapsterClick(int(i)); });
  }
  addAction(FileMP3DirectFolder1);
  addAction(FileCloseQuorvane1);
  addAction(DigitalOptionsGlobalLayoutTime1);

  // Place gives the widget its rectangle from the slot table by name: "mainlist" gets (0, 26, 370,
  // 314).
  mainlist = Place(new TPlaylistView(this), "mainlist");
  mainlist->setAccessibleName(QStringLiteral("Playlist"));
  // playlist_ must already exist here, as the view only keeps the pointer.
  mainlist->setModel(playlist_);
  // The scroll bar keeps its place, so the columns fill the list whether it scrolls or not.
  mainlist->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Right-clicks raise customContextMenuRequested, connected below to PopupMenu20001.
  mainlist->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenu20001 = new QMenu(this);
  PopupMenu20001->setObjectName(QStringLiteral("PopupMenu20001"));
  DeleteSelectedFiles1 = action(this, "DeleteSelectedFiles1", QStringLiteral("Delete Selected Files"));
  Clearall2 = action(this, "Clearall2", QStringLiteral("<<Clear all"));
  PopupMenu20001->addAction(DeleteSelectedFiles1);
  PopupMenu20001->addAction(Clearall2);
  // Has no text and sits in no menu. Adding it to the window is what lets the Delete key reach
  // DeleteSelectedTracks.
  AHMHotKeyHolder1GlobalKeys0 = action(this, "AHMHotKeyHolder1GlobalKeys0", QString(), QKeySequence(Qt::Key_Delete));
  addAction(AHMHotKeyHolder1GlobalKeys0);

  // Totals against the two discs.
  N74MinutesCDR2 = action(this, "N74MinutesCDR2", QStringLiteral("<--74 Minutes CD-R"));
  N80MinutesCDR2 = action(this, "N80MinutesCDR2", QStringLiteral("<--80 Minutes CD-R"));
  // Checkable so the chosen disc can be ticked; the triggers go to SetCdrMode.
  N74MinutesCDR2->setCheckable(true);
  N80MinutesCDR2->setCheckable(true);
  cdtimes = new QMenu(this);
  cdtimes->setObjectName(QStringLiteral("cdtimes"));
  cdtimes->addAction(N74MinutesCDR2);
  cdtimes->addAction(N80MinutesCDR2);
  ExplorerButton1 = Place(new QToolButton(this), "ExplorerButton1");
  ExplorerButton1->setText(QStringLiteral("CD-R Time"));
  ExplorerButton1->setToolTip(QStringLiteral("Change Global CDR Time"));
  ExplorerButton1->setMenu(cdtimes);
  // With MenuButtonPopup, the button face sends clicked, which shows the globaltime window. The
  // arrow opens cdtimes instead.
  ExplorerButton1->setPopupMode(QToolButton::MenuButtonPopup);
  // A right-click opens the same cdtimes menu, at the click point.
  ExplorerButton1->setContextMenuPolicy(Qt::CustomContextMenu);

  auto* caption74 = Place(new QLabel(QStringLiteral("74 min CD-R"), this), "Label74");
  Gauge1 = Place(new QProgressBar(this), "Gauge1");
  auto* caption80 = Place(new QLabel(QStringLiteral("80 min CD-R"), this), "Label80");
  Gauge2 = Place(new QProgressBar(this), "Gauge2");
  // Each gauge is read by its caption.
  caption74->setBuddy(Gauge1);
  caption80->setBuddy(Gauge2);
  // Each gauge runs from 0 to its disc's capacity cast to int, starting empty and without text.
  for (auto [gauge, capacity] : {std::pair{Gauge1, kCapacity74}, std::pair{Gauge2, kCapacity80}}) {
    gauge->setRange(0, int(capacity));
    gauge->setValue(0);
    gauge->setTextVisible(false);
  }
  label5 = Place(new QLabel(QStringLiteral("DD74]"), this), "label5");
  Label3 = Place(new QLabel(QStringLiteral("Total Tracks:"), this), "Label3");
  Label4 = Place(new QLabel(QStringLiteral("GLTime-"), this), "Label4");
  // Plain text makes any later text, such as file names, show literally rather than as rich text.
  for (QLabel* label : {caption74, caption80, label5, Label3, Label4}) label->setTextFormat(Qt::PlainText);

  ImgBtn4 = qv::masterlayout::PlaceButton(this, "ImgBtn4", QStringLiteral("Delete"));
  ImgBtn4->setToolTip(QStringLiteral("Delete Selected File-"));
  DFWImageButton6 = qv::masterlayout::PlaceButton(this, "DFWImageButton6", QStringLiteral("Up"));
  DFWImageButton6->setToolTip(QStringLiteral("Move Track Up-"));
  DFWImageButton9 = qv::masterlayout::PlaceButton(this, "DFWImageButton9", QStringLiteral("Down"));
  DFWImageButton9->setToolTip(QStringLiteral("Move Track Down-"));

  // A Qt::Tool window owned by this one, so it floats above the main window. Its fixed 180 by 64
  // size holds both checkboxes, whose bottoms are at 28 and 54.
  globaltime = new QWidget(this, Qt::Tool);
  globaltime->setObjectName(QStringLiteral("globaltime"));
  globaltime->setWindowTitle(QStringLiteral("Global Layout Time"));
  globaltime->setFixedSize(180, 64);
  qv::CloseOnEscape(globaltime);
  qv::PlaceOnOwnerWhenFirstShown(globaltime);
  flat1 = new QCheckBox(QStringLiteral("74 MIN CDR"), globaltime);
  flat1->setObjectName(QStringLiteral("flat1"));
  flat1->setGeometry(10, 8, 160, 20);
  flat2 = new QCheckBox(QStringLiteral("80 MIN CDR"), globaltime);
  flat2->setObjectName(QStringLiteral("flat2"));
  flat2->setGeometry(10, 34, 160, 20);
  // Parented to globaltime, so it needs no separate delete.
  new VisibilityWatch(globaltime, this);

  // Both run on the GUI thread and keep every other window waiting until they end.
  auto runner = [this](const char* name, const QString& caption, const QString& text) {
    auto* r = new THKProgressBar(this);
    r->setObjectName(QLatin1String(name));
    r->InThread = false;
    r->ShowDialog = true;
    r->WaitTillFinish = true;
    r->CanCancel = false;
    r->Caption = caption;
    r->TextString = text;
    r->UpdateTImes = 1;
    r->FormPosition = TFormPosition::fpCenter;
    return r;
  };
  SetupProg = runner("SetupProg", QStringLiteral("Processing...Files- Please Wait"), QStringLiteral("Please wait"));
  dirx = runner("dirx", QStringLiteral("Importing...."), QStringLiteral("Please wait.. Analyzing files-"));
  // dirx does the folder import: FileMP3DirectFolder1Click and NapsterClick set FolderImportMode
  // and call Execute. Then dirxProcessItem fills the list and dirxEnd refreshes the totals.
  dirx->OnProcessItem = [this] { dirxProcessItem(); };
  dirx->OnEnd = [this](bool) { dirxEnd(); };
  // Returns an empty string on cancel, and FileMP3DirectFolder1Click then does nothing.
  LMDBrowseDlg1 = [this] { return QFileDialog::getExistingDirectory(this, LMDBrowseDlg1Caption); };

  // Not started here; the interval only takes effect once something starts it.
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(100);
  // The capacity timer: the MP3 explorer starts it when it closes.
  Timer7 = new QTimer(this);
  Timer7->setObjectName(QStringLiteral("Timer7"));
  Timer7->setInterval(100);

  // The button, the popup item and the Delete key all end in DeleteSelectedTracks.
  connect(ImgBtn4, &QPushButton::clicked, this, &Tmaster::DeleteSelectedTracks);
  connect(DeleteSelectedFiles1, &QAction::triggered, this, &Tmaster::DeleteSelectedTracks);
  connect(AHMHotKeyHolder1GlobalKeys0, &QAction::triggered, this, &Tmaster::DeleteSelectedTracks);
  connect(Clearall2, &QAction::triggered, this, &Tmaster::ClearPlaylist);
  connect(FileDeleteAllFiles1, &QAction::triggered, this, &Tmaster::ClearPlaylist);
  // -1 moves the selected track up a row and +1 moves it down.
  connect(DFWImageButton6, &QPushButton::clicked, this, [this] { MoveSelectedTrack(-1); });
  connect(DFWImageButton9, &QPushButton::clicked, this, [this] { MoveSelectedTrack(+1); });
  connect(mainlist, &TPlaylistView::itemDropped, this, &Tmaster::mainlistDragDrop);
  // For a scroll area the request point is in viewport coordinates, so it is mapped from the
  // viewport, not from the list.
  connect(mainlist, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu20001->popup(mainlist->viewport()->mapToGlobal(at)); });
  // The view has sorted by then: it connected first.
  connect(mainlist->header(), &QHeaderView::sortIndicatorChanged, this, &Tmaster::mainlistHeaderColumnClick);
  // The menu actions pass true and the tool window's checkboxes pass false, so SetCdrMode can tell
  // where the change came from.
  connect(N74MinutesCDR2, &QAction::triggered, this, [this] { SetCdrMode(TCdrMode::Min74, true); });
  connect(N80MinutesCDR2, &QAction::triggered, this, [this] { SetCdrMode(TCdrMode::Min80, true); });
  connect(flat1, &QCheckBox::clicked, this, [this] { SetCdrMode(TCdrMode::Min74, false); });
  connect(flat2, &QCheckBox::clicked, this, [this] { SetCdrMode(TCdrMode::Min80, false); });
  // globaltime is the context object, so the connection ends if that window is destroyed.
  connect(ExplorerButton1, &QToolButton::clicked, globaltime, [this] { qv::ShowActive(globaltime); });
  connect(ExplorerButton1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { cdtimes->popup(ExplorerButton1->mapToGlobal(at)); });
  connect(DigitalOptionsGlobalLayoutTime1, &QAction::triggered, this, &Tmaster::DigitalOptionsGlobalLayoutTime1Click);
  connect(FileMP3DirectFolder1, &QAction::triggered, this, &Tmaster::FileMP3DirectFolder1Click);
  connect(FileCloseQuorvane1, &QAction::triggered, this, &QWidget::close);
  connect(DigitalOptionsResetProgram1, &QAction::triggered, this, &Tmaster::DigitalOptionsResetProgram1Click);
  connect(Timer2, &QTimer::timeout, this, &Tmaster::Timer2Timer);
  connect(Timer7, &QTimer::timeout, this, &Tmaster::Timer7Timer);
  // Must run after MainMenu and its named menus exist, since buildImageControls looks them up.
  buildBankControls();
  buildSettingsGrid();
  buildPlayerControls();
  buildBurnControls();
  buildImageControls();
}
