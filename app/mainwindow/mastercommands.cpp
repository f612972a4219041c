// The commands of the main window's menus and tool buttons.
#include "app/mainwindow/mastercommands.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPrintDialog>
#include <QProcess>
#include <QStandardPaths>

#include "app/export/netdirect.h"
#include "app/export/printview.h"
#include "app/mainwindow/aboutbox.h"
#include "app/mainwindow/filepropertiesdlg.h"
#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/media/fileerrors.h"
#include "app/mp3toolswin/toolwindowfiles.h"
#include "platform/dialogs/dialogs.h"
#include "platform/paths/apppath.h"

const QString TMasterCommands::kMakerSite = QStringLiteral("https://www.kestrava.example/");
const QString TMasterCommands::kMakerSecondSite = QStringLiteral("https://downloads.kestrava.example/");
const QString TMasterCommands::kMusicianSite = QStringLiteral("https://www.harrowin-music.example/");
const QString TMasterCommands::kArtistPage = QStringLiteral("https://www.mp3-stage.example/artists/harrowin/");
const QString TMasterCommands::kLinksFile = QStringLiteral("https://www.kestrava.example/community/netdirect.inf");

namespace {

// The desktops' sound settings, tried in this order; each with fixed arguments.
QStringList findSoundSettings() {
  const QList<QStringList> candidates = {
      {QStringLiteral("pavucontrol")},
      {QStringLiteral("pavucontrol-qt")},
      {QStringLiteral("gnome-control-center"), QStringLiteral("sound")},
      {QStringLiteral("xfce4-mixer")},
      {QStringLiteral("kcmshell6"), QStringLiteral("kcm_pulseaudio")},
      {QStringLiteral("kcmshell5"), QStringLiteral("kcm_pulseaudio")},
  };
  for (const QStringList& c : candidates) {
    const QString program = QStandardPaths::findExecutable(c.first());
    if (!program.isEmpty()) return QStringList{program} + c.mid(1);
  }
  return {};
}

}  // namespace

// The commands object is parented to the main window, so Qt deletes it along with the window; all
// seams below get working defaults here, and any of them can be replaced afterwards.
TMasterCommands::TMasterCommands(Tmaster& master) : QObject(&master), master_(master) {
  setObjectName(QStringLiteral("MasterCommands"));
  NetDirect1 = new TNetDirect(this);
  NetDirect1->setObjectName(QStringLiteral("NetDirect1"));
  NetDirect1->SetTitle(QStringLiteral("Kestrava- User Community"));
  NetDirect1->URL = kLinksFile;
  // save builds one dialog function per title, filter and extension; the lambda copies all three,
  // so the returned function stays valid after save returns.
  auto save = [this](const QString& title, const QString& filter, const QString& extension) {
    return [this, title, filter, extension] { return qv::ChooseSaveFileName(&master_, title, filter, extension); };
  };
  SaveDialog2 = save(QStringLiteral("Save Playlist as XML file-"), QStringLiteral("XML Files (*.xml)"), QStringLiteral(".xml"));
  xlssave = save(QStringLiteral("Save XLS File- Kestrava"), QStringLiteral("XLS Files (*.xls)"), QStringLiteral(".xls"));
  officesave = save(QStringLiteral("Save as Office 2000 Document"), QStringLiteral("Word Document (*.doc)"), QStringLiteral(".doc"));
  // A browser that cannot be opened is reported with a warning box here, so callers never look at
  // the result of openUrl themselves.
  OpenUrl = [](const QUrl& url) {
    if (!QDesktopServices::openUrl(url)) qv::MessageDlg(qv::PageNotOpenedText(url), qv::MsgType::Warning, qv::mbOK);
  };
  // Only a QDialog is run; any other widget handed in is left untouched and the call returns at
  // once.
  ShowModal = [](QWidget& window) {
    if (auto* dialog = qobject_cast<QDialog*>(&window)) dialog->exec();
  };
  PrinterSetupDialog1 = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, &master_);
    dialog.exec();
  };
  // The program gets an empty argument list and is not waited for; the bool is false when it could
  // not be started.
  StartProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };
  RipperPath = TAppPath::InstallPath() + QStringLiteral("zendrel");
  // The search function itself is stored, not its result, so each use looks again and finds a
  // program installed after the window opened.
  SoundSettingsProgram = findSoundSettings;
  // The actions and buttons exist before the signals below are connected and before the first
  // EnableMenuItems call.
  buildActions();
  buildButtons();
  // The items follow the playlist, not only the last opening of their menu: a shortcut
  // reaches an item whose menu was last opened over an empty list.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(master_.Playlist(), signal, this, &TMasterCommands::EnableMenuItems);
  // modelReset carries no parameters, so it cannot share the loop's list of member pointers, whose
  // signals both take a parent index and two rows.
  connect(master_.Playlist(), &QAbstractItemModel::modelReset, this, &TMasterCommands::EnableMenuItems);
  connect(master_.mainlist->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TMasterCommands::EnableMenuItems);
  // Sets the initial enabled state before any playlist or selection signal has arrived.
  EnableMenuItems();
}

TMasterCommands::~TMasterCommands() = default;

// Both names are fixed, so each preview or HTML export overwrites the file the previous one left.
QString TMasterCommands::PreviewFileName() { return TAppPath::GetPath() + QStringLiteral("export.htm"); }
QString TMasterCommands::HtmlExportFileName() { return TAppPath::GetPath() + QStringLiteral("outputx.htm"); }

// With no connector set, switching it off or on does nothing.
void TMasterCommands::connector(bool on) {
  if (SetConnector) SetConnector(on);
}

bool TMasterCommands::hasSelection() const { return master_.mainlist->selectionModel()->hasSelection(); }

// Unlike the burn path's own stop, this only clears the flag and calls the master's StopPlayback
// hook when one is set.
void TMasterCommands::stopPlayback() {
  if (!master_.FPlaying) return;
  master_.FPlaying = false;
  if (master_.StopPlayback) master_.StopPlayback();
}

// ---- exports --------------------------------------------------------------------------

void TMasterCommands::fillExportList(const QString& caption0, const QString& caption1) {
  // Cleared first so rows and captions from an earlier export never leak into this one.
  export1.Clear();
  export1.SetColumnCaption(0, caption0);
  export1.SetColumnCaption(1, caption1);
  // One row per playlist item, in playlist order: the item's text, then its time column.
  for (const TPlaylistItem& item : master_.Playlist()->Items()) export1.AddRow(item.Text, item.Column(kColTime));
}

namespace {

const QString kTitleCaption = QStringLiteral("MP3 Track Title-");
const QString kTimeCaption = QStringLiteral("Time-");

// Runs one export; a file that cannot be written is reported, the playlist stays.
template <class F>
void reportingFileErrors(F write) {
  // Only EFileError is caught and shown as an error box; any other exception leaves this function.
  try {
    write();
  } catch (const qv::EFileError& e) {
    qv::MessageDlg(e.message(), qv::MsgType::Error, qv::mbOK);
  }
}

}  // namespace

void TMasterCommands::ImageButton4Click() {
  // An empty playlist ends the command silently, with no file written and no message.
  if (master_.Playlist()->Count() == 0) return;
  fillExportList(kTitleCaption, kTimeCaption);
  reportingFileErrors([this] {
    export1.SaveToHTML(HtmlExportFileName());
    // Reached only when the save did not throw, so the browser never opens a stale or missing
    // file.
    if (OpenUrl) OpenUrl(QUrl::fromLocalFile(HtmlExportFileName()));
  });
}

void TMasterCommands::ImageButton2Click() {
  if (master_.Playlist()->Count() == 0) return;
  // The XML export fills the list before asking for a file, so a cancelled dialog leaves these
  // rows in export1 until the next export clears them.
  fillExportList(QString(), QString());
  const QString file = SaveDialog2 ? SaveDialog2() : QString();
  if (file.isEmpty()) return;
  reportingFileErrors([&] {
    export1.SaveToXML(file, QStringLiteral("MP3List"), QStringLiteral("Track"), {QStringLiteral("Track"), QStringLiteral("Time")});
  });
}

void TMasterCommands::exportToChosenFile(const std::function<QString()>& dialog, const QString& caption0,
                                         const QString& caption1, void (TExportList::*save)(const QString&) const) {
  // The dialog comes before the list is filled, so cancelling leaves export1 untouched.
  if (master_.Playlist()->Count() == 0) return;
  const QString file = dialog ? dialog() : QString();
  if (file.isEmpty()) return;
  fillExportList(caption0, caption1);
  reportingFileErrors([&] { (export1.*save)(file); });
}

void TMasterCommands::ImageButton3Click() {
  // The same dialog as ExportKSVExcel1Click; only the captions differ ("Track"/"Time" here, the
  // title and time captions there).
  exportToChosenFile(xlssave, QStringLiteral("Track"), QStringLiteral("Time"), &TExportList::SaveToXLS);
}

void TMasterCommands::ExportKSVExcel1Click() { exportToChosenFile(xlssave, kTitleCaption, kTimeCaption, &TExportList::SaveToXLS); }

void TMasterCommands::ImageButton1Click() { exportToChosenFile(officesave, kTitleCaption, kTimeCaption, &TExportList::SaveToDoc); }

void TMasterCommands::openPreview() {
  // written is set only after SaveToHTML returns, so a file error skips the preview entirely.
  bool written = false;
  reportingFileErrors([&] {
    export1.SaveToHTML(PreviewFileName());
    written = true;
  });
  if (written) {
    connector(false);
    {
      TIEPrint preview(PreviewFileName(), Printer, &master_);
      if (ShowModal) ShowModal(preview);
    }
    connector(true);
  }
  // Whether or not the preview ran, the rows are dropped and the default title and time captions
  // restored.
  export1.Clear();
  export1.SetColumnCaption(0, kTitleCaption);
  export1.SetColumnCaption(1, kTimeCaption);
}

void TMasterCommands::FilePrintPlaylist1Click() {
  fillExportList(kTitleCaption, kTimeCaption);
  openPreview();
}

void TMasterCommands::FlatButton5Click() {
  fillExportList(kTitleCaption, kTimeCaption);
  // The CD cover differs from plain printing only by this header and footer page from the program
  // folder.
  export1.FooterFile = TAppPath::GetPath() + QStringLiteral("brand.htm");
  export1.HeaderFile = TAppPath::GetPath() + QStringLiteral("planetheader.htm");
  openPreview();
}

// ---- other windows --------------------------------------------------------------------

void TMasterCommands::FileExplorerInterface2Click() {
  // The connector stays off while the explorer window runs; the bool passed is the only difference
  // from LoadMP3Files1Click.
  connector(false);
  master_.ShowMp3Explorer(false);
  connector(true);
}

void TMasterCommands::LoadMP3Files1Click() {
  connector(false);
  master_.ShowMp3Explorer(true);
  connector(true);
}

void TMasterCommands::EditID31Click() {
  if (!hasSelection()) return;
  connector(false);
  qv::masterwindows::ShowId3Editor(master_);
  connector(true);
}

void TMasterCommands::DFWImageButton15Click() {
  if (!hasSelection()) return;
  connector(false);
  qv::masterwindows::ShowMp3Scan(master_, true);
  connector(true);
}

// Routed through the button's handler, so the menu item shares its selection check and modal scan
// window.
void TMasterCommands::ScanDecodeFile1Click() { DFWImageButton15Click(); }

void TMasterCommands::DigitalOptionsMP3ENV1Click() {
  if (!hasSelection()) return;
  connector(false);
  qv::masterwindows::ShowMp3Scan(master_, false);
  connector(true);
}

void TMasterCommands::DigitalCompile1Click() {
  // Unlike its neighbours, this command does not toggle the connector itself.
  if (!hasSelection()) return;
  // The compiler's opener stops playback and closes the output itself.
  qv::masterwindows::ShowDigitalCompiler(master_);
}

void TMasterCommands::DigitalOptionsMP3toWav1Click() {
  if (!hasSelection()) return;
  // Playback stops before the connector goes off and the MP3-to-WAV window opens.
  stopPlayback();
  connector(false);
  qv::masterwindows::ShowMp3ToWav(master_);
  connector(true);
}

void TMasterCommands::DigitalOptionsXTransferFiles1Click() {
  stopPlayback();
  connector(false);
  qv::masterwindows::ShowFileTransfer(master_);
  connector(true);
}

void TMasterCommands::DigitalOptionsZendrelCDRipping1Click() {
  // A failure to start is not reported: the ripper is an optional companion.
  if (StartProgram) StartProgram(RipperPath);
}

void TMasterCommands::View16BandEqualizer1Click() {
  // A missing toolbar makes the command do nothing; otherwise each call flips its visibility.
  if (master_.EqToolbar) master_.EqToolbar->setVisible(!master_.EqToolbar->isVisible());
}

void TMasterCommands::ViewDigitalMP3TimeMeters1Click() {
  if (master_.ToolWindow973) master_.ToolWindow973->setVisible(!master_.ToolWindow973->isVisible());
}

void TMasterCommands::selectedpropertiesClick() {
  const QModelIndexList rows = master_.mainlist->selectionModel()->selectedRows();
  // Needs exactly one selected row, and that row must still exist in the playlist, since the
  // selection can name a row beyond its current count.
  if (rows.size() != 1 || rows.first().row() >= master_.Playlist()->Count()) return;
  const QString path = master_.Playlist()->Item(rows.first().row()).Column(kColPath);
  // A file that is gone shows nothing; anything else that cannot be read (a pipe would
  // hold the sheet that reads it) says why, as every reader of the file does.
  if (!QFileInfo::exists(path)) return;
  // A non-empty reason means the path exists but is not a readable regular file; the sheet is then
  // never built.
  if (const QString why = qv::RegularFileProblem(path); !why.isEmpty()) {
    qv::MessageDlg(qv::CannotOpenText(path, why), qv::MsgType::Error, qv::mbOK);
    return;
  }
  // The sheet is modeless and parented to the main window, which owns it from here on.
  auto* sheet = new TFilePropertiesDlg(path, &master_);
  sheet->show();
}

void TMasterCommands::FileMultimediaPropertiesClick() {
  const QStringList program = SoundSettingsProgram ? SoundSettingsProgram() : QStringList();
  // A missing program and a program that failed to start both end in the same message.
  if (program.isEmpty() || !QProcess::startDetached(program.first(), program.mid(1))) {
    qv::ShowMessage(QStringLiteral("No sound settings program of the desktop was found.\n"
                                   "Use the sound settings of your desktop to set up audio devices."));
  }
}

void TMasterCommands::FilePrinterSetup1Click() {
  // Printer is the same object the print preview receives, so the choices made here carry over to
  // later previews and covers.
  if (PrinterSetupDialog1) PrinterSetupDialog1(Printer);
}

void TMasterCommands::HelpOnlineCommunity1Click() { NetDirect1->Execute(); }

void TMasterCommands::HelpAboutQV1Click() {
  connector(false);
  // WA_DeleteOnClose frees the box when the user closes it; show returns at once.
  auto* about = new Taboutx(&master_);
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->show();
  connector(true);
}
