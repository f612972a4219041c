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
#include <QTimer>
#include <QTreeWidget>

#include "engine/ui/drivechooser.h"
#include "engine/ui/filesystembuilder.h"
#include "engine/ui/statusform.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/engine/iso9660/isofixture.h"
#include "tests/support/program_run.h"
#include "tests/support/qtest_main.h"

using namespace qv::test;

class FileSystemBuilderWindowTest : public QObject {
  Q_OBJECT

 private:
  QString root;
  std::unique_ptr<TStatusForm> jobWindow;

  QStringList captions(QTreeWidgetItem* parent) {
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i) out << parent->child(i)->text(0);
    return out;
  }
  QTreeWidgetItem* top(TFileSystemBuilderForm& form, const QString& caption) {
    const auto items = form.VisualFileSystemBuilder->TreeView->findItems(caption, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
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
    jobWindow = std::make_unique<TStatusForm>();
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
    form.DropFileTargetDrop({root + "/drop/folder", root + "/drop/a.txt"});
    QCOMPARE(captions(tree->invisibleRootItem()), QStringList({"a.txt", "folder"}));
    QCOMPARE(form.VisualFileSystemBuilder->BottomPanels[1]->text(), QString("Total Time: 00:00:24 (Mins:Secs:Frames)"));

    // A collapsed top-level folder selected: the drop goes to the root.
    select(form, top(form, "folder"));
    form.DropFileTargetDrop({root + "/drop/b.txt"});
    QCOMPARE(captions(tree->invisibleRootItem()), QStringList({"a.txt", "b.txt", "folder"}));
    // Expanded, it takes the drop itself.
    top(form, "folder")->setExpanded(true);
    select(form, top(form, "folder"));
    form.DropFileTargetDrop({root + "/drop/c.txt"});
    QCOMPARE(captions(top(form, "folder")), QStringList({"c.txt", "inside.txt"}));
    QVERIFY(top(form, "folder")->isExpanded());
    // A right click clears the selection: the next drop goes to the root.
    QTest::mouseClick(tree->viewport(), Qt::RightButton);
    QVERIFY(tree->selectedItems().isEmpty());
    form.DropFileTargetDrop({root + "/drop/c.txt"});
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
    form.DropFileTargetDrop({root + "/one.txt"});
    dialogs().expect("The save filename is empty!");
    form.VisualFileSystemBuilder->Build(QString());
    QCOMPARE(dialogs().pending(), size_t(0));
  }

  void imageFileNeedsNoRecorder() {
    qv::aspi::AspiBus::setDevices({});
    dialogs().expectContaining("No CD drive was found.");
    InitializeASPI();
    QCOMPARE(RecorderList.Count(), 0);
    const QString src = makeFixtureTree(root + "/img");
    TFileSystemBuilderForm form;
    form.show();
    dialogs().expect("Duplicate found in tree for CASE.TXT [Aborting]");
    form.DropFileTargetDrop({src});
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

  void testBurnThroughTheChooserLeavesTheDiscBlank() {
    auto recorder = makeRecorder(root + "/recorder", "[disc]\nlead_in=99:40:00\n");
    QVERIFY(recorder);
    discover({recorder});
    QCOMPARE(RecorderList.Count(), 1);
    writePatternFile(root + "/burn/data.bin", 100000, 5);
    TFileSystemBuilderForm form;
    form.show();
    form.DropFileTargetDrop({root + "/burn"});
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
    QCOMPARE(StatusForm->Operation->text(), QString("[Test Burning File System]"));
    QVERIFY2(log.contains("Beginning Multi-session TAO Burn"), qPrintable(log.join('\n')));
    QCOMPARE(log.last(), QString("Recording complete"));
    QVERIFY(!recorder->trayOpen());  // "Eject CD when done" was cleared
    QCOMPARE(int(recorder->disc()->status), int(qv::aspi::VirtualDisc::Status::Blank));
    StatusForm->close();
  }
};

QV_QTEST_MAIN(FileSystemBuilderWindowTest)
#include "filesystembuilder_window_test.moc"
