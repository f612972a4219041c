/*
 * Tests the main window (Tmaster) by building it in a program folder prepared by resetHome and
 * closing it again. Construction reads the autosave playlist, written beforehand through
 * writeAutosave and track(), or on a first run makes and imports the theme track. Closing writes
 * the autosave and clears temporaries from the work folder. The test dialog stub needs its
 * expectations queued before the call that shows the dialog, and pending() then confirms each one
 * appeared. The last two tests drive device discovery and the drive order file directly, pairing
 * each InitializeASPI with FinalizeASPI.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>

#include "app/mainwindow/driveorder.h"
#include "app/mainwindow/master.h"
#include "app/mainwindow/playlistmodel.h"
#include "app/mainwindow/playlistview.h"
#include "app/mainwindow/themetrack.h"
#include "app/widgets/hkprogressbar.h"
#include "app/media/playlistfile.h"
#include "engine/scsi/discovery.h"
#include "platform/aspi/aspi.h"
#include "platform/audio/mpegfile.h"
#include "platform/paths/apppath.h"
#include "tests/support/qtest_main.h"

namespace {

QString home() { return TAppPath::GetPath(); }

// A failed QVERIFY here only returns from this helper, so the calling test runs on. The default
// content makes a one-byte file.
void writeFile(const QString& path, const QByteArray& bytes = "x") {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The program folder as a later start finds it: first run done, no playlist.
void resetHome(bool keepTheme = true) {
  QDir dir(home());
  // Every file in the program folder is removed and every subfolder is removed recursively, except
  // "work", which is emptied through its own path below.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    // With keepTheme the theme track survives; firstRunImportsTheThemeTrack passes false so its
    // start finds no theme file.
    if (keepTheme && name == "quorvane.mp3") continue;
    if (!QFileInfo(dir.filePath(name)).isDir()) dir.remove(name);
    else if (name != "work") QDir(dir.filePath(name)).removeRecursively();
  }
  // Cleared by its own path, so this holds wherever the work folder lies.
  QDir(TAppPath::WorkPath()).removeRecursively();
  writeFile(Tmaster::FirstRunFileName(), "done");
  // Drops leftover dialog expectations and records so they never leak into the next test.
  qv::test::dialogs().clear();
}

// Builds an item in the six-column layout the autosave holds: title, tag placeholder, path, length
// in milliseconds as text, id, and an optional copy path that is later read back as
// kColNormalized. Text "x" is replaced on load by a numbered name.
TPlaylistItem track(const QString& path, int64_t ms, const QString& id, const QString& copy = QString()) {
  TPlaylistItem item;
  item.Text = "x";
  item.ColumnText = {"t", "[notag]", path, QString::number(ms), id, copy};
  return item;
}

// Writes the items straight to the autosave file, so the next Tmaster built loads them at
// construction.
void writeAutosave(const std::vector<TPlaylistItem>& items) { qv::playlist::SaveItemsToFile(Tmaster::AutosaveFileName(), items); }

}  // namespace

class MasterWindowTest : public QObject {
  Q_OBJECT
 private slots:
  // Set once so every Tmaster built in these tests starts with a zero splash time.
  void initTestCase() { Tmaster::SplashTime = 0; }

  void showsItsCaptionAndFixedSize() {
    resetHome();
    Tmaster master;
    master.show();
    QVERIFY(QTest::qWaitForWindowExposed(&master));
    QCOMPARE(master.windowTitle(), QStringLiteral("MP3 Quorvane 2.7 QV -Kestrava- Digital CD Mastering"));
    QCOMPARE(master.objectName(), QStringLiteral("master"));
    QCOMPARE(master.size(), QSize(608, 534));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(master.minimumSize(), master.maximumSize());
    QVERIFY(!(master.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(master.findChild<TPlaylistView*>("mainlist"), master.mainlist);
    // The sections left to right: artist, title, time.
    auto* header = master.mainlist->header();
    // logicalIndex maps a position on screen to a model section, so this checks the visible order,
    // not the model's.
    QCOMPARE(header->logicalIndex(0), int(TPlaylistModel::kSectionArtist));
    QCOMPARE(header->logicalIndex(1), int(TPlaylistModel::kSectionTitle));
    QCOMPARE(header->sectionSize(TPlaylistModel::kSectionTitle), 233);
    // With no autosave the label shows no remaining time yet; after ClearPlaylist it reads
    // "DD74]-73:00.000".
    QCOMPARE(master.label5->text(), QStringLiteral("DD74]"));
    QVERIFY(master.N74MinutesCDR2->isChecked());
    QVERIFY(master.flat1->isChecked());
    // resetHome deleted these files, so their presence shows the constructor wrote them.
    QVERIFY(QFile::exists(Tmaster::EqualizerFileName()));
    QVERIFY(QFile::exists(DriveOrderFileName()));
    QCOMPARE(master.findChild<THKProgressBar*>("SetupProg")->Caption, QStringLiteral("Processing...Files- Please Wait"));
    QVERIFY(!master.dirx->InThread);
    QVERIFY(master.dirx->WaitTillFinish);
    QVERIFY(master.close());
  }

  // First start in an empty program folder: the theme track is made, imported, captioned
  // and started, and the marker is written; the next start is a normal one.
  void firstRunImportsTheThemeTrack() {
    resetHome(false);
    // Without the marker this construction takes the first-run path.
    QFile::remove(Tmaster::FirstRunFileName());
    QString played;
    {
      Tmaster master;
      QVERIFY(QFile::exists(Tmaster::ThemeTrackFileName()));
      QVERIFY(QFile::exists(Tmaster::FirstRunFileName()));
      // Only the size is compared, against the marker text the first run writes.
      QCOMPARE(QFile(Tmaster::FirstRunFileName()).size(), FirstRunMarkerText().size());
      QCOMPARE(master.Playlist()->Count(), 1);
      const TPlaylistItem& theme = master.Playlist()->Item(0);
      QCOMPARE(theme.Text, QStringLiteral("Quorvane CD Theme-(Harrowin)"));
      QCOMPARE(theme.Column(kColPath), Tmaster::ThemeTrackFileName());
      QCOMPARE(theme.Column(kColId), QStringLiteral("0"));
      // The length is the synthesized piece's, to the millisecond.
      const int64_t ms = ThemeTrackSamples() * 1000 / 44100;
      QCOMPARE(theme.Column(kColLength), QString::number(ms));
      QCOMPARE(master.FTotalTimeMs, ms);
      QCOMPARE(theme.ImageIndex, int(kImagePlaying));
      QCOMPARE(master.FPlayingPath, Tmaster::ThemeTrackFileName());
      QCOMPARE(master.FCurrentIndex, 0);
      QCOMPARE(master.Player().KnobMode, qv::KnobModes::Selected);
      QCOMPARE(master.FPlaying, 1);
      QVERIFY(master.close());
    }
    // The close at the end of the block wrote this autosave, which the second start reads.
    QVERIFY(QFile::exists(Tmaster::AutosaveFileName()));
    Tmaster again;
    QCOMPARE(again.Playlist()->Count(), 1);
    // On the later start the text is rebuilt as a number plus the file's base name, not the
    // first-run caption, and the track is no longer playing.
    QCOMPARE(again.Playlist()->Item(0).Text, QStringLiteral("1. quorvane"));
    QCOMPARE(again.Playlist()->Item(0).ImageIndex, int(kImageIdle));
    QVERIFY(again.close());
  }

  void autosaveRoundTripAndTotals() {
    // Remaining time is counted from 4380000 ms: 1000 + 2000 = 3000 leaves 4377000 ms = 72:57.000;
    // exactly 4380000 leaves 0:00.000; one millisecond more reads OVERTIME. Gauge1 stays at
    // 4380000 in both of the last two cases.
    struct Case {
      std::vector<int64_t> lengths;
      const char* label5;
      int gauge1;
    } cases[] = {
        {{1000, 2000}, "DD74]-72:57.000", 3000},
        {{4000000, 380000}, "DD74]-0:00.000", 4380000},
        {{4000000, 380001}, "DD74]-OVERTIME", 4380000},
    };
    for (const Case& c : cases) {
      resetHome();
      std::vector<TPlaylistItem> items;
      int64_t total = 0;
      for (size_t i = 0; i < c.lengths.size(); ++i) {
        items.push_back(track(QString("/music/Song %1.mp3").arg(i), c.lengths[i], QString::number(i)));
        total += c.lengths[i];
      }
      writeAutosave(items);
      Tmaster master;
      QCOMPARE(master.FTotalTimeMs, total);
      QCOMPARE(master.label5->text(), QString(c.label5));
      QCOMPARE(master.Gauge1->value(), c.gauge1);
      // Gauge2 shows the total capped at 4740000.
      QCOMPARE(master.Gauge2->value(), int(std::min<int64_t>(total, 4740000)));
      QCOMPARE(master.Label3->text(), QStringLiteral("Total Tracks: 2"));
      // "/music/Song 1.mp3" at row 1 becomes "2. Song 1": position from one, then the base name.
      QCOMPARE(master.Playlist()->Item(1).Text, QStringLiteral("2. Song 1"));
      QVERIFY(master.close());
      const auto saved = qv::playlist::LoadItemsFromFile(Tmaster::AutosaveFileName());
      QCOMPARE(saved.size(), size_t(2));
      QCOMPARE(saved[1].Text, QStringLiteral("2. Song 1"));
      // The close rewrites the autosave with the renumbered texts while every column keeps the
      // value written.
      QCOMPARE(saved[1].ColumnText, items[1].ColumnText);
    }
  }

  // The close deletes only the program's own temporaries in the work folder.
  void closeSweepsOnlyTheWorkFolder() {
    resetHome();
    const QString work = TAppPath::WorkPath();
    const QString userDir = qv::test::tempDir();
    // The same names in the program folder and a user folder, one differing only by case; none of
    // these six files may be deleted.
    for (const QString& name : {"Song.mp3", "take.wav", "Song.MP3"}) {
      writeFile(home() + name);
      writeFile(userDir + name);
    }
    // norm1.mp3 is named as item 0's copy, left-over.wav only through DeleteFiles, keep.txt by
    // nothing.
    writeFile(work + "norm1.mp3");
    writeFile(work + "left-over.wav");
    writeFile(work + "keep.txt");
    // The copies cover three cases: one in the work folder, one in the user's folder, and one
    // already missing.
    writeAutosave({track(userDir + "Song.mp3", 1000, "0", work + "norm1.mp3"), track(userDir + "take.wav", 1000, "1", userDir + "Song.MP3"),
                   track(userDir + "x.mp3", 1000, "2", work + "gone.mp3")});
    {
      Tmaster master;
      // Of the two files queued for deletion, only the one in the work folder goes; take.wav
      // survives, as the loop below checks.
      master.DeleteFiles << work + "left-over.wav" << userDir + "take.wav";
      QVERIFY(master.close());
    }
    for (const QString& name : {"Song.mp3", "take.wav", "Song.MP3"}) {
      QVERIFY2(QFile::exists(home() + name), qPrintable(name));
      QVERIFY2(QFile::exists(userDir + name), qPrintable(name));
    }
    QVERIFY(!QFile::exists(work + "norm1.mp3"));
    QVERIFY(!QFile::exists(work + "left-over.wav"));
    QVERIFY(QFile::exists(work + "keep.txt"));
    const auto saved = qv::playlist::LoadItemsFromFile(Tmaster::AutosaveFileName());
    QCOMPARE(saved[0].Column(kColNormalized), QString());  // its copy was swept
    QCOMPARE(saved[1].Column(kColNormalized), userDir + "Song.MP3");  // not ours, still there
    QCOMPARE(saved[2].Column(kColNormalized), QString());  // already gone
  }

  void emptyPlaylistKeepsTheLastAutosave() {
    resetHome();
    writeAutosave({track("/music/a.mp3", 1000, "0")});
    // The exact bytes before the start, to show the close leaves the file untouched.
    const QByteArray before = [] {
      QFile f(Tmaster::AutosaveFileName());
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    Tmaster master;
    master.ClearPlaylist();
    // With a zero total the whole 4380000 ms remain, shown as 73:00.000.
    QCOMPARE(master.label5->text(), QStringLiteral("DD74]-73:00.000"));
    QVERIFY(master.close());
    QFile f(Tmaster::AutosaveFileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(!master.Timer2->isActive());
  }

  // A damaged autosave is put aside and reported once, with its cause.
  void damagedAutosaveIsReportedOnce() {
    resetHome();
    QByteArray bytes = qv::playlist::WriteItems({track("/music/a.mp3", 1000, "0")});
    // Dropping the last 7 bytes of a valid serialisation makes the file truncated.
    writeFile(Tmaster::AutosaveFileName(), bytes.left(bytes.size() - 7));
    // Queued before construction, since the report comes while the window is being built.
    qv::test::dialogs().expectContaining("The playlist file is damaged");
    {
      Tmaster master;
      QCOMPARE(qv::test::dialogs().pending(), size_t(0));
      QCOMPARE(master.Playlist()->Count(), 0);
      QVERIFY(master.close());
    }
    // The damaged file is kept under a ".bad" name beside the autosave path.
    QVERIFY(QFile::exists(Tmaster::AutosaveFileName() + ".bad"));
    qv::test::dialogs().clear();
    Tmaster again;
    // The second start shows no dialog, so the damage is reported only once.
    QCOMPARE(qv::test::dialogs().shown().size(), size_t(0));
    QVERIFY(again.close());
  }

  // A start-up step that fails names its cause, skips the rest and leaves no hourglass.
  void failedStartupNamesItsCause() {
    resetHome();
    // Three bands where 16 are required makes an equalizer start-up step fail.
    writeFile(Tmaster::EqualizerFileName(), "[EQ.KestravaX]\r\nFFTLen=512\r\nBands=3\r\n");
    qv::test::dialogs().expectContaining("has 3 bands, 16 are needed");
    Tmaster master;
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    QVERIFY(qv::test::dialogs().shownTexts().value(0).startsWith("MP3 Quorvane has experienced a Global GEX error"));
    // After the failure no override cursor remains and the global Busy flag is cleared.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!Busy);
    QVERIFY(master.close());
    // Removed so later starts do not fail on the same file.
    QFile::remove(Tmaster::EqualizerFileName());
  }

  void unsavablePlaylistLetsTheUserChoose() {
    resetHome();
    writeAutosave({track("/music/a.mp3", 1000, "0")});
    Tmaster master;
    master.show();
    QFile::remove(Tmaster::AutosaveFileName());
    // A folder at the autosave path makes the save on close fail.
    QDir().mkpath(Tmaster::AutosaveFileName());  // a folder where the file goes
    master.FCurrentIndex = 57;                   // stale: must not stop the close
    // Answering No makes close() return false and keeps the window shown; Yes then lets it close.
    qv::test::dialogs().expectContaining("Close without saving it?", qv::MsgResult::No);
    QVERIFY(!master.close());
    QVERIFY(master.isVisible());
    qv::test::dialogs().expectContaining("Close without saving it?", qv::MsgResult::Yes);
    QVERIFY(master.close());
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    QDir(Tmaster::AutosaveFileName()).removeRecursively();
  }

  void deletesKeepTheTotalAndTheCurrentItemTrue() {
    resetHome();
    writeAutosave({track("/m/a.mp3", 1000, "0"), track("/m/b.mp3", 2000, "1"), track("/m/c.mp3", 3000, "2")});
    Tmaster master;
    // Item "1" (b, row 1) is marked as playing.
    master.FPlayingItemId = "1";
    master.FCurrentIndex = 1;
    master.FPlaying = true;
    int stops = 0;
    // The stop is counted instead of stopping real playback.
    master.StopPlayback = [&stops] { ++stops; };
    auto* selection = master.mainlist->selectionModel();
    selection->select(master.Playlist()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Deleting row 0 (a) calls StopPlayback once and clears FPlaying, though b itself stays; b
    // moves to row 0 and the total drops from 6000 to 5000.
    master.DeleteSelectedTracks();
    QCOMPARE(stops, 1);
    QVERIFY(!master.FPlaying);
    QCOMPARE(master.FCurrentIndex, 0);  // the playing item moved up
    QCOMPARE(master.FTotalTimeMs, int64_t(5000));
    QCOMPARE(master.Playlist()->Item(0).Text, QStringLiteral("1. b"));
    selection->select(master.Playlist()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    master.DeleteSelectedTracks();
    QCOMPARE(master.FCurrentIndex, -1);  // the playing item is gone
    QCOMPARE(master.Label3->text(), QStringLiteral("Total Tracks: 1"));
    // Only c remains, so the total shown is 3000 ms.
    QCOMPARE(master.Label4->text(), QStringLiteral("GLTime- 0:03.000"));
    // Deleting with nothing selected removes nothing.
    selection->clear();
    master.DeleteSelectedTracks();
    QCOMPARE(master.Playlist()->Count(), 1);
    QVERIFY(master.close());
  }

  // A damaged playlist file changes nothing in the list, and the view is left working.
  void damagedFileLeavesTheListAlone() {
    resetHome();
    writeAutosave({track("/m/a.mp3", 1000, "0"), track("/m/b.mp3", 2000, "1")});
    Tmaster master;
    const QString damaged = qv::test::tempDir() + "damaged.ksv";
    const QByteArray good = qv::playlist::WriteItems({track("/m/c.mp3", 1, "0")});
    // One byte short of a valid file makes LoadPlaylist throw.
    writeFile(damaged, good.left(good.size() - 1));
    QVERIFY_THROWS_EXCEPTION(qv::playlist::EPlaylistError, master.LoadPlaylist(damaged));
    QCOMPARE(master.Playlist()->Count(), 2);
    QCOMPARE(master.Playlist()->Item(1).Text, QStringLiteral("2. b"));
    // Updates are enabled again after the failed load, so the view still repaints.
    QVERIFY(master.mainlist->updatesEnabled());
    // A total that was never counted in is not taken below zero by a delete.
    master.FTotalTimeMs = 500;
    master.mainlist->selectionModel()->select(master.Playlist()->index(0, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    master.DeleteSelectedTracks();
    QCOMPARE(master.FTotalTimeMs, int64_t(0));
    QCOMPARE(master.Label4->text(), QStringLiteral("GLTime- 0:00.000"));
    QVERIFY(master.close());
  }

  void movesDropsAndModes() {
    resetHome();
    // The three lengths total 4500000 ms, past the 74-minute mode and within the 80-minute one.
    writeAutosave({track("/m/a.mp3", 4000000, "0"), track("/m/b.mp3", 500000, "1"), track("/m/c.mp3", 0, "2")});
    Tmaster master;
    auto* selection = master.mainlist->selectionModel();
    // Sets both the current index and the selection, since the move and drop commands act on the
    // selected row.
    auto pick = [&](int row) {
      master.mainlist->setCurrentIndex(master.Playlist()->index(row, 0));
      selection->select(master.Playlist()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    master.FPlayingItemId = "0";
    master.FPlaying = true;
    pick(0);
    // Moving the first row up leaves the list as it was.
    master.MoveSelectedTrack(-1);  // the first stays
    QCOMPARE(master.Playlist()->Item(0).Text, QStringLiteral("1. a"));
    master.MoveSelectedTrack(+1);
    QCOMPARE(master.Playlist()->Item(1).Text, QStringLiteral("2. a"));
    // FCurrentIndex follows the playing item a to its new row.
    QCOMPARE(master.FCurrentIndex, 1);
    pick(2);
    // Dropping c on row 0 pushes a to row 2, and FCurrentIndex follows it there.
    master.mainlistDragDrop(0);
    QCOMPARE(master.Playlist()->Item(0).Text, QStringLiteral("1. c"));
    QCOMPARE(master.FCurrentIndex, 2);
    master.mainlistDragDrop(-1);  // beside the items: nothing
    QCOMPARE(master.Playlist()->Item(0).Text, QStringLiteral("1. c"));
    // A header click sorts by the section's text, old numbers included.
    master.mainlist->header()->setSortIndicator(TPlaylistModel::kSectionTitle, Qt::DescendingOrder);
    // Before sorting the titles are "1. c", "2. b", "3. a"; descending text order puts "3. a"
    // first, then rows are renumbered and FCurrentIndex follows a to 0.
    QCOMPARE(master.Playlist()->Item(0).Column(kColPath), QStringLiteral("/m/a.mp3"));
    QCOMPARE(master.Playlist()->Item(0).Text, QStringLiteral("1. a"));
    QCOMPARE(master.FCurrentIndex, 0);

    // 80 minutes: only its gauge and the remaining time change.
    master.Gauge1->setValue(123);
    master.N80MinutesCDR2->trigger();
    QCOMPARE(master.FTotalTimeMs, int64_t(4500000));
    QCOMPARE(master.Gauge2->value(), 4500000);
    QCOMPARE(master.Gauge1->value(), 123);
    // The 80-minute mode counts from 4740000 ms: 4740000 - 4500000 = 240000 ms = 4:00.000.
    QCOMPARE(master.label5->text(), QStringLiteral("DD80]-4:00.000"));
    QVERIFY(master.flat2->isChecked());
    QVERIFY(!master.flat1->isChecked());
    QVERIFY(!master.N74MinutesCDR2->isChecked());
    QCOMPARE(master.Playlist()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("MP3 Song Title: 80 MIN CDR Mode"));
    master.flat1->click();
    // Back in 74-minute mode 4500000 exceeds 4380000, so the label reads OVERTIME.
    QCOMPARE(master.label5->text(), QStringLiteral("DD74]-OVERTIME"));
    QVERIFY(master.N74MinutesCDR2->isChecked());
    master.Clearall2->trigger();
    QCOMPARE(master.label5->text(), QStringLiteral("DD74]-73:00.000"));
    QCOMPARE(master.Label4->text(), QStringLiteral("GLTime- 0:00.000"));
    // Clearall2 empties the list, so remaining time, total and Gauge1 all return to their empty
    // values.
    QCOMPARE(master.Gauge1->value(), 0);
    QVERIFY(master.close());
  }

  void resetProgramForgetsTheSettings() {
    resetHome();
    writeFile(home() + "globalhex.gex");
    Tmaster master;
    // Answering No leaves the settings file and GlobalHexActive as they were.
    qv::test::dialogs().expectContaining("(Requires Restart)", qv::MsgResult::No);
    master.DigitalOptionsResetProgram1Click();
    QVERIFY(QFile::exists(home() + "globalhex.gex"));
    QVERIFY(master.GlobalHexActive);
    qv::test::dialogs().expect(
        "This option will reset your current program settings back to first startup!\nDo you want to continue? (Requires Restart)",
        qv::MsgResult::Yes);
    // After Yes the file is deleted, GlobalHexActive is cleared and SaveSettingsOnClose is turned
    // off.
    master.DigitalOptionsResetProgram1Click();
    QVERIFY(!QFile::exists(home() + "globalhex.gex"));
    QVERIFY(!master.GlobalHexActive);
    QVERIFY(!master.SaveSettingsOnClose);
    QVERIFY(master.close());
  }

  // Without any usable device the start-up says so before any window exists, and the
  // drive order file is written empty.
  void startsWithoutDevices() {
    // An empty device set for the bus; the report must be queued before InitializeASPI shows it.
    qv::aspi::AspiBus::setDevices({});
    qv::test::dialogs().expectContaining("No CD drive was found.");
    InitializeASPI();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    QCOMPARE(ReaderList.Count(), 0);
    QVERIFY(WriteDriveOrderFile());
    QFile order(DriveOrderFileName());
    QVERIFY(order.open(QIODevice::ReadOnly));
    // With no readers the order file exists but holds no bytes.
    QCOMPARE(order.readAll(), QByteArray());
    // Paired with InitializeASPI so the next test starts discovery afresh.
    FinalizeASPI();
    qv::test::dialogs().clear();
  }

  // A virtual recorder named in the environment is found and listed in the drive order file.
  void writesTheDriveOrderFile() {
    // The bus is closed first; InitializeASPI then runs with the variable set and unset right
    // after, so only this discovery sees it.
    qv::aspi::AspiBus::close();
    const QString folder = qv::test::tempDir() + "vr";
    qputenv("QUORVANE_VIRTUAL_RECORDER", folder.toLocal8Bit());
    InitializeASPI();
    qunsetenv("QUORVANE_VIRTUAL_RECORDER");
    QCOMPARE(qv::test::dialogs().shown().size(), size_t(0));
    QVERIFY(ReaderList.Count() >= 1);
    // The virtual recorder is counted both as a reader and as a recorder.
    QCOMPARE(RecorderList.Count(), ReaderList.Count());
    QVERIFY(WriteDriveOrderFile());
    QFile order(DriveOrderFileName());
    QVERIFY(order.open(QIODevice::ReadOnly));
    const QByteArray first = order.readLine();
    QVERIFY2(first.startsWith("00:00  QUORVANE VIRTUAL RECORDER"), first.constData());
    // Each entry ends with CRLF.
    QVERIFY(first.endsWith("\r\n"));
    FinalizeASPI();
  }
};

QV_QTEST_MAIN(MasterWindowTest)
#include "master_window_test.moc"
