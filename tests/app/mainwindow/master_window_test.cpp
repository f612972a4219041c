#include <QApplication>

#include "app/mainwindow/driveorder.h"
#include "app/mainwindow/master.h"
#include "engine/scsi/discovery.h"
#include "platform/aspi/aspi.h"
#include "tests/support/qtest_main.h"

class MasterWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void showsItsCaptionAndFixedSize() {
    Tmaster master;
    master.show();
    QVERIFY(QTest::qWaitForWindowExposed(&master));
    QCOMPARE(master.windowTitle(), QStringLiteral("MP3 Quorvane 2.7 QV -Kestrava- Digital CD Mastering"));
    QCOMPARE(master.objectName(), QStringLiteral("master"));
    QCOMPARE(master.size(), QSize(608, 534));
    QCOMPARE(master.minimumSize(), master.maximumSize());
    QVERIFY(!(master.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(master.close());
  }

  // Without any usable device the start-up says so before any window exists, and the
  // drive order file is written empty.
  void startsWithoutDevices() {
    qv::aspi::AspiBus::setDevices({});
    qv::test::dialogs().expectContaining("No CD drive was found.");
    InitializeASPI();
    QCOMPARE(qv::test::dialogs().pending(), size_t(0));
    QCOMPARE(ReaderList.Count(), 0);
    QVERIFY(WriteDriveOrderFile());
    QFile order(DriveOrderFileName());
    QVERIFY(order.open(QIODevice::ReadOnly));
    QCOMPARE(order.readAll(), QByteArray());
    FinalizeASPI();
    qv::test::dialogs().clear();
  }

  // A virtual recorder named in the environment is found and listed in the drive order file.
  void writesTheDriveOrderFile() {
    qv::aspi::AspiBus::close();
    const QString folder = qv::test::tempDir() + "vr";
    qputenv("QUORVANE_VIRTUAL_RECORDER", folder.toLocal8Bit());
    InitializeASPI();
    qunsetenv("QUORVANE_VIRTUAL_RECORDER");
    QCOMPARE(qv::test::dialogs().shown().size(), size_t(0));
    QVERIFY(ReaderList.Count() >= 1);
    QCOMPARE(RecorderList.Count(), ReaderList.Count());
    QVERIFY(WriteDriveOrderFile());
    QFile order(DriveOrderFileName());
    QVERIFY(order.open(QIODevice::ReadOnly));
    const QByteArray first = order.readLine();
    QVERIFY2(first.startsWith("00:00  QUORVANE VIRTUAL RECORDER"), first.constData());
    QVERIFY(first.endsWith("\r\n"));
    FinalizeASPI();
  }
};

QV_QTEST_MAIN(MasterWindowTest)
#include "master_window_test.moc"
