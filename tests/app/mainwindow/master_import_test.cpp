// The main window's imports over MP3 files made by lame for the test (the folder import,
// the listed paths of the MP3 explorer, M3U and PLS playlists and the shared-folder menu),
// its playlist loads, banks and recent playlists, and its settings grid.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include "app/mainwindow/master.h"
#include "app/mainwindow/recentfiles.h"
#include "app/mainwindow/settingsrows.h"
#include "app/media/playlistfile.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "platform/paths/apppath.h"
#include "platform/registry/registry.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/qtest_main.h"

namespace {

struct Kind {
  const char* name;
  int rate, channels;
  double seconds;
  QStringList lame;
};

// One file of every kind an import meets; lengths are whole milliseconds.
const Kind kKinds[] = {
    {"cbr.mp3", 44100, 2, 1.0, {"--cbr", "-b", "128"}},
    {"vbr.mp3", 44100, 2, 1.5, {"-V", "4"}},
    {"tagged.mp3", 44100, 2, 0.5, {"--cbr", "-b", "128", "--ta", "Band", "--tt", "Song"}},
    {"id3v2.mp3", 44100, 2, 0.5, {"--cbr", "-b", "128", "--id3v2-only", "--ta", "Band"}},
    {"mpeg2.mp3", 22050, 1, 1.5, {"-V", "4", "-m", "m"}},
    {"mpeg25.mp3", 8000, 1, 1.0, {"--cbr", "-b", "24", "-m", "m"}},
    {"mono.mp3", 44100, 1, 1.0, {"--cbr", "-b", "64", "-m", "m"}},
};
constexpr int64_t kKindsTotalMs = 1000 + 1500 + 500 + 500 + 1500 + 1000 + 1000;

// Every test's folders, made once per run.
QString base() {
  static const QString dir = qv::test::tempDir();
  return dir;
}
QString fixtures() { return base() + "mp3/"; }

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A folder with every kind, one in capitals, a WAV, a text and an empty file named ".mp3"
// and a sub-folder named like an MP3.
QString makeFolder(const QString& name) {
  const QString dir = base() + name + "/";
  QDir().mkpath(dir + "d.mp3");
  for (const Kind& k : kKinds) QFile::copy(fixtures() + k.name, dir + k.name);
  QFile::copy(fixtures() + "cbr.mp3", dir + "UPPER.MP3");
  QFile::copy(fixtures() + "tone.wav", dir + "c.wav");
  writeFile(dir + "text.mp3", QByteArray(5000, 'x'));
  writeFile(dir + "empty.mp3", QByteArray());
  return dir;
}

TPlaylistItem track(const QString& path, int64_t ms, int id) {
  TPlaylistItem item;
  item.Text = "stored " + QString::number(id);
  item.ColumnText = {"t", "[notag]", path, QString::number(ms), QString::number(id), QString()};
  return item;
}

// A playlist file of three tracks whose files exist.
QString threeTracks(const QString& name) {
  const QString dir = base() + name + "/";
  QDir().mkpath(dir);
  std::vector<TPlaylistItem> items;
  const int64_t lengths[] = {60000, 120000, 180000};
  for (int i = 0; i < 3; ++i) {
    const QString path = dir + QString("t%1.mp3").arg(i);
    QFile::copy(fixtures() + "cbr.mp3", path);
    items.push_back(track(path, lengths[i], i));
  }
  qv::playlist::SaveItemsToFile(dir + "list.ksv", items);
  return dir + "list.ksv";
}

QStringList captions(const TPlaylistModel& list) {
  QStringList out;
  for (const TPlaylistItem& item : list.Items()) out << item.Text;
  return out;
}

}  // namespace

class MasterImportTest : public QObject {
  Q_OBJECT
  std::unique_ptr<Tmaster> w;

  void check(bool restored = true) {
    if (!restored) return;
    // Whatever the road: lock, hourglass and busy flag are given back.
    QVERIFY(!Busy);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(w->mainlist->updatesEnabled());
  }

 private slots:
  void initTestCase() {
    Tmaster::SplashTime = 0;
    QDir().mkpath(fixtures());
    QVERIFY(!qv::test::MakeWav(fixtures() + "tone.wav", 44100, 2, 0.2).isEmpty());
    for (const Kind& k : kKinds) {
      const QString wav = qv::test::MakeWav(fixtures() + k.name + ".wav", k.rate, k.channels, k.seconds);
      QVERIFY(!qv::test::MakeMp3(fixtures() + k.name, wav, k.lame).isEmpty());
      QFile::remove(wav);
    }
    QFile marker(Tmaster::FirstRunFileName());
    QVERIFY(marker.open(QIODevice::WriteOnly));
  }

  void init() {
    QFile::remove(Tmaster::AutosaveFileName());
    QFile::remove(TAppPath::GetPath() + "registry.ini");
    QFile::remove(Tmaster::SettingsFileName());
    BankToAssign = 0;
    w = std::make_unique<Tmaster>();
    qv::test::dialogs().clear();
  }
  void cleanup() {
    w->SaveSettingsOnClose = false;
    w.reset();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
  }

  // Every kind of MP3 is imported whatever the case of its extension; what is not MP3
  // audio is skipped and named once at the end, a pipe with an MP3 name for what it is,
  // unopened.
  void folderImport() {
    const QString dir = makeFolder("folder");
    qv::test::FifoWatch pipe(dir + "pipe.mp3");
    QVERIFY(pipe.Made());
    w->LMDBrowseDlg1 = [dir] { return dir; };
    qv::test::dialogs().expectContaining("These files were not imported");
    w->FileMP3DirectFolder1Click();
    QCOMPARE(FolderImportMode, 0);
    QStringList names = captions(*w->Playlist());
    QCOMPARE(names.size(), int(std::size(kKinds)) + 1);
    for (int i = 0; i < names.size(); ++i) QVERIFY2(names[i].startsWith(QString::number(i + 1) + ". "), qPrintable(names[i]));
    QVERIFY(names.join(',').contains("UPPER"));
    QCOMPARE(w->FTotalTimeMs, kKindsTotalMs + 1000);
    QCOMPARE(w->Playlist()->SumLengths(), w->FTotalTimeMs);
    QCOMPARE(w->Label3->text(), QString("Total Tracks: %1").arg(names.size()));
    const QString box = qv::test::dialogs().shownTexts().join('\n');
    QVERIFY(box.contains(dir + "text.mp3"));
    QVERIFY(box.contains(dir + "empty.mp3"));
    QVERIFY2(box.contains(dir + "pipe.mp3 is a named pipe (FIFO), not a regular file"), qPrintable(box));
    QCOMPARE(pipe.Opened(), 0);
    QVERIFY(!box.contains("c.wav"));
    for (const TPlaylistItem& item : w->Playlist()->Items()) {
      if (item.Column(kColPath).endsWith("/tagged.mp3")) QCOMPARE(item.Column(kColArtist), QString("Band"));
      if (item.Column(kColPath).endsWith("/cbr.mp3")) QCOMPARE(item.Column(kColArtist), QString("[notag]"));
    }
    check();
  }

  // The shared-folder menu reads the registry without creating keys and imports the
  // folder of the chosen item.
  void sharedFolderMenu() {
    w->FillNapsterMenu();
    QVERIFY(!QFile::exists(TAppPath::GetPath() + "registry.ini"));
    for (QAction* a : w->NapsterItems) {
      QCOMPARE(a->text(), QString(">Empty"));
      QVERIFY(!a->isEnabled());
    }
    const QString dir = base() + "shared/";
    QDir().mkpath(dir);
    QFile::copy(fixtures() + "cbr.mp3", dir + "one.mp3");
    {
      qv::Registry reg(qv::Registry::Root::LocalMachine);
      QVERIFY(reg.OpenKey("\\Software\\Napster", true));
      reg.WriteString("CurrentUser", "kim");
      QVERIFY(reg.OpenKey("\\Software\\Napster\\kim\\Shared", true));
      reg.WriteString(dir, "");
      reg.WriteString("/elsewhere", "");
    }
    const QByteArray before = qv::test::ReadAll(TAppPath::GetPath() + "registry.ini");
    w->FillNapsterMenu();
    QCOMPARE(qv::test::ReadAll(TAppPath::GetPath() + "registry.ini"), before);
    QCOMPARE(w->NapsterItems[0]->text(), dir);
    QCOMPARE(w->NapsterItems[1]->text(), QString("/elsewhere"));
    QVERIFY(w->NapsterItems[1]->isEnabled());
    QVERIFY(!w->NapsterItems[2]->isEnabled());
    w->NapsterItems[0]->trigger();
    QCOMPARE(FolderImportMode, 0);
    QCOMPARE(captions(*w->Playlist()), QStringList{"1. one"});
    // A folder that is gone reports and adds nothing.
    qv::test::dialogs().expectContaining("The following file is corrupt-/elsewhere--");
    w->NapsterItems[1]->trigger();
    QCOMPARE(w->Playlist()->Count(), 1);
    check();
  }

  // The explorer's paths append after the list; a missing file is named, not fatal.
  void listedFiles() {
    w->ListBox2 = {fixtures() + "cbr.mp3", fixtures() + "vbr.mp3"};
    w->ImportListedFiles();
    QCOMPARE(qv::test::dialogs().shown().size(), size_t(0));
    w->ListBox2 = {fixtures() + "mono.mp3", fixtures() + "gone.mp3", fixtures() + "mpeg2.mp3", fixtures() + "id3v2.mp3"};
    qv::test::dialogs().expectContaining(fixtures() + "gone.mp3");
    w->ImportListedFiles();
    QCOMPARE(captions(*w->Playlist()), (QStringList{"1. cbr", "2. vbr", "3. mono", "4. mpeg2", "5. id3v2"}));
    QCOMPARE(w->Playlist()->Item(4).Column(kColId), QString("4"));
    QCOMPARE(w->FTotalTimeMs, 1000 + 1500 + 1000 + 1500 + 500);
    QVERIFY(w->FImporting);
    check();
  }

  void m3uAndPls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("unsupported");
    QTest::addColumn<bool>("skipped");
    const QByteArray abs = fixtures().toUtf8();
    QTest::newRow("M3U CRLF") << "a.m3u" << QByteArray("#EXTM3U\r\n#EXTINF:123,Song\r\n" + abs + "vbr.mp3\r\n")
                              << QStringList{"1. vbr"} << qint64(1500) << 0 << false;
    QTest::newRow("M3U LF relative, missing") << "b.m3u"
                                              << QByteArray("#EXTM3U\n#EXTINF:1,A\nmp3\\mono.mp3\n#EXTINF:2,B\ngone.mp3\n"
                                                            "#EXTINF:3,C\n" + abs + "mpeg25.mp3\n")
                                              << QStringList{"1. mono", "2. mpeg25"} << qint64(2000) << 0 << true;
    QTest::newRow("M3U CR") << "c.m3u" << QByteArray("#EXTM3U\r#EXTINF:1,A\r" + abs + "cbr.mp3\r") << QStringList{"1. cbr"}
                            << qint64(1000) << 0 << false;
    QTest::newRow("M3U bare paths") << "d.m3u" << QByteArray(abs + "cbr.mp3\n" + abs + "vbr.mp3\n") << QStringList{} << qint64(0)
                                    << 2 << false;
    QTest::newRow("PLS") << "e.pls"
                         << QByteArray("[playlist]\nFile1=" + abs + "cbr.mp3\nTitle1=My File\nLength1=10\nFile2=mp3/mpeg2.mp3\n"
                                       "File3=" + abs + "text.mp3\nNumberOfEntries=3\n")
                         << QStringList{"1. cbr", "2. mpeg2"} << qint64(2500) << 0 << true;
    // An entry opening with ":" is a file beside the playlist like any other relative one.
    QTest::newRow("M3U colon entry") << "f.m3u" << QByteArray("#EXTM3U\n#EXTINF:1,A\n:colon.mp3\n") << QStringList{"1. :colon"}
                                     << qint64(1000) << 0 << false;
    QTest::newRow("PLS colon entry") << "g.pls" << QByteArray("[playlist]\nFile1=:colon.mp3\nNumberOfEntries=1\n")
                                     << QStringList{"1. :colon"} << qint64(1000) << 0 << false;
  }
  // M3U and PLS playlists replace the list; their entries' own lengths count.
  void m3uAndPls() {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, captions);
    QFETCH(qint64, total);
    QFETCH(int, unsupported);
    QFETCH(bool, skipped);
    writeFile(fixtures() + "text.mp3", "not audio");
    if (!QFile::exists(base() + ":colon.mp3")) QVERIFY(QFile::copy(fixtures() + "cbr.mp3", base() + ":colon.mp3"));
    w->ListBox2 = {fixtures() + "tagged.mp3"};
    w->ImportListedFiles();
    const QString list = base() + name;
    writeFile(list, text);
    for (int i = 0; i < unsupported; ++i)
      qv::test::dialogs().expect(
          "Kestrava does not support this M3U file-please update this file with a newer version of WinAmp");
    if (skipped) qv::test::dialogs().expectContaining("These files were not imported");
    if (name.endsWith(".pls")) w->ReadPLSPlaylist(list);
    else w->ReadM3UPlaylist(list);
    QCOMPARE(::captions(*w->Playlist()), captions);
    QCOMPARE(w->FTotalTimeMs, total);
    check();
  }

  // A playlist that cannot be read says so and leaves the list as it was.
  void unreadablePlaylist() {
    w->ListBox2 = {fixtures() + "cbr.mp3"};
    w->ImportListedFiles();
    qv::test::dialogs().expect("Invalid Audio Format Header-Unable to process request\n\n" + base() +
                               "none.m3u does not exist.");
    w->ReadM3UPlaylist(base() + "none.m3u");
    QCOMPARE(w->Playlist()->Count(), 1);
    QCOMPARE(w->FTotalTimeMs, 1000);
    check();
  }

  // File > Open Playlist Files (Ctrl+F in the shown main window) on a named pipe, a link
  // to one, a device and a folder, with each filter of the dialog: a box says what stands
  // there, no box waits for anything, the pipe is never opened (its watch would have had
  // to release the window), and the playlist, its total and the recent list stay as they
  // were, the main window enabled. A listed pipe is named among the files not imported.
  void openCommandRefusesWhatIsNotAFile() {
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->ListBox2 = {fixtures() + "cbr.mp3", fixtures() + "vbr.mp3"};
    w->ImportListedFiles();
    const QStringList before = captions(*w->Playlist());
    const QStringList recent = w->RecentFiles().Entries();
    const int64_t total = w->FTotalTimeMs;
    const QString dir = base() + "things/";
    QDir().mkpath(dir + "folder.ksv");
    qv::test::FifoWatch pipe(dir + "pipe");
    QVERIFY(pipe.Made());
    QVERIFY(QFile::link(dir + "pipe", dir + "link.m3u"));
    const QString fifo = "is a named pipe (FIFO), not a regular file.";
    const QString playlistBox = "Cannot open file \"%1\". It %2";
    const QString foreignBox = "Invalid Audio Format Header-Unable to process request\n\n%1 %2";
    const struct {
      QString path;
      int filter;  // 1 playlist, 2 M3U, 3 PLS
      QString box;
    } cases[] = {
        {dir + "pipe", 1, playlistBox.arg(dir + "pipe", fifo)},
        {dir + "pipe", 2, foreignBox.arg(dir + "pipe", fifo)},
        {dir + "link.m3u", 1, foreignBox.arg(dir + "link.m3u", fifo)},
        {"/dev/zero", 3, foreignBox.arg("/dev/zero", "is a device, not a regular file.")},
        {"/dev/zero", 1, playlistBox.arg("/dev/zero", "is a device, not a regular file.")},
        {dir + "folder.ksv", 1, playlistBox.arg(dir + "folder.ksv", "is a folder, not a file.")},
    };
    for (const auto& c : cases) {
      const QString chosen = c.path;
      const int filter = c.filter;
      w->OpenDialog4 = [chosen, filter] { return std::pair<QString, int>{chosen, filter}; };
      qv::test::dialogs().clear();
      qv::test::dialogs().expect(c.box);
      QTest::keyClick(w->mainlist, Qt::Key_F, Qt::ControlModifier);
      QCOMPARE(qv::test::dialogs().pending(), size_t(0));
      QCOMPARE(qv::test::dialogs().shown().size(), size_t(1));
      QCOMPARE(captions(*w->Playlist()), before);
      QCOMPARE(w->FTotalTimeMs, total);
      QCOMPARE(w->RecentFiles().Entries(), recent);
      QVERIFY(w->isVisible() && w->isEnabled());
      check();
    }
    // Listed by the MP3 explorer: skipped, and named for what it is.
    qv::test::dialogs().clear();
    qv::test::dialogs().expectContaining(dir + "pipe " + fifo.chopped(1));
    w->ListBox2 = {dir + "pipe", fixtures() + "mono.mp3"};
    w->ImportListedFiles();
    QCOMPARE(captions(*w->Playlist()), before + QStringList{"3. mono"});
    QCOMPARE(pipe.Opened(), 0);
    QVERIFY(w->isVisible() && w->isEnabled());
    check();
  }

  // The open command counts the stored lengths of the tracks whose files exist.
  void openCommandRecount() {
    const QString list = threeTracks("open");
    w->OpenDialog4 = [list] { return std::pair<QString, int>{list, 1}; };
    w->FileOpenPlaylistFiles1Click();
    QCOMPARE(w->FTotalTimeMs, 360000);
    QCOMPARE(w->Label3->text(), QString("Total Tracks: 3"));
    QCOMPARE(captions(*w->Playlist()), (QStringList{"1. t0", "2. t1", "3. t2"}));
    QFile::remove(QFileInfo(list).path() + "/t1.mp3");
    w->FileOpenPlaylistFiles1Click();
    QCOMPARE(w->Playlist()->Count(), 3);
    QCOMPARE(w->FTotalTimeMs, 240000);
    QCOMPARE(w->RecentFiles().Entries(), QStringList{list});
    const QString empty = base() + "empty.ksv";
    qv::playlist::SaveItemsToFile(empty, {});
    w->OpenDialog4 = [empty] { return std::pair<QString, int>{empty, 1}; };
    w->FileOpenPlaylistFiles1Click();
    QCOMPARE(w->Playlist()->Count(), 0);
    QCOMPARE(w->FTotalTimeMs, 0);
    QCOMPARE(w->Label3->text(), QString("Total Tracks: 0"));
    // Cancelled: nothing happens.
    w->OpenDialog4 = [] { return std::pair<QString, int>{}; };
    w->FileOpenPlaylistFiles1Click();
    QCOMPARE(w->RecentFiles().Entries(), (QStringList{empty, list}));
    QCOMPARE(qv::test::dialogs().shown().size(), size_t(0));
  }

  // A track left out of the total at load (its file is missing) is not taken off again
  // when it is deleted; the other tracks' deletes still count.
  void deletingAnUncountedTrackKeepsTheTotal() {
    const QString list = threeTracks("uncounted");
    QFile::remove(QFileInfo(list).path() + "/t1.mp3");
    w->OpenDialog4 = [list] { return std::pair<QString, int>{list, 1}; };
    w->FileOpenPlaylistFiles1Click();
    QCOMPARE(w->FTotalTimeMs, 240000);
    const struct {
      int row;
      int64_t total;
      const char* shown;
    } deletes[] = {{1, 240000, "4:00.000"}, {1, 60000, "1:00.000"}, {0, 0, "0:00.000"}};
    for (const auto& d : deletes) {
      w->mainlist->selectionModel()->select(w->Playlist()->index(d.row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      w->DeleteSelectedTracks();
      QCOMPARE(w->FTotalTimeMs, d.total);
      QVERIFY2(w->Label4->text().endsWith(QLatin1String(d.shown)), qPrintable(w->Label4->text()));
    }
    QCOMPARE(w->Playlist()->Count(), 0);
    check();
  }

  // A burn request measures the disc from every track, but leaves the kept total (which
  // counts only the tracks found at load) and its display as they were.
  void burnRequestKeepsTheShownTotal() {
    const QString dir = base() + "burntotal/";
    QDir().mkpath(dir);
    std::vector<TPlaylistItem> items;
    const int64_t lengths[] = {1000000, 4000000, 500000};
    for (int i = 0; i < 3; ++i) {
      const QString path = dir + QString("t%1.mp3").arg(i);
      if (i != 1) QFile::copy(fixtures() + "cbr.mp3", path);
      items.push_back(track(path, lengths[i], i));
    }
    qv::playlist::SaveItemsToFile(dir + "list.ksv", items);
    w->OpenDialog4 = [dir] { return std::pair<QString, int>{dir + "list.ksv", 1}; };
    w->FileOpenPlaylistFiles1Click();
    QCOMPARE(w->FTotalTimeMs, 1500000);
    const QString shown = w->Label4->text();
    // 5,500,000 ms on the disc: over both capacities; OK ends the request.
    qv::test::dialogs().expectContaining("over the Max CD-R time");
    w->FlatButton4Click();
    QCOMPARE(w->FTotalTimeMs, 1500000);
    QCOMPARE(w->Label4->text(), shown);
    check();
  }

  // A file that cannot be read says why and the list stays as it was.
  void failedLoadKeepsTheList() {
    w->ListBox2 = {fixtures() + "cbr.mp3"};
    w->ImportListedFiles();
    const QString bad = base() + "bad.ksv";
    writeFile(bad, "not a playlist");
    for (const QString& file : {bad, base() + "gone.ksv"}) {
      qv::test::dialogs().expectContaining("");
      w->mrulistClick(file);
      QCOMPARE(captions(*w->Playlist()), QStringList{"1. cbr"});
      QCOMPARE(w->FTotalTimeMs, 1000);
    }
  }

  // M3U through the open command stops the playing track first.
  void openM3UStopsPlayback() {
    int stops = 0;
    w->StopPlayback = [&stops] { ++stops; };
    w->FPlaying = true;
    const QString list = base() + "play.m3u";
    writeFile(list, "#EXTM3U\n#EXTINF:1,A\n" + (fixtures() + "mono.mp3").toUtf8() + "\n");
    w->OpenDialog4 = [list] { return std::pair<QString, int>{list, 2}; };
    w->FileOpenPlaylistFiles1Click();
    QVERIFY(!w->FPlaying);
    QCOMPARE(stops, 1);
    QCOMPARE(captions(*w->Playlist()), QStringList{"1. mono"});
    QVERIFY(w->RecentFiles().Entries().isEmpty());
  }

  // Assigning banks, loading them, and keeping them and the recent list across a restart.
  void banks() {
    const QString list = threeTracks("bank");
    w->ShowAssignWindow();
    QVERIFY(w->ToolWindow972->isVisible());
    // A key in the field before a file is chosen stores nothing.
    w->AssignButtons[0]->click();
    QCOMPARE(w->faderx->text(), QString("Ready for Bank 1 data"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(w->AHMFileLookup2, &key);
    QVERIFY(w->playlistx[0].isEmpty());
    w->AssignButtons[2]->click();
    w->AHMFileLookup2->setText(list);
    w->AHMFileLookup2Change(list);
    QCOMPARE(w->playlistx[2], list);
    QCOMPARE(w->faderx->text(), QString("Bank (3) Loaded>>"));
    QVERIFY(w->FavoritesBanks[2]->isEnabled());
    QCOMPARE(w->FavoritesBanks[2]->text(), list);
    QCOMPARE(w->FavoritesBanks[2]->objectName(), QString("FavoritesBank31"));
    w->ToolWindow972->close();
    QCOMPARE(w->faderx->text(), QString("Awaiting Data for Banks-"));
    QCOMPARE(BankToAssign, 3);

    // An unassigned bank only marks the import.
    w->FImporting = false;
    w->BankButtons[1]->click();
    QVERIFY(w->FImporting);
    QCOMPARE(w->Playlist()->Count(), 0);
    w->BankButtons[2]->click();
    QCOMPARE(w->FTotalTimeMs, 360000);
    QCOMPARE(w->Playlist()->Item(0).Text, QString("stored 0"));
    QCOMPARE(w->RecentFiles().Entries(), QStringList{list});
    QVERIFY(BankLoadIdle);

    // A bank whose file is gone reports it and can be used again.
    w->playlistx[1] = base() + "gone.ksv";
    qv::test::dialogs().expectContaining("gone.ksv");
    w->BankClick(2);
    QVERIFY(BankLoadIdle);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(w->Playlist()->Count(), 3);
    QCOMPARE(w->RecentFiles().Entries(), QStringList{list});

    // Round trip through the settings file.
    w->playlistx[1].clear();
    w->playlistx[3] = "/lists/four.ksv";
    QVERIFY(w->FormCloseQuery());
    w = std::make_unique<Tmaster>();
    QCOMPARE(w->playlistx[2], list);
    QCOMPARE(w->playlistx[3], QString("/lists/four.ksv"));
    QVERIFY(w->playlistx[0].isEmpty());
    QVERIFY(!w->FavoritesBanks[0]->isEnabled());
    QCOMPARE(w->FavoritesBanks[0]->text(), QString("Bank1>>"));
    QCOMPARE(w->FavoritesBanks[3]->text(), QString("/lists/four.ksv"));
    QCOMPARE(w->RecentFiles().Entries(), QStringList{list});
    QCOMPARE(w->mrulistMenu->actions().size(), 1);
    QVERIFY(w->mrulistMenu->menuAction()->isEnabled());
    // Saved playlists are not listed as recent.
    const QString saved = base() + "saved.ksv";
    w->AgSaveDialog1 = [saved] { return saved; };
    w->FileSaveall1Click();
    QCOMPARE(qv::playlist::LoadItemsFromFile(saved).size(), size_t(w->Playlist()->Count()));
    QCOMPARE(w->RecentFiles().Entries(), QStringList{list});
  }

  // Rows reach their components by name and keep their values across a restart.
  void settingsGrid() {
    std::map<QString, QVariant> set;
    bool open = true;
    int closes = 0;
    auto connect = [&](Tmaster& m) {
      for (const QString& row : SettingsApplyOrder() + QStringList{"dxInspector1Row4", "dxInspector1Row7", "dxInspector1Row10"})
        m.SettingsTargets.Connect(row, [&set, row](const QVariant& v) {
          set[row] = v;
          return true;
        });
      m.OutputOpen = [&open] { return open; };
      m.CloseOutput = [&] {
        ++closes;
        open = false;
      };
    };
    connect(*w);
    QCOMPARE(w->dxInspector1->objectName(), QString("dxInspector1"));
    QVERIFY(w->dxInspector1Edited("proprdecaymode", "Uniform"));
    QVERIFY(w->dxInspector1Edited("propldecaymode", "None"));
    QCOMPARE(set.at("proprdecaymode"), QVariant(QString("Uniform")));
    QVERIFY(w->dxInspector1Edited("proppregap", "300"));
    qv::test::dialogs().expectContaining("not a valid value");
    QVERIFY(!w->dxInspector1Edited("propldecay", "many"));
    QCOMPARE(w->RowText("propldecay"), QString("7"));

    // The buffer size is not taken while the output is open; the call-back mode closes it.
    w->FPlaying = true;
    QVERIFY(!w->dxInspector1Edited("dxInspector1Row4", "4096"));
    QCOMPARE(w->RowText("dxInspector1Row4"), QString("8192"));
    QVERIFY(!set.count("dxInspector1Row4"));
    QVERIFY(w->FPlaying);
    QVERIFY(w->dxInspector1Edited("dxInspector1Row7", "Window"));
    QVERIFY(!w->FPlaying);
    QCOMPARE(closes, 1);
    QVERIFY(w->dxInspector1Edited("dxInspector1Row4", "4096"));
    QCOMPARE(set.at("dxInspector1Row4"), QVariant(4096));
    // AutoConvert leaves the output alone.
    open = true;
    w->FPlaying = true;
    QVERIFY(w->dxInspector1Edited("dxInspector1Row10", "False"));
    QVERIFY(w->FPlaying);
    QCOMPARE(closes, 2);

    // An edit in the grid itself goes the same way.
    QTreeWidgetItem* item = w->dxInspector1->findItems("RDecay", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(item);
    item->setText(1, "12");
    QCOMPARE(set.at("proprdecay"), QVariant(12));

    QVERIFY(w->FormCloseQuery());
    w = std::make_unique<Tmaster>();
    set.clear();
    connect(*w);
    w->ApplySettingsRows();
    QCOMPARE(set.at("proprdecaymode"), QVariant(QString("Uniform")));
    QCOMPARE(set.at("propldecaymode"), QVariant(QString("None")));
    QCOMPARE(set.at("proprdecay"), QVariant(12));
    QCOMPARE(set.size(), size_t(SettingsApplyOrder().size()));
    QCOMPARE(w->RowText("proppregap"), QString("300"));
    QCOMPARE(w->RowText("dxInspector1Row7"), QString("Window"));
    QTreeWidgetItem* config = w->dxInspector1->findItems("Digital MP3 Configuration", Qt::MatchExactly).value(0);
    QVERIFY(config && !config->isExpanded());
    QCOMPARE(w->RowText("dxInspector1Row1"), QString());
  }
};

QV_QTEST_MAIN(MasterImportTest)
#include "master_import_test.moc"
