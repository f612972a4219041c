/*
 * Builds and runs the ripper's main window: play controls, a drive list and a speed list, a
 * visible track tree, MP3 encoder settings and the rip commands. Two timers drive it: Timer2 fires
 * once to open the drive the list shows, and Timer1 polls the drive every half second to switch
 * commands and to reread the table of contents when the disc changes. DisplayTOC fills the visible
 * tree and a hidden list holding the same rows as tab-separated text; both are indexed by track
 * position. Settings load from the registry at creation and from a binary properties file on first
 * show, and are written back to both on close. Long tasks hold the drive through BusyScope, and a
 * close asked for meanwhile waits until the task ends.
 */
#include "ripper/cdmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QTreeWidget>

#include "app/encoder/lamecoder.h"
#include "app/widgets/imagebutton.h"
#include "app/widgets/windowkeys.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/plainlabel.h"
#include "platform/dialogs/readonlyfield.h"
#include "platform/paths/apppath.h"
#include "platform/paths/apptitle.h"
#include "platform/paths/savefile.h"
#include "platform/registry/registry.h"
#include "ripper/cdcopy.h"
#include "ripper/cdisrc.h"
#include "ripper/cdrip.h"
#include "ripper/focushandoff.h"
#include "ripper/wavecopy.h"
#include "ripper/waveformatdlg.h"
#include "platform/dialogs/comboboxwidth.h"

// The program's main window; the destructor clears it when it points to this window.
TCDMainForm* CDMainForm = nullptr;

namespace {

const QString kCaption = QStringLiteral("Kestrava - Zendrel Technology- & Ossaline");
// Its mnemonic Alt+C is dropped while a rip runs (see CddbMenuEnabled).
const QString kCddbMenuTitle = QStringLiteral("&CD DataBase");
// Pixel widths of the eight tab-separated fields that ListBoxDrawItem draws for each hidden row,
// in field order; the first width includes the track picture.
constexpr int kHeaderWidths[8] = {59, 276, 69, 68, 65, 83, 72, 33};

// The 16 by 16 picture for a track row: a disc for an audio track, a plain block for any other.
QPixmap TrackPicture(bool audio) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  if (audio) {
    g.setBrush(QColor(0, 0, 128));
    g.drawEllipse(QRectF(2, 2, 12, 12));
    g.setBrush(Qt::white);
    g.drawEllipse(QRectF(6, 6, 4, 4));
  } else {
    g.setBrush(QColor(128, 128, 0));
    g.drawRect(QRectF(3, 2, 10, 12));
  }
  return p;
}

// The play controls' pictures: a symbol, drawn pressed a pixel lower.
QPixmap ButtonPicture(const QString& symbol, bool pressed) {
  QPixmap p(32, 24);
  // The pressed picture is a darker grey, and its symbol sits one pixel lower.
  p.fill(QColor(pressed ? 0xC0 : 0xD8, pressed ? 0xC0 : 0xD8, pressed ? 0xC0 : 0xD8));
  QPainter g(&p);
  g.setPen(QColor(0, 0, 128));
  g.drawText(QRect(0, pressed ? 1 : 0, 32, 24), Qt::AlignCenter, symbol);
  return p;
}

QString YesNo(bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); }

// A scroll bar the keyboard uses as a setting: the styles draw no focus on a scroll bar,
// so this one frames itself while it has the focus.
class SettingScrollBar : public QScrollBar {
 public:
  SettingScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setFocusPolicy(Qt::StrongFocus);
    // The arrow keys move the thumb their way (a scroll bar's own keys run reversed).
    setInvertedControls(false);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The scroll bar paints itself first; the focus frame goes over it only while it has the
    // focus.
    QScrollBar::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, this);
  }
};

}  // namespace

// CD time runs at 75 frames a second, so 4500 frames make a minute and 270000 an hour; the fields
// are hours, then minutes within the hour and seconds within the minute. Example: 4520 frames
// gives 0:01:00, or 0:01:00.20 with frames.
QString FramesToTimeStr(qv::cd::PackedTime time, bool withFrames) {
  const int64_t frames = time.toFrames();
  QString s = QStringLiteral("%1:%2:%3")
                  .arg(frames / 270000)
                  .arg(frames / 4500 % 60, 2, 10, QLatin1Char('0'))
                  .arg(frames / 75 % 60, 2, 10, QLatin1Char('0'));
  if (withFrames) s += QStringLiteral(".%1").arg(frames % 75, 2, 10, QLatin1Char('0'));
  return s;
}

// Turns a proposed title into a name the save dialog takes as a single file in its own folder.
// Characters that split or disguise the name are removed and "/" becomes "-". Leading dots, tildes
// and spaces are stripped, and the result is cut to under 200 UTF-8 bytes.
QString SafeFileName(const QString& proposal) {
  // The save dialog reads quoted text as a list of names (and saves under one of them,
  // in whatever folder it shows); line and paragraph breaks and the direction marks,
  // embeddings, overrides and isolates make a name that is not the one the field shows.
  auto dropped = [](QChar c) {
    const char16_t u = c.unicode();
    return c == QLatin1Char('"') || c.category() == QChar::Other_Control || u == 0x7F ||
           c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph || u == 0x061C ||
           u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
  };
  QString s;
  for (QChar c : proposal) {
    if (c == QLatin1Char('/')) s += QLatin1Char('-');  // a "/" would name a folder
    else if (!dropped(c)) s += c;
  }
  // A leading dot hides the file (or names "." and ".."); the dialog takes a leading
  // "~" for a home folder.
  for (;;) {
    // Trimming can expose another dot or tilde, and removing those can expose spaces, so the two
    // steps repeat until a pass changes nothing. Example: " .~ .x" becomes ".~ .x", then " .x",
    // then ".x", and finally "x".
    const QString before = s;
    s = s.trimmed();
    while (s.startsWith(QLatin1Char('.')) || s.startsWith(QLatin1Char('~'))) s.remove(0, 1);
    if (s == before) break;
  }
  // Room for ".mp3" within the 255 bytes a file name may have.
  while (s.toUtf8().size() >= 200) s.chop(s.size() >= 2 && s.back().isLowSurrogate() ? 2 : 1);
  // A cut can leave a trailing space, which is trimmed here.
  return s.trimmed();
}

// The title is used only if something of it survives cleaning; otherwise the track number names
// the file. An artist goes in front, in parentheses. Example: artist "A", an empty title and track
// 3 give "(A)Track 3".
QString ProposedMp3Name(const QString& artist, const QString& title, int track) {
  const QString named = SafeFileName(title).isEmpty() ? QStringLiteral("Track %1").arg(track) : title;
  // The combined text is cleaned again, so the final name is filtered as a whole, artist and title
  // alike.
  return SafeFileName(SafeFileName(artist).isEmpty() ? named : QStringLiteral("(%1)%2").arg(artist, named));
}

TCDMainForm::TCDMainForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CDMainForm"));
  setWindowTitle(kCaption);
  // Single border without a maximize button; stays on top.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  // Fixed size: every control below is placed at absolute pixel positions.
  setFixedSize(626, 380);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect centred(QPoint(), size());
    centred.moveCenter(screen->availableGeometry().center());
    setGeometry(centred);
  }
  // The rip is set to encode through this coder, so the encoder settings made on the controls
  // apply to the rip's output.
  LameCoder1 = new TLameCoder(this);
  LameCoder1->SetBitrate(256);
  LameCoder1->SetMaxBitrate(256);
  LameCoder1->DefaultExt = QStringLiteral(".mp3");
  CDRIP1 = new TCDRIP(this);
  CDRIP1->Encode = true;
  CDRIP1->SetCoder(LameCoder1);
  // Rip progress shows in the caption and in the bar; RipEnded restores both.
  CDRIP1->OnProgress = [this](TCDRIP*, uint16_t percent) {
    setWindowTitle(QStringLiteral("Kestrava - Current Progress-%1%").arg(percent));
    FlatProgressBar1->setValue(percent);
  };
  CDRIP1->OnEndTrack = [this](TCDRIP*, uint16_t) { RipEnded(); };
  CDReader = std::make_unique<qv::cd::CdReader>();
  // Timer1 polls the drive every 500 ms once FormCreate starts it. Timer2 fires once, a second
  // after that, to open the drive the list shows.
  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &TCDMainForm::Timer1Timer);
  Timer2 = new QTimer(this);
  Timer2->setInterval(1000);
  Timer2->setSingleShot(true);
  connect(Timer2, &QTimer::timeout, this, &TCDMainForm::Timer2Timer);
  // The choosers and the entry points to other windows are std::function members, so each can be
  // replaced. The callers in this file check that a member is set before calling it.
  ChooseMp3File = [this](const QString& proposal) {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Save you new MP3 file-"), proposal,
                                        QStringLiteral("Mp3 Files (*.mp3)"));
  };
  ChooseWaveFormat = [this](const qv::WaveFormat& current) -> std::optional<qv::WaveFormat> {
    TWaveFormatDlg dlg(current, this);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.Format();
  };
  ChooseWavFile = [this](const QString& proposal) {
    QFileDialog dlg(this, QString(), proposal, QStringLiteral("Wave-Files (*.wav);;All Files (*.*)"));
    dlg.setObjectName(QStringLiteral("SaveDlg"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("wav"));
    // An empty string stands for a cancelled dialog or for no file selected.
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front() : QString();
  };
  ShowConfigDialog = [this] { ConfigDriveClick(); };
  ShowCopyWindow = [this] { CopyTracks(*this); };
  ReadIsrcCodes = [this] { ReadAllIsrcCodes(*this); };
  ShowCddbLookup = [this] { GetFromCDDB1Click(); };
  ShowCddbConfig = [this] { ConfigureCDDB1Click(); };

  // The WAV copy chain reports to this window, which hands each event on to the copy window when
  // one is set.
  WaveCopy = new TWaveCopy(this);
  WaveCopy->OnStart = [this] { TriggerStart(); };
  WaveCopy->OnStop = [this] { TriggerStop(); };
  WaveCopy->OnClose = [this] { TriggerClose(); };
  WaveCopy->OnError = [this] { TriggerError(); };
  WaveCopy->OnWaveClose = [this] { WaveFileClose(); };
  CDDB.ConnectTimeOut = 30000;
  CDDB.AppName = QStringLiteral("MMCDDA");
  CDDB.Revision = QStringLiteral("1.0");
  CDDB.UseFirstMatch = false;
  // The CDDB client's state texts, match choices and errors are routed to this window's handlers.
  CDDB.OnState = [this](const QString& text) { CDDBState(text); };
  CDDB.OnSelectMatch = [this](const std::vector<qv::cddb::CddbMatch>& matches, int& match) {
    CDDBSelectmatch(matches, match);
  };
  CDDB.OnError = [this](const QString& message) { CDDBError(message); };
  // The controls must exist before FormCreate, which fills the drive list and starts the timers.
  BuildControls();
  FormCreate();
}

TCDMainForm::~TCDMainForm() {
  // The rip and any CDDB exchange are stopped before the members they use are destroyed.
  CDRIP1->Cancel();
  CDDB.Abort();
  if (CDMainForm == this) CDMainForm = nullptr;
}

QString TCDMainForm::SettingsFile() { return TAppPath::GetPath() + QStringLiteral("zendrel.bin"); }

void TCDMainForm::ShowError(const QString& text) const {
  qv::MessageBox(text, qv::ApplicationTitle::get(), qv::MsgType::Error);
}

// ---- building ----------------------------------------------------------------------

void TCDMainForm::BuildMenu() {
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  MainMenu->setGeometry(0, 0, 626, 22);
  // Adds an action under the given object name and connects it straight to a member handler.
  auto action = [this](QMenu* menu, const char* name, const QString& text, void (TCDMainForm::*handler)()) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  QMenu* osl = MainMenu->addMenu(QStringLiteral("&OSL"));
  osl->setObjectName(QStringLiteral("OSL"));
  ConfigDrive = osl->addAction(QStringLiteral("&Configure..."));
  ConfigDrive->setObjectName(QStringLiteral("ConfigDrive"));
  // These three items go through their replaceable members, so when a member is unset its item
  // does nothing.
  connect(ConfigDrive, &QAction::triggered, this, [this] { if (ShowConfigDialog) ShowConfigDialog(); });
  SelectWaveformat1 = osl->addAction(QStringLiteral("&Select Waveformat..."));
  SelectWaveformat1->setObjectName(QStringLiteral("SelectWaveformat1"));
  connect(SelectWaveformat1, &QAction::triggered, this, &TCDMainForm::SelectWaveformat1Click);
  miExit = osl->addAction(QStringLiteral("E&xit"));
  miExit->setObjectName(QStringLiteral("miExit"));
  miExit->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
  connect(miExit, &QAction::triggered, this, &QWidget::close);
  QMenu* actions = MainMenu->addMenu(QStringLiteral("&Actions"));
  actions->setObjectName(QStringLiteral("Actions"));
  Copy = action(actions, "Copy", QStringLiteral("&Copy Tracks"), &TCDMainForm::CopyClick);
  ReadISRCCode1 = action(actions, "ReadISRCCode1", QStringLiteral("Read ISRC-Code"), &TCDMainForm::ReadISRCCode1Click);
  QMenu* cddb = MainMenu->addMenu(kCddbMenuTitle);
  // CddbMenuEnabled finds this menu by this object name.
  cddb->setObjectName(QStringLiteral("CDDataBase"));
  GetFromCDDB1 = cddb->addAction(QStringLiteral("Get From &CD DataBase"));
  GetFromCDDB1->setObjectName(QStringLiteral("GetFromCDDB1"));
  connect(GetFromCDDB1, &QAction::triggered, this, [this] { if (ShowCddbLookup) ShowCddbLookup(); });
  ConfigureCDDB1 = cddb->addAction(QStringLiteral("Configure CD DataBase..."));
  ConfigureCDDB1->setObjectName(QStringLiteral("ConfigureCDDB1"));
  connect(ConfigureCDDB1, &QAction::triggered, this, [this] { if (ShowCddbConfig) ShowCddbConfig(); });
}

void TCDMainForm::BuildControls() {
  // The right edge the lists, the title and the settings group reach to.
  constexpr int kRight = 618;
  BuildMenu();
  // Five play buttons in a row, starting at x = 8 and placed 36 pixels apart; each gets a normal
  // picture and a pressed picture of its symbol.
  struct Btn {
    TImageButton*& button;
    const char* name;
    QString symbol;
    QString function;  // what a screen reader says and the hint shows: the picture is a symbol
    void (TCDMainForm::*handler)();
  } buttons[] = {{btnprev, "btnprev", QStringLiteral("|<"), QStringLiteral("Previous track"), &TCDMainForm::btnprevClick},
                 {btnnext, "btnnext", QStringLiteral(">|"), QStringLiteral("Next track"), &TCDMainForm::btnnextClick},
                 {btnplay, "btnplay", QStringLiteral(">"), QStringLiteral("Play"), &TCDMainForm::btnplayClick},
                 {btnstop, "btnstop", QStringLiteral("[]"), QStringLiteral("Stop"), &TCDMainForm::btnstopClick},
                 {btneject, "btneject", QStringLiteral("^"), QStringLiteral("Eject"), &TCDMainForm::btnejectClick}};
  int x = 8;
  for (Btn& b : buttons) {
    b.button = new TImageButton(this);
    b.button->setObjectName(QString::fromLatin1(b.name));
    b.button->setAccessibleName(b.function);
    b.button->setToolTip(b.function);
    b.button->setBitmap(ButtonPicture(b.symbol, false));
    b.button->setBitmapDown(ButtonPicture(b.symbol, true));
    b.button->move(x, 28);
    x += 36;
    connect(b.button, &TImageButton::OnClick, this, b.handler);
  }
  Devcombo = new QComboBox(this);
  Devcombo->setObjectName(QStringLiteral("Devcombo"));
  Devcombo->setPlaceholderText(QStringLiteral("System Devices"));
  // Drive names are long ("<sr0:>  VENDOR PRODUCT"): the list takes the row up to the
  // speed list at the right edge, which is as wide as its caption or a speed needs.
  const int speedWidth = std::max(80, qv::ComboBoxWidthFor(Devcombo, {QStringLiteral("CD Speed"), QStringLiteral("Detecting..."), QStringLiteral("52x")}));
  // The drive list runs from x = 196 up to 6 pixels before the speed list. Example: with the speed
  // list 80 wide, the drive list is 618 - 80 - 6 - 196 = 336 pixels wide.
  Devcombo->setGeometry(196, 28, kRight - speedWidth - 6 - 196, 22);
  connect(Devcombo, &QComboBox::activated, this, &TCDMainForm::DevcomboChange);
  speedcombo = new QComboBox(this);
  speedcombo->setObjectName(QStringLiteral("speedcombo"));
  speedcombo->setPlaceholderText(QStringLiteral("CD Speed"));
  speedcombo->setGeometry(kRight - speedWidth, 28, speedWidth, 22);
  // The lists show their captions only until a drive and a speed are read: the captions
  // are their names.
  qv::NameDropDown(Devcombo, Devcombo->placeholderText());
  qv::NameDropDown(speedcombo, speedcombo->placeholderText());
  QLabel* titleLabel = qv::PlainLabel(QStringLiteral("CDDB CD-Title"), this);
  titleLabel->setGeometry(8, 56, 90, 20);
  edittitle = new QLineEdit(this);
  edittitle->setObjectName(QStringLiteral("edittitle"));
  qv::ReadOnlyField(edittitle);
  titleLabel->setBuddy(edittitle);
  edittitle->setGeometry(100, 56, kRight - 100, 20);

  mainlist = new QTreeWidget(this);
  mainlist->setObjectName(QStringLiteral("mainlist"));
  mainlist->setAccessibleName(QStringLiteral("CD Tracks"));
  mainlist->setRootIsDecorated(false);
  mainlist->setSelectionMode(QAbstractItemView::SingleSelection);
  mainlist->setHeaderLabels({QStringLiteral("Track #"), QStringLiteral("CD Track-Title"), QStringLiteral("Starttime"),
                             QStringLiteral("Playtime"), QStringLiteral("FileSize"), QStringLiteral("CopyrightProtection")});
  mainlist->setGeometry(8, 80, 410, 250);
  // Each column at least as wide as its caption in the current font.
  for (int i = 0; i < mainlist->columnCount(); ++i)
    mainlist->header()->resizeSection(i, std::max(mainlist->header()->sectionSize(i), mainlist->header()->sectionSizeHint(i)));
  connect(mainlist, &QTreeWidget::itemSelectionChanged, this, &TCDMainForm::mainlistClick);

  // The hidden rows lie outside the client area.
  Panel1 = new QWidget(this);
  // The panel sits at y = 400 in a window 380 high; copybtn, at y = 420, is off screen in the same
  // way but can still be pressed from code.
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 400, 720, 160);
  Header = new QHeaderView(Qt::Horizontal, Panel1);
  Header->setObjectName(QStringLiteral("Header"));
  Header->setGeometry(0, 0, 720, 20);
  TrackListBox = new TTrackListBox(this, Panel1);
  TrackListBox->setObjectName(QStringLiteral("TrackListBox"));
  // Never seen, but Tab reaches it: the rows that play and copy.
  TrackListBox->setAccessibleName(QStringLiteral("Track Selection"));
  TrackListBox->setGeometry(0, 20, 720, 140);
  TrackListBox->setFrameShape(QFrame::NoFrame);
  // MultiSelection: btnplayClick plays a run of selected rows, while a click in mainlist leaves
  // exactly one row selected here (see mainlistClick).
  TrackListBox->setSelectionMode(QAbstractItemView::MultiSelection);
  TrackListBox->setUniformItemSizes(true);
  connect(TrackListBox, &QListWidget::itemClicked, this, &TCDMainForm::ListBoxClick);

  auto* group = new QGroupBox(QStringLiteral("Digital Settings"), this);
  group->setObjectName(QStringLiteral("GroupBox1"));
  // The group is as wide as its captions need; the track list gives up what it takes.
  const int groupWidth = std::max(194, BuildEncoderGroup(group));
  group->setGeometry(kRight - groupWidth, 80, groupWidth, group->height());
  // The track tree then ends 6 pixels left of the group.
  mainlist->setGeometry(8, 80, group->x() - 6 - 8, 250);

  QLabel* progressLabel = qv::PlainLabel(QStringLiteral("Progress"), this);
  progressLabel->setGeometry(8, 334, 60, 16);
  FlatProgressBar1 = new QProgressBar(this);
  FlatProgressBar1->setObjectName(QStringLiteral("FlatProgressBar1"));
  progressLabel->setBuddy(FlatProgressBar1);
  FlatProgressBar1->setRange(0, 100);
  FlatProgressBar1->setValue(0);
  // The bar ends where the track tree ends.
  FlatProgressBar1->setGeometry(70, 334, mainlist->geometry().right() + 1 - 70, 16);
  FlatButton1 = new QPushButton(QStringLiteral("Rip Track>>"), this);
  FlatButton1->setObjectName(QStringLiteral("FlatButton1"));
  // The two rip buttons sit 6 pixels below the group, one at each of its edges.
  FlatButton1->setGeometry(group->x(), group->geometry().bottom() + 6, 94, 24);
  connect(FlatButton1, &QPushButton::clicked, this, &TCDMainForm::FlatButton1Click);
  FlatButton2 = new QPushButton(QStringLiteral("&Cancel"), this);
  FlatButton2->setObjectName(QStringLiteral("FlatButton2"));
  FlatButton2->setGeometry(group->geometry().right() + 1 - 94, group->geometry().bottom() + 6, 94, 24);
  // Cancel works only while a rip runs: FlatButton1Click turns it on and RipEnded turns it off.
  FlatButton2->setEnabled(false);
  connect(FlatButton2, &QPushButton::clicked, this, &TCDMainForm::FlatButton2Click);
  copybtn = new QPushButton(QStringLiteral("copy"), this);
  copybtn->setObjectName(QStringLiteral("copybtn"));
  copybtn->setGeometry(0, 420, 60, 20);
  connect(copybtn, &QPushButton::clicked, this, &TCDMainForm::CopyClick);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setGeometry(0, 356, 626, 24);
  // Panels 0 and 1 are fitted to the widest text they show, and are at least 100 pixels wide;
  // panel 2, which shows the track and its title, is fixed at 300.
  for (size_t i = 0; i < StatusPanels.size(); ++i) {
    StatusPanels[i] = qv::PlainLabel(QString(), StatusBar);
    StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    // As wide as the longest text the panel shows, in the current font.
    const QString longest = i == 0 ? QStringLiteral("no CD Inserted") : QStringLiteral("Playtime: 00:00:00");
    StatusPanels[i]->setText(longest);
    StatusPanels[i]->setFixedWidth(i == 2 ? 300 : std::max(100, StatusPanels[i]->sizeHint().width()));
    // The sizing text is removed again; panel 0 gets its starting text below.
    StatusPanels[i]->clear();
    StatusBar->addWidget(StatusPanels[i]);
  }
  StatusPanels[0]->setText(QStringLiteral("no CD inserted"));
  // Controls the window keeps outside its client area hold data for the program; a
  // keyboard user who cannot see them meets them only after every control on screen.
  // The window opens on the drive list: the play buttons before it in reading order are
  // off until the watcher has seen the drive, and Tab from the drive list must meet them
  // before the hidden controls.
  qv::OrderTabChain(this, Devcombo);
}

// Returns the width the group needs: the inner width plus both margins. The inner width is the
// wider of two sums: caption + gap + box, or left switch + gap + right switch. Example: a caption
// of 80 and switches of 60 and 110 give max(80 + 6 + 106, 60 + 6 + 110) = 192, so the group needs
// 204.
int TCDMainForm::BuildEncoderGroup(QWidget* group) {
  // Placed by the captions' own widths (the font decides them), in two columns: the
  // captions and their boxes above, the switches in pairs below.
  constexpr int kMargin = 6, kGap = 6, kBoxWidth = 106, kRow = 22;
  const QString captions[] = {QStringLiteral("Sample Rate"), QStringLiteral("BitRate"), QStringLiteral("MaxBitrate"),
                              QStringLiteral("Mode"), QStringLiteral("Quality")};
  QLabel* labels[5];
  int captionWidth = 0;
  for (int i = 0; i < 5; ++i) {
    labels[i] = qv::PlainLabel(captions[i], group);
    captionWidth = std::max(captionWidth, labels[i]->sizeHint().width());
  }
  // The quality caption shows the highest number it can show.
  Label7 = qv::PlainLabel(QStringLiteral("VBR Quality-9"), group, "Label7");
  captionWidth = std::max(captionWidth, Label7->sizeHint().width());
  // The caption is sized with its widest text, then set to the starting position 4, which matches
  // trackbar1.
  Label7->setText(QStringLiteral("VBR Quality-4"));

  auto check = [group](const char* name, const QString& caption, bool on) {
    auto* c = new QCheckBox(caption, group);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    return c;
  };
  Checkbox6 = check("Checkbox6", QStringLiteral("VBR"), false);
  Checkbox7 = check("Checkbox7", QStringLiteral("Write VBR Header"), false);
  CheckBox3 = check("CheckBox3", QStringLiteral("Copyright"), false);
  CheckBox4 = check("CheckBox4", QStringLiteral("Original"), false);
  CheckBox5 = check("CheckBox5", QStringLiteral("CRC"), true);
  CheckBox8 = check("CheckBox8", QStringLiteral("Private"), false);
  QCheckBox* const pairs[3][2] = {{Checkbox6, Checkbox7}, {CheckBox3, CheckBox4}, {CheckBox5, CheckBox8}};
  int left = 0, right = 0;
  for (auto& pair : pairs) {
    left = std::max(left, pair[0]->sizeHint().width());
    right = std::max(right, pair[1]->sizeHint().width());
  }
  const int inner = std::max(captionWidth + kGap + kBoxWidth, left + kGap + right);
  const int boxX = kMargin + inner - kBoxWidth;
  const int top = group->fontMetrics().height() + 6;  // below the group's title

  // Box row n sits at top + 22n. The caption fills the space to the left of its box.
  auto combo = [&](const char* name, QLabel* caption, const QStringList& items, const QString& value, int row) {
    const int y = top + row * kRow;
    caption->setGeometry(kMargin, y, boxX - kGap - kMargin, 20);
    auto* c = new QComboBox(group);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentText(value);
    c->setGeometry(boxX, y, kBoxWidth, 20);
    // Read by its caption.
    caption->setBuddy(c);
    return c;
  };
  // The number boxes are editable, so any value can be typed; NumberOf ignores text that is not a
  // number.
  combobox1 = combo("combobox1", labels[0], {"44100", "32000", "22050"}, "44100", 0);
  combobox1->setEditable(true);
  ComboBox2 = combo("ComboBox2", labels[1], {"320", "256", "192", "160", "128", "96"}, "256", 1);
  ComboBox2->setEditable(true);
  combobox3 = combo("combobox3", labels[2], {"320", "256", "192", "160"}, "256", 2);
  combobox3->setEditable(true);
  combobox4 = combo("combobox4", labels[3], {"Stereo", "Joint stereo", "Dual channel", "Mono"}, "Stereo", 3);
  combobox5 = combo("combobox5", labels[4], {"Normal", "Low", "High", "Voice"}, "Normal", 4);
  for (QComboBox* box : {combobox1, ComboBox2, combobox3, combobox4, combobox5}) qv::NameDropDown(box);
  // Changes reach the encoder at once: the editable boxes report their text, while mode and
  // quality report their index.
  connect(combobox1, &QComboBox::currentTextChanged, this, &TCDMainForm::combobox1Change);
  connect(ComboBox2, &QComboBox::currentTextChanged, this, &TCDMainForm::ComboBox2Change);
  connect(combobox3, &QComboBox::currentTextChanged, this, &TCDMainForm::combobox3Change);
  connect(combobox4, &QComboBox::currentIndexChanged, this, &TCDMainForm::combobox4Change);
  connect(combobox5, &QComboBox::currentIndexChanged, this, &TCDMainForm::combobox5Change);

  // The switches start two pixels below the fifth box row, one pair per line.
  int y = top + 5 * kRow + 2;
  const int checkHeight = Checkbox6->sizeHint().height();
  for (auto& pair : pairs) {
    pair[0]->setGeometry(kMargin, y, left, checkHeight);
    pair[1]->setGeometry(kMargin + left + kGap, y, right, checkHeight);
    y += checkHeight;
  }
  // The keyboard meets the boxes before the switches below them.
  QWidget* const order[] = {combobox1, ComboBox2, combobox3, combobox4, combobox5, Checkbox6,
                            Checkbox7, CheckBox3, CheckBox4, CheckBox5, CheckBox8};
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  connect(Checkbox6, &QCheckBox::toggled, this, [this](bool on) { LameCoder1->SetEnableVBR(on); });
  connect(Checkbox7, &QCheckBox::toggled, this, [this](bool on) { LameCoder1->SetWriteVBRHeader(on); });
  connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) { LameCoder1->SetCopyright(on); });
  connect(CheckBox4, &QCheckBox::toggled, this, [this](bool on) { LameCoder1->SetOriginal(on); });
  connect(CheckBox5, &QCheckBox::toggled, this, [this](bool on) { LameCoder1->SetCRC(on); });
  connect(CheckBox8, &QCheckBox::toggled, this, [this](bool on) { LameCoder1->SetPrivate(on); });
  // CRC was checked before its toggled signal was connected, so no signal reached the encoder; the
  // encoder is told here instead.
  LameCoder1->SetCRC(true);

  const int captionHeight = Label7->sizeHint().height();
  Label7->setGeometry(kMargin, y + 2, boxX - kGap - kMargin, captionHeight);
  trackbar1 = new SettingScrollBar(Qt::Horizontal, group);
  trackbar1->setObjectName(QStringLiteral("trackbar1"));
  // Named by its caption's words: the caption ends in the position, which the bar tells
  // as its value. (Unnamed, it would be read by its group's title.)
  trackbar1->setAccessibleName(QStringLiteral("VBR Quality"));
  trackbar1->setRange(0, 9);
  trackbar1->setValue(4);
  // The 12-pixel bar is centred on the caption's height.
  trackbar1->setGeometry(boxX, y + 2 + (captionHeight - 12) / 2, kBoxWidth, 12);
  connect(trackbar1, &QScrollBar::valueChanged, this, &TCDMainForm::trackbar1Change);
  // The group is at least 200 high; otherwise it is tall enough for the last row plus a margin.
  group->setFixedHeight(std::max(200, y + 2 + captionHeight + kMargin));
  return kMargin + inner + kMargin;
}

// ---- encoder controls --------------------------------------------------------------

namespace {
// A number box's text; a text that is no number leaves the encoder as it was.
bool NumberOf(const QComboBox* box, uint32_t& value) {
  // The text is trimmed and parsed as an unsigned decimal number. Text such as "12a", or an empty
  // box, leaves both the value and the encoder unchanged.
  bool ok = false;
  const uint32_t v = box->currentText().trimmed().toUInt(&ok);
  if (ok) value = v;
  return ok;
}
}  // namespace

void TCDMainForm::combobox1Change() {
  uint32_t v = 0;
  if (NumberOf(combobox1, v)) LameCoder1->SetSampleRate(v);
}
void TCDMainForm::ComboBox2Change() {
  uint32_t v = 0;
  if (NumberOf(ComboBox2, v)) LameCoder1->SetBitrate(v);
}
void TCDMainForm::combobox3Change() {
  uint32_t v = 0;
  if (NumberOf(combobox3, v)) LameCoder1->SetMaxBitrate(v);
}
void TCDMainForm::combobox4Change() {
  // The list index is cast straight to TLameMode; -1, which means no item, is skipped.
  if (combobox4->currentIndex() >= 0) LameCoder1->SetMode(TLameMode(combobox4->currentIndex()));
}
void TCDMainForm::combobox5Change() {
  if (combobox5->currentIndex() >= 0) LameCoder1->SetQuality(MPEG_QUALITY(combobox5->currentIndex()));
}
void TCDMainForm::trackbar1Change() {
  LameCoder1->SetVBRQuality(trackbar1->value());
  // The caption's number shows the bar's position.
  Label7->setText(QStringLiteral("VBR Quality-%1").arg(trackbar1->value()));
}

// Pushes the present state of every control into the encoder at once; showEvent calls it after the
// properties are restored.
void TCDMainForm::ApplyEncoderControls() {
  combobox1Change();
  ComboBox2Change();
  combobox3Change();
  combobox4Change();
  combobox5Change();
  trackbar1Change();
  LameCoder1->SetEnableVBR(Checkbox6->isChecked());
  // The VBR header is written when either VBR or its own switch is on.
  LameCoder1->SetWriteVBRHeader(Checkbox6->isChecked() || Checkbox7->isChecked());
  LameCoder1->SetCopyright(CheckBox3->isChecked());
  LameCoder1->SetOriginal(CheckBox4->isChecked());
  LameCoder1->SetCRC(CheckBox5->isChecked());
  LameCoder1->SetPrivate(CheckBox8->isChecked());
}

// ---- start and settings ------------------------------------------------------------

void TCDMainForm::ReadRegistry() {
  qv::Registry reg;
  // Without the key, every reader setting keeps its default.
  if (!reg.OpenKeyReadOnly(RegistryKey())) return;
  // A missing value, or one the registry cannot read as an integer, is skipped, and that setting
  // stays as it was.
  auto readInt = [&](const QString& name, auto apply) {
    if (!reg.ValueExists(name)) return;
    try {
      apply(reg.ReadInteger(name));
    } catch (const qv::ERegistryException&) {
    }
  };
  // The file is outside input: numbers are clamped to what the controls offer, a copy
  // mode or flag that is none of its values is left at its default.
  readInt(QStringLiteral("DeviceID"), [&](int v) { CDReader->SetDeviceNumber(v); });
  readInt(QStringLiteral("BlockCount"), [&](int v) { CDReader->SetBlockCount(v); });
  readInt(QStringLiteral("CopyMode"), [&](int v) {
    if (v >= 0 && v <= int(qv::cd::CopyMode::SectorSync)) CDReader->SetMode(qv::cd::CopyMode(v));
  });
  readInt(QStringLiteral("IgnoreSpeed"), [&](int v) {
    if (v == 0 || v == 1) CDReader->SetIgnoreSpeed(v != 0);
  });
  if (reg.ValueExists(QStringLiteral("WaveFormat"))) {
    // The hex text is decoded and at most 1025 bytes are kept. FromRecord decides whether they
    // form a format; an invalid record leaves ConverterFormat unchanged.
    const QByteArray bytes = QByteArray::fromHex(reg.ReadString(QStringLiteral("WaveFormat")).toLatin1()).left(1025);
    if (const auto format = qv::WaveFormat::FromRecord(bytes)) ConverterFormat = *format;
  }
  // The device count comes from the reader, so a device type is read only for drives present now.
  for (int n = 0; n < CDReader->DeviceCount(); ++n)
    readInt(QStringLiteral("DeviceType%1").arg(n), [&](int v) { CDReader->SetDeviceType(n, v); });
}

void TCDMainForm::WriteRegistry() const {
  // Any registry error stops the rest of the writing without a message.
  try {
    qv::Registry reg;
    if (!reg.OpenKey(RegistryKey(), true)) return;
    reg.WriteString(QStringLiteral("WaveFormat"), QString::fromLatin1(ConverterFormat.ToRecord().toHex()));
    reg.WriteInteger(QStringLiteral("DeviceID"), CDReader->DeviceNumber());
    reg.WriteInteger(QStringLiteral("BlockCount"), CDReader->BlockCount());
    reg.WriteInteger(QStringLiteral("CopyMode"), int(CDReader->Mode()));
    reg.WriteBool(QStringLiteral("IgnoreSpeed"), CDReader->IgnoreSpeed());
    reg.WriteString(QStringLiteral("CDDBLocation"), CDDBLocation);
    reg.WriteString(QStringLiteral("CDDBServer"), CDDBSettings.Server);
    reg.WriteString(QStringLiteral("CDDBEmail"), CDDBSettings.Email);
    for (int n = 0; n < CDReader->DeviceCount(); ++n)
      reg.WriteInteger(QStringLiteral("DeviceType%1").arg(n), CDReader->DeviceType(n));
  } catch (const qv::ERegistryException&) {
    // Settings that cannot be kept are not worth a box at close.
  }
}

// Stored as a QDataStream holding a marker byte array followed by the map, in the Qt 6.0 stream
// format; RestoreProperties reads it back the same way.
void TCDMainForm::SaveProperties() const {
  QVariantMap p;
  p["CDDB.Email"] = CDDBSettings.Email;
  p["CDDB.Server"] = CDDBSettings.Server;
  p["CDDB.HostName"] = CDDBSettings.HostName;
  p["CDDB.Port"] = CDDBSettings.Port;
  p["combobox1.Text"] = combobox1->currentText();
  p["ComboBox2.Text"] = ComboBox2->currentText();
  p["ComboBox2.ItemIndex"] = ComboBox2->currentIndex();
  p["combobox1.ItemIndex"] = combobox1->currentIndex();
  p["combobox3.ItemIndex"] = combobox3->currentIndex();
  p["combobox3.Text"] = combobox3->currentText();
  p["combobox4.ItemIndex"] = combobox4->currentIndex();
  p["combobox4.Text"] = combobox4->currentText();
  p["combobox5.Text"] = combobox5->currentText();
  p["combobox5.ItemIndex"] = combobox5->currentIndex();
  p["CheckBox3.Checked"] = CheckBox3->isChecked();
  p["CheckBox4.Checked"] = CheckBox4->isChecked();
  p["CheckBox5.Checked"] = CheckBox5->isChecked();
  p["CheckBox8.Checked"] = CheckBox8->isChecked();
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << QByteArray("rsPropSaver1") << p;
  QString error;
  // A stream error or a failed file write shows a box with the file's path in native form.
  if (out.status() != QDataStream::Ok || !qv::SaveWholeFile(SettingsFile(), bytes, &error))
    ShowError(QStringLiteral("The settings cannot be saved to \"%1\": %2")
                  .arg(QDir::toNativeSeparators(SettingsFile()), error));
}

void TCDMainForm::RestoreProperties() {
  QFile f(SettingsFile());
  // A file that is missing or larger than 1 MiB (1 << 20 bytes) is ignored.
  if (!f.open(QIODevice::ReadOnly) || f.size() > 1 << 20) return;
  QDataStream in(&f);
  in.setVersion(QDataStream::Qt_6_0);
  QByteArray root;
  QVariantMap p;
  in >> root >> p;
  // A wrong marker or a damaged stream leaves every control as it is.
  if (in.status() != QDataStream::Ok || root != "rsPropSaver1") return;
  auto text = [&](const char* key, QString& into) {
    // A key whose value cannot convert to text leaves the current setting in place.
    if (p.value(key).canConvert<QString>()) into = p.value(key).toString();
  };
  text("CDDB.Email", CDDBSettings.Email);
  text("CDDB.Server", CDDBSettings.Server);
  text("CDDB.HostName", CDDBSettings.HostName);
  if (p.contains("CDDB.Port")) CDDBSettings.Port = p.value("CDDB.Port").toInt();
  auto combo = [&](QComboBox* box, const QString& name) {
    const QVariant index = p.value(name + ".ItemIndex"), value = p.value(name + ".Text");
    // The index is used only if it lies within the list. An editable box then also takes the
    // stored text, which may be a typed value that is not in its list.
    if (index.isValid() && index.toInt() >= 0 && index.toInt() < box->count()) box->setCurrentIndex(index.toInt());
    if (value.isValid() && box->isEditable()) box->setCurrentText(value.toString());
  };
  combo(combobox1, "combobox1");
  combo(ComboBox2, "ComboBox2");
  combo(combobox3, "combobox3");
  combo(combobox4, "combobox4");
  combo(combobox5, "combobox5");
  auto checked = [&](QCheckBox* box, const char* key) {
    if (p.contains(key)) box->setChecked(p.value(key).toBool());
  };
  checked(CheckBox3, "CheckBox3.Checked");
  checked(CheckBox4, "CheckBox4.Checked");
  checked(CheckBox5, "CheckBox5.Checked");
  checked(CheckBox8, "CheckBox8.Checked");
}

// Runs once, from the constructor, after BuildControls.
void TCDMainForm::FormCreate() {
  AudioBitmap = TrackPicture(true);
  DataBitmap = TrackPicture(false);
  CDDBLocation = QStringLiteral("MCAllen, TX USA");
  ReadRegistry();
  // Without drives the list stays empty and neither timer starts, so no drive is ever opened.
  if (CDReader->DeviceCount() == 0) return;
  // The device number read from the registry is kept while the devices are listed, then set again
  // before the list shows it.
  const int saved = CDReader->DeviceNumber();
  for (const qv::cd::CdDevice& d : CDReader->Devices())
    Devcombo->addItem(QStringLiteral("<%1:>  %2").arg(d.driveLetter, d.name));
  CDReader->SetDeviceNumber(saved);
  // A row of the list and the device number are the same number.
  Devcombo->setCurrentIndex(CDReader->DeviceNumber());
  Timer1->start();
  Timer2->start();
}

void TCDMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show restores the properties, so hiding and showing the window again keeps the
  // user's changes.
  if (restored_) return;
  restored_ = true;
  RestoreProperties();
  // What was restored is what the encoder uses.
  ApplyEncoderControls();
}

// Opens the drive once, a second after creation, as if the user had picked it in the list.
void TCDMainForm::Timer2Timer() {
  Timer2->stop();
  DevcomboChange();
}

// ---- the disc ----------------------------------------------------------------------

void TCDMainForm::DevcomboChange() {
  if (Busy()) {
    // The rip keeps its drive; the list shows it until the rip ends.
    Devcombo->setCurrentIndex(CDReader->DeviceNumber());
    return;
  }
  // The old drive is closed before the number changes and the new drive is opened.
  CDReader->Close();
  // The ISRC codes belong to the old disc.
  ISRCCodes.fill(QString());
  CDReader->SetDeviceNumber(Devcombo->currentIndex());
  CDReader->Open();
  ResetTrackInfos();
  try {
    // A TOC that cannot be read is reported in a box; speed detection and the ISRC command go on
    // regardless.
    DisplayTOC(true);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  update();
  speedcombo->clear();
  speedcombo->addItem(QStringLiteral("Detecting..."));
  speedcombo->setCurrentIndex(0);
  CDReader->DetectSpeeds();
  speedcombo->clear();
  // Each speed item carries its kbs value as item data.
  for (const qv::cd::CdSpeed& s : CDReader->Speeds()) speedcombo->addItem(s.text, s.kbs);
  if (speedcombo->count() > 0) speedcombo->setCurrentIndex(0);
  // This overrides the state DisplayTOC set: ISRC reading is offered only when the drive can do
  // it.
  ReadISRCCode1->setEnabled(CDReader->CanReadISRC());
}

// Clears everything tied to the current disc, so nothing from the old disc is left in the lists,
// the title, the CDDB result or the ISRC codes.
void TCDMainForm::ResetTrackInfos() {
  mainlist->clear();
  TrackListBox->clear();
  HasCDText = false;
  CDDB.Clear();
  CDDBArtist.clear();
  edittitle->clear();
  ISRCCodes.fill(QString());
}

// With readToc false, the rows are redrawn from the TOC already read (for instance after ISRC
// codes arrive). With true, the TOC and CD-Text are read again, and a failed TOC read throws.
void TCDMainForm::DisplayTOC(bool readToc) {
  TrackListBox->clear();
  mainlist->clear();
  if (CDReader->MediaPresent()) {
    if (readToc) {
      if (!CDReader->ReadTOC()) {
        // -1 marks "no disc shown", the value Timer1Timer compares the drive's disc ID against.
        DiscID = -1;
        throw std::runtime_error("Unable to read CD directory");
      }
      DiscID = CDReader->ShownDiscID();
      HasCDText = CDReader->ReadCDText();
    }
    using qv::cd::CdTextField;
    if (CDDB.HasTitles()) edittitle->setText(CDDB.DiscTitle);
    else if (HasCDText) edittitle->setText(CDReader->CDTextField(0, CdTextField::Title));
    else edittitle->clear();
    // The artist belongs to the disc: taken once, from the CDDB disc entry.
    CDDBArtist = CDDB.HasTitles() ? CDDB.Artist : QString();
    for (int i = 0; i < CDReader->TrackCount(); ++i) {
      const qv::cd::CdTocEntry& e = CDReader->Entry(i);
      // The length is in sectors of 2352 bytes. Example: 22500 sectors are 52920000 bytes, about
      // 50.47 MB.
      const float mb = float(double(e.length) * 2352 / 1024 / 1024);
      QString title;
      auto* item = new QTreeWidgetItem(mainlist);
      // With CDDB titles, the tree shows the title. Otherwise the tree shows "Track N", and only
      // the hidden row gets the CD-Text title.
      if (i < CDDB.Titles.size()) {
        title = CDDB.Titles[i];
        item->setText(1, title);
      } else {
        if (HasCDText) title = CDReader->CDTextField(i + 1, CdTextField::Title);
        item->setText(1, QStringLiteral("Track %1").arg(e.number));
      }
      // The ISRC comes from CD-Text first, then from the codes read by ReadAllIsrcCodes, and "---"
      // marks none.
      QString isrc = HasCDText ? CDReader->CDTextField(i + 1, CdTextField::UpcIsrc) : QString();
      if (isrc.isEmpty() && i < int(ISRCCodes.size())) isrc = ISRCCodes[size_t(i)];
      if (isrc.isEmpty()) isrc = QStringLiteral("---");
      item->setText(0, QString::number(e.number));
      item->setText(2, FramesToTimeStr(e.startTime(), true));
      item->setText(3, FramesToTimeStr(e.lengthTime(), true));
      // The tree shows whole megabytes (50.47 shows as 50MB); the hidden row keeps two decimals.
      item->setText(4, QStringLiteral("%1MB").arg(qint64(mb)));
      item->setText(5, YesNo(!e.copyPermitted()));
      // Eight fields in kHeaderWidths order: number, title, start, length, size, copy protection,
      // pre-emphasis and ISRC.
      TrackListBox->addItem(QString::asprintf("%.2d\t%s\t%s\t%s\t%.2f MB\t%s\t%s\t%s", e.number, qPrintable(title),
                                              qPrintable(FramesToTimeStr(e.startTime(), true)),
                                              qPrintable(FramesToTimeStr(e.lengthTime(), true)), double(mb),
                                              qPrintable(YesNo(!e.copyPermitted())), qPrintable(YesNo(e.preEmphasis())),
                                              qPrintable(isrc)));
    }
    // The first row starts selected, so play and copy have a track to work on.
    if (TrackListBox->count() > 0) {
      TrackListBox->setCurrentRow(0);
      TrackListBox->item(0)->setSelected(true);
    }
  }
  // The commands that need a chosen row follow whether the hidden list has a current row.
  const bool rows = TrackListBox->count() > 0 && TrackListBox->currentRow() >= 0;
  copybtn->setEnabled(rows);
  ReadISRCCode1->setEnabled(rows);
  Copy->setEnabled(rows);
}

bool TCDMainForm::RipRunning() const { return CDRIP1->Ripping(); }

void TCDMainForm::SetCommandsEnabled(bool copyAndIsrc, bool play, bool prev, bool next, bool stop, bool eject) {
  // Stop stays usable during a rip; every other control in the list below is switched off while
  // ripping.
  const bool ripping = RipRunning();
  // While a rip runs the drive is the rip's: no copy, ISRC reading or eject.
  ReadISRCCode1->setEnabled(copyAndIsrc && !ripping);
  Copy->setEnabled(copyAndIsrc && !ripping);
  const std::pair<QWidget*, bool> controls[] = {
      {copybtn, copyAndIsrc && !ripping}, {btnplay, play && !ripping}, {btnprev, prev && !ripping},
      {btnnext, next && !ripping},        {btnstop, stop},             {btneject, eject && !ripping},
      {FlatButton1, !ripping}};
  // Those that come on first: a control switched off hands the focus to the next one that
  // works. Play and Stop hand it to each other (after Stop comes Eject, which a second
  // press of the same key would open).
  for (const bool on : {true, false}) {
    for (const auto& [control, enabled] : controls)
      if (enabled == on) control->setEnabled(on);
    // The hand-off runs after the enabling pass, when the other button is already on, and before
    // the disabling pass turns off the focused one.
    if (!on) continue;
    if (focusWidget() == btnplay && !(play && !ripping) && btnstop->isEnabled()) btnstop->setFocus(Qt::OtherFocusReason);
    else if (focusWidget() == btnstop && !stop && btnplay->isEnabled()) btnplay->setFocus(Qt::OtherFocusReason);
  }
}

void TCDMainForm::Timer1Timer() {
  // The status decides the commands. Stopped allows play and eject; playing allows previous, next
  // and stop. Any other status switches everything off except eject, which also goes off for
  // cdOther.
  const int status = CDReader->PlayStatus();
  switch (status) {
    case qv::cd::cdStopped: SetCommandsEnabled(true, true, false, false, false, true); break;
    case qv::cd::cdPlaying: SetCommandsEnabled(true, false, true, true, true, true); break;
    default: SetCommandsEnabled(false, false, false, false, false, status != qv::cd::cdOther); break;
  }
  // A disc counts as present only when the tray is not open, the status is known and the reader
  // reports media.
  if (status != qv::cd::cdOpen && status != qv::cd::cdOther && CDReader->MediaPresent()) {
    StatusPanels[0]->setText(QStringLiteral("CD Inserted"));
    // A changed disc ID means a new disc; while a rip runs the shown tracks are kept.
    if (!RipRunning() && CDReader->DiscID() != DiscID) {
      ResetTrackInfos();
      try {
        DisplayTOC(true);
      } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    }
    StatusPanels[1]->setText(QStringLiteral("Playtime: ") + FramesToTimeStr(CDReader->Position(), false));
    const int track = CDReader->CurrentTrack();
    QString text = QString::asprintf("Track: %.2d", track);
    if (HasCDText) text += QStringLiteral(" - ") + CDReader->CDTextField(track, qv::cd::CdTextField::Title);
    // Set only on a change, so the label is not redrawn every half second.
    if (StatusPanels[2]->text() != text) StatusPanels[2]->setText(text);
  } else {
    StatusPanels[0]->setText(QStringLiteral("no CD Inserted"));
    // Reset only once per removal, since DiscID is -1 afterwards; a running rip keeps its rows.
    if (DiscID != -1 && !RipRunning()) {
      DiscID = -1;
      ResetTrackInfos();
    }
    StatusPanels[1]->clear();
    StatusPanels[2]->clear();
  }
}

// ---- selection and drawing ---------------------------------------------------------

void TCDMainForm::mainlistClick() {
  // Mirrors the tree's single selection into the hidden list: every row is cleared, then the same
  // row is made current without a selection update and selected on its own.
  for (int i = 0; i < TrackListBox->count(); ++i) TrackListBox->item(i)->setSelected(false);
  const QList<QTreeWidgetItem*> selected = mainlist->selectedItems();
  if (selected.isEmpty()) return;
  const int row = mainlist->indexOfTopLevelItem(selected.front());
  if (row >= 0 && row < TrackListBox->count()) {
    TrackListBox->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    TrackListBox->item(row)->setSelected(true);
  }
}

void TCDMainForm::ListBoxClick() {
  const bool rows = TrackListBox->count() > 0 && TrackListBox->currentRow() >= 0;
  copybtn->setEnabled(rows);
  Copy->setEnabled(rows);
}

void TCDMainForm::ListBoxDrawItem(QPainter& painter, const QRect& rect, int row, bool selected) {
  // Rows past the end of the TOC are drawn with the data picture.
  const bool audio = row < CDReader->TrackCount() && CDReader->Entry(row).type() == 1;
  const QColor background = selected ? palette().color(QPalette::Highlight) : TrackListBox->palette().color(QPalette::Base);
  painter.fillRect(rect, background);
  painter.drawPixmap(rect.left(), rect.top(), audio ? AudioBitmap : DataBitmap);
  const QStringList fields = TrackListBox->item(row)->text().split(QLatin1Char('\t'));
  // Text starts to the right of the picture, so the first field's width is reduced by the
  // picture's width; this keeps the later fields at their kHeaderWidths positions.
  int x = rect.left() + AudioBitmap.width();
  painter.setPen(selected ? palette().color(QPalette::HighlightedText) : QColor(0, 0, 128));
  // Each field is clipped to its own width; fields past the eighth are not drawn.
  for (int i = 0; i < fields.size() && i < 8; ++i) {
    const int width = kHeaderWidths[i] - (i == 0 ? AudioBitmap.width() : 0);
    const QRect cell(x, rect.top(), width, rect.height());
    painter.save();
    painter.setClipRect(cell);
    painter.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, fields[i]);
    painter.restore();
    x += width;
  }
}

// ---- play controls -----------------------------------------------------------------

void TCDMainForm::btnplayClick() {
  if (!btnplay->isEnabled()) return;
  int first = -1;
  int64_t length = 0;
  // Plays the first selected audio track together with every selected audio track directly after
  // it, and stops at the first row that is not one. Example: with the second, third and fifth rows
  // selected, tracks 2 and 3 play as one span.
  for (int i = 0; i < TrackListBox->count() && i < CDReader->TrackCount(); ++i) {
    const bool candidate = TrackListBox->item(i)->isSelected() && CDReader->Entry(i).type() == 1;
    if (first < 0) {
      if (!candidate) continue;
      first = i;
    } else if (!candidate) {
      break;
    }
    length += CDReader->Entry(i).length;
  }
  if (first < 0) {
    qv::MessageDlg(QStringLiteral("No Audio Track selected !"), qv::MsgType::Information, qv::mbOK);
    return;
  }
  // Starts at the first track's start and runs for the summed length of the run.
  CDReader->Play(CDReader->Entry(first).startTime(), qv::cd::PackedTime::fromFrames(length));
}

void TCDMainForm::btnstopClick() { CDReader->Stop(); }

void TCDMainForm::PlayTrackIndex(int index) {
  // An index outside the TOC is ignored.
  if (index < 0 || index >= CDReader->TrackCount()) return;
  const qv::cd::CdTocEntry& e = CDReader->Entry(index);
  CDReader->Play(e.startTime(), e.lengthTime());
}

void TCDMainForm::btnnextClick() {
  const int count = CDReader->TrackCount();
  if (count == 0) return;
  // From the last track, playback wraps to the first.
  const int current = CDReader->CurrentTrack();
  PlayTrackIndex(current >= count ? 0 : current);  // the track after: index == number
}

void TCDMainForm::btnprevClick() {
  const int count = CDReader->TrackCount();
  if (count == 0) return;
  const int current = CDReader->CurrentTrack();
  // Track numbers start at 1: on track 3 the previous track is index 1, which is track 2; from
  // track 1 playback wraps to the last track.
  PlayTrackIndex(current <= 1 ? count - 1 : current - 2);
}

void TCDMainForm::btnejectClick() {
  if (Busy()) return;
  // The button toggles the tray: an open tray is closed, otherwise the disc is ejected.
  if (CDReader->PlayStatus() == qv::cd::cdOpen) CDReader->CloseTray();
  else CDReader->Eject();
}

// ---- commands of other windows -----------------------------------------------------

void TCDMainForm::CopyClick() {
  if (Busy()) return;
  if (ShowCopyWindow) ShowCopyWindow();
}

void TCDMainForm::ReadISRCCode1Click() {
  if (Busy()) return;
  if (ReadIsrcCodes) ReadIsrcCodes();
}

void TCDMainForm::SelectWaveformat1Click() {
  if (!ChooseWaveFormat) return;
  // A cancelled dialog keeps the current format.
  if (const std::optional<qv::WaveFormat> chosen = ChooseWaveFormat(ConverterFormat)) ConverterFormat = *chosen;
}

// ---- the rip -----------------------------------------------------------------------

void TCDMainForm::FlatButton1Click() {
  // Nothing to rip, or another task (stopTask_) holds the drive.
  if (mainlist->topLevelItemCount() == 0 || stopTask_) return;
  if (RipRunning()) {
    qv::MessageDlg(QStringLiteral("A track is being ripped. Wait for it or cancel it first."), qv::MsgType::Information,
                   qv::mbOK);
    return;
  }
  // Every track must be audio; with no tracks at all, allAudio starts false.
  bool allAudio = CDReader->TrackCount() > 0;
  for (int i = 0; i < CDReader->TrackCount(); ++i) allAudio &= CDReader->Entry(i).type() == 1;
  if (!allAudio) {
    qv::MessageDlg(QStringLiteral("CD does not contain valid Audio Tracks- Please insert a Valid AudioCD-"),
                   qv::MsgType::Warning, qv::mbOK);
    return;
  }
  const QList<QTreeWidgetItem*> selected = mainlist->selectedItems();
  if (selected.isEmpty()) {
    qv::MessageDlg(QStringLiteral("Please select the track to rip."), qv::MsgType::Information, qv::mbOK);
    return;
  }
  const int index = mainlist->indexOfTopLevelItem(selected.front());
  const QString text = selected.front()->text(1);
  // The track number is the row plus one.
  const QString proposal = ProposedMp3Name(CDDBArtist, text, index + 1);
  const QString chosen = ChooseMp3File ? ChooseMp3File(proposal) : QString();
  if (chosen.isEmpty()) return;
  // The dialog confirmed its own name; the ".mp3" one may be another file.
  const QString target = CDRIP1->OutputName(chosen);
  // Asks only when the output name differs from the returned one, since the dialog has already
  // confirmed replacing the name it returned.
  if (target != chosen && QFileInfo::exists(target) &&
      qv::MessageDlg(QStringLiteral("The file %1 exists already. Do you want to replace it?").arg(target),
                     qv::MsgType::Confirmation, qv::mbYesNo) != qv::MsgResult::Yes)
    return;

  // The rip reads the drive shown, and the disc shown.
  try {
    CDRIP1->SetCDRomNum(CDReader->DeviceNumber());
  } catch (const ECDRIPError& e) {
    ShowError(e.message());
    return;
  }
  // The rip reads its own TOC, which must match the shown one in track count and in every start
  // sector; otherwise the shown rows describe another disc.
  bool same = CDRIP1->ReadToc() && int(CDRIP1->Tracks().size()) == CDReader->TrackCount();
  for (int i = 0; same && i < CDReader->TrackCount(); ++i)
    same = CDRIP1->Tracks()[size_t(i)].StartSector == CDReader->Entry(i).start;
  if (!same) {
    ShowError(QStringLiteral("The disc in the drive has changed; its tracks are shown again."));
    ResetTrackInfos();
    try {
      DisplayTOC(true);
    } catch (const std::exception& e) {
      ShowError(QString::fromUtf8(e.what()));
    }
    return;
  }
  // The rip buttons swap before the rip starts; RipEnded swaps them back.
  FlatButton2->setEnabled(true);
  FlatButton1->setEnabled(false);
  // Alt+C is "&Cancel" while the rip runs, not the "&CD DataBase" menu, whose lookup has no
  // business with a disc being read either.
  CddbMenuEnabled(false);
  try {
    // Track numbers start at 1, and the name the dialog returned is passed on rather than target.
    CDRIP1->RipTrack(index + 1, chosen);
  } catch (const ECDRIPError& e) {
    RipEnded();
    ShowError(e.message());
    return;
  }
  // RipEnded also runs from OnEndTrack; running it a second time only sets the same state again.
  RipEnded();
}

void TCDMainForm::CddbMenuEnabled(bool enabled) {
  // Found by the object name BuildMenu gave the menu.
  auto* cddb = MainMenu->findChild<QMenu*>(QStringLiteral("CDDataBase"));
  if (!cddb) return;
  cddb->menuAction()->setEnabled(enabled);
  // A disabled menu keeps its mnemonic in the window's shortcuts, where it makes the
  // button's ambiguous (Alt+C would only move the focus): it is dropped while shut.
  cddb->setTitle(enabled ? kCddbMenuTitle : QString(kCddbMenuTitle).remove(QLatin1Char('&')));
}

void TCDMainForm::RipEnded() {
  CddbMenuEnabled(true);
  setWindowTitle(kCaption);
  FlatProgressBar1->setValue(0);
  // "Rip Track>>" and "&Cancel" take each other's place, the focus with them.
  FlatButton1->setEnabled(true);
  // The focus moves before Cancel is disabled, so Qt does not send it elsewhere.
  if (focusWidget() == FlatButton2) FlatButton1->setFocus(Qt::OtherFocusReason);
  FlatButton2->setEnabled(false);
}

void TCDMainForm::FlatButton2Click() {
  CDRIP1->Cancel();
  RipEnded();
}

// ---- close -------------------------------------------------------------------------

void TCDMainForm::FormClose() {
  // Runs only once, even if the close is reached more than once.
  if (closed_) return;
  closed_ = true;
  CDRIP1->Cancel();
  // Stopping the timers keeps the polling from touching the drive while the window shuts down.
  Timer1->stop();
  Timer2->stop();
  if (CDReader->PlayStatus() == qv::cd::cdPlaying) CDReader->Stop();
  // The registry is written while the reader is still open, and before the properties file.
  WriteRegistry();
  CDReader->Close();
  SaveProperties();
}

void TCDMainForm::closeEvent(QCloseEvent* event) {
  // A running task is asked to stop and the close is refused for now; FinishPendingClose repeats
  // the close once the task's BusyScope has ended.
  if (stopTask_) {
    // The task ends first (it holds the drive); the close follows.
    pendingClose_ = true;
    stopTask_();
    event->ignore();
    return;
  }
  FormClose();
  QWidget::closeEvent(event);
}

bool TCDMainForm::focusNextPrevChild(bool next) {
  // Tab first goes to HandOnFocusOfSwitchedOffControl; if that does not take the move, Qt's usual
  // chain decides.
  return HandOnFocusOfSwitchedOffControl(this, next) || QWidget::focusNextPrevChild(next);
}

void TCDMainForm::FinishPendingClose() {
  // Does nothing unless a close was refused, and nothing while a task still runs.
  if (!pendingClose_ || stopTask_) return;
  pendingClose_ = false;
  // Queued, so the close runs once the caller that ended the task has returned to the event loop.
  QTimer::singleShot(0, this, &QWidget::close);
}

// Marks a task as holding the drive for the scope's lifetime. stopTask_ becomes what closeEvent
// calls, and Timer1 is stopped so the polling cannot reread or reset the disc. The drive list, the
// rip button, eject and the copy commands are switched off.
TCDMainForm::BusyScope::BusyScope(TCDMainForm& form, std::function<void()> stop)
    : form_(form), watching_(form.Timer1->isActive()) {
  form_.stopTask_ = std::move(stop);
  form_.Timer1->stop();
  for (QWidget* w : {static_cast<QWidget*>(form_.Devcombo), static_cast<QWidget*>(form_.FlatButton1),
                     static_cast<QWidget*>(form_.btneject), static_cast<QWidget*>(form_.copybtn)})
    w->setEnabled(false);
  form_.Copy->setEnabled(false);
  form_.ReadISRCCode1->setEnabled(false);
}

TCDMainForm::BusyScope::~BusyScope() {
  form_.stopTask_ = nullptr;
  form_.Devcombo->setEnabled(true);
  // The rip button comes back only when no rip runs; the copy and ISRC commands follow whether a
  // row is current.
  form_.FlatButton1->setEnabled(!form_.RipRunning());
  form_.btneject->setEnabled(true);
  const bool rows = form_.TrackListBox->count() > 0 && form_.TrackListBox->currentRow() >= 0;
  form_.copybtn->setEnabled(rows);
  form_.Copy->setEnabled(rows);
  form_.ReadISRCCode1->setEnabled(rows);
  if (watching_) form_.Timer1->start();
}

// ---- the WAV copy chain's events ---------------------------------------------------

void TCDMainForm::TriggerStart() {
  // Each WAV copy event is passed on only while CopyDlg is set; with no copy window it is dropped.
  if (CopyDlg) CopyDlg->CopyStarted();
}
void TCDMainForm::TriggerStop() {
  if (CopyDlg) CopyDlg->TriggerStop();
}
void TCDMainForm::TriggerClose() {
  if (CopyDlg) CopyDlg->TriggerClose();
}
void TCDMainForm::TriggerError() {
  if (CopyDlg) CopyDlg->TriggerError();
}
void TCDMainForm::WaveFileClose() {
  if (CopyDlg) CopyDlg->WaveFileClose();
}
