// The main window's texts as a user meets them, through real clicks: file and folder names
// with "&" in menu items (recent playlists, banks, shared folders, "MP3 TrackINF") shown
// as written and opened from the path kept beside them; the status bar cleared with the
// list; what a missing browser, a full disk at the start and a links window without a
// kept list say; and the MP3 explorer's selection, status, tree keys and search history.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>

#include "app/export/netdirect.h"
#include "app/mainwindow/driveorder.h"
#include "app/mainwindow/master.h"
#include "app/mainwindow/mastercommands.h"
#include "app/mainwindow/masterplayer.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/media/playlistfile.h"
#include "app/tools/forms/explorer.h"
#include "engine/scsi/discovery.h"
#include "platform/aspi/aspi.h"
#include "platform/paths/apppath.h"
#include "platform/registry/registry.h"
#include "tests/app/mainwindow/master_home.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qtest_main.h"

namespace {

using qv::test::resetHome;
using qv::test::writeFile;

// A playlist file of `count` tracks (their files need not exist).
void writePlaylist(const QString& path, int count, const QString& name) {
  std::vector<TPlaylistItem> items;
  for (int i = 0; i < count; ++i) {
    TPlaylistItem item;
    item.Text = QStringLiteral("%1. %2").arg(i + 1).arg(name);
    item.ColumnText = {"0:01.000", "[notag]", QStringLiteral("/m/%1%2.mp3").arg(name).arg(i), "1000", QString::number(i), ""};
    items.push_back(item);
  }
  qv::playlist::SaveItemsToFile(path, items);
}

// Opens a menu of the bar with a click and clicks one of its items (in a submenu too).
void clickMenuItem(QMenuBar* bar, QMenu* menu, QAction* item, QMenu* submenu = nullptr) {
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  QTRY_VERIFY(menu->isVisible());
  QMenu* holder = menu;
  if (submenu) {
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(submenu->menuAction()).center());
    QTRY_VERIFY(submenu->isVisible());
    holder = submenu;
  }
  QVERIFY(item->isEnabled());
  QTest::mouseClick(holder, Qt::LeftButton, {}, holder->actionGeometry(item).center());
}

QMenu* barMenu(Tmaster& m, const char* name) { return m.MainMenu->findChild<QMenu*>(name); }

// What a menu item shows: its caption with the access-key marks taken out, "&&" as "&".
QString shown(const QAction* a) {
  QString out;
  const QString t = a->text();
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] == u'&') {
      if (i + 1 < t.size() && t[i + 1] == u'&') out += u'&';
      ++i;
      if (i < t.size() && t[i] != u'&') out += t[i];
      continue;
    }
    out += t[i];
  }
  return out;
}

QStringList captions(const TPlaylistModel& list) {
  QStringList out;
  for (const TPlaylistItem& item : list.Items()) out << item.Text;
  return out;
}

const QString kCause = QString::fromLocal8Bit(std::strerror(EFBIG));

// The MP3 explorer, opened from the File menu of a shown main window, on `folder`.
Texplorerx* openExplorer(Tmaster& m, const QString& folder) {
  m.show();
  if (!QTest::qWaitForWindowActive(&m)) return nullptr;
  clickMenuItem(m.MainMenu, barMenu(m, "File1"), m.findChild<QAction*>("FileExplorerInterface2"));
  Texplorerx* x = m.Mp3Explorer();
  if (!QTest::qWaitFor([x] { return x->isVisible(); }) || !QTest::qWaitForWindowActive(x)) return nullptr;
  x->OpenFolder(folder);
  return x;
}

}  // namespace

class MasterTextsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    Tmaster::SplashTime = 0;
    qputenv("QUORVANE_AUDIO_OUTPUT", "silent");
  }
  void init() { resetHome(); }
  void cleanup() { qv::test::dialogs().clear(); }

  // A playlist, a bank and a shared folder whose names hold "&" show them as written and
  // open what they name when clicked.
  void namesWithAmpersandsShowAsWritten() {
    const QString dir = qv::test::tempDir() + "R&B & Soul/";
    QDir().mkpath(dir);
    const QString list = dir + "Rock & Roll.ksv";
    writePlaylist(list, 3, "rock");
    const QString bank = dir + "&Bank &amp; two.ksv";
    writePlaylist(bank, 2, "bank");
    const QString shared = dir + "Shared & mine";
    QDir().mkpath(shared);
    QVERIFY(QFile::copy(qv::test::MakeMp3(qv::test::tempDir() + "one.mp3",
                                          qv::test::MakeWav(qv::test::tempDir() + "one.wav", 44100, 2, 0.3), {"-b", "128"}),
                        shared + "/one.mp3"));
    {
      qv::Registry reg(qv::Registry::Root::LocalMachine);
      QVERIFY(reg.OpenKey("\\Software\\Napster", true));
      reg.WriteString("CurrentUser", "kim");
      QVERIFY(reg.OpenKey("\\Software\\Napster\\kim\\Shared", true));
      reg.WriteString(shared, "");
    }
    Tmaster m;
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));

    // A recent playlist.
    m.OpenDialog4 = [list] { return std::pair<QString, int>{list, 1}; };
    m.FileOpenPlaylistFiles1Click();
    QCOMPARE(m.Playlist()->Count(), 3);
    QCOMPARE(m.mrulistMenu->actions().size(), 1);
    QAction* recent = m.mrulistMenu->actions().first();
    QCOMPARE(shown(recent), list);
    QCOMPARE(recent->data().toString(), list);
    m.ClearPlaylist();
    clickMenuItem(m.MainMenu, barMenu(m, "File1"), recent, m.mrulistMenu);
    QTRY_COMPARE(m.Playlist()->Count(), 3);
    QVERIFY(captions(*m.Playlist()).first().startsWith("1. rock"));

    // A bank.
    m.ShowAssignWindow();
    m.AssignButtons[1]->click();
    m.AHMFileLookup2->setText(bank);
    m.AHMFileLookup2Change(bank);
    m.ToolWindow972->close();
    QCOMPARE(shown(m.FavoritesBanks[1]), bank);
    clickMenuItem(m.MainMenu, barMenu(m, "Favorites2"), m.FavoritesBanks[1]);
    QTRY_COMPARE(m.Playlist()->Count(), 2);
    QVERIFY(captions(*m.Playlist()).first().startsWith("1. bank"));

    // A shared folder: its item imports the folder it names.
    m.FillNapsterMenu();
    QCOMPARE(shown(m.NapsterItems[0]), shared);
    m.ClearPlaylist();
    clickMenuItem(m.MainMenu, m.Napster1, m.NapsterItems[0]);
    QTRY_COMPARE(m.Playlist()->Count(), 1);
    QCOMPARE(m.Playlist()->Item(0).Column(kColPath), shared + "/one.mp3");
    QVERIFY(m.isVisible() && m.isEnabled());
  }

  // The playing file's name heads "MP3 TrackINF" as written, no letter underlined.
  void trackInfoTitleShowsTheFileName() {
    const QString dir = qv::test::tempDir();
    const QString mp3 = qv::test::MakeMp3(dir + "Bold &amp; x.mp3", qv::test::MakeWav(dir + "b.wav", 44100, 2, 2.0), {"-b", "128"});
    QVERIFY(!mp3.isEmpty());
    Tmaster m;
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    m.ListBox2 = {mp3};
    m.ImportListedFiles();
    // A double click on the track plays it and heads the menu with its name.
    const QPoint row = m.mainlist->visualRect(m.Playlist()->index(0, 0)).center();
    QTest::mouseClick(m.mainlist->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(m.mainlist->viewport(), Qt::LeftButton, {}, row);
    QTRY_COMPARE(shown(m.PlayerControls->TrackInf[0]), QString("[Bold &amp; x.mp3]"));
    QTest::mouseClick(m.PlayerControls->DFWImageButton14, Qt::LeftButton);
  }

  // A track named in the status bar goes with the list: "Delete All Files" clears it, and
  // a new list does not bring it back.
  void statusBarGoesWithTheList() {
    writePlaylist(Tmaster::AutosaveFileName(), 3, "old");
    Tmaster m;
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    QCOMPARE(m.Playlist()->Count(), 3);
    QLabel* status = m.PlayerControls->StatusPanel1;
    // Pointing at a row names its track.
    m.mainlist->setMouseTracking(true);
    const QRect row = m.mainlist->visualRect(m.Playlist()->index(1, 0));
    QTest::mouseMove(m.mainlist->viewport(), row.center());
    emit m.mainlist->entered(m.Playlist()->index(1, 0));
    QVERIFY2(status->text().contains("old"), qPrintable(status->text()));
    clickMenuItem(m.MainMenu, barMenu(m, "File1"), m.FileDeleteAllFiles1);
    QTRY_COMPARE(m.Playlist()->Count(), 0);
    QCOMPARE(status->text(), QString());
    const QString list = qv::test::tempDir() + "new.ksv";
    writePlaylist(list, 2, "new");
    m.OpenDialog4 = [list] { return std::pair<QString, int>{list, 1}; };
    m.FileOpenPlaylistFiles1Click();
    QCOMPARE(m.Playlist()->Count(), 2);
    QCOMPARE(status->text(), QString());
  }

  // Without a browser (the headless platform has none), the web pages and the HTML export
  // say the page could not be opened, and the export where its file is.
  void pagesWithoutABrowserSaySo() {
    writePlaylist(Tmaster::AutosaveFileName(), 2, "page");
    Tmaster m;
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    const struct {
      const char* menu;
      const char* item;
      QString part;
    } cases[] = {
        {"Help1", "HelpOnlineAccess1", "/qvhelp/"},
        {"Help1", "HelpAvailableUpgrades1", "DownloadsX.html"},
        {"Export2", "ExportKSVExporttoHTML1", "It is saved as " + QDir::toNativeSeparators(TMasterCommands::HtmlExportFileName())},
    };
    for (const auto& c : cases) {
      qv::test::dialogs().clear();
      qv::test::dialogs().expectContaining("The page could not be opened");
      clickMenuItem(m.MainMenu, barMenu(m, c.menu), m.findChild<QAction*>(c.item));
      QTRY_COMPARE(qv::test::dialogs().pending(), size_t(0));
      QVERIFY2(qv::test::dialogs().shownTexts().last().contains(c.part), qPrintable(qv::test::dialogs().shownTexts().last()));
    }
    QVERIFY(QFile::exists(TMasterCommands::HtmlExportFileName()));
    QVERIFY(m.isVisible() && m.isEnabled());
    QCOMPARE(m.Playlist()->Count(), 2);
  }

  // "Kestrava- User Community" opens on the kept list, or says there is none yet.
  void linksWindowSaysWhatItHas() {
    Tmaster m;
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    QFile::remove(TAppPath::GetPath() + "netdirect.inf");
    QAction* community = m.findChild<QAction*>("HelpOnlineCommunity1");
    clickMenuItem(m.MainMenu, barMenu(m, "Help1"), community);
    TNetDialog* d = m.Commands->NetDirect1->Dialog();
    QTRY_VERIFY(d->isVisible());
    QCOMPARE(d->StatusBar->currentMessage(), TNetDialog::NoListText());
    d->close();
    writeFile(TAppPath::GetPath() + "netdirect.inf", "item0=Tools\r\nsubitem0-0=Home|https://www.example.org/\r\n");
    clickMenuItem(m.MainMenu, barMenu(m, "Help1"), community);
    QTRY_VERIFY(d->isVisible());
    QCOMPARE(d->StatusBar->currentMessage(), TNetDialog::KeptListText());
    QCOMPARE(d->tvDirect->topLevelItemCount(), 1);
    QCOMPARE(d->tvDirect->topLevelItem(0)->child(0)->text(0), QString("Home"));
    d->close();
    QVERIFY(m.isVisible() && m.isEnabled());
  }

  // A start on a full disk names the drive order file and the system's reason.
  void fullDiskAtTheStartSaysWhy() {
    qv::aspi::AspiBus::close();
    qputenv("QUORVANE_VIRTUAL_RECORDER", (qv::test::tempDir() + "vr").toLocal8Bit());
    InitializeASPI();
    qunsetenv("QUORVANE_VIRTUAL_RECORDER");
    QVERIFY(ReaderList.Count() >= 1);
    { Tmaster first; }  // the theme track and the settings of a first start
    qv::test::dialogs().clear();
    {
      qv::test::FileSizeLimit full(8);
      qv::test::dialogs().expectContaining(kCause);
      Tmaster m;
      QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    }
    const QString said = qv::test::dialogs().shownTexts().first();
    QVERIFY2(said.contains("Cause: Cannot write \"" + DriveOrderFileName() + "\": " + kCause), qPrintable(said));
    FinalizeASPI();
  }

  // The MP3 explorer from the File menu: a range past seventy files is trimmed and the
  // status and description show what stays selected.
  void explorerShowsWhatIsSelected() {
    const QString dir = qv::test::tempDir() + "eighty/";
    QDir().mkpath(dir);
    for (int i = 1; i <= 80; ++i) writeFile(dir + QStringLiteral("f%1.mp3").arg(i, 2, 10, QChar('0')), "");
    Tmaster m;
    Texplorerx* x = openExplorer(m, dir);
    QVERIFY(x);
    QTRY_COMPARE(x->PTShellList1->model()->rowCount(x->PTShellList1->rootIndex()), 80);
    // The folder model sorts its rows after it has listed them: wait for the order a user
    // sees, or "the last rows" of a range would be other files.
    const auto nameAt = [x](int row) {
      return x->PTShellList1->model()->index(row, 0, x->PTShellList1->rootIndex()).data().toString();
    };
    QTRY_VERIFY(nameAt(0) == "f01.mp3" && nameAt(79) == "f80.mp3");
    const QModelIndex first = x->PTShellList1->model()->index(0, 0, x->PTShellList1->rootIndex());
    QTest::mouseClick(x->PTShellList1->viewport(), Qt::LeftButton, {}, x->PTShellList1->visualRect(first).center());
    QCOMPARE(x->Label12->text(), QString("Selected-1"));
    QTest::keyClick(x->PTShellList1, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(x->PTShellList1->selectionModel()->selectedRows().size(), 70);
    QCOMPARE(x->Label12->text(), QString("Selected-70"));
    QCOMPARE(x->StatusPanel[1]->text(), QString("Selection File Range-70"));
    QCOMPARE(x->Filenamex->text(), QString("MP3 File-f70.mp3"));
    x->close();
  }

  // Moving through the folder tree by keys takes the list and the status along.
  void explorerListFollowsTheTreeByKeys() {
    const QString base = qv::test::tempDir() + "tree/";
    QDir().mkpath(base + "a");
    QDir().mkpath(base + "b");
    writeFile(base + "b/in-b.mp3", "");
    Tmaster m;
    Texplorerx* x = openExplorer(m, base + "a");
    QVERIFY(x);
    auto* folders = static_cast<QFileSystemModel*>(x->PTShellTree1->model());
    QTRY_COMPARE(folders->rowCount(folders->index(QDir::cleanPath(base))), 2);
    x->PTShellTree1->setFocus();
    QTRY_VERIFY(x->PTShellTree1->hasFocus());
    QCOMPARE(folders->filePath(x->PTShellTree1->currentIndex()), QDir::cleanPath(base + "a"));
    QTest::keyClick(x->PTShellTree1, Qt::Key_Down);
    QCOMPARE(folders->filePath(x->PTShellTree1->currentIndex()), QDir::cleanPath(base + "b"));
    QCOMPARE(x->CurrentFolder(), QDir::cleanPath(base + "b"));
    QCOMPARE(x->StatusPanel[1]->text(), QDir::toNativeSeparators(QDir::cleanPath(base + "b")));
    QTRY_COMPARE(x->PTShellList1->model()->rowCount(x->PTShellList1->rootIndex()), 1);
    x->close();
  }

  // A capped search's long status gives way: the file list keeps its width. The search
  // box offers its history without replacing what was typed.
  void explorerSearchKeepsTheListAndTheTypedText() {
    const QString dir = qv::test::tempDir() + "search/";
    QDir().mkpath(dir);
    writeFile(dir + "big.mp3", QByteArray(2 * 1024 * 1024, 'e') + "artist1");
    Tmaster m;
    Texplorerx* x = openExplorer(m, dir);
    QVERIFY(x);
    if (x->ExplorerPopup1->isHidden()) QTest::mouseClick(x->ExplorerButton1, Qt::LeftButton);
    QVERIFY(x->ExplorerPopup1->isVisible());
    QTRY_VERIFY(x->PTShellList1->width() > 0);
    const int listWidth = x->PTShellList1->width();
    x->searchfield->setEditText("e");
    QTest::mouseClick(x->KamButton1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(x->KamButton1->isEnabled(), 30000);
    QVERIFY(x->Stausscore1->text().startsWith("File Search stopped"));
    QCoreApplication::processEvents();
    QCOMPARE(x->PTShellList1->width(), listWidth);

    // "artist1" is in the history; typing "a" searches "a".
    x->searchfield->setEditText("artist1");
    QTest::mouseClick(x->KamButton1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(x->KamButton1->isEnabled(), 30000);
    QVERIFY(x->searchfield->findText("artist1") >= 0);
    x->searchfield->lineEdit()->clear();
    x->searchfield->setFocus();
    QTest::keyClicks(x->searchfield->lineEdit(), "a");
    QCOMPARE(x->searchfield->lineEdit()->text(), QString("a"));
    QCOMPARE(x->searchfield->currentText(), QString("a"));
    if (QWidget* popup = x->searchfield->completer()->popup(); popup && popup->isVisible()) QTest::keyClick(popup, Qt::Key_Escape);
    QCOMPARE(x->searchfield->currentText(), QString("a"));
    QCOMPARE(x->PTShellList1->width(), listWidth);
    x->close();
    QVERIFY(m.isVisible() && m.isEnabled());
  }
};

QV_QTEST_MAIN(MasterTextsTest)
#include "master_texts_test.moc"
