#pragma once
// The main window's command surface: the menus as the user sees them (order, shortcuts,
// mnemonics, which items are enabled), the playlist exports, the print preview and CD
// cover, the web pages and links window, the tool window toggles, file properties, the
// sound settings, printer setup, the about box and starting the ripper zendrel.
//
// Windows that other parts of the program provide are reached through the functions
// at the end of this header.
#include <QObject>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/export/exportlist.h"

class QAction;
class QMenu;
class QPushButton;
class QWidget;
class TIEPrint;
class TNetDirect;
class Tmaster;

class TMasterCommands : public QObject {
  Q_OBJECT
 public:
  explicit TMasterCommands(Tmaster& master);
  ~TMasterCommands() override;

  // The fixed web addresses the commands open.
  static const QString kMakerSite;        // the maker's home page
  static const QString kMakerSecondSite;  // where upgrades are offered
  static const QString kMusicianSite;
  static const QString kArtistPage;
  static const QString kLinksFile;        // the web links file of "Online Community"

  // ---- controls ---------------------------------------------------------------------
  TExportList export1;
  TNetDirect* NetDirect1 = nullptr;
  QPushButton* ImageButton1 = nullptr;  // Word export
  QPushButton* ImageButton2 = nullptr;  // XML export
  QPushButton* ImageButton3 = nullptr;  // Excel export
  QPushButton* ImageButton4 = nullptr;  // HTML export
  QPushButton* FlatButton5 = nullptr;   // "Create a CD Cover"
  QPushButton* ImgBtn2 = nullptr;       // "Open Kestrava Explorer"
  QPushButton* DFWImageButton15 = nullptr;  // scan/decode
  QPushButton* FlatButton6 = nullptr;   // "Launch Zendrel- CD to MP3"
  QPushButton* ImageButton13xz = nullptr;
  QPushButton* FlatButton8 = nullptr;   // "Product Upgrades and Patches"
  QPushButton* FlatButton3 = nullptr;   // "Load MP3 Files"
  QPrinter Printer;

  // ---- seams ------------------------------------------------------------------------
  // The save dialogs: the chosen file, or empty when cancelled.
  std::function<QString()> SaveDialog2, xlssave, officesave;
  // Opens an address or a local file in the user's browser; the result is not examined.
  std::function<void(const QUrl&)> OpenUrl;
  // Runs a modal window (the print preview) to its end.
  std::function<void(QWidget&)> ShowModal;
  // The printer setup dialog (PrinterSetupDialog1).
  std::function<void(QPrinter&)> PrinterSetupDialog1;
  // Starts a program without arguments and without waiting (AHMAppStarter1).
  std::function<bool(const QString& program)> StartProgram;
  // The ripper program the commands start.
  QString RipperPath;
  // The desktop's sound settings: the program and its arguments that can be started, or
  // an empty list when the desktop has none.
  std::function<QStringList()> SoundSettingsProgram;
  // The audio connector that feeds the meters: off around an opened window.
  std::function<void(bool on)> SetConnector;

  // ---- handlers ---------------------------------------------------------------------
  void ImageButton4Click();  // HTML export (also "Export to HTML")
  void ImageButton2Click();  // XML export (also ">XML")
  void ImageButton3Click();  // Excel export from the button: captions "Track", "Time"
  void ExportKSVExcel1Click();
  void ImageButton1Click();  // Word export (also ">Word Document")
  void FilePrintPlaylist1Click();
  void FlatButton5Click();   // CD cover
  void FileExplorerInterface2Click();
  // "Load MP3 Files" (context menu and button): the MP3 explorer, modal.
  void LoadMP3Files1Click();
  void EditID31Click();
  void DFWImageButton15Click();
  void ScanDecodeFile1Click();
  void DigitalOptionsMP3ENV1Click();
  void DigitalCompile1Click();
  void DigitalOptionsMP3toWav1Click();
  void DigitalOptionsXTransferFiles1Click();
  void DigitalOptionsZendrelCDRipping1Click();
  void View16BandEqualizer1Click();
  void ViewDigitalMP3TimeMeters1Click();
  void selectedpropertiesClick();
  void FileMultimediaPropertiesClick();
  void FilePrinterSetup1Click();
  void HelpOnlineCommunity1Click();
  void HelpAboutQV1Click();
  // Enabling the items as the File, Digital Options or Export KSV menu opens.
  void EnableMenuItems();

  // Puts every menu's items in their order (items added by other parts included), gives
  // the menus their titles and mnemonics, and leaves each shortcut on the first item in
  // menu order that has it. Called once all items exist.
  void ArrangeMenus();
  // The print preview's page and the HTML export's file in the program folder.
  static QString PreviewFileName();
  static QString HtmlExportFileName();

 private:
  void buildActions();
  void buildButtons();
  void fillExportList(const QString& caption0, const QString& caption1);
  // Asks for the file, fills the list with the captions and writes it; nothing for an
  // empty playlist or a cancelled dialog.
  void exportToChosenFile(const std::function<QString()>& dialog, const QString& caption0, const QString& caption1,
                          void (TExportList::*save)(const QString&) const);
  bool hasSelection() const;
  void stopPlayback();
  void openPreview();
  void connector(bool on);
  QAction* add(const char* name, const QString& text, const QKeySequence& key, void (TMasterCommands::*handler)());

  Tmaster& master_;
};

// ---- windows other parts provide ------------------------------------------------------
// Each is called by the command named beside it, after the command's own checks; until a
// window is connected its function shows nothing.
namespace qv::masterwindows {
// "Edit ID3", "ID3": a new ID3v1 editor (Tid3x), modeless and kept.
void ShowId3Editor(Tmaster& master);
// "MP3 ENV": a new MP3 scan window (TMP3S) modeless and kept; "Scan/Decode File" and the
// scan/decode button: modal, released when it closes.
void ShowMp3Scan(Tmaster& master, bool modal);
// "Digital Compile": the Digital Compiler (TMpegEdit), modal.
void ShowDigitalCompiler(Tmaster& master);
// "MP3 to Wav": the MP3-to-WAV window (Tmp3wav), modal.
void ShowMp3ToWav(Tmaster& master);
// "XTransfer Files": the file transfer window (Tfilexfer), modal.
void ShowFileTransfer(Tmaster& master);
}  // namespace qv::masterwindows
