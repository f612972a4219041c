// The file system builder window and the drive chooser under offscreen Qt: the tree's
// drop places, removal and totals, and whole jobs started from the Build button, to an
// image file without any recorder and to the virtual recorder.
#include "engine/ui/fylesystembuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QUrl>

#include "engine/ui/drivechooser.h"
#include "engine/ui/filesystembuilder.h"
#include "engine/ui/statusform.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/engine/burn/watcheddevice.h"
#include "tests/engine/iso9660/isofixture.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/program_run.h"
#include "tests/engine/ui/barwatch.h"
#include "tests/support/qtest_main.h"
#include "tests/support/window_gate.h"

using namespace qv::test;

namespace {

// Drags the paths over the widget and drops them, as a file manager would.
bool dropFiles(QWidget* target, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data.setUrls(urls);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &dropped);
  return dropped.isAccepted();
}

// `folders` folders of `files` empty files each under `root`; in the first `clashes`
// folders one more file whose name differs from another only in case.
void makeWideTree(const QString& root, int folders, int files, int clashes) {
  for (int d = 0; d < folders; ++d) {
    const QString dir = root + QStringLiteral("/dir%1").arg(d, 3, 10, QLatin1Char('0'));
    QDir().mkpath(dir);
    for (int f = 0; f < files; ++f) QFile(dir + QStringLiteral("/file%1.txt").arg(f)).open(QIODevice::WriteOnly);
    if (d < clashes) QFile(dir + QStringLiteral("/FILE1.TXT")).open(QIODevice::WriteOnly);
  }
}

}  // namespace

class FileSystemBuilderWindowTest : public QObject {
  Q_OBJECT

 private:
  QString root;
  std::unique_ptr<qv::test::BarWatchingStatusForm> jobWindow;

  QStringList captions(QTreeWidgetItem* parent) {
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i) out << parent->child(i)->text(0);
    return out;
  }
  QTreeWidgetItem* top(TFileSystemBuilderForm& form, const QString& caption) {
    const auto items = form.VisualFileSystemBuilder->TreeView->findItems(caption, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
  }
  // Drops as the drop target hands paths over, and waits until they have been read.
  void drop(TFileSystemBuilderForm& form, const QStringList& paths) {
    form.DropFileTargetDrop(paths);
    form.VisualFileSystemBuilder->WaitForScan();
  }
  void select(TFileSystemBuilderForm& form, QTreeWidgetItem* item) {
    form.VisualFileSystemBuilder->TreeView->setCurrentItem(item);
    item->setSelected(true);
  }
  // Runs the job the Build button starts, answering the drive chooser with `script`.
  bool buildThroughTheWindow(TFileSystemBuilderForm& form, const QString& image,
                             const std::function<void(TDriveChooserForm&)>& script) {
    form.SaveDialog = [image] { return image; };
    bool scripted = false;
    form.VisualFileSystemBuilder->OnDriveChooser = [&](TDriveChooserForm& chooser) {
      QTimer::singleShot(0, &chooser, [&, c = &chooser] {
        scripted = true;
        script(*c);
      });
    };
    QTest::mouseClick(form.BuildButton, Qt::LeftButton);
    return scripted;
  }

 private slots:
  void initTestCase() {
    root = tempDir();
    jobWindow = std::make_unique<qv::test::BarWatchingStatusForm>();
    StatusForm = jobWindow.get();
  }
  void cleanupTestCase() {
    makeWritable(root);
    StatusForm = nullptr;
    jobWindow.reset();
    qv::aspi::AspiBus::setDevices({});
  }

  void controlsCarryTheirNamesAndTheEmptyTotals() {
    TFileSystemBuilderForm form;
    QCOMPARE(form.windowTitle(), QString("MP3 Quorvane 2.7 - File System Builder"));
    for (const char* name : {"VisualFileSystemBuilder", "TreeView", "TopStatusBar", "BottomStatusBar", "ProgressBar",
                             "BuildButton", "ClearBtn"})
      QVERIFY2(form.findChild<QWidget*>(name), name);
    QCOMPARE(form.BuildButton->text(), QString("Build Data Track"));
    QCOMPARE(form.ClearBtn->text(), QString("Clear Layout"));
    TVisualFileSystemBuilder& b = *form.VisualFileSystemBuilder;
    QCOMPARE(b.TopPanels[0]->text(), QString("0% Full"));
    QCOMPARE(b.TopPanels[1]->text(), QString("Maximum capacity:  74 minutes"));
    QCOMPARE(b.BottomPanels[0]->text(), QString("Total MB: 0"));
    QCOMPARE(b.BottomPanels[1]->text(), QString("Total Time: 00:00:00 (Mins:Secs:Frames)"));
  }

  void dropsGoWhereTheSelectionSaysAndDeleteRemoves() {
    writePatternFile(root + "/drop/folder/inside.txt", 10, 1);
    writePatternFile(root + "/drop/a.txt", 1, 2);
    writePatternFile(root + "/drop/b.txt", 1, 3);
    writePatternFile(root + "/drop/c.txt", 1, 4);
    TFileSystemBuilderForm form;
    form.show();
    QTreeWidget* tree = form.VisualFileSystemBuilder->TreeView;
    drop(form, {root + "/drop/folder", root + "/drop/a.txt"});
    QCOMPARE(captions(tree->invisibleRootItem()), QStringList({"a.txt", "folder"}));
    QCOMPARE(form.VisualFileSystemBuilder->BottomPanels[1]->text(), QString("Total Time: 00:00:24 (Mins:Secs:Frames)"));

    // A collapsed top-level folder selected: the drop goes to the root.
    select(form, top(form, "folder"));
    drop(form, {root + "/drop/b.txt"});
    QCOMPARE(captions(tree->invisibleRootItem()), QStringList({"a.txt", "b.txt", "folder"}));
    // Expanded, it takes the drop itself.
    top(form, "folder")->setExpanded(true);
    select(form, top(form, "folder"));
    drop(form, {root + "/drop/c.txt"});
    QCOMPARE(captions(top(form, "folder")), QStringList({"c.txt", "inside.txt"}));
    QVERIFY(top(form, "folder")->isExpanded());
    // A right click clears the selection: the next drop goes to the root.
    QTest::mouseClick(tree->viewport(), Qt::RightButton);
    QVERIFY(tree->selectedItems().isEmpty());
    drop(form, {root + "/drop/c.txt"});
    QCOMPARE(captions(tree->invisibleRootItem()), QStringList({"a.txt", "b.txt", "c.txt", "folder"}));

    // Delete takes the folder with its entries out of the totals.
    const TFileSystemSizes before = form.VisualFileSystemBuilder->Tree().Sizes();
    select(form, top(form, "folder"));
    QTest::keyClick(tree, Qt::Key_Delete);
    QCOMPARE(captions(tree->invisibleRootItem()), QStringList({"a.txt", "b.txt", "c.txt"}));
    const TFileSystemSizes after = form.VisualFileSystemBuilder->Tree().Sizes();
    QCOMPARE(after.PathTableBytes, 10u);
    QCOMPARE(after.DirectoryAreaSectors, before.DirectoryAreaSectors - 1);
    QCOMPARE(after.FileAreaBytes, 3u * 2048u);
    QVERIFY(after == form.VisualFileSystemBuilder->Tree().Recomputed());

    QTest::mouseClick(form.ClearBtn, Qt::LeftButton);
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(form.VisualFileSystemBuilder->TopPanels[0]->text(), QString("0% Full"));
  }

  void buildRefusesAnEmptyTreeAndAnEmptyName() {
    TFileSystemBuilderForm form;
    dialogs().expect("There are no files to build a file system with!");
    form.VisualFileSystemBuilder->Build(root + "/x.iso");
    writePatternFile(root + "/one.txt", 1, 1);
    drop(form, {root + "/one.txt"});
    dialogs().expect("The save filename is empty!");
    form.VisualFileSystemBuilder->Build(QString());
    QCOMPARE(dialogs().pending(), size_t(0));
  }

  // The window on its own opens in the middle of the screen and tells the user how to
  // fill it; Build Data Track on an empty tree says so and asks for no file name.
  void theWindowOnItsOwnIsCentredAndSaysWhatToDo() {
    TFileSystemBuilderForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QPoint middle = form.screen()->availableGeometry().center();
    // Within the frame the window manager adds around it.
    QVERIFY2((form.frameGeometry().center() - middle).manhattanLength() <= 40,
             qPrintable(QString("window at %1,%2").arg(form.x()).arg(form.y())));
    QCOMPARE(form.TopLabel->text(), QString("Use a file manager to drag and drop files and directories into the TreeView"));
    int asked = 0;
    form.SaveDialog = [&] {
      ++asked;
      return root + "/never.iso";
    };
    dialogs().expect("There are no files to build a file system with!");
    QTest::mouseClick(form.BuildButton, Qt::LeftButton);
    QCOMPARE(dialogs().pending(), size_t(0));
    QCOMPARE(dialogs().shown().back().type, qv::MsgType::Error);
    QCOMPARE(asked, 0);
    QVERIFY(form.isVisible());
    QVERIFY(form.isEnabled());
    // A window its host placed (the main window centres it on itself) stays there.
    TFileSystemBuilderForm placed;
    placed.move(30, 40);
    placed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&placed));
    QCOMPARE(placed.pos(), QPoint(30, 40));
  }

  // A pipe, a device and a folder given as files: dropped ones (and those inside a dropped
  // folder) are named in one box and left out, the rest of the drop is taken; as the image
  // to save, each is refused before the drive chooser opens. Nothing opens the pipe, so no
  // thread waits on it.
  void onlyRegularFilesAreTakenOrWritten() {
    const QString at = QDir::cleanPath(root + "/special");
    writePatternFile(at + "/folder/kept.txt", 1, 5);
    FifoWatch outer(at + "/pipe"), inner(at + "/folder/inner.pipe"), target(at + "/target.iso");
    QVERIFY(outer.Made() && inner.Made() && target.Made());
    QVERIFY(QFile::link("/dev/zero", at + "/zero"));
    QVERIFY(QDir().mkpath(at + "/folder.iso"));
    QVERIFY(QFile::link("/dev/zero", at + "/zero.iso"));

    TFileSystemBuilderForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    dialogs().expectContaining("3 entries were not added:");
    drop(form, {at + "/pipe", at + "/zero", at + "/folder"});
    QCOMPARE(dialogs().pending(), size_t(0));
    const QString box = dialogs().shownTexts().last();
    for (const QString& text : {"\"" + at + "/pipe\" is a named pipe (FIFO), not a regular file. It was not added.",
                                "\"" + at + "/zero\" is a device, not a regular file. It was not added.",
                                "\"" + at + "/folder/inner.pipe\" is a named pipe (FIFO), not a regular file. It was not added."})
      QVERIFY2(box.contains(text), qPrintable(box));
    // Each named once.
    for (const QString& path : {at + "/pipe", at + "/zero", at + "/folder/inner.pipe"})
      QVERIFY2(box.count(path) == 1, qPrintable(box));
    QCOMPARE(captions(form.VisualFileSystemBuilder->TreeView->invisibleRootItem()), QStringList({"folder"}));
    QCOMPARE(form.VisualFileSystemBuilder->Tree().Sizes().FileAreaBytes, 2048u);

    struct Target {
      QString name, words;
    } targets[] = {{at + "/target.iso", " is a named pipe (FIFO), not a regular file"},
                   {at + "/zero.iso", " is a device, not a regular file"},
                   {at + "/folder.iso", " is a folder, not a file"}};
    for (const Target& t : targets) {
      dialogs().expect(t.name + t.words + ", so no image can be saved under its name.");
      QVERIFY(!buildThroughTheWindow(form, t.name, [](TDriveChooserForm&) { QFAIL("the drive chooser opened"); }));
      QCOMPARE(dialogs().pending(), size_t(0));
    }
    QVERIFY(QFileInfo(at + "/zero.iso").isSymLink());
    QVERIFY(form.isVisible() && form.isEnabled());
    for (const FifoWatch* watch : {&outer, &inner, &target})
      QVERIFY2(watch->Opened() == 0, qPrintable(watch->Path() + " was opened for reading"));
  }

  void imageFileNeedsNoRecorder() {
    qv::aspi::AspiBus::setDevices({});
    dialogs().expectContaining("No CD drive was found.");
    InitializeASPI();
    QCOMPARE(RecorderList.Count(), 0);
    const QString src = makeFixtureTree(root + "/img");
    TFileSystemBuilderForm form;
    form.show();
    dialogs().expectContaining("2 entries were not added:\n\nDuplicate found in tree for CASE.TXT [Aborting]");
    drop(form, {src});
    const QString image = root + "/img/window.iso";
    dialogs().expect("There are no detected recording devices!");
    dialogs().expectContaining("There is no recorder to burn to.");
    const bool ran = buildThroughTheWindow(form, image, [](TDriveChooserForm& chooser) {
      QVERIFY(chooser.TestBurnCheckBox->isChecked());
      QVERIFY(chooser.EjectCDCheckBox->isChecked());
      QCOMPARE(chooser.DebugCheckBox->text(), QString("Output to ISO file only"));
      QCOMPARE(chooser.Write12->text(), QString("Legacy TAO Mode"));
      // Without a recorder OK is refused unless only an image file is asked for.
      QTest::mouseClick(chooser.OKButton, Qt::LeftButton);
      QVERIFY(chooser.isVisible());
      chooser.DebugCheckBox->setChecked(true);
      QTest::mouseClick(chooser.OKButton, Qt::LeftButton);
    });
    QVERIFY(ran);
    QCOMPARE(dialogs().pending(), size_t(0));
    QVERIFY(StatusForm->isVisible());
    QVERIFY(!form.isVisible());  // hidden while the job window is up
    QVERIFY(StatusForm->CanClose.IsSet());
    QCOMPARE(StatusForm->debug->toPlainText().split('\n').last(), QString("Recording complete"));
    QVERIFY(StatusForm->bufferprogressbar->isHidden());
    StatusForm->close();
    QVERIFY(form.isVisible());
    QVERIFY(makeExpectedTree(src, root + "/img/expected/SRC"));
    QCOMPARE(extractWithXorriso(image, root + "/img/extracted"), QString());
    QCOMPARE(diffTrees(root + "/img/expected", root + "/img/extracted"), QString());
  }

  // A drop of some 18,000 entries is read on a worker. Held at its first entry until the
  // window thread lets it go, the drop is still being read while the window answers and
  // puts up the progress box with its Cancel; read on the window thread, it could never
  // go on. The tree takes the drop at the end, and the clashing names are named in one
  // box.
  void largeDropIsReadOffTheWindowThread() {
    const QString wide = QDir::cleanPath(root + "/wide");
    makeWideTree(wide, 150, 120, 3);
    TFileSystemBuilderForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    dialogs().expectContaining("3 entries were not added:");
    TVisualFileSystemBuilder& b = *form.VisualFileSystemBuilder;
    WindowGate gate;
    b.OnScanEntry = [&gate](const QString&) { gate.WaitOnce(); };
    QVERIFY(dropFiles(&b, {wide}));
    QTRY_VERIFY(gate.Reached());
    QVERIFY2(gate.Fault().isEmpty(), qPrintable(gate.Fault()));
    QVERIFY(b.Scanning());
    QTRY_VERIFY(b.ScanProgress() && b.ScanProgress()->isVisible());
    QVERIFY(b.Scanning());
    gate.Open();
    b.WaitForScan();
    QCoreApplication::processEvents();
    QVERIFY2(gate.Fault().isEmpty(), qPrintable(gate.Fault()));
    QCOMPARE(dialogs().pending(), size_t(0));
    const auto shown = dialogs().shown();
    QVERIFY(!shown.empty());
    const QString box = shown.back().text;
    QCOMPARE(box.count("Duplicate found in tree for FILE1.TXT [Aborting]"), 3);
    for (const char* dir : {"dir000", "dir001", "dir002"})
      QVERIFY2(box.contains(wide + "/" + dir + "/FILE1.TXT") || box.contains(wide + "/" + dir + "/file1.txt"),
               qPrintable(box));

    const TFileSystemTree& tree = form.VisualFileSystemBuilder->Tree();
    QCOMPARE(tree.Roots().size(), size_t(1));
    QCOMPARE(tree.Roots()[0]->Children.size(), size_t(150));
    QCOMPARE(tree.Sizes().Folders, 151u);
    QVERIFY(tree.Sizes() == tree.Recomputed());
    QCOMPARE(form.VisualFileSystemBuilder->TreeView->topLevelItemCount(), 1);
    // The folders get their items when opened.
    QTreeWidgetItem* top = form.VisualFileSystemBuilder->TreeView->topLevelItem(0);
    top->setExpanded(true);
    QCOMPARE(top->childCount(), 150);
    top->child(0)->setExpanded(true);
    QCOMPARE(top->child(0)->childCount(), 120);
    QTest::mouseClick(form.ClearBtn, Qt::LeftButton);
  }

  // Cancel in the progress box drops the whole drop; Clear while a drop is read drops it
  // too; a second drop while one is read follows it.
  void dropCanBeCancelledOrCleared() {
    const QString wide = root + "/wide2";
    makeWideTree(wide, 60, 100, 0);
    writePatternFile(root + "/small/one.txt", 10, 1);
    TFileSystemBuilderForm form;
    form.show();
    drop(form, {root + "/small"});
    const TFileSystemSizes before = form.VisualFileSystemBuilder->Tree().Sizes();

    // The worker is held at its first entry, so the Cancel comes while the drop is read.
    TVisualFileSystemBuilder& b = *form.VisualFileSystemBuilder;
    WindowGate gate;
    b.OnScanEntry = [&gate](const QString&) { gate.WaitOnce(); };
    form.DropFileTargetDrop({wide});
    b.OnScanEntry = nullptr;
    QVERIFY(b.Scanning());
    QProgressDialog* progress = b.ScanProgress();
    QVERIFY(progress);
    QCOMPARE(progress->windowModality(), Qt::WindowModal);
    progress->show();
    auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QString("Cancel"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(gate.Reached());
    gate.Open();
    b.WaitForScan();
    QVERIFY2(gate.Fault().isEmpty(), qPrintable(gate.Fault()));
    QVERIFY(!b.ScanProgress());
    QVERIFY(b.Tree().Sizes() == before);
    QCOMPARE(b.TreeView->topLevelItemCount(), 1);

    form.DropFileTargetDrop({wide});
    QVERIFY(b.Scanning());
    QTest::mouseClick(form.ClearBtn, Qt::LeftButton);
    QVERIFY(!b.Scanning());
    QTest::qWait(50);
    QVERIFY(b.Tree().Empty());
    QCOMPARE(b.TreeView->topLevelItemCount(), 0);

    // Two drops in a row: the second waits for the first and goes where it was sent.
    form.DropFileTargetDrop({wide});
    form.DropFileTargetDrop({root + "/small/one.txt"});
    b.WaitForScan();
    QCOMPARE(captions(b.TreeView->invisibleRootItem()), QStringList({"one.txt", "wide2"}));
    QVERIFY(b.Tree().Sizes() == b.Tree().Recomputed());
    QCOMPARE(dialogs().pending(), size_t(0));
  }

  // The burn holds the recorder from before its first command to after its last, and
  // opens the tray on a worker: held back like a slow tray, the eject leaves the window
  // thread free, and the job ends once it is done.
  void dataDiscHoldsTheRecorderAndEjectsOffTheWindowThread() {
    auto recorder = makeRecorder(root + "/watched", "[disc]\nlead_in=99:40:00\n");
    QVERIFY(recorder);
    auto device = std::make_shared<WatchedDevice>(recorder);
    qv::aspi::AspiBus::setDevices({device});
    InitializeASPI();
    QCOMPARE(RecorderList.Count(), 1);
    writePatternFile(root + "/watchedburn/data.bin", 50000, 6);
    TFileSystemBuilderForm form;
    form.show();
    drop(form, {root + "/watchedburn"});
    const size_t baseline = device->Events().size();

    // First another program has the drive: nothing is sent, the chooser stays.
    device->RefuseClaims("/dev/sr9: in use by another program.");
    dialogs().expect("/dev/sr9: in use by another program.");
    bool refusedSeen = false;
    buildThroughTheWindow(form, root + "/unused.iso", [&](TDriveChooserForm& chooser) {
      QTest::mouseClick(chooser.OKButton, Qt::LeftButton);
      refusedSeen = chooser.isVisible() && chooser.OKButton->isEnabled();
      QTest::mouseClick(chooser.CancelButton, Qt::LeftButton);
    });
    QVERIFY(refusedSeen);
    QCOMPARE(dialogs().pending(), size_t(0));
    QCOMPARE(device->Names().size(), baseline + 1);
    QCOMPARE(device->Names().back(), std::string("claim"));
    QVERIFY(!StatusForm->isVisible());

    device->RefuseClaims("");
    const size_t start = device->Events().size();
    device->Hold(0x1B);  // START STOP UNIT
    int ticksWhileHeld = 0;
    QString logWhileHeld;
    bool okShownWhileHeld = true;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
      if (device->Waiting() == 0) return;
      // The eject waits in the drive: the window thread is here, answering.
      if (++ticksWhileHeld < 5) return;
      logWhileHeld = StatusForm->debug->toPlainText();
      okShownWhileHeld = StatusForm->OKButton->isVisible();
      device->Release();
      poll.stop();
    });
    poll.start();
    const bool ran = buildThroughTheWindow(form, root + "/unused.iso",
                                           [&](TDriveChooserForm& chooser) { QTest::mouseClick(chooser.OKButton, Qt::LeftButton); });
    poll.stop();
    device->Release();
    QVERIFY(ran);
    QCOMPARE(ticksWhileHeld, 5);
    QVERIFY2(logWhileHeld.trimmed().endsWith("Recording complete"), qPrintable(logWhileHeld));
    QVERIFY(!okShownWhileHeld);  // the job ends once the tray is open
    QVERIFY(StatusForm->OKButton->isVisible());
    QVERIFY(recorder->trayOpen());

    const auto events = device->Events();
    QVERIFY(events.size() > start + 3);
    QCOMPARE(events[start].what, std::string("claim"));
    QCOMPARE(events.back().what, std::string("release"));
    int ejects = 0;
    for (size_t i = start; i < events.size(); ++i)
      if (events[i].what == "1B") {
        ++ejects;
        QVERIFY(!events[i].onMainThread);
      }
    QCOMPARE(ejects, 1);
    StatusForm->close();
    QVERIFY(form.isVisible());
  }

  void testBurnThroughTheChooserLeavesTheDiscBlank() {
    auto recorder = makeRecorder(root + "/recorder", "[disc]\nlead_in=99:40:00\n");
    QVERIFY(recorder);
    discover({recorder});
    QCOMPARE(RecorderList.Count(), 1);
    writePatternFile(root + "/burn/data.bin", 100000, 5);
    TFileSystemBuilderForm form;
    form.show();
    drop(form, {root + "/burn"});
    const QString question =
        "A recording operation requires that the drive's cache memory be emptied.  If you disable this feature, you "
        "may need to manually eject and re-insert your CD to zero cache memory in between burning operations.  Are "
        "you sure you want to do this?";
    dialogs().expect(question, qv::MsgResult::No);
    dialogs().expect(question, qv::MsgResult::Yes);
    const bool ran = buildThroughTheWindow(form, root + "/unused.iso", [&](TDriveChooserForm& chooser) {
      QCOMPARE(chooser.RecordersComboBox->count(), 1);
      QCOMPARE(chooser.Drive.Product, QString("VIRTUAL RECORDER"));
      QCOMPARE(chooser.SpeedComboBox->currentText(), QString("Max"));
      QTest::mouseClick(chooser.EjectCDCheckBox, Qt::LeftButton);
      QVERIFY(chooser.EjectCDCheckBox->isChecked());
      QTest::mouseClick(chooser.EjectCDCheckBox, Qt::LeftButton);
      QVERIFY(!chooser.EjectCDCheckBox->isChecked());
      QTest::mouseClick(chooser.OKButton, Qt::LeftButton);
    });
    QVERIFY(ran);
    QCOMPARE(dialogs().pending(), size_t(0));
    const QStringList log = StatusForm->debug->toPlainText().split('\n');
    const QStringList operations = jobWindow->Captions(qv::JobCaption::Operation);
    QCOMPARE(operations.mid(operations.size() - 2), (QStringList{"[Test Burning File System]", "[Done]"}));
    QCOMPARE(StatusForm->Operation->text(), QString("[Done]"));
    QVERIFY2(log.contains("Beginning Multi-session TAO Burn"), qPrintable(log.join('\n')));
    QCOMPARE(log.last(), QString("Recording complete"));
    QVERIFY(!recorder->trayOpen());  // "Eject CD when done" was cleared
    QCOMPARE(int(recorder->disc()->status), int(qv::aspi::VirtualDisc::Status::Blank));
    StatusForm->close();
  }
};

QV_QTEST_MAIN(FileSystemBuilderWindowTest)
#include "filesystembuilder_window_test.moc"
