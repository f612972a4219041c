// The main window's menus and commands: every shortcut and mnemonic unique, the menus in
// their order, the items enabled by the playlist, the exports and print preview from the
// window, the web pages, the properties sheet, the about box and starting zendrel.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include "app/export/netdirect.h"
#include "app/export/printview.h"
#include "app/mainwindow/aboutbox.h"
#include "app/mainwindow/filepropertiesdlg.h"
#include "app/mainwindow/master.h"
#include "app/mainwindow/mastercommands.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/media/playlistfile.h"
#include "app/tools/forms/explorer.h"
#include "platform/paths/apppath.h"
#include "tests/app/mainwindow/master_home.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/qtest_main.h"

namespace {

using qv::test::resetHome;
using qv::test::writeFile;

// Builds one playlist entry: the caption goes in Text, and ColumnText holds six columns in this
// order: the time, the no-tag marker, the path, a fixed "1000", the id and an empty last column.
TPlaylistItem track(const QString& caption, const QString& path, const QString& time, const QString& id) {
  TPlaylistItem item;
  item.Text = caption;
  item.ColumnText = {time, "[notag]", path, "1000", id, ""};
  return item;
}

// A playlist of three, the first with a name that is markup (captions follow the names).
void writeThree() {
  // Written to the autosave file before any Tmaster is built, so the window loads these three
  // tracks when it starts. The "x" captions are not what is shown: the checks below expect "1.
  // Intro <script>…" and "3. Third", which are the list number plus the file name without ".mp3".
  qv::playlist::SaveItemsToFile(Tmaster::AutosaveFileName(),
                                {track("x", "/m/Intro <script>x() & \"Rise\".mp3", "3:45.500", "0"),
                                 track("x", "/m/Zweite Reise.mp3", "0:04.000", "1"),
                                 track("x", "/m/Third.mp3", "1:02.003", "2")});
}

// The menus of the bar and the popup, each action with its menu's title.
QList<QAction*> allActions(QMenu* menu) {
  // Flattens a menu depth-first and skips separators. A submenu's own action comes before the
  // actions inside it.
  QList<QAction*> out;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    out << a;
    if (a->menu()) out << allActions(a->menu());
  }
  return out;
}

// Gives one entry per slot of the menu, separators included as "-", so a menu's layout can be
// compared as a string list. An unnamed action that opens a submenu takes the submenu's object
// name.
QStringList itemNames(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions())
    out << (a->isSeparator() ? QStringLiteral("-") : a->objectName().isEmpty() && a->menu() ? a->menu()->objectName() : a->objectName());
  return out;
}

// Clears the selection first, so afterwards exactly the given rows are selected and an empty list
// selects nothing. Select|Rows widens each column-0 index to its whole row.
void select(Tmaster& master, std::initializer_list<int> rows) {
  auto* selection = master.mainlist->selectionModel();
  selection->clear();
  for (int row : rows) selection->select(master.Playlist()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Looks the action up by object name among all of the window's descendants. When the lookup fails,
// the missing name is written to the log and nullptr is returned.
QAction* item(Tmaster& master, const char* name) {
  auto* a = master.findChild<QAction*>(QLatin1String(name));
  if (!a) qWarning("no action %s", name);
  return a;
}

}  // namespace

// Each slot calls resetHome and builds its own Tmaster, so the only things carried between slots
// are files on disk. Dialogs, the browser, printing and external programs are replaced through the
// std::function hooks on the window and on TMasterCommands.
class MasterCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  // Set once, before any window is built, so every Tmaster built in the slots sees zero.
  void initTestCase() { Tmaster::SplashTime = 0; }

  void everyShortcutAndMnemonicIsUnique() {
    resetHome();
    Tmaster master;
    // The first action to claim a key owns it. Each later claimant of the same key is recorded as
    // a clash, so all conflicts are reported together in one failure.
    QMap<QKeySequence, QString> owners;
    QStringList clashes;
    auto claim = [&](const QKeySequence& key, const QString& who) {
      // Actions with no shortcut give empty sequences. Skipping them keeps every unbound action
      // from clashing with the others.
      if (key.isEmpty()) return;
      if (owners.contains(key)) clashes << key.toString() + ": " + owners[key] + " and " + who;
      else owners[key] = who;
    };
    // The bar's mnemonics are Alt shortcuts, too.
    for (QAction* top : master.MainMenu->actions()) {
      // A menu-bar title's mnemonic is the letter after its first '&', upper-cased and combined
      // with Alt. For example, "Vie&w" has amp = 3, mid(4, 1) is "w", and the claimed key is
      // Alt+W. "Napster" has no '&' and claims nothing.
      const QString title = top->text();
      const qsizetype amp = title.indexOf('&');
      // The check amp + 1 < size skips a title that ends in '&', where no letter follows.
      if (amp >= 0 && amp + 1 < title.size()) claim(QKeySequence(Qt::ALT | QKeySequence(title.mid(amp + 1, 1).toUpper())[0].key()), "menu " + title);
    }
    QSet<QAction*> seen;
    // findChildren is recursive by default, so this includes the actions of nested submenus and of
    // the popup menu, as long as they are descendants of the window.
    QList<QAction*> actions = master.findChildren<QAction*>();
    for (QAction* a : std::as_const(actions)) {
      if (seen.contains(a)) continue;
      seen.insert(a);
      // shortcuts() returns every alternate binding, not only the primary one, so a secondary key
      // can also clash.
      for (const QKeySequence& key : a->shortcuts()) claim(key, a->objectName() + " \"" + a->text() + "\"");
    }
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join('\n')));
    // Each menu's own mnemonics are unique within it.
    for (QMenu* menu : master.findChildren<QMenu*>()) {
      // Letters are keyed in upper case, so "&a" and "&A" in the same menu count as a clash. This
      // check is per menu: the same letter in two different menus is allowed.
      QMap<QChar, QString> letters;
      for (QAction* a : menu->actions()) {
        const qsizetype amp = a->text().indexOf('&');
        if (amp < 0 || amp + 1 >= a->text().size()) continue;
        const QChar letter = a->text().at(amp + 1).toUpper();
        QVERIFY2(!letters.contains(letter), qPrintable(menu->objectName() + ": " + letters[letter] + " / " + a->text()));
        letters[letter] = a->text();
      }
    }
    // The keys stay where they belong.
    const QMap<QString, QKeySequence> keys = {
        {"FileMP3DirectFolder1", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"FavoritesBank42", QKeySequence(Qt::ALT | Qt::Key_V)},
        {"DigitalOptionsID31", QKeySequence(Qt::ALT | Qt::Key_I)},
        {"FileExplorerInterface2", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"FilePrintPlaylist1", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"ExportKSVXML1", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X)},
        {"ExportKSVExcel1", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E)},
        {"ExportKSVWordDocument2", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W)},
        {"DigitalOptionsMP3ENV1", QKeySequence(Qt::ALT | Qt::Key_M)},
        {"DigitalOptionsZendrelCDRipping1", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"DigitalOptionsMP3toWav1", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"View16BandEqualizer1", QKeySequence(Qt::Key_F5)},
        {"ViewDigitalMP3TimeMeters1", QKeySequence(Qt::Key_F6)},
        {"HelpOnlineAccess1", QKeySequence(Qt::CTRL | Qt::Key_H)},
    };
    // The check a && … turns a missing action into a test failure carrying its name. Only the
    // primary shortcut() is compared.
    for (auto it = keys.begin(); it != keys.end(); ++it) {
      QAction* a = item(master, qPrintable(it.key()));
      QVERIFY2(a && a->shortcut() == it.value(), qPrintable(it.key()));
    }
    // Discussion groups must have no key at all, which keeps Ctrl+H with Online Access alone.
    QVERIFY(item(master, "HelpDiscussionGroups1")->shortcut().isEmpty());
  }

  void menusAreInTheirOrder() {
    resetHome();
    Tmaster master;
    QStringList titles;
    // The titles are compared with their '&' markers, so moving a mnemonic letter also fails this
    // comparison.
    for (QAction* top : master.MainMenu->actions()) titles << top->text();
    QCOMPARE(titles, (QStringList{"&File", "&Digital Options", "Vie&w", "Favo&rites", "Napster", "&Export KSV", "Fe&atured Artist", "&Help"}));
    // The search runs over all descendants of the menu bar, so nested submenus such as
    // FileMultimediaProperties1 are found by name too.
    auto menu = [&](const char* name) { return master.MainMenu->findChild<QMenu*>(QLatin1String(name)); };
    QCOMPARE(itemNames(menu("Export2")),
             (QStringList{"ExportKSVDigitalExportEngine1", "-", "ExportKSVXML1", "ExportKSVExcel1", "ExportKSVWordDocument2", "ExportKSVExporttoHTML1"}));
    // The digital export engine stays listed but is never enabled, even before any playlist check
    // runs.
    QVERIFY(!item(master, "ExportKSVDigitalExportEngine1")->isEnabled());
    QCOMPARE(itemNames(menu("Help1")), (QStringList{"HelpOnlineAccess1", "HelpKestravaontheWeb1", "HelpOnlineCommunity1",
                                                     "HelpDiscussionGroups1", "HelpAvailableUpgrades1", "HelpAboutQV1"}));
    const QStringList file = itemNames(menu("File1"));
    // Only the first three File items are fixed. The rest is checked by relative order, so other
    // items may be inserted between them.
    QVERIFY2(file.indexOf("FileOpenPlaylistFiles1") == 0 && file.indexOf("FileExplorerInterface2") == 1 &&
                 file.indexOf("FileMP3DirectFolder1") == 2 && file.indexOf("FilePrintPlaylist1") < file.indexOf("FilePrinterSetup1") &&
                 file.indexOf("selectedproperties") < file.indexOf("FileCloseQuorvane1"),
             qPrintable(file.join(' ')));
    QCOMPARE(itemNames(menu("FileMultimediaProperties1")),
             (QStringList{"FileMultimediaPropertiesSystemAudio1", "FileMultimediaPropertiesCDAudio1",
                          "FileMultimediaPropertiesMIDI1", "FileMultimediaPropertiesVideo1"}));
    const QStringList napster = itemNames(menu("Napster1"));
    // Only the first three Napster entries are pinned, so later items may change.
    QCOMPARE(napster.mid(0, 3), (QStringList{"NapsterSharedFolders1", "-", "Napster2"}));
    // Compared as a bool, so a failure prints true/false rather than the count.
    QCOMPARE(master.PopupMenu20001->actions().size() > 6, true);
  }

  void menusEnableTheirItemsByThePlaylist() {
    resetHome();
    Tmaster master;
    QMenu* file = master.MainMenu->findChild<QMenu*>("File1");
    // byList items need a non-empty playlist, and bySelection items need at least one selected
    // row.
    const char* byList[] = {"FileSaveall1", "FilePrintPlaylist1", "FileDeleteAllFiles1", "selectedproperties", "ExportKSVXML1",
                            "ExportKSVExporttoHTML1", "DigitalOptionsXTransferFiles1", "MP3toWav1"};
    const char* bySelection[] = {"DigitalOptionsDigitalCompile1", "DigitalOptionsMP3ENV1", "DigitalOptionsID31"};
    // Emitting aboutToShow runs the menu's update handler without opening the menu.
    emit file->aboutToShow();
    for (const char* name : byList) QVERIFY2(!item(master, name)->isEnabled(), name);
    for (const char* name : bySelection) QVERIFY2(!item(master, name)->isEnabled(), name);
    // Adds one track with caption "1. a". The list becomes non-empty but no row is selected.
    master.Playlist()->AppendTrack("1. a", "/m/a.mp3", 1000, "[notag]");
    // Export2's signal is the only one emitted after the track is added, yet the checks cover
    // items from the File, Export and Digital Options menus.
    emit master.MainMenu->findChild<QMenu*>("Export2")->aboutToShow();
    for (const char* name : byList) QVERIFY2(item(master, name)->isEnabled(), name);
    // A filled list with no selection still leaves the selection-only commands disabled.
    for (const char* name : bySelection) QVERIFY2(!item(master, name)->isEnabled(), name);
    select(master, {0});
    // With row 0 selected, the Digital Options update enables the selection commands.
    emit master.MainMenu->findChild<QMenu*>("DigitalOptions1")->aboutToShow();
    for (const char* name : bySelection) QVERIFY2(item(master, name)->isEnabled(), name);
  }

  void exportsFromTheWindow() {
    resetHome();
    writeThree();
    Tmaster master;
    TMasterCommands& c = *master.Commands;
    QList<QUrl> opened;
    // Catches the URLs the window would open in a browser, so nothing is launched during the test.
    c.OpenUrl = [&opened](const QUrl& url) { opened << url; };
    // The directory is used as a prefix with file names appended directly, so it ends with a
    // separator.
    const QString dir = qv::test::tempDir();
    // HTML: the fixed file in the program folder, opened in the browser.
    c.ImageButton4->click();
    // The HTML export writes to one fixed file name whatever the playlist holds, and opens it as a
    // local file URL.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(TMasterCommands::HtmlExportFileName())});
    // The page must parse as HTML without errors; lint.out carries the parser's complaints into
    // the failure message.
    const auto lint = qv::test::runProgram("xmllint", {"--html", "--noout", TMasterCommands::HtmlExportFileName()}, 30000, {}, true);
    QVERIFY2(lint.ok, lint.out.constData());
    QFile html(TMasterCommands::HtmlExportFileName());
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QByteArray page = html.readAll();
    // The markup-laden name must come out with <, >, & and " each written as an entity, behind the
    // list number "1. ".
    QVERIFY2(page.contains("1. Intro &lt;script&gt;x() &amp; &quot;Rise&quot;"), page.constData());
    // Four rows for three tracks: each track gets one row, plus one more.
    QCOMPARE(page.count("<tr>"), 4);

    // XML: the dialog's name, root MP3List.
    c.SaveDialog2 = [&dir] { return dir + "mine.xml"; };
    item(master, "ExportKSVXML1")->trigger();
    // Three Track elements directly under the root MP3List, one per playlist entry.
    const auto count = qv::test::runProgram("xmllint", {"--xpath", "count(/MP3List/Track)", dir + "mine.xml"});
    QCOMPARE(count.out.trimmed(), QByteArray("3"));
    // Reading the first track back through an XML parser gives the raw caption again, so the
    // escaping round-trips.
    const auto name = qv::test::runProgram("xmllint", {"--xpath", "string(/MP3List/Track[1]/Track)", dir + "mine.xml"});
    QCOMPARE(QString::fromUtf8(name.out).trimmed(), "1. Intro <script>x() & \"Rise\"");

    // Excel: the button's captions are "Track" and "Time", the menu's the list's own.
    c.xlssave = [&dir] { return dir + "button.xls"; };
    // export1 keeps its column captions after writing, so the captions used for the last export
    // can be read here.
    c.ImageButton3->click();
    QCOMPARE(c.export1.ColumnCaption(0), "Track");
    c.xlssave = [&dir] { return dir + "menu.xls"; };
    item(master, "ExportKSVExcel1")->trigger();
    // The menu route takes the list's own caption, trailing hyphen included, while the button uses
    // "Track".
    QCOMPARE(c.export1.ColumnCaption(0), "MP3 Track Title-");
    QVERIFY(QFile::exists(dir + "button.xls") && QFile::exists(dir + "menu.xls"));
    // Word: the dialog's name.
    c.officesave = [&dir] { return dir + "chosen name.doc"; };
    c.ImageButton1->click();
    QFile doc(dir + "chosen name.doc");
    QVERIFY(doc.open(QIODevice::ReadOnly));
    // The Word export writes an RTF document under the chosen .doc name.
    QVERIFY(doc.readAll().startsWith("{\\rtf1"));
    // A cancelled dialog writes nothing.
    c.officesave = [] { return QString(); };
    // Removed first, so that its absence afterwards shows the cancelled dialog wrote nothing.
    QFile::remove(dir + "chosen name.doc");
    c.ImageButton1->click();
    QVERIFY(!QFile::exists(dir + "chosen name.doc"));
    // A file that cannot be made is reported.
    c.SaveDialog2 = [&dir] { return dir + "no/such/folder.xml"; };
    // The expected message is consumed when shown; zero pending afterwards means it was actually
    // reported. ImageButton2 is the XML export, since it reads SaveDialog2.
    qv::test::dialogs().expectContaining("Cannot create file");
    c.ImageButton2->click();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    // An empty playlist exports nothing and asks for no file.
    master.ClearPlaylist();
    opened.clear();
    bool asked = false;
    // The chained assignment gives all three dialog hooks the same lambda. A single call to any of
    // them sets asked.
    c.SaveDialog2 = c.xlssave = c.officesave = [&asked] { asked = true; return QString(); };
    for (QPushButton* b : {c.ImageButton1, c.ImageButton2, c.ImageButton3, c.ImageButton4}) b->click();
    QVERIFY(!asked);
    QVERIFY(opened.isEmpty());
  }

  void printPreviewAndCdCover() {
    resetHome();
    writeThree();
    Tmaster master;
    TMasterCommands& c = *master.Commands;
    bool connectorOn = true;
    // Records whether the connector is on, so the test can see it switched off during the preview
    // and back on after.
    c.SetConnector = [&connectorOn](bool on) { connectorOn = on; };
    const QString pdf = qv::test::tempDir() + "cover.pdf";
    QString shown;
    c.ShowModal = [&](QWidget& window) {
      // The preview is shown only while the connector is off.
      QVERIFY(!connectorOn);
      auto* preview = qobject_cast<TIEPrint*>(&window);
      QVERIFY(preview);
      shown = preview->wb->toPlainText();
      // Sends printing to a PDF file instead of a real printer, and reports the dialog as
      // accepted.
      preview->PrintDialog = [&pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
      };
      // FlatButton1 prints from inside the modal preview, before ShowModal returns.
      preview->FlatButton1->click();
    };
    // An HTML export first: the preview still lists each track once.
    c.OpenUrl = [](const QUrl&) {};
    // The HTML export fills export1 first. The single count of "Zweite Reise" below shows the
    // preview starts from an emptied list rather than adding to the earlier rows.
    c.ImageButton4->click();
    item(master, "FilePrintPlaylist1")->trigger();
    // The connector is on again once the preview has closed.
    QVERIFY(connectorOn);
    QCOMPARE(shown.count("Zweite Reise"), 1);
    const auto text = qv::test::runProgram("pdftotext", {pdf, "-"});
    QVERIFY2(text.ok, qPrintable(text.failure));
    QVERIFY2(text.out.contains("1. Intro <script>x() & \"Rise\""), text.out.constData());
    QVERIFY(text.out.contains("3. Third"));
    // A footer numbers the pages; three tracks fit on one.
    QVERIFY(text.out.contains("Page 1 of 1"));
    // The list is left empty with its captions.
    QVERIFY(c.export1.Rows().empty());
    QCOMPARE(c.export1.ColumnCaption(1), "Time-");

    // The CD cover takes the program folder's header and footer.
    writeFile(TAppPath::GetPath() + "planetheader.htm", "<h2>Road Trip Mix</h2>\n");
    writeFile(TAppPath::GetPath() + "brand.htm", "<p>Burned with Quorvane</p>\n");
    c.FlatButton5->click();
    // The header comes before the caption row, and the footer after the last track.
    QVERIFY(shown.indexOf("Road Trip Mix") < shown.indexOf("MP3 Track Title-"));
    QVERIFY(shown.indexOf("Burned with Quorvane") > shown.indexOf("3. Third"));
    const auto cover = qv::test::runProgram("pdftotext", {pdf, "-"});
    QVERIFY(cover.out.contains("Road Trip Mix"));

    // An empty playlist previews the header row alone (the menu item itself is disabled
    // over an empty list: the handler is called).
    master.ClearPlaylist();
    QVERIFY(!item(master, "FilePrintPlaylist1")->isEnabled());
    QFile::remove(TAppPath::GetPath() + "planetheader.htm");
    QFile::remove(TAppPath::GetPath() + "brand.htm");
    c.FilePrintPlaylist1Click();
    // With no tracks, the preview still holds the caption row.
    QVERIFY(shown.contains("MP3 Track Title-"));
    QVERIFY(!shown.contains("Third"));
  }

  void webPagesAndLinksWindow() {
    resetHome();
    Tmaster master;
    TMasterCommands& c = *master.Commands;
    QList<QUrl> opened;
    c.OpenUrl = [&opened](const QUrl& url) { opened << url; };
    // Each of these six actions opens one page. Together with FlatButton8 that makes seven URLs,
    // in trigger order.
    for (const char* name : {"HelpOnlineAccess1", "HelpDiscussionGroups1", "HelpAvailableUpgrades1", "HelpKestravaontheWeb1",
                             "FeaturedArtistFeaturedMusician1", "FeaturedArtist1"})
      item(master, name)->trigger();
    c.FlatButton8->click();
    QCOMPARE(opened.size(), 7);
    for (const QUrl& url : opened) QVERIFY2(url.scheme() == "https" && !url.host().isEmpty(), qPrintable(url.toString()));
    QCOMPARE(opened[0].path(), "/qvhelp/");
    QCOMPARE(opened[1].path(), "/qvsupport/discussionboard.asp");
    QCOMPARE(opened[2].path(), "/quorvane/DownloadsX.html");
    // Downloads are served from a different host than help.
    QVERIFY(opened[2].host() != opened[0].host());
    // FlatButton8 opens the same upgrades page as HelpAvailableUpgrades1, which was the third
    // trigger.
    QCOMPARE(opened[6], opened[2]);
    // "Online Community" shows the links window, modeless.
    item(master, "HelpOnlineCommunity1")->trigger();
    // The links window belongs to the NetDirect1 component. It shows without blocking, so the test
    // continues while it is visible.
    TNetDialog* links = c.NetDirect1->Dialog();
    QVERIFY(links->isVisible());
    QCOMPARE(links->windowTitle(), "Kestrava- User Community");
    QVERIFY(c.NetDirect1->URL.endsWith("/netdirect.inf"));
    QVERIFY(!links->isModal());
    // Closed so that no window is left open when the slot ends.
    links->close();
  }

  void propertiesAboutToolWindowsAndRipper() {
    resetHome();
    const QString dir = qv::test::tempDir();
    // A 44.1 kHz stereo WAV of 5 s, encoded at 128 kbit/s. MakeMp3 returns an empty path when
    // encoding fails.
    const QString wav = qv::test::MakeWav(dir + "p.wav", 44100, 2, 5.0);
    const QString mp3 = qv::test::MakeMp3(dir + "p.mp3", wav, {"-b", "128"});
    QVERIFY(!mp3.isEmpty());
    // Row 0 is a real file and row 1 a path that does not exist.
    qv::playlist::SaveItemsToFile(Tmaster::AutosaveFileName(),
                                  {track("1. p", mp3, "0:05.000", "0"), track("2. gone", dir + "gone.mp3", "0:05.000", "1")});
    Tmaster master;
    TMasterCommands& c = *master.Commands;
    auto sheets = [&master] { return master.findChildren<TFilePropertiesDlg*>(); };
    // Two selected: nothing; a missing file: nothing; one existing file: its sheet.
    select(master, {0, 1});
    item(master, "selectedproperties")->trigger();
    select(master, {1});
    item(master, "FileProperties1")->trigger();
    QVERIFY(sheets().isEmpty());
    select(master, {0});
    item(master, "ViewSelectedFileProperties1")->trigger();
    QCOMPARE(sheets().size(), 1);
    TFilePropertiesDlg* sheet = sheets().first();
    QVERIFY(sheet->isVisible() && !sheet->isModal());
    QCOMPARE(sheet->Value("Name"), "p.mp3");
    // The size is shown as a locale-formatted byte count, so the expected text uses QLocale too.
    QVERIFY(sheet->Value("Size").contains(QLocale().toString(QFileInfo(mp3).size())));
    QCOMPARE(sheet->Value("Sampling rate"), "44100 Hz");
    QVERIFY(sheet->Value("Bit rate").startsWith("128"));
    QVERIFY(!sheet->Value("Modified").isEmpty());
    sheet->close();
    // Closing frees the sheet only once events are processed, so the test waits for it to
    // disappear.
    QTRY_VERIFY(sheets().isEmpty());

    // The about box: modeless, a new one each time, above its owner (not above every
    // window of the desktop); "&Ok" closes and frees it.
    item(master, "HelpAboutQV1")->trigger();
    item(master, "HelpAboutQV1")->trigger();
    const auto abouts = master.findChildren<Taboutx*>();
    QCOMPARE(abouts.size(), 2);
    QVERIFY(abouts[0]->isVisible() && !abouts[0]->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(abouts[0]->parentWidget(), &master);
    QCOMPARE(abouts[0]->size(), QSize(536, 283));
    QCOMPARE(abouts[0]->Version->text(), "VERSION- 2.7.0.0");
    QVERIFY(abouts[0]->Agreement->isReadOnly());
    for (Taboutx* about : abouts) {
      // The QPointer clears itself when the box is deleted, which shows that "Ok" frees it and
      // does not just hide it.
      QPointer<Taboutx> kept(about);
      about->Button1->click();
      QTRY_VERIFY(kept.isNull());
    }

    // The tool windows toggle.
    QWidget eq, meters;
    // These are stack widgets. The pointers are cleared below before the widgets go out of scope,
    // so the window is never left holding them.
    master.EqToolbar = &eq;
    master.ToolWindow973 = &meters;
    item(master, "View16BandEqualizer1")->trigger();
    QVERIFY(eq.isVisible());
    item(master, "View16BandEqualizer1")->trigger();
    QVERIFY(!eq.isVisible());
    item(master, "ViewDigitalMP3TimeMeters1")->trigger();
    QVERIFY(meters.isVisible());
    master.EqToolbar = master.ToolWindow973 = nullptr;

    // No sound settings on this desktop: a message.
    c.SoundSettingsProgram = [] { return QStringList(); };
    qv::test::dialogs().expectContaining("No sound settings");
    item(master, "FileMultimediaPropertiesCDAudio1")->trigger();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));

    // A program that notes its arguments when it runs.
    auto recorder = [&dir](const QString& name) {
      const QString program = dir + name, record = dir + name + "-args";
      // The script writes "argument count:arguments" to a .part file and then renames it. The
      // record therefore appears whole, and the polling reader never sees half a line. For
      // example, the single argument "sound" gives "1:sound\n", and no arguments give "0:\n".
      writeFile(program, ("#!/bin/sh\necho \"$#:$*\" > \"" + record + ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n").toUtf8());
      // The script needs execute permission to be started as a program.
      QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      return std::pair{program, record};
    };
    auto recorded = [](const QString& record) {
      QFile f(record);
      // Returns empty bytes while the record does not exist yet, so QTRY keeps polling until the
      // timeout.
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The desktop's sound settings start with their fixed arguments.
    const auto [settings, settingsRecord] = recorder("sound-settings");
    // The first element is the program and the rest are its arguments, so one argument is
    // expected.
    c.SoundSettingsProgram = [program = settings] { return QStringList{program, "sound"}; };
    item(master, "FileMultimediaPropertiesSystemAudio1")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(recorded(settingsRecord), QByteArray("1:sound\n"), 10000);

    // Printer setup: the print dialog on the program's printer.
    QPrinter* setUp = nullptr;
    c.PrinterSetupDialog1 = [&setUp](QPrinter& p) { setUp = &p; };
    item(master, "FilePrinterSetup1")->trigger();
    // The setup dialog is given the same QPrinter object that printing uses, not a copy.
    QCOMPARE(setUp, &c.Printer);

    // zendrel starts from the program's folder with no arguments, without waiting.
    const auto [ripper, record] = recorder("zendrel");
    // By default the ripper is looked up by name in the install folder.
    QVERIFY(c.RipperPath == TAppPath::InstallPath() + "zendrel");
    c.RipperPath = ripper;
    for (const char* how : {"menu", "button", "image button"}) {
      // Each entry point must make its own record, so a record left by an earlier run cannot
      // satisfy the check.
      QFile::remove(record);
      if (QByteArray(how) == "menu") item(master, "DigitalOptionsZendrelCDRipping1")->trigger();
      else if (QByteArray(how) == "button") c.FlatButton6->click();
      else c.ImageButton13xz->click();
      QTRY_COMPARE_WITH_TIMEOUT(recorded(record), QByteArray("0:\n"), 10000);
    }
    // A ripper that cannot start is not reported.
    c.RipperPath = dir + "missing-zendrel";
    // No dialog expectation is set here, and the slot ends after the trigger.
    item(master, "DigitalOptionsZendrelCDRipping1")->trigger();
  }

  void commandsThatNeedASelectionOrStopPlayback() {
    resetHome();
    writeThree();
    Tmaster master;
    int stops = 0, closes = 0;
    // Counts the window's stop and close-output calls in place of real playback.
    master.StopPlayback = [&stops] { ++stops; };
    master.CloseOutput = [&closes] { ++closes; };
    // Without a selection the ID3 command leaves the stop request alone.
    master.mainlist->selectionModel()->clear();
    // With nothing selected, EditID31 returns before it touches FStopRequested.
    item(master, "EditID31")->trigger();
    QVERIFY(!master.FStopRequested);
    select(master, {1});
    // Row 1's file does not exist, so the ID3 command reports it, but the stop request is still
    // set.
    qv::test::dialogs().expectContaining("Cannot open file");
    item(master, "DigitalOptionsID31")->trigger();
    QVERIFY(master.FStopRequested);
    // The tool windows are modal: each is noted and closed as soon as it shows.
    QStringList shown;
    QTimer closer;
    closer.setInterval(20);
    // Every 20 ms, records and closes whatever modal window is active, so the exec loops of the
    // tool windows return and the test goes on.
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        shown << w->metaObject()->className();
        w->close();
      }
    });
    closer.start();
    // "Digital Compile" stops the track that plays.
    master.FPlaying = true;
    // The listed files are not there, so the compiler says so.
    qv::test::dialogs().expectContaining("Cannot open file");
    // Playback was marked as playing, so Digital Compile stops it: FPlaying is cleared, and both
    // stop and close-output are called once.
    item(master, "DigitalCompile1")->trigger();
    QVERIFY(!master.FPlaying);
    QCOMPARE(stops, 1);
    QCOMPARE(closes, 1);
    // "XTransfer Files" stops playback only when a track plays.
    item(master, "DigitalOptionsXTransferFiles1")->trigger();
    // FPlaying is already false here, so this trigger makes no stop call.
    QCOMPARE(stops, 1);
    master.FPlaying = true;
    item(master, "DigitalOptionsXTransferFiles1")->trigger();
    QCOMPARE(stops, 2);
    // Both XTransfer triggers showed the file-transfer window, whether or not a track was playing.
    QCOMPARE(shown.count("Tfilexfer"), 2);
    // The MP3 explorer opens over the main window without waiting; it is kept, so the
    // next opening shows the same window.
    closer.stop();
    item(master, "FileExplorerInterface2")->trigger();
    Texplorerx* explorer = master.Mp3Explorer();
    QVERIFY(explorer->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    explorer->close();
    item(master, "FileExplorerInterface2")->trigger();
    // The second opening shows the same stored window; no new one is made.
    QCOMPARE(master.Mp3Explorer(), explorer);
    QVERIFY(explorer->isVisible());
    explorer->close();
  }
};

QV_QTEST_MAIN(MasterCommandsTest)
#include "master_commands_test.moc"
