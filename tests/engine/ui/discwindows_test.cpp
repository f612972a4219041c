// The disc reading windows under offscreen Qt against the virtual recorder through the
// real ASPI layer: device information, the TOC grabber, the CD explorer, the sector
// browsers and the track copy options with their job.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "engine/scsi/devicelayer.h"
#include "engine/sector/sectorencoder.h"
#include "engine/ui/cdexplorer.h"
#include "engine/ui/deviceinformation.h"
#include "engine/ui/filesectorbrowser.h"
#include "engine/ui/ripperselector.h"
#include "engine/ui/sectorviewer.h"
#include "engine/ui/statusform.h"
#include "engine/ui/tocselector.h"
#include "engine/ui/drivework.h"
#include "engine/ui/trackbrowser.h"
#include "tests/engine/burn/burntracks.h"
#include "tests/engine/burn/virtualrecorders.h"
#include "tests/engine/burn/watcheddevice.h"
#include "tests/engine/ui/barwatch.h"
#include "tests/support/qtest_main.h"
#include "tests/support/scripted_dialogs.h"

using namespace qv::test;

namespace {

// A Mode 1 track of 300 sectors and an audio track of 400, without pregaps (unlike a
// recorded disc, which has the audio track's pregap between them).
struct Disc {
  QString Cue;
  QByteArray Bytes;
};

Disc makeDisc(const QString& dir) {
  Disc disc;
  uint8_t sector[2352];
  uint8_t user[2048];
  for (int lba = 0; lba < 300; ++lba) {
    for (int i = 0; i < 2048; ++i) user[i] = uint8_t(lba + i * 3);
    qv::BuildMode1Sector(sector, user, lba + 150);
    disc.Bytes.append(reinterpret_cast<const char*>(sector), 2352);
  }
  disc.Bytes += patternBytes(5, 400 * 2352);
  writeFile(dir + "disc.bin", disc.Bytes);
  writeFile(dir + "disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n");
  disc.Cue = dir + "disc.cue";
  return disc;
}

// The raw sector a browser holds.
QByteArray shown(const TSectorBrowserBase& browser) {
  return QByteArray(reinterpret_cast<const char*>(browser.Buffer.data()), 2352);
}

QString rowText(QTreeWidget* view, int row) {
  QStringList cells;
  for (int c = 0; c < view->columnCount(); ++c) cells << view->topLevelItem(row)->text(c);
  return cells.join('|');
}

}  // namespace

class DiscWindowsTest : public QObject {
  Q_OBJECT

 private:
  QString root;
  Disc disc;
  std::shared_ptr<qv::aspi::VirtualRecorder> recorder;

  void reload() {
    QString error;
    QVERIFY2(recorder->loadImage(disc.Cue, &error), qPrintable(error));
  }

 private slots:
  void initTestCase() {
    root = tempDir();
    disc = makeDisc(root);
    recorder = makeRecorder(root + "reader", "[identity]\nvendor=VIRTUAL\nproduct=READER ONE\n[disc]\nlead_in=99:40:00\n");
    QVERIFY(recorder);
    reload();
    discover({recorder});
    QCOMPARE(ReaderList.Count(), 1);
  }

  void init() {
    recorder->clearReadErrors();
    reload();
  }

  void deviceInformationShowsEveryDevice() {
    // A second device that is no recorder and whose capabilities page was not read.
    auto plain = std::make_shared<TDriveData>();
    plain->Vendor = "PLAIN";
    plain->Product = "ROM";
    plain->LoadingMechanism = "011";
    ReaderList.Add("PLAIN ROM", plain);
    TDeviceInformationForm form;
    form.show();
    QCOMPARE(form.windowTitle(), QString("Quorvane- Device Information"));
    // The layer the commands go through here, never a Windows DLL.
    QCOMPARE(form.WNASPI32Label->text(), QString("Linux SG_IO"));
    QCOMPARE(form.ASPIVersionLabel->text(), DeviceLayerInfo().Version);
    QCOMPARE(form.DeviceComboBox->count(), 2);
    QCOMPARE(form.InquiryListView->topLevelItem(0)->text(1), QString("VIRTUAL"));
    QCOMPARE(form.InquiryListView->topLevelItem(3)->text(1), QString("SAO DAO TAO "));
    QCOMPARE(form.InquiryListView->topLevelItem(4)->text(1), QString("Available; See below"));
    QVERIFY(form.CDCapabilitiesGroupBox->isVisible());
    QCOMPARE(form.height(), 474);
    QCOMPARE(form.CDCapabilitiesListView->topLevelItemCount(), 39);
    QCOMPARE(form.CDCapabilitiesListView->topLevelItem(23)->text(0), QString("Loading Mechanism"));
    QCOMPARE(form.CDCapabilitiesListView->topLevelItem(23)->text(1), QString("Tray"));

    form.DeviceComboBox->setCurrentIndex(1);
    QCOMPARE(form.InquiryListView->topLevelItem(3)->text(1), QString("Not supported"));
    QCOMPARE(form.InquiryListView->topLevelItem(4)->text(1), QString("Not Available"));
    QVERIFY(!form.CDCapabilitiesGroupBox->isVisible());
    QCOMPARE(form.height(), 254);
    discover({recorder});  // the list as it was
  }

  void grabberReadsTheDiscOffTheGuiThread() {
    TTOCSelectorForm grabber;
    grabber.show();
    QCOMPARE(grabber.windowTitle(), QString("MP3 Quorvane-TOC Grabber"));
    QCOMPARE(grabber.TOCMethodComboBox->currentText(), QString("TOC Full"));
    QVERIFY(!grabber.AddressReportingFormatComboBox->isEnabled());
    QVERIFY(!grabber.DebugCheckBox->isVisible());
    grabber.TOCMethodComboBox->setCurrentIndex(1);
    QVERIFY(grabber.AddressReportingFormatComboBox->isEnabled());
    grabber.AddressReportingFormatComboBox->setCurrentIndex(1);
    grabber.LegacySupportCheckBox->setChecked(true);
    grabber.DriveComboBoxChange();  // switching the drive resets the choices
    QCOMPARE(grabber.TOCMethodComboBox->currentText(), QString("TOC Full"));
    QCOMPARE(grabber.AddressReportingFormatComboBox->currentText(), QString("MSF"));
    QVERIFY(!grabber.LegacySupportCheckBox->isChecked());

    grabber.GrabBtn->click();
    QVERIFY(!grabber.GrabBtn->isEnabled());  // the grab runs on a worker
    grabber.Work().Wait();
    QVERIFY(grabber.Grabbed);
    QCOMPARE(grabber.result(), int(QDialog::Accepted));
    QCOMPARE(grabber.Tracks.size(), size_t(2));
    QCOMPARE(grabber.Tracks[0].Mode, QString("Mode1"));
    QCOMPARE(grabber.Tracks[1].Mode, QString("Audio"));
    QCOMPARE(grabber.Tracks[1].StartLBA, 300);
    QCOMPARE(grabber.LeadOutLBA, 700);
    QCOMPARE(grabber.DiscType, QString("Disc Type: CD-DA or CD-ROM"));
  }

  void grabberFailuresAndCancel() {
    recorder->removeDisc();
    TTOCSelectorForm grabber;
    grabber.show();
    dialogs().expect("Test Unit Ready failed - Please make sure a CD is in your drive");
    grabber.GrabBtn->click();
    grabber.Work().Wait();
    QCOMPARE(dialogs().pending(), size_t(0));
    QVERIFY(grabber.Grabbed);  // the explorer's list empties
    QVERIFY(grabber.Tracks.empty());
    QVERIFY(grabber.isVisible());

    TTOCSelectorForm cancelled;
    cancelled.show();
    cancelled.GrabBtn->click();
    cancelled.CancelBtn->click();
    cancelled.Work().Wait();
    QVERIFY(!cancelled.Grabbed);
    QVERIFY(!cancelled.isVisible());
  }

  // A drive whose full TOC puts the lead-out at 200:00:00, an address no CD has: the
  // grab is refused with the reason, the window stays open, and no row is made.
  void grabberRefusesATocNoDiscHas() {
    struct HostileToc : qv::aspi::AspiDevice {
      std::shared_ptr<qv::aspi::VirtualRecorder> inner;
      void execute(SRB_ExecSCSICmd& r) override {
        if (r.cdb[0] != 0x43) return inner->execute(r);
        const uint8_t reply[] = {0, 2 + 44, 1, 1,                            // header: sessions 1 to 1
                                 1, 0x14, 0, 0xA0, 0, 0, 0, 0, 1, 0, 0,      // first track 1
                                 1, 0x14, 0, 0xA1, 0, 0, 0, 0, 1, 0, 0,      // last track 1
                                 1, 0x14, 0, 0xA2, 0, 0, 0, 0, 200, 0, 0,    // lead-out 200:00:00
                                 1, 0x14, 0, 0x01, 0, 0, 0, 0, 0, 2, 0};     // track 1 at 00:02:00
        std::memset(r.data, 0, r.dataLength);
        std::memcpy(r.data, reply, std::min<size_t>(sizeof reply, r.dataLength));
        r.status = SS_COMP;
      }
      std::string location() const override { return inner->location(); }
    };
    auto hostile = std::make_shared<HostileToc>();
    hostile->inner = recorder;
    qv::aspi::AspiBus::setDevices({hostile});
    InitializeASPI();
    {
      TTOCSelectorForm grabber;
      grabber.show();
      dialogs().expect("The drive's table of contents gives the lead-out of session 1 the address LBA 449850, which no CD "
                       "has; the table of contents cannot be used.");
      grabber.GrabBtn->click();
      grabber.Work().Wait();
      QCOMPARE(dialogs().pending(), size_t(0));
      QVERIFY(grabber.Tracks.empty());
      QCOMPARE(grabber.LeadOutLBA, 0);
      QVERIFY(grabber.isVisible());
      QVERIFY(grabber.GrabBtn->isEnabled());
    }
    discover({recorder});  // the list as it was
  }

  // A drive command that does not come back (held here, as a drive retrying until its
  // time-out would): the grabber and the track browser close at once and are freed
  // without waiting for it; the command's end is awaited off the window thread.
  void windowsCloseAtOnceWhileADriveCommandRuns() {
    auto device = std::make_shared<WatchedDevice>(recorder);
    qv::aspi::AspiBus::setDevices({device});
    InitializeASPI();
    QCOMPARE(ReaderList.Count(), 1);

    device->Hold(0x00);  // TEST UNIT READY, the grab's first command
    {
      TTOCSelectorForm grabber;
      grabber.show();
      grabber.GrabBtn->click();
      QTRY_COMPARE(device->Waiting(), 1);
      QTest::mouseClick(grabber.CancelBtn, Qt::LeftButton);
      QVERIFY(!grabber.isVisible());
    }
    // Freed, and the command still waits in the drive.
    QCOMPARE(device->Waiting(), 1);
    QCOMPARE(TDriveWork::Abandoned(), 1);
    device->Release();
    QVERIFY(TDriveWork::WaitForAbandoned(20000));

    device->Hold(0xBE);  // READ CD
    {
      auto* browser = new TTrackBrowserForm;
      browser->Drive = *ReaderList.Objects(0);
      browser->StartLBA = 5;
      browser->show();
      QTRY_COMPARE(device->Waiting(), 1);
      QVERIFY(browser->close());
      delete browser;
    }
    QCOMPARE(device->Waiting(), 1);
    device->Release();
    QVERIFY(TDriveWork::WaitForAbandoned(20000));
    QCOMPARE(TDriveWork::Abandoned(), 0);
    QCoreApplication::processEvents();  // the end handlers of the freed windows do nothing
    QCOMPARE(dialogs().pending(), size_t(0));
    discover({recorder});
  }

  void explorerShowsTheGrabAndKeepsItOnCancel() {
    TCDExplorerForm explorer;
    explorer.show();
    QCOMPARE(explorer.windowTitle(), QString("MP3 Quorvane CD Explorer-"));
    QStringList items;
    for (QAction* a : explorer.PopupMenu->actions()) items << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(items, QStringList({"Grab Table of Contents (TOC)", "-", "Browse Track", "-", "Rip Selected Track(s) ",
                                 "Make Cue/Bin Disk Image"}));
    QVERIFY(!explorer.CopyDiscItem->isEnabled());
    dialogs().expect("No tracks have been selected");
    explorer.TrackBrowserItem->trigger();

    explorer.ExecGrabber = [](TTOCSelectorForm& grabber) {
      grabber.show();
      grabber.GrabBtn->click();
      grabber.Work().Wait();
    };
    explorer.GetTOCItem->trigger();
    QCOMPARE(explorer.ListView1->topLevelItemCount(), 2);
    // This disc has no pregap before its audio track, which every recorder writes there:
    // the explorer takes the last 150 sectors before an audio track after data as its pregap.
    QCOMPARE(rowText(explorer.ListView1, 0), QString("1|1|Mode1|00:02.00|0|150|00:02:00"));
    QCOMPARE(rowText(explorer.ListView1, 1), QString("1|2|Audio|00:06.00|300|400|00:05:25"));
    QCOMPARE(explorer.DiscTypeLabel->text(), QString("Disc Type: CD-DA or CD-ROM"));
    QCOMPARE(explorer.TotalSectorsPanel->text(), QString("Total Sectors:  700"));
    QCOMPARE(explorer.TotalTimePanel->text(), QString("Total Time:  00:09:25"));
    explorer.ListView1->topLevelItem(1)->setSelected(true);
    QCOMPARE(explorer.SelectionPanel->text(), QString("1/2 Track(s) Selected"));
    QCOMPARE(explorer.SectorsPanel->text(), QString("400 sectors"));
    QCOMPARE(explorer.BytesPanel->text(), QString("1 MB"));
    QCOMPARE(explorer.SelectedSectors, 400);

    // A grab given up changes nothing, not even the labels.
    explorer.ExecGrabber = [](TTOCSelectorForm& grabber) { grabber.reject(); };
    explorer.GetTOCItem->trigger();
    QCOMPARE(explorer.ListView1->topLevelItemCount(), 2);
    QCOMPARE(explorer.TotalSectorsPanel->text(), QString("Total Sectors:  700"));
    QCOMPARE(explorer.Tracks[1].Length, 400);  // not sized a second time

    // Browse opens the track browser on the selected track's first sector.
    TDriveData browsed;
    int32_t browsedLba = -1;
    explorer.ShowTrackBrowser = [&](const TDriveData& d, int32_t lba) { browsed = d, browsedLba = lba; };
    explorer.TrackBrowserItem->trigger();
    QCOMPARE(browsedLba, 300);
    QCOMPARE(browsed.Product, QString("READER ONE"));
  }

  void trackBrowserShowsWholeSectors() {
    TTrackBrowserForm browser;
    browser.Drive = *ReaderList.Objects(0);
    browser.StartLBA = 5;
    browser.show();
    QCOMPARE(browser.windowTitle(), QString("MP3 Quorvane-Track Browser"));
    browser.Work().Wait();
    QCOMPARE(browser.CurrentSectorEdit->text(), QString("5"));
    const QString dump = browser.SectorViewer->toPlainText();
    QCOMPARE(dump.count('\n') + 1, 204);  // 2448 bytes
    QVERIFY(dump.startsWith("0000:  00 FF FF FF FF FF FF FF FF FF FF 00  ; "));
    QVERIFY(shown(browser) == disc.Bytes.mid((5 * 2352), 2352));

    browser.Subchannel->setChecked(true);
    browser.IncButton->click();
    browser.Work().Wait();
    QCOMPARE(browser.StartLBA, 6);
    QCOMPARE(browser.Buffer[2352], uint8_t(0x41));  // data track, ADR 1
    QCOMPARE(browser.Buffer[2353], uint8_t(0x01));  // track 1

    browser.CurrentSectorEdit->setText("450");  // an audio sector: read whole all the same
    browser.RefreshButton->click();
    browser.Work().Wait();
    QVERIFY(shown(browser) == disc.Bytes.mid((450 * 2352), 2352));

    recorder->injectReadError(451);
    dialogs().expectContaining("Read Error @ LBA 451 ");
    browser.IncButton->click();
    browser.Work().Wait();
    QCOMPARE(dialogs().pending(), size_t(0));

    dialogs().expect("'x1' is not a valid integer value");
    browser.CurrentSectorEdit->setText("x1");
    browser.RefreshButton->click();
    QCOMPARE(browser.StartLBA, 451);
  }

  void fileSectorBrowserStaysInTheTrack() {
    TFileSectorBrowserForm browser;
    browser.Track = TImageTrack{root + "disc.bin", 300 * 2352, 400, 2352};
    browser.show();
    QCOMPARE(browser.windowTitle(), QString("Image File Sector Browser"));
    browser.Work().Wait();
    QCOMPARE(browser.SectorViewer->toPlainText().count('\n') + 1, 196);
    QVERIFY(shown(browser) == disc.Bytes.mid((300 * 2352), 2352));
    dialogs().expect("You have tried to read a sector that is outside of the image file!");
    browser.DecButton->click();
    browser.Work().Wait();
    QCOMPARE(browser.CurrentSector, 0);
    dialogs().expect("You have tried to read a sector that is outside of the image file!");
    browser.CurrentSectorEdit->setText("400");  // one past the last sector
    browser.RefreshButton->click();
    browser.Work().Wait();
    QCOMPARE(browser.CurrentSector, 0);
    browser.CurrentSectorEdit->setText("399");
    browser.RefreshButton->click();
    browser.Work().Wait();
    QVERIFY(shown(browser) == disc.Bytes.mid((699 * 2352), 2352));
  }

  void trackCopyOptionsRunTheCopyInTheJobWindow() {
    BarWatchingStatusForm status;
    TTrackRipperOptionsForm options(status);
    options.Drive = *ReaderList.Objects(0);
    options.show();
    QCOMPARE(options.windowTitle(), QString("Track Options"));
    QCOMPARE(options.Mode1ComboBox->currentText(), QString("Cooked"));
    QCOMPARE(options.Mode2ComboBox->currentText(), QString("Raw"));
    QCOMPARE(options.AudioComboBox->currentText(), QString("Wav"));
    QVERIFY(options.IgnoreBadSectors->isChecked());
    QCOMPARE(options.DriveEdit->text(), QString("VIRTUAL READER ONE"));
    QCOMPARE(options.SpeedComboBox->itemText(0), QString("Max"));
    // "Wav" leaves no room for sub-channel data; "Pcm" does.
    options.AudioSubchanComboBox->setCurrentIndex(1);
    options.AudioSubchanComboBoxChange();
    QCOMPARE(options.AudioSubchanComboBox->currentIndex(), 0);
    options.AudioComboBox->setCurrentIndex(1);
    options.AudioSubchanComboBox->setCurrentIndex(1);
    options.AudioSubchanComboBoxChange();
    QCOMPARE(options.AudioSubchanComboBox->currentIndex(), 1);
    options.AudioComboBox->setCurrentIndex(0);
    options.AudioComboBoxChange();
    QCOMPARE(options.AudioSubchanComboBox->currentIndex(), 0);

    TTrackData mode1, audio;
    mode1.Mode = "Mode1", mode1.StartLBA = 0, mode1.Length = 300, mode1.Bytes = 300 * 2048;
    audio.Mode = "Audio", audio.StartLBA = 300, audio.Length = 400, audio.Bytes = 400 * 2352;
    options.TrackItems = {mode1, audio};
    options.Selected = {true, true};
    options.SelectedSectors = 700;
    QDir().mkpath(root + "copies");
    options.ChooseFileName = [&] { return root + "copies/Disc.iso"; };
    options.OKBtn->click();
    QVERIFY(!options.isVisible());
    QCOMPARE(status.Operation->text(), QString("[Copying Tracks]"));
    options.Job().Wait();
    QCoreApplication::processEvents();
    const QString log = status.debug->toPlainText();
    QVERIFY2(log.startsWith("Reading speed set to Max"), qPrintable(log));
    QVERIFY2(log.trimmed().endsWith("Copy successful"), qPrintable(log));
    // Each track's bar moved under its own caption; the ended job's captions say it is done.
    QCOMPARE(status.TrackCaptions(), QStringList({"Saving Track 1 Image", "Saving Track 2 Image", "Track Progress"}));
    QCOMPARE(status.TrackProgress->text(), QString("Track Progress"));
    QCOMPARE(status.Operation->text(), QString("[Done]"));
    QVERIFY(status.TrackBarMoved());
    QCOMPARE(status.trackprogressbar->value(), 100);
    QVERIFY(status.OKButton->isVisible());
    QFile iso(root + "copies/Disc T01 Mode1 2048.iso");
    QVERIFY(iso.open(QIODevice::ReadOnly));
    QCOMPARE(iso.size(), qint64(300 * 2048));
    QVERIFY(iso.read(2048) == disc.Bytes.mid(16, 2048));
    QFile wav(root + "copies/Disc T02 Audio 2352.wav");
    QVERIFY(wav.open(QIODevice::ReadOnly));
    QVERIFY(wav.readAll().mid(44) == disc.Bytes.mid(300 * 2352));
    status.close();
  }
};

QV_QTEST_MAIN(DiscWindowsTest)
#include "discwindows_test.moc"
