// The drive selector under offscreen Qt: its lists per recorder, the Eject CD
// question, the OK refusals and a burn through the dialog's modal call.
#include "engine/ui/driveselector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "tests/engine/burn/burntracks.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/support/qtest_main.h"

using namespace qv::test;

class DriveSelectorTest : public QObject {
  Q_OBJECT

 private:
  QString root;
  std::vector<std::shared_ptr<qv::aspi::VirtualRecorder>> recorders;
  qv::RecordingJobStatus status;
  std::vector<std::unique_ptr<TTrackImageData>> tracks;

  void select(TDriveSelectorForm& form, int index) {
    // As the user picks it: the change handler must be bound to the box.
    form.recorderscombobox->setCurrentIndex(index);
    emit form.recorderscombobox->activated(index);
  }
  QStringList methods(TDriveSelectorForm& form) {
    QStringList out;
    for (int i = 0; i < form.RecordingMethodComboBox->count(); ++i) out << form.RecordingMethodComboBox->itemText(i);
    return out;
  }
  void prepare(TDriveSelectorForm& form) {
    form.LayoutItems = view(tracks);
    form.TotalSectors = totalSectors(tracks);
  }

 private slots:
  void initTestCase() {
    root = tempDir();
    recorders = {
        makeRecorder(artifactsDir("driveselector_burn"), "[identity]\nproduct=FULL RECORDER\n"),
        makeRecorder(root + "tao", "[identity]\nproduct=TAO RECORDER\n[faults]\nrefuse_write_types=sao,raw\n"),
        makeRecorder(root + "small", "[identity]\nproduct=SMALL CACHE\n[capabilities]\nbuffer_kb=256\n"
                                     "[disc]\nmedium=none\n"),
    };
    for (const auto& r : recorders) QVERIFY(r);
    discover(recorders);
    QCOMPARE(RecorderList.Count(), 3);
    const QString pcm = root + "a.pcm";
    QVERIFY(writeFile(pcm, patternBytes(1, 400 * 2352)));
    tracks.push_back(makeTrack(pcm, "Audio", 2352, 0, 400 * 2352, 150));
  }

  void controlsCarryTheirNames() {
    TDriveSelectorForm form(status);
    // 516 wide at the least; wider where the font needs it for the longest method.
    QCOMPARE(form.height(), 209);
    QVERIFY(form.width() >= 516);
    for (const char* name : {"recorderscombobox", "RecordingMethodComboBox", "speedcombobox", "TestBurnCheckBox",
                             "EjectCDCheckBox", "MultiSession", "CloseSession", "Write12", "DebugCheckBox", "OKButton",
                             "CancelButton", "DeviceLabel", "RecordingMethodLabel", "SpeedLabel", "Image1"})
      QVERIFY2(form.findChild<QWidget*>(name), name);
    QVERIFY(form.speedcombobox->isEditable());
    QVERIFY(form.EjectCDCheckBox->isChecked());
    QVERIFY(!form.TestBurnCheckBox->isChecked());
  }

  void methodListFollowsTheRecorder() {
    TDriveSelectorForm form(status);
    form.show();
    QCOMPARE(methods(form), QStringList({"Session at Once (SAO) aka \"SEND CUE SHEET\"", "Disk at Once (DAO) aka \"RAW\"",
                                         "Track at Once (TAO)"}));
    QCOMPARE(form.Drive.Product, QString("FULL RECORDER"));
    QCOMPARE(form.speedcombobox->currentIndex(), 0);
    select(form, 1);
    QCOMPARE(methods(form), QStringList({"Track at Once (TAO)"}));
    QCOMPARE(form.Drive.Product, QString("TAO RECORDER"));
    QCOMPARE(form.RecordingMethodComboBox->currentData().toInt(), 3);
  }

  void uncheckingEjectAsks() {
    const QString question =
        "A recording operation requires that the drive's cache memory be emptied.  If you disable this feature, you "
        "may need to manually eject and re-insert your CD to zero cache memory in between burning operations.  Are "
        "you sure you want to do this?";
    TDriveSelectorForm form(status);
    form.show();
    dialogs().expect(question, qv::MsgResult::No);
    QTest::mouseClick(form.EjectCDCheckBox, Qt::LeftButton);
    QVERIFY(form.EjectCDCheckBox->isChecked());
    dialogs().expect(question, qv::MsgResult::Yes);
    QTest::mouseClick(form.EjectCDCheckBox, Qt::LeftButton);
    QVERIFY(!form.EjectCDCheckBox->isChecked());
    QTest::mouseClick(form.EjectCDCheckBox, Qt::LeftButton);  // checking again asks nothing
    QVERIFY(form.EjectCDCheckBox->isChecked());
    QCOMPARE(dialogs().pending(), size_t(0));
  }

  void smallCacheWarnsAndNoDiscKeepsTheDialogOpen() {
    TDriveSelectorForm form(status);
    prepare(form);
    form.show();
    select(form, 2);
    dialogs().expectContaining("critically small amount of hardware write cache (256k)");
    dialogs().expect("Test Unit Ready failed - Please make sure CD is in drive");
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    QCOMPARE(dialogs().pending(), size_t(0));
    QVERIFY(form.isVisible());
    QVERIFY(recorders[2]->trayOpen());
  }

  void typedSpeedThatMeansNothingIsRefused() {
    TDriveSelectorForm form(status);
    prepare(form);
    form.show();
    const int journal = recorders[0]->journalLines().size();
    form.speedcombobox->setEditText("quick");
    dialogs().expectContaining("\"quick\" is not a writing speed");
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    QCOMPARE(dialogs().pending(), size_t(0));
    QVERIFY(form.isVisible());
    QCOMPARE(recorders[0]->journalLines().size(), journal);  // nothing was sent
  }

  void burnThroughTheDialogEndsItsModalCall() {
    TDriveSelectorForm form(status);
    prepare(form);
    QWidget host;
    host.show();
    form.HostForm = &host;
    QWidget* hidden = nullptr;
    form.ShowJobWindow = [&](QWidget* h) {
      hidden = h;
      QVERIFY(!form.isVisible());
    };
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, &form, [&] {
      timedOut = true;
      status.Cancelled.Set();
    });
    watchdog.start(60000);
    QTimer::singleShot(0, &form, [&] { QTest::mouseClick(form.OKButton, Qt::LeftButton); });
    const int result = form.exec();
    QVERIFY(!timedOut);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!form.isVisible());
    QCOMPARE(hidden, &host);
    QCOMPARE(status.Log().last(), QString("Recording complete"));
    QVERIFY(status.CanClose.IsSet());
    QVERIFY(!form.Job()->Running());
    // The first recorder, chosen when the dialog was shown, holds the finished disc.
    const auto disc = recorders[0]->disc();
    QVERIFY(disc);
    QCOMPARE(disc->status, qv::aspi::VirtualDisc::Status::Complete);
    QCOMPARE(disc->leadOut(), 400);
    QVERIFY(recorders[0]->trayOpen());  // "Eject CD" was checked
  }
};

QV_QTEST_MAIN(DriveSelectorTest)
#include "driveselector_test.moc"
