#include "app/mainwindow/master.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/mainwindow/driveorder.h"
#include "app/mainwindow/eventwatch.h"
#include "app/mainwindow/mastercommands.h"
#include "app/mainwindow/masterplayer.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/mainwindow/recentfiles.h"
#include "app/mainwindow/splash.h"
#include "app/mainwindow/themetrack.h"
#include "app/media/audioinfo.h"
#include "app/media/mpgtools.h"
#include "app/media/playlistfile.h"
#include "app/widgets/windowkeys.h"
#include "app/widgets/windowplace.h"
#include "platform/audio/mpegfile.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/profileini.h"
#include "platform/paths/apppath.h"

Tmaster* master = nullptr;
int32_t FolderImportMode = 0;
QString FolderImportPath;
bool BankLoadIdle = false;
int32_t BankToAssign = 0;
bool Busy = false;

int Tmaster::SplashTime = 5000;

namespace {

const QString kThemeName = QStringLiteral("quorvane.mp3");

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// True for a file that lies directly in the work folder, the only place the program
// deletes from (links are followed to where the folder really is).
bool inWorkFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QString work = QFileInfo(TAppPath::WorkPath()).canonicalFilePath();
  const QString folder = QFileInfo(path).canonicalPath();
  return !work.isEmpty() && folder == work;
}

}  // namespace

QString StartupFailureText(const QString& cause) {
  return QStringLiteral(
             "MP3 Quorvane has experienced a Global GEX error\nin the Burning Engine- You will need to re-configure the "
             "\ndamaged sector!\n\nThis system will now Localize Quorvane to run in Safe Mode-\nso you may reset the "
             "program in the Digital Options menu-\n\nIf your program still contains damaged sectors- please re-install "
             "\nMP3 Quorvane or contact support@kestrava.example\n\nCause: ") +
         cause;
}

QString Tmaster::AutosaveFileName() { return TAppPath::GetPath() + QStringLiteral("digitalhold.zrc"); }
QString Tmaster::ThemeTrackFileName() { return TAppPath::GetPath() + kThemeName; }
QString Tmaster::FirstRunFileName() { return TAppPath::GetPath() + QStringLiteral("firstrun.txt"); }
QString Tmaster::EqualizerFileName() { return TAppPath::GetPath() + QStringLiteral("eqdata.ini"); }

Tmaster::Tmaster(QWidget* parent) : QWidget(parent), playlist_(new TPlaylistModel(this)), mpegfile_(new TMPEGFile) {
  if (!master) master = this;
  setObjectName(QStringLiteral("master"));
  setWindowTitle(QStringLiteral("MP3 Quorvane 2.7 QV -Kestrava- Digital CD Mastering"));
  // A single fixed border with only the system menu and the minimize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(608, 534);
  move(101, 4);
  buildControls();
  Commands = new TMasterCommands(*this);
  Commands->SetConnector = [this](bool on) {
    if (SetConnector) SetConnector(on);
  };
  Commands->ArrangeMenus();
  // The mouse over the explorer and delete buttons says the memory is loaded.
  for (QWidget* over : {static_cast<QWidget*>(Commands->ImgBtn2), static_cast<QWidget*>(ImgBtn4)}) {
    over->setMouseTracking(true);
    new qv::EventWatch(over, QEvent::MouseMove, [this] {
      if (PlayerControls && PlayerControls->StatusPanel1) PlayerControls->StatusPanel1->setText(QStringLiteral("Memory- Loaded"));
    });
  }
  // Every window of the program offers what it shows to Tab before the controls it keeps
  // out of sight.
  qv::OrderTabChainsOfAllWindows(qApp);
  // A window that closes gives the keyboard back to the one it was opened from.
  qv::ReturnActivationToOpeners(qApp);
  // An open menu or list keeps its keys: its Escape never also closes the window.
  qv::KeepKeysInPopups(qApp);
  // The saved settings are in place before the creation handler runs.
  loadSettings();
  FormCreate();
}

Tmaster::~Tmaster() {
  // The tool window reports its hiding to this window, which must still be whole then.
  delete globaltime;
  globaltime = nullptr;
  if (master == this) master = nullptr;
}

void Tmaster::setBusy(bool busy) {
  Busy = busy;
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void Tmaster::stopOutput() {
  if (StopPlayback) StopPlayback();
}

void Tmaster::FormCreate() {
  Handover().FIsoMode = 0;
  Handover().FBinCueMode = 0;
  GlobalHexActive = true;
  SaveSettingsOnClose = true;
  FFirstRunPending = true;
  try {
    if (!QFile::exists(ThemeTrackFileName())) WriteThemeTrack(ThemeTrackFileName());
    FArtistColumnShown = true;
    FTrackTimeColumnShown = true;
    BankLoadIdle = true;
    Player().IndicatorMode = 1;
    FCurrentIndex = 0;
    setModeChecks(TCdrMode::Min74, true);
    MPEGList = std::make_unique<TMPEGAudioList>();
    MPEGList->DefaultArtist = QStringLiteral("[notag]");
    FillNapsterMenu();
    showBanks();
    showRecentFiles();
    loadAutosave();
    if (playlist_->Count() > 0) {
      FTotalTimeMs = playlist_->SumLengths();
      RefreshTotals();
    }
    ApplySettingsRows();
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->geometry().width() > 800) {
      const QRect area = screen->geometry();
      move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    loadEqualizerState();
    setBusy(true);
    ShowSplashScreen(SplashTime);
    QString error;
    if (!WriteDriveOrderFile(&error))
      throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(DriveOrderFileName(), error).toStdString());
    Player().VolumeMemory = 0;
    setBusy(false);
    if (!QFile::exists(FirstRunFileName())) {
      while (FFirstRunPending) {
        QCoreApplication::processEvents();
        AddThemeTrack();
        CaptionThemeTrack();
      }
      if (playlist_->Count() > 0) {
        const QModelIndex first = playlist_->index(0, 0);
        mainlist->setCurrentIndex(first);
        mainlist->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        PlaySelectedTrack();
      }
      WriteStoredFile(FirstRunFileName(), FirstRunMarkerText());
    }
  } catch (const qv::EFileError& e) {
    setBusy(false);
    qv::MessageDlg(StartupFailureText(e.message()), qv::MsgType::Warning, qv::mbOK);
  } catch (const std::exception& e) {
    setBusy(false);
    qv::MessageDlg(StartupFailureText(describe(e)), qv::MsgType::Warning, qv::mbOK);
  }
}

void Tmaster::loadAutosave() {
  const QString path = AutosaveFileName();
  if (QFile::exists(path)) {
    try {
      LoadPlaylist(path);
    } catch (const qv::playlist::EPlaylistError& e) {
      // Kept aside for the user, so the damage is reported once and the next start is clean.
      const QString bad = path + QStringLiteral(".bad");
      QFile::remove(bad);
      const bool kept = QFile::rename(path, bad);
      qv::MessageDlg(QStringLiteral("The playlist saved at the last close could not be read.\n%1\n\n%2")
                         .arg(e.message(), kept ? QStringLiteral("It has been kept as \"%1\".").arg(bad)
                                                : QStringLiteral("It could not be moved aside.")),
                     qv::MsgType::Warning, qv::mbOK);
    }
  }
  RenumberCaptions();
}

void Tmaster::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
}

void Tmaster::FormShow() {
  // The tool windows come up beside this window once it is on the screen: a window
  // manager keeps a tool window above its owner only when it knows the owner, and this
  // window's own show has not reached it yet while this handler runs.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    qv::PlaceBesideOwner(this, {EqToolbar, ToolWindow973});
    if (EqToolbar) EqToolbar->setVisible(true);
    if (ToolWindow973) ToolWindow973->setVisible(true);
    // The keyboard stays with this window (some systems hand it to each window shown): its
    // keys act only while it has it.
    if (!QApplication::activeModalWidget()) activateWindow();
  });
}

void Tmaster::AddThemeTrack() {
  FImporting = true;
  mainlist->setUpdatesEnabled(false);
  MPEGList->Clear();
  const QString path = ThemeTrackFileName();
  const int entry = MPEGList->AddFile(path);
  if (entry >= 0 && MPEGList->GetItem(entry)->IsValid() && mpegfile_->SetFileName(path)) {
    const int64_t length = mpegfile_->Time();
    playlist_->AppendTrack(QStringLiteral("1 .") + QFileInfo(path).completeBaseName(), path, length,
                           MPEGList->GetItem(entry)->GetArtist());
    FTotalTimeMs += length;
    RefreshTotalLabels();
  }
  mainlist->setUpdatesEnabled(true);
  setBusy(false);
  Player().KnobMode = qv::KnobModes::Selected;
}

void Tmaster::CaptionThemeTrack() {
  const QString theme = ThemeTrackFileName();
  for (int i = 0; i < playlist_->Count(); ++i) {
    if (playlist_->Item(i).Column(kColPath) != theme) continue;
    playlist_->EditItem(i, [](TPlaylistItem& item) { item.Text = QStringLiteral("Quorvane CD Theme-(Harrowin)"); });
    playlist_->MoveItem(i, 0);
  }
  FFirstRunPending = false;
}

void Tmaster::PlaySelectedTrack() { Player().PlaySelectedTrack(); }

bool Tmaster::FormCloseQuery() {
  if (FPlaying) {
    FPlaying = false;
    stopOutput();
  }
  const int count = playlist_->Count();
  if (count > 0) {
    try {
      if (count == 1) playlist_->EditItem(0, [](TPlaylistItem& item) { item.ImageIndex = kImageIdle; });
      else if (FCurrentIndex >= 0 && FCurrentIndex < count)
        playlist_->EditItem(FCurrentIndex, [](TPlaylistItem& item) { item.ImageIndex = kImageIdle; });
      for (int i = 0; i < count; ++i) {
        playlist_->EditItem(i, [](TPlaylistItem& item) {
          // Normalized copies live in the work folder, which is swept below; a copy that
          // is gone is no longer named.
          const QString copy = item.Column(kColNormalized);
          if (!copy.isEmpty()) {
            if (inWorkFolder(copy)) QFile::remove(copy);
            if (!QFileInfo::exists(copy)) item.SetColumn(kColNormalized, QString());
          }
          if (item.CheckBoxState == 1) item.CheckBoxState = 0;
          item.ShowCheckBox = false;
          if (item.ImageIndex == 2) item.ImageIndex = kImageIdle;
        });
      }
      SavePlaylist(AutosaveFileName());
    } catch (const std::exception& e) {
      const QString cause = dynamic_cast<const qv::EFileError*>(&e) ? static_cast<const qv::EFileError&>(e).message() : describe(e);
      if (qv::MessageDlg(QStringLiteral("The playlist could not be saved.\n%1\n\nClose without saving it?").arg(cause),
                         qv::MsgType::Warning, qv::mbYesNo) != qv::MsgResult::Yes)
        return false;
    }
    for (const QString& file : std::as_const(DeleteFiles))
      if (inWorkFolder(file)) QFile::remove(file);
    Timer2->start();
  }
  sweepWorkFolder();
  if (SaveSettingsOnClose) {
    // The old settings file stays whole when the new one cannot be written; the user
    // learns that this run's changes are not kept.
    if (const QString why = saveSettings(); !why.isEmpty())
      qv::MessageDlg(QStringLiteral("The settings could not be saved to \"%1\".\n%2").arg(SettingsFileName(), why),
                     qv::MsgType::Warning, qv::mbOK);
  }
  return true;
}

void Tmaster::loadSettings() {
  // Missing or damaged values give each row its default.
  loadRowTexts();
  if (!QFile::exists(SettingsFileName())) return;
  const qv::ProfileIni ini(SettingsFileName());
  for (size_t i = 0; i < playlistx.size(); ++i)
    playlistx[i] = ini.ReadString(QStringLiteral("GlobalHex"), QStringLiteral("playlistx.Value%1").arg(i), QString());
  mrulist_->Load(SettingsFileName());
}

QString Tmaster::saveSettings() const {
  qv::ProfileIni ini(SettingsFileName());
  bool ok = true;
  for (size_t i = 0; i < playlistx.size(); ++i)
    ok = ini.WriteString(QStringLiteral("GlobalHex"), QStringLiteral("playlistx.Value%1").arg(i), playlistx[i]) && ok;
  const QString reason = ini.ErrorString();
  ok = mrulist_->Save(SettingsFileName()) && ok;
  ok = saveRowTexts() && ok;
  if (ok) return {};
  return reason.isEmpty() ? QStringLiteral("The file cannot be written.") : reason;
}

void Tmaster::sweepWorkFolder() {
  // Only the work folder: the program's own temporaries, this run's and earlier runs' alike.
  QDir work(TAppPath::WorkPath());
  for (const QString& suffix : {QStringLiteral(".mp3"), QStringLiteral(".wav")}) {
    for (const QString& name : work.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
      if (!name.endsWith(suffix, Qt::CaseSensitive) || name == kThemeName) continue;
      work.remove(name);
    }
  }
}

void Tmaster::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
}

void Tmaster::Timer2Timer() {
  Timer2->stop();
  FPlaying = false;
  stopOutput();
  if (isVisible()) close();
}

void Tmaster::DigitalOptionsResetProgram1Click() {
  if (qv::MessageDlg(QStringLiteral("This option will reset your current program settings back to first startup!\n"
                                    "Do you want to continue? (Requires Restart)"),
                     qv::MsgType::Warning, qv::mbYesNoCancel) != qv::MsgResult::Yes)
    return;
  QFile::remove(TAppPath::GetPath() + QStringLiteral("globalhex.gex"));
  GlobalHexActive = false;
  SaveSettingsOnClose = false;
}

void Tmaster::LoadPlaylist(const QString& fileName) {
  std::vector<TPlaylistItem> items = qv::playlist::LoadItemsFromFile(fileName);
  playlist_->SetItems(std::move(items));
}

void Tmaster::SavePlaylist(const QString& fileName) const {
  qv::playlist::SaveItemsToFile(fileName, playlist_->Items(), selectedRows());
}
