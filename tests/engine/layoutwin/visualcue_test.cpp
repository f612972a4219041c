// The layout window: how it looks, files dropped onto it, moving tracks, the hand-over
// from the main window, and burns refused or run through the drive selector to a
// virtual recorder.
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "engine/record/layoutedit.h"
#include "engine/record/layoutimport.h"
#include "engine/scsi/discovery.h"
#include "engine/sources/getmp3decodeddata.h"
#include "engine/ui/binchunkerselector.h"
#include "engine/ui/driveselector.h"
#include "engine/ui/filedroptarget.h"
#include "engine/ui/filesectorbrowser.h"
#include "engine/ui/sectorviewer.h"
#include "engine/ui/layoutlistview.h"
#include "engine/ui/masterhandover.h"
#include "engine/ui/statusform.h"
#include "engine/ui/trackscanner.h"
#include "engine/ui/visualcueburner.h"
#include "engine/ui/visualcueform.h"
#include "platform/aspi/aspi.h"
#include "platform/aspi/virtual/virtual_recorder.h"
#include "platform/paths/apppath.h"
#include "tests/engine/layoutwin/layoutwin_fixture.h"
#include "engine/sector/sectorencoder.h"
#include "tests/engine/ui/barwatch.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/qtest_main.h"

using qv::test::dialogs;

namespace {

// Drags the files over the widget and drops them, as a file manager would.
bool dropFiles(QWidget* target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  if (enter.dropAction() != Qt::CopyAction) return false;
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

QStringList column(const QTreeWidget* list, int c) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(c);
  return texts;
}

}  // namespace

class VisualCueTest : public QObject {
  Q_OBJECT

  QString dir;
  QString pcm1, pcm2, pcm3;

  TVisualCueBurner* burnerOf(TVisualCueForm& form) {
    return form.findChild<TVisualCueBurner*>(QStringLiteral("VisualCueBurner"));
  }

 private slots:
  void initTestCase() {
    dir = QDir::cleanPath(qv::test::tempDir());
    pcm1 = qv::test::makePcm(dir, "one.pcm", 2352 * 300);
    pcm2 = qv::test::makePcm(dir, "two.pcm", 2352 * 400);
    pcm3 = qv::test::makePcm(dir, "three.pcm", 2352 * 500);
    QVERIFY(!pcm1.isEmpty() && !pcm2.isEmpty() && !pcm3.isEmpty());
  }

  void init() {
    dialogs().clear();
    qv::masterHandover() = {};
    DecodeSizeFlag.clear();
    FinalizeASPI();  // a machine without recorders unless a test adds one
  }

  void cleanup() {
    QCOMPARE(dialogs().pending(), size_t(0));
    FinalizeASPI();
  }

  void theWindowLooksAsDesigned() {
    TVisualCueForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QString("Kestrava - Corvel Burning Engine"));
    QCOMPARE(form.size(), QSize(508, 327));
    TVisualCueBurner* burner = burnerOf(form);
    QVERIFY(burner);
    QCOMPARE(burner->toolTip(), QString("Right click for pop-up menu"));
    QVERIFY(form.findChild<qv::FileDropTarget*>(QStringLiteral("DropFileTarget")));
    QCOMPARE(form.DropFileTarget->Window(), burner);

    auto* title = burner->findChild<QLabel*>(QStringLiteral("TitleLabel"));
    QCOMPARE(title->text(), QString("CD Track Layout"));
    QVERIFY(title->font().bold());
    QCOMPARE(title->font().pointSize(), 10);
    QCOMPARE(title->pos(), QPoint(10, 8));
    auto* discType = burner->findChild<QLabel*>(QStringLiteral("DiscTypeLabel"));
    QCOMPARE(discType->text(), QString("DiscType: Unknown"));
    QCOMPARE(discType->x(), burner->HeaderPanel->width() / 2);
    QCOMPARE(burner->HeaderPanel->height(), 32);

    auto* list = burner->findChild<TLayoutListView*>(QStringLiteral("LayoutListView"));
    QVERIFY(list);
    QStringList headers;
    for (int c = 0; c < list->columnCount(); ++c) {
      headers << list->headerItem()->text(c);
      QCOMPARE(list->columnWidth(c), list->header()->fontMetrics().horizontalAdvance(headers.last()) + 20);
    }
    QCOMPARE(headers, qv::LayoutModel::ColumnCaptions());

    auto* sectors = burner->findChild<QLabel*>(QStringLiteral("SectorStatusPanel"));
    auto* time = burner->findChild<QLabel*>(QStringLiteral("TimeStatusPanel"));
    QCOMPARE(sectors->text(), QString("Total Sectors:  0"));
    QCOMPARE(time->text(), QString("Total Time:  00:00:00 (Mins:Secs:Frames)"));
    QWidget* bar = burner->findChild<QWidget*>(QStringLiteral("StatusBar"));
    QCOMPARE(bar->height(), sectors->fontMetrics().height() + 10);
    QCOMPARE(sectors->width(), (bar->width() + 1) / 2);
    QCOMPARE(sectors->width() + time->width(), bar->width());

    QStringList captions, names;
    for (QAction* item : burner->PopupMenu->actions()) {
      captions << (item->isSeparator() ? QString("-") : item->text());
      names << item->objectName();
    }
    QCOMPARE(captions, (QStringList{"Load Tracks from *.ISO, *.WAV, *.PCM or *.MP3", "Load Tracks from *.CUE",
                                    "Open a File Manager", "-", "Track Sector Browser", "Save Track As (BINChunker)",
                                    "Scan Track for Corruption", "-", "Burn / Test Burn", "-", "Move Track Up",
                                    "Move Track Down", "Delete Track", "-", "Clear CD Layout"}));
    QCOMPARE(names, (QStringList{"LoadTracksfromISOWAVPCMorMP31", "LoadTracksfromCUE1", "OpenWindowsExplorer1", "N1",
                                 "TrackSectorBrowser1", "SaveTrackAsBINChunker1", "ScanTrackforCorruption1", "N2",
                                 "BurnTestBurn1", "N3", "MoveTrackUp1", "MoveTrackDown1", "DeleteTrack1", "N4",
                                 "ClearCDLayout1"}));
    QCOMPARE(burner->FileOpenDialog()->nameFilters(),
             (QStringList{"ISO, WAV, PCM and MP3 files (*.ISO *.WAV *.PCM *.MP3)", "CUE files (*.CUE)"}));
  }

  void droppedFilesBecomeTracks() {
    const QString mp3 = qv::test::makeMp3(dir, "Dropped.MP3", 4.5);
    QVERIFY(!mp3.isEmpty());
    TVisualCueForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TVisualCueBurner* burner = burnerOf(form);
    QVERIFY(dropFiles(burner, {QUrl::fromLocalFile(pcm1), QUrl::fromLocalFile(mp3)}));
    QTRY_COMPARE_WITH_TIMEOUT(burner->LayoutListView->topLevelItemCount(), 2, 10000);
    QCOMPARE(column(burner->LayoutListView, qv::LayoutModel::ColSource), (QStringList{"one.pcm", "Dropped.MP3"}));
    // Nothing handed its size over: the dropped MP3 file was measured, not left empty.
    const TTrackImageData* track = burner->LayoutListView->Model().Track(1);
    QVERIFY(track->Bytes > 4 * 176400);
    QVERIFY(track->Sectors >= 300);
    QCOMPARE(burner->DiscTypeLabel->text(), QString("DiscType: CD-DA or CD-ROM"));
    QVERIFY(burner->SectorStatusPanel->text().startsWith("Sectors:  0 (Selected)  "));

    // A drag of anything but local files is not taken.
    QVERIFY(!dropFiles(burner, {QUrl("https://example.org/song.mp3")}));
    // A folder is refused with the system's own words.
    dialogs().expect("You tried to import a directory as a track into the CD Layout.  Add only track image files.  " + dir);
    QVERIFY(dropFiles(burner, {QUrl::fromLocalFile(dir)}));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs().pending(), size_t(0), 10000);
    QCOMPARE(burner->LayoutListView->topLevelItemCount(), 2);
    // Drops over the list go up to the panel: the list takes none itself.
    QVERIFY(!burner->LayoutListView->viewport()->acceptDrops());
    QVERIFY(!burner->LayoutListView->acceptDrops());
  }

  void tracksMoveUpAndDown() {
    TVisualCueBurner burner;
    burner.AddFiles({pcm1, pcm2, pcm3});
    TLayoutListView* list = burner.LayoutListView;
    const auto select = [&](int row) {
      list->clearSelection();
      list->topLevelItem(row)->setSelected(true);
    };
    select(2);
    burner.MoveTrackUpItem->trigger();
    QCOMPARE(column(list, qv::LayoutModel::ColSource), (QStringList{"one.pcm", "three.pcm", "two.pcm"}));
    QCOMPARE(column(list, qv::LayoutModel::ColTrack), (QStringList{"1", "3", "2"}));
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(qv::FirstSelectedRow(list->Model()), -1);
    select(0);
    burner.MoveTrackDownItem->trigger();
    QCOMPARE(column(list, qv::LayoutModel::ColSource), (QStringList{"three.pcm", "one.pcm", "two.pcm"}));
    // The track now first needs the minimum pregap; the old first one keeps its own.
    QCOMPARE(list->Model().Track(0)->Pregap, 150);
    QCOMPARE(list->Model().Track(1)->Pregap, 150);
    QCOMPARE(list->topLevelItem(0)->text(qv::LayoutModel::ColPregap), QString("00:02:00"));
    QCOMPARE(list->TotalSectors(), 300 + 400 + 500 + 300);
    // The first track cannot go up nor the last down.
    select(0);
    burner.MoveTrackUpItem->trigger();
    select(2);
    burner.MoveTrackDownItem->trigger();
    QCOMPARE(column(list, qv::LayoutModel::ColSource), (QStringList{"three.pcm", "one.pcm", "two.pcm"}));
    QCOMPARE(list->SelectedTotal(), 400);

    // Delete every selected track, then clear.
    list->topLevelItem(0)->setSelected(true);
    burner.DeleteTrackItem->trigger();
    QCOMPARE(column(list, qv::LayoutModel::ColSource), QStringList{"one.pcm"});
    QCOMPARE(list->Model().Count(), 1);
    burner.ClearCDLayoutItem->trigger();
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(burner.SectorStatusPanel->text(), QString("Sectors:  0 (Selected)  0 (Total)"));
  }

  void theMenuFollowsTheSelectionAndTheRecorders() {
    TVisualCueBurner burner;
    const QList<QAction*> trackCommands{burner.TrackSectorBrowserItem, burner.SaveTrackAsItem, burner.ScanTrackItem,
                                        burner.MoveTrackUpItem,        burner.MoveTrackDownItem, burner.DeleteTrackItem};
    burner.PopupMenuPopup();
    for (QAction* a : trackCommands) QVERIFY(!a->isEnabled());
    QVERIFY(!burner.BurnItem->isEnabled());
    for (QAction* a : {burner.LoadTracksItem, burner.LoadCueItem, burner.OpenWindowsExplorerItem,
                       burner.ClearCDLayoutItem})
      QVERIFY(a->isEnabled());
    burner.AddFile(pcm1);
    burner.LayoutListView->topLevelItem(0)->setSelected(true);
    burner.PopupMenuPopup();
    for (QAction* a : trackCommands) QVERIFY(a->isEnabled());
    QVERIFY(!burner.BurnItem->isEnabled());  // no recorder on this machine
  }

  void theBinChunkerAndTheTrackCheckerRunInTheJobWindow() {
    qv::test::BarWatchingStatusForm status;
    StatusForm = &status;
    TVisualCueBurner burner;
    burner.AddFile(pcm1);
    // A Mode 1 track of 300 raw sectors, which the checker reads in blocks.
    QByteArray bin;
    uint8_t sector[2352], user[2048] = {};
    for (int lba = 0; lba < 300; ++lba) {
      qv::BuildMode1Sector(sector, user, lba + 150);
      bin.append(reinterpret_cast<const char*>(sector), 2352);
    }
    QVERIFY(qv::test::writeBytes(dir + "/data.bin", bin));
    QVERIFY(qv::test::writeBytes(dir + "/data.cue", "FILE \"data.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"));
    burner.AddFile(dir + "/data.cue");
    QCOMPARE(burner.LayoutListView->Model().Count(), 2);
    burner.LayoutListView->topLevelItem(0)->setSelected(true);
    burner.SaveTrackAsItem->trigger();
    QVERIFY(burner.BinChunker);
    QCOMPARE(burner.BinChunker->windowTitle(), QString("Track Extraction Options"));
    QCOMPARE(burner.BinChunker->Mode1ComboBox->currentText(), QString("2048"));
    QCOMPARE(burner.BinChunker->Mode2ComboBox->currentText(), QString("2352"));
    QCOMPARE(burner.BinChunker->AudioComboBox->currentText(), QString("Wav"));
    const QString out = qv::test::tempDir() + "chunks";
    QDir().mkpath(out);
    burner.BinChunker->ChooseFolder = [&] { return out; };
    burner.BinChunker->OKButton->click();
    burner.BinChunker->Job().Wait();
    QCoreApplication::processEvents();
    QVERIFY2(status.debug->toPlainText().trimmed().endsWith("Conversion complete"), qPrintable(status.debug->toPlainText()));
    QCOMPARE(status.Captions(qv::JobCaption::Operation), QStringList({"[Converting]", "[Done]"}));
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);
    // The track bar moved with the track (300 sectors in blocks of 110), not only the total.
    QVERIFY(status.TrackBarMoved());
    QCOMPARE(status.TrackValues().back(), 100);
    QCOMPARE(status.trackprogressbar->value(), 100);
    status.close();

    status.Forget();
    burner.LayoutListView->topLevelItem(0)->setSelected(true);
    burner.LayoutListView->topLevelItem(1)->setSelected(true);
    burner.ScanTrackItem->trigger();
    QVERIFY(burner.TrackScanner);
    burner.TrackScanner->Job().Wait();
    QCoreApplication::processEvents();
    QVERIFY(status.debug->toPlainText().contains("Skipping Audio/2352 Track 1"));
    QVERIFY(status.debug->toPlainText().contains("Checking Mode1/2352 Track 2"));
    QVERIFY(status.TrackBarMoved());
    QCOMPARE(status.trackprogressbar->value(), 100);
    QVERIFY2(status.debug->toPlainText().trimmed().endsWith("Verification complete (No errors found)"), qPrintable(status.debug->toPlainText()));
    QCOMPARE(status.Captions(qv::JobCaption::Operation), QStringList({"[Scanning for Errors]", "[Done]"}));
    status.close();
    StatusForm = nullptr;
  }

  // Track 2 of the sheet has an INDEX 00 part in the BIN: the tools read it with the
  // track, and a completed job ends with both bars full, for one track or all four.
  void theToolsTotalBarEndsFullWhenATrackHasAnIndex00() {
    QByteArray bin;
    uint8_t sector[2352], user[2048] = {};
    for (int lba = 0; lba < 1800; ++lba) {
      user[0] = uint8_t(lba);
      qv::BuildMode1Sector(sector, user, lba + 150);
      bin.append(reinterpret_cast<const char*>(sector), 2352);
    }
    QVERIFY(qv::test::writeBytes(dir + "/four.bin", bin));
    QVERIFY(qv::test::writeBytes(dir + "/four.cue",
                                 "FILE \"four.bin\" BINARY\n"
                                 " TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
                                 " TRACK 02 MODE1/2352\n  INDEX 00 00:04:00\n  INDEX 01 00:06:00\n"
                                 " TRACK 03 MODE1/2352\n  INDEX 01 00:12:00\n"
                                 " TRACK 04 MODE1/2352\n  INDEX 01 00:18:00\n"));
    qv::test::BarWatchingStatusForm status;
    StatusForm = &status;
    TVisualCueForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    TVisualCueBurner* burner = burnerOf(form);
    QVERIFY(!burner->AddFile(dir + "/four.cue"));
    TLayoutListView* list = burner->LayoutListView;
    QCOMPARE(list->Model().Count(), 4);
    QCOMPARE(list->Model().Track(1)->Sectors, 600);  // 150 of INDEX 00, 450 of the track proper
    // Chooses a command from the menu a right click on the first selected track opens.
    const auto choose = [&](QAction* command) {
      QWidget* viewport = list->viewport();
      const QPoint at = list->visualItemRect(list->selectedItems().first()).center();
      QTest::mouseClick(viewport, Qt::RightButton, {}, at);
      QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
      QCoreApplication::sendEvent(viewport, &menuEvent);
      QTRY_VERIFY(burner->PopupMenu->isVisible());
      QVERIFY(command->isEnabled());
      QTest::mouseClick(burner->PopupMenu, Qt::LeftButton, {}, burner->PopupMenu->actionGeometry(command).center());
      QTRY_VERIFY(!burner->PopupMenu->isVisible());
    };
    const QString out = qv::test::tempDir() + "index00chunks";
    QDir().mkpath(out);
    struct Case {
      const char* name;
      QList<int> rows;
      bool scan;
    };
    const Case cases[] = {{"chunk track 2", {1}, false},
                          {"chunk all four", {0, 1, 2, 3}, false},
                          {"scan track 2", {1}, true},
                          {"scan all four", {0, 1, 2, 3}, true}};
    for (const Case& c : cases) {
      QDir(out).removeRecursively();
      QDir().mkpath(out);
      list->clearSelection();
      for (int row : c.rows) list->topLevelItem(row)->setSelected(true);
      status.Forget();
      if (c.scan) {
        choose(burner->ScanTrackItem);
        QVERIFY(burner->TrackScanner);
        burner->TrackScanner->Job().Wait();
      } else {
        choose(burner->SaveTrackAsItem);
        QVERIFY(burner->BinChunker);
        QVERIFY(QTest::qWaitForWindowExposed(burner->BinChunker));
        burner->BinChunker->ChooseFolder = [&] { return out; };
        QTest::mouseClick(burner->BinChunker->OKButton, Qt::LeftButton);
        burner->BinChunker->Job().Wait();
      }
      QCoreApplication::processEvents();
      const QString log = status.debug->toPlainText().trimmed();
      QVERIFY2(log.endsWith(c.scan ? "Verification complete (No errors found)" : "Conversion complete"),
               qPrintable(QString(c.name) + "\n" + log));
      QCOMPARE(status.Operation->text(), QString("[Done]"));
      QCOMPARE(status.trackprogressbar->value(), 100);
      QVERIFY2(status.totalprogressbar->value() == 100,
               qPrintable(QString("%1: total bar at %2").arg(c.name).arg(status.totalprogressbar->value())));
      if (!c.scan) {
        // Track 2's file holds its INDEX 00 part and the track proper, cooked.
        const QString chunk = out + "/four T02 Mode1 2048.iso";
        QCOMPARE(QFileInfo(chunk).size(), 600 * 2048);
        QFile file(chunk);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(uint8_t(file.read(1).at(0)), uint8_t(300 & 0xFF));
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), c.rows.size());
      }
      QTest::mouseClick(status.OKButton, Qt::LeftButton);
      QVERIFY(!status.isVisible());
      QVERIFY(form.isVisible());
      QCOMPARE(list->Model().Count(), 4);
    }
    StatusForm = nullptr;
  }

  void theToolsThatAreNotThereSaySo() {
    TVisualCueBurner burner;
    burner.AddFile(pcm1);
    dialogs().expect("You must select a track to view with the sector browser!");
    burner.TrackSectorBrowserItem->trigger();
    QCOMPARE(dialogs().shown().back().type, qv::MsgType::Error);
    burner.LayoutListView->topLevelItem(0)->setSelected(true);
    // The sector browser is the component's own: it opens on the selected track's file.
    QString caption, firstLine;
    QTimer::singleShot(0, [&] {
      auto* browser = qobject_cast<TFileSectorBrowserForm*>(QApplication::activeModalWidget());
      if (!browser) return;
      caption = browser->windowTitle();
      browser->Work().Wait();
      firstLine = browser->SectorViewer->toPlainText().section('\n', 0, 0);
      browser->reject();
    });
    burner.TrackSectorBrowserItem->trigger();
    QCOMPARE(caption, QString("Image File Sector Browser"));
    QVERIFY2(firstLine.startsWith("0000:  "), qPrintable(firstLine));
    burner.ShowSectorBrowser = nullptr;
    dialogs().expect("The track sector browser is not available yet.");
    burner.TrackSectorBrowserItem->trigger();
    // Once wired, they get the layout and the selection.
    TLayoutToolRequest got;
    burner.ShowBinChunker = [&](const TLayoutToolRequest& r) { got = r; };
    burner.SaveTrackAsItem->trigger();
    QCOMPARE(got.Layout, &burner.LayoutListView->Model());
    QCOMPARE(got.SelectedSectors, 300);
    QCOMPARE(got.HostForm, burner.window());
  }

  void theFileManagerOpensOnTheLayoutsFolder() {
    TVisualCueBurner burner;
    QStringList opened;
    burner.OpenFolder = [&](const QString& folder) { opened << folder; };
    burner.OpenWindowsExplorerItem->trigger();
    burner.AddFile(pcm1);
    burner.LayoutListView->topLevelItem(0)->setSelected(true);
    burner.OpenWindowsExplorerItem->trigger();
    QCOMPARE(opened, (QStringList{TAppPath::GetPath(), dir}));
  }

  // A pipe, a device and a folder, chosen every way the window takes a file: from either
  // load command, dropped, handed over by the main window, named by a cue sheet, or picked
  // for a cue sheet's missing image. Each is refused with a box naming it, the window's
  // thread never waits on the pipe (the watch would have to release it) and no track is
  // added.
  void nothingButARegularFileIsRead() {
    const QString sub = dir + "/notfiles";
    QVERIFY(QDir().mkpath(sub + "/folder.iso"));
    QVERIFY(QDir().mkpath(sub + "/folder.cue"));
    qv::test::FifoWatch pipeIso(sub + "/pipe.iso"), pipeMp3(sub + "/pipe.mp3"), pipeCue(sub + "/pipe.cue"),
        pipeBin(sub + "/pipe.bin");
    QVERIFY(pipeIso.Made() && pipeMp3.Made() && pipeCue.Made() && pipeBin.Made());
    // A device under a track's and a cue sheet's name, and by its own.
    QVERIFY(QFile::link("/dev/zero", sub + "/zero.iso"));
    QVERIFY(QFile::link("/dev/zero", sub + "/zero.cue"));
    const QString pipe = " is a named pipe (FIFO), not a regular file, so it cannot be added to the CD Layout.";
    const QString device = " is a device, not a regular file, so it cannot be added to the CD Layout.";
    const QString folder = "You tried to import a directory as a track into the CD Layout.  Add only track image files.  ";

    TVisualCueForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TVisualCueBurner* burner = burnerOf(form);
    struct Choice {
      QString file;
      QString box;
    };
    const std::vector<Choice> tracks = {{sub + "/pipe.iso", sub + "/pipe.iso" + pipe},
                                        {sub + "/pipe.mp3", sub + "/pipe.mp3" + pipe},
                                        {sub + "/zero.iso", sub + "/zero.iso" + device},
                                        {"/dev/zero", "/dev/zero" + device},
                                        {sub + "/folder.iso", folder + sub + "/folder.iso"}};
    const std::vector<Choice> sheets = {{sub + "/pipe.cue", sub + "/pipe.cue" + pipe},
                                        {sub + "/zero.cue", sub + "/zero.cue" + device},
                                        {sub + "/folder.cue", folder + sub + "/folder.cue"}};
    auto chooseAll = [&](int filter, const std::vector<Choice>& choices) {
      for (const Choice& c : choices) dialogs().expect(c.box);
      burner->ChooseFiles = [&](int) {
        QStringList files;
        for (const Choice& c : choices) files << c.file;
        return files;
      };
      (filter == 0 ? burner->LoadTracksItem : burner->LoadCueItem)->trigger();
      QTRY_VERIFY_WITH_TIMEOUT(!burner->Importing(), 10000);
      QCOMPARE(dialogs().pending(), size_t(0));
    };
    chooseAll(0, tracks);
    chooseAll(1, sheets);

    // Dropped.
    QList<QUrl> urls;
    for (const Choice& c : tracks) {
      urls << QUrl::fromLocalFile(c.file);
      dialogs().expect(c.box);
    }
    QVERIFY(dropFiles(burner, urls));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs().pending(), size_t(0), 10000);

    // Named by a cue sheet, by its FILE line, or picked when the named image is missing.
    const QString sheet = sub + "/names.cue";
    for (const QString& named : {sub + "/pipe.bin", QString("/dev/zero"), sub + "/folder.iso", QString(".")}) {
      QVERIFY(qv::test::writeBytes(sheet, "REM two lines before\n\nFILE \"" + QFile::encodeName(named) +
                                              "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
      dialogs().expectContaining("Cue sheet names.cue, line 3: ");
      QVERIFY(burner->AddFile(sheet));
      QVERIFY2(dialogs().shownTexts().last().contains(", not a regular file, so no track can be read from it.") ||
                   dialogs().shownTexts().last().contains(" is a folder, not a file, so no track can be read from it."),
               qPrintable(dialogs().shownTexts().last()));
    }
    QVERIFY(qv::test::writeBytes(sheet, "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
    for (const QString& picked : {sub + "/pipe.bin", QString("/dev/zero"), sub + "/folder.iso"}) {
      burner->Import().ImageChooser = [&](const QString&, const QString&, const QString&) { return picked; };
      dialogs().expectContaining("Cue sheet names.cue, line 1: " + picked + " is a");
      QVERIFY(burner->AddFile(sheet));
    }

    // Handed over by the main window, as a track and as a cue sheet.
    for (const qv::MasterHandover& handed :
         {qv::MasterHandover{sub + "/pipe.iso", 0, 1}, qv::MasterHandover{sub + "/pipe.cue", 1, 0}}) {
      qv::masterHandover() = handed;
      dialogs().expectContaining(sub + (handed.FIsoMode ? "/pipe.iso" : "/pipe.cue") + " is a named pipe (FIFO)");
      TVisualCueForm handedForm;
      handedForm.show();
      QTRY_COMPARE_WITH_TIMEOUT(dialogs().pending(), size_t(0), 10000);
      QCOMPARE(handedForm.VisualCueBurner->LayoutListView->Model().Count(), 0);
    }

    QCOMPARE(burner->LayoutListView->Model().Count(), 0);
    for (const qv::test::FifoWatch* watch : {&pipeIso, &pipeMp3, &pipeCue, &pipeBin})
      QVERIFY2(watch->Opened() == 0, qPrintable(watch->Path() + " was opened for reading"));
    QVERIFY(form.isVisible() && form.isEnabled());
  }

  void theMenuImportMeasuresMp3FilesAndTheCueImportTakesSheets() {
    const QString mp3 = qv::test::makeMp3(dir, "menu.mp3", 4.5);
    const QString cue = dir + "/sheet.cue";
    QVERIFY(qv::test::writeBytes(cue, "FILE \"one.pcm\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"));
    TVisualCueBurner burner;
    QStringList flags;
    QList<int> filters;
    burner.ChooseFiles = [&](int filter) {
      filters << filter;
      flags << DecodeSizeFlag;
      return filter == 0 ? QStringList{mp3} : QStringList{cue};
    };
    burner.NextMP3Bytes = 5;  // a stale size is not used while the import measures
    burner.LoadTracksItem->trigger();
    QCOMPARE(DecodeSizeFlag, QString());
    // The cue sheet's tracks follow the MP3 file, whose measuring may still run.
    burner.LoadCueItem->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!burner.Importing(), 10000);
    QCOMPARE(filters, (QList<int>{0, 1}));
    QCOMPARE(flags, (QStringList{"dry", ""}));
    QCOMPARE(burner.LayoutListView->Model().Count(), 2);
    QVERIFY(burner.LayoutListView->Model().Track(0)->Bytes > 170000);
    QCOMPARE(burner.LayoutListView->Model().Track(1)->Sectors, 300);
    // A cancelled dialog adds nothing and clears the flag.
    burner.ChooseFiles = [](int) { return QStringList(); };
    burner.LoadTracksItem->trigger();
    QCOMPARE(DecodeSizeFlag, QString());
    QCOMPARE(burner.LayoutListView->Model().Count(), 2);
  }

  void mp3FilesAreMeasuredOffTheWindowThreadInTheOrderDropped() {
    const QString a = qv::test::makeMp3(dir, "a.mp3", 4.5);
    const QString b = qv::test::makeMp3(dir, "b.mp3", 5.0);
    TVisualCueBurner burner;
    burner.AddFiles({a, pcm1, b});
    // AddFiles has returned while the files are measured.
    QVERIFY(burner.Importing());
    QTRY_VERIFY_WITH_TIMEOUT(!burner.Importing(), 10000);
    QCOMPARE(column(burner.LayoutListView, qv::LayoutModel::ColSource), (QStringList{"a.mp3", "one.pcm", "b.mp3"}));
    QCOMPARE(burner.LayoutListView->Model().Track(0)->Bytes, GetMP3DecodedSize(a));
    QCOMPARE(burner.LayoutListView->Model().Track(2)->Bytes, GetMP3DecodedSize(b));
    QVERIFY(burner.SectorStatusPanel->text().startsWith("Sectors:"));

    // Clearing the layout drops an import still being measured.
    burner.AddFiles({b, a});
    QVERIFY(burner.Importing());
    burner.ClearCDLayoutItem->trigger();
    QVERIFY(!burner.Importing());
    QTest::qWait(200);
    QCOMPARE(burner.LayoutListView->Model().Count(), 0);
  }

  void clearLayoutLeavesTheLabelsUntilTheNextChange() {
    TVisualCueBurner burner;
    burner.AddFiles({pcm1, pcm2});
    const QString sectors = burner.SectorStatusPanel->text();
    burner.ClearLayout();
    QCOMPARE(burner.LayoutListView->topLevelItemCount(), 0);
    QCOMPARE(burner.SectorStatusPanel->text(), sectors);
    burner.AddFile(pcm1);
    QCOMPARE(burner.SectorStatusPanel->text(), QString("Sectors:  0 (Selected)  450 (Total)"));
  }

  void theMainWindowsFileIsTakenOnShow() {
    const QString cue = dir + "/handed.cue";
    QVERIFY(qv::test::writeBytes(cue, "FILE \"two.pcm\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"));
    {
      qv::masterHandover() = {cue, 1, 0};
      TVisualCueForm form;
      form.show();
      QCOMPARE(form.VisualCueBurner->LayoutListView->Model().Count(), 1);
      QCOMPARE(qv::masterHandover().FBinCueMode, uint8_t(0));
      QVERIFY(qv::masterHandover().FImagePath.isEmpty());
    }
    {
      qv::masterHandover() = {pcm3, 0, 1};
      TVisualCueForm form;
      form.show();
      QCOMPARE(form.VisualCueBurner->LayoutListView->Model().Count(), 1);
      QCOMPARE(form.VisualCueBurner->LayoutListView->Model().Track(0)->FileName, pcm3);
      QCOMPARE(qv::masterHandover().FIsoMode, uint8_t(0));
      QVERIFY(qv::masterHandover().FImagePath.isEmpty());
    }
    {
      qv::masterHandover() = {cue, 2, 0};
      TVisualCueForm form;
      form.show();
      QCOMPARE(form.VisualCueBurner->LayoutListView->Model().Count(), 0);
      QCOMPARE(qv::masterHandover().FBinCueMode, uint8_t(2));
      QCOMPARE(qv::masterHandover().FImagePath, cue);
    }
  }

  void burnsAreRefusedWithoutTracksOrRecorders() {
    TVisualCueForm form;
    TVisualCueBurner* burner = form.VisualCueBurner;
    int selectorShown = 0;
    burner->ShowDriveSelector = [&](const TLayoutBurnRequest&) { ++selectorShown; };
    dialogs().expect("The burning operation has been aborted.  There is nothing in the CD Layout to burn.");
    QVERIFY(burner->Burn());
    burner->AddFile(pcm1);
    dialogs().expect(
        "The burning operation has been aborted.  Korrindel did not detect any supported recording devices.");
    burner->BurnItem->trigger();
    QCOMPARE(selectorShown, 0);
    QCOMPARE(dialogs().shown().size(), size_t(2));
  }

  void aBurnRunsThroughTheDriveSelectorToTheRecorder() {
    const QString folder = QDir::cleanPath(qv::test::artifactsDir("layoutwin_burn"));
    QString error;
    auto recorder = qv::aspi::VirtualRecorder::open(folder, &error);
    QVERIFY2(recorder, qPrintable(error));
    qv::aspi::AspiBus::setDevices({recorder});
    InitializeASPI();
    QCOMPARE(RecorderList.Count(), 1);

    TStatusForm jobWindow;
    StatusForm = &jobWindow;
    TVisualCueForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TVisualCueBurner* burner = form.VisualCueBurner;
    QVERIFY(dropFiles(burner, {QUrl::fromLocalFile(pcm1), QUrl::fromLocalFile(pcm2), QUrl::fromLocalFile(pcm3)}));
    QTRY_COMPARE_WITH_TIMEOUT(burner->LayoutListView->topLevelItemCount(), 3, 10000);
    burner->PopupMenuPopup();
    QVERIFY(burner->BurnItem->isEnabled());

    // OK is pressed once the selector is up; a watchdog cancels a job that does not end.
    bool pressed = false, hostHidden = false, timedOut = false;
    QTimer presser;
    presser.setInterval(20);
    connect(&presser, &QTimer::timeout, [&] {
      auto* selector = burner->findChild<TDriveSelectorForm*>("DriveSelectorForm");
      if (!pressed && selector && selector->isVisible()) {
        pressed = true;
        QTest::mouseClick(selector->OKButton, Qt::LeftButton);
      }
      if (pressed && !form.isVisible()) hostHidden = true;
    });
    presser.start();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [&] {
      timedOut = true;
      jobWindow.Cancelled.Set();
      if (auto* selector = burner->findChild<TDriveSelectorForm*>("DriveSelectorForm"); selector && !pressed)
        selector->reject();
    });
    watchdog.start(90000);
    QVERIFY(!burner->Burn());
    presser.stop();
    watchdog.stop();
    QVERIFY(!timedOut);
    QVERIFY(pressed);
    QVERIFY(hostHidden);
    const QStringList log = jobWindow.debug->toPlainText().split('\n', Qt::SkipEmptyParts);
    QVERIFY2(!log.isEmpty() && log.last() == "Recording complete", qPrintable(log.join('\n')));
    QVERIFY(jobWindow.CanClose.IsSet());

    // The disc holds the three tracks, one after the other, in a closed session.
    const std::optional<qv::aspi::VirtualDisc> disc = recorder->disc();
    QVERIFY(disc);
    QCOMPARE(disc->status, qv::aspi::VirtualDisc::Status::Complete);
    QCOMPARE(int(disc->tracks.size()), 3);
    const int32_t lengths[] = {300, 400, 500};
    int32_t start = 0;
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(disc->tracks[size_t(i)].mode, qv::aspi::TrackMode::Audio);
      QCOMPARE(disc->tracks[size_t(i)].start, start);
      QCOMPARE(disc->tracks[size_t(i)].length, lengths[i]);
      start += lengths[i];
    }
    QCOMPARE(disc->leadOut(), 1200);
    // Closing the job window brings the layout window back.
    jobWindow.OKButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(form.isVisible(), 5000);
    StatusForm = nullptr;
  }
};

QV_QTEST_MAIN(VisualCueTest)
#include "visualcue_test.moc"
