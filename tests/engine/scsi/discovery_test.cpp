#include "engine/scsi/discovery.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "engine/scsi/deviceaccess.h"
#include "engine/scsi/devicelayer.h"
#include "platform/aspi/discovery.h"
#include "tests/engine/scsi/fake_recorder.h"
#include "tests/platform/aspi/fake_sg.h"
#include "tests/engine/scsi/sleep_recorder.h"
#include "tests/support/test_env.h"

namespace {

using qv::test::DriveConfig;
using qv::test::FakeDrive;
using qv::test::makeDrive;

QStringList texts(const TSpeedList& list) {
  QStringList t;
  for (const auto& e : list) t << e.Text;
  return t;
}

const QStringList kEveryStandardSpeed = {"Max", "40x", "30x", "20x", "16x", "12x",
                                         "10x", "8x",  "6x",  "4x",  "2x",  "1x"};

class Discovery : public ::testing::Test {
 protected:
  void SetUp() override { qv::test::dialogs().clear(); }
  void TearDown() override { FinalizeASPI(); }

  // Target 0 is a disk, which discovery must pass over; the CD devices follow.
  void discover(std::vector<DriveConfig> configs) {
    DriveConfig disk;
    disk.deviceType = 0x00;
    std::vector<std::shared_ptr<qv::aspi::AspiDevice>> devices{makeDrive(disk)};
    for (const DriveConfig& c : configs) {
      drives.push_back(makeDrive(c));
      devices.push_back(drives.back());
    }
    qv::aspi::AspiBus::setDevices(devices);
    InitializeASPI();
  }

  const TDriveData& reader(int index) { return *ReaderList.Objects(index); }

  std::vector<std::shared_ptr<FakeDrive>> drives;
  qv::test::SleepRecorder clock;
};

TEST_F(Discovery, FullRecorder) {
  discover({DriveConfig{}});
  ASSERT_EQ(ReaderList.Count(), 1);
  ASSERT_EQ(RecorderList.Count(), 1);
  EXPECT_EQ(ReaderList.Strings(0), QStringLiteral("00:01  QUORVANE FAKE RECORDER 1.0"));
  EXPECT_EQ(RecorderList.Strings(0), ReaderList.Strings(0));
  EXPECT_EQ(RecorderList.Objects(0), ReaderList.Objects(0));  // one shared record
  const TDriveData& d = reader(0);
  EXPECT_EQ(d.HostAdapter, 0);
  EXPECT_EQ(d.Target, 1);
  EXPECT_TRUE(d.CapabilitiesRead);
  EXPECT_TRUE(d.IsRecorder);
  EXPECT_TRUE(d.SAO);
  EXPECT_TRUE(d.RAW);
  EXPECT_TRUE(d.TAO);
  EXPECT_TRUE(d.TestWrite);
  EXPECT_FALSE(d.NoTestWrite);
  EXPECT_EQ(d.PageLength, 0x14);
  EXPECT_EQ(d.MaxReadSpeed, 7040);
  EXPECT_EQ(d.MaxReadSpeedX, 40);
  EXPECT_EQ(d.MaxWriteSpeed, 16 * 176);
  EXPECT_EQ(d.MaxWriteSpeedX, 16);
  EXPECT_EQ(d.CurrentWriteSpeed, 16 * 176);
  EXPECT_EQ(d.BufferSize, 2048);
  EXPECT_EQ(texts(*d.ReadSpeeds), kEveryStandardSpeed);  // 40 is listed once
  EXPECT_EQ(texts(*d.WriteSpeeds), (QStringList{"Max", "16x", "12x", "10x", "8x", "6x", "4x", "2x", "1x"}));
  EXPECT_EQ(d.WriteSpeeds->at(0).KBps, 65535);
  EXPECT_EQ(d.WriteSpeeds->at(1).KBps, 16 * 176);
  // The probe leaves the drive with track at once and test write.
  const auto sent = drives[0]->sent();
  const auto lastSelect = std::find_if(sent.rbegin(), sent.rend(), [](auto& s) { return s.op() == 0x55; });
  ASSERT_NE(lastSelect, sent.rend());
  EXPECT_EQ(lastSelect->out[8 + 2], 0x11);
  EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(Discovery, TrackAtOnceOnly) {
  DriveConfig c;
  c.writeTypes = {0x01};
  discover({c});
  ASSERT_EQ(RecorderList.Count(), 1);
  const TDriveData& d = reader(0);
  EXPECT_TRUE(d.IsRecorder);
  EXPECT_FALSE(d.SAO);
  EXPECT_FALSE(d.RAW);
  EXPECT_TRUE(d.TAO);
  EXPECT_FALSE(d.NoTestWrite);
}

TEST_F(Discovery, ARecorderWithoutTestWriteIsStillARecorder) {
  DriveConfig c;
  c.testWrite = false;
  c.writeFlags = 0x01;
  c.writeTypes = {0x02, 0x01};
  discover({c});
  ASSERT_EQ(RecorderList.Count(), 1);
  const TDriveData& d = reader(0);
  EXPECT_TRUE(d.IsRecorder);
  EXPECT_TRUE(d.SAO);
  EXPECT_FALSE(d.RAW);
  EXPECT_TRUE(d.TAO);
  EXPECT_TRUE(d.NoTestWrite);
  EXPECT_FALSE(d.TestWrite);
}

TEST_F(Discovery, ReaderOnly) {
  DriveConfig noWritePage = qv::test::readerOnly();
  noWritePage.writePage = false;
  noWritePage.product = "NO PAGE 05";
  discover({qv::test::readerOnly(), noWritePage});
  ASSERT_EQ(ReaderList.Count(), 2);
  EXPECT_EQ(RecorderList.Count(), 0);
  EXPECT_EQ(ReaderList.StringList(),
            (QStringList{"00:01  QUORVANE FAKE READER 1.0", "00:02  QUORVANE NO PAGE 05 1.0"}));
  for (int i = 0; i < 2; ++i) {
    const TDriveData& d = reader(i);
    EXPECT_FALSE(d.IsRecorder);
    EXPECT_FALSE(d.SAO || d.RAW || d.TAO);
    EXPECT_FALSE(d.NoTestWrite);
    EXPECT_TRUE(d.ReadCDR);  // neither CD-R bit reported: shown as reading CD-R
    EXPECT_EQ(d.MaxWriteSpeed, 0);
    EXPECT_EQ(d.MaxWriteSpeedX, 0);
    EXPECT_EQ(texts(*d.WriteSpeeds), QStringList{"Max"});
  }
}

TEST_F(Discovery, NoDevicesAtAll) {
  qv::aspi::AspiBus::setDevices({});
  qv::test::dialogs().expect(QStringLiteral(
      "No CD drive was found.\n\nTo burn without a drive, set QUORVANE_VIRTUAL_RECORDER to a folder before "
      "starting the program: a virtual recorder then keeps its disc in that folder as an image file."));
  InitializeASPI();
  EXPECT_EQ(ReaderList.Count(), 0);
  EXPECT_EQ(RecorderList.Count(), 0);
  EXPECT_EQ(qv::test::dialogs().shown().at(0).type, qv::MsgType::Error);
  EXPECT_EQ(qv::test::dialogs().pending(), 0u);
}

// Each way a Linux CD device can refuse this user: what discovery lists, and what the
// user reads at start-up (nothing usable left) or in the device information window
// (another drive works).
TEST_F(Discovery, DevicesThisUserCannotOpen) {
  const QString advice = QStringLiteral(". Add your user to the group \"cdrom\" (then log in again) or give it "
                                        "access through the device's ACL.");
  const struct {
    int error;
    bool mounted;
    QString line;  // empty: nothing to report
  } cases[] = {
      {EACCES, false, "/dev/sr0: Permission denied" + advice},
      {EPERM, false, "/dev/sr0: Operation not permitted" + advice},
      {EROFS, false, "/dev/sr0: Read-only file system. The system lets this device be opened only for reading."},
      {ENOENT, false, QString()},
      {EBUSY, false, "/dev/sr0: in use by another program."},
      {EBUSY, true, "/dev/sr0: the disc is mounted; unmount it."},
      {ENOMEDIUM, false, "/dev/sr0: No medium found. Insert a disc, or check the drive's connection."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    auto fake = std::make_shared<qv::test::FakeSg>();
    fake->openErrno["/dev/sr0"] = c.error;
    fake->mounted["/dev/sr0"] = c.mounted;

    // Alone, the device leaves nothing usable: the start-up box names it.
    auto found = qv::aspi::discoverLinuxDevices({{"/dev/sr0"}, {}}, fake);
    qv::aspi::AspiBus::setDevices(found.devices, found.problems);
    qv::test::dialogs().clear();
    qv::test::dialogs().expect(c.line.isEmpty() ? NoUsableDriveText({}) : "No CD drive can be used:\n\n" + c.line);
    InitializeASPI();
    EXPECT_EQ(ReaderList.Count(), 0);
    EXPECT_EQ(qv::test::dialogs().pending(), 0u);
    FinalizeASPI();

    // Beside a drive that opens, it stays out of the lists without a box, and the
    // device information window has its line.
    found = qv::aspi::discoverLinuxDevices({{"/dev/sr0", "/dev/sr1"}, {}}, fake);
    qv::aspi::AspiBus::setDevices(found.devices, found.problems);
    qv::test::dialogs().clear();
    InitializeASPI();
    EXPECT_TRUE(qv::test::dialogs().shown().empty());
    ASSERT_EQ(ReaderList.Count(), 1);
    EXPECT_EQ(ReaderList.Strings(0), QStringLiteral("00:00  LINUX SG FAKE DRIVE 1.00"));
    EXPECT_EQ(RecorderList.Count(), 0);
    EXPECT_EQ(DeviceAccessLines(), c.line.isEmpty() ? QStringList() : QStringList{c.line});
    FinalizeASPI();
  }
}

TEST_F(Discovery, SeveralRefusedDevicesAreEachNamed) {
  std::vector<qv::aspi::DeviceAccessProblem> problems(2);
  problems[0].path = "/dev/sr0";
  problems[0].error = EACCES;
  problems[0].group = "optical";
  problems[1].path = "/home/me/vr";
  problems[1].reason = "virtual recorder: the folder cannot be created";
  EXPECT_EQ(NoUsableDriveText(problems),
            QStringLiteral("No CD drive can be used:\n\n/dev/sr0: Permission denied. Add your user to the group "
                           "\"optical\" (then log in again) or give it access through the device's ACL.\n"
                           "/home/me/vr: virtual recorder: the folder cannot be created"));
}

TEST(DeviceLayer, NamesTheLinuxPassThrough) {
  EXPECT_EQ(DeviceLayerInfo().Name, QStringLiteral("Linux SG_IO"));
  EXPECT_EQ(SgDriverVersion("30536\t3.5.36 [20140603]\n"), QStringLiteral("3.5.36"));
  EXPECT_EQ(SgDriverVersion(""), QStringLiteral("Not available"));
}

TEST_F(Discovery, OnlyOtherDeviceTypes) {
  discover({});
  EXPECT_EQ(ReaderList.Count(), 0);
  EXPECT_EQ(RecorderList.Count(), 0);
  EXPECT_TRUE(qv::test::dialogs().shown().empty());
}

TEST_F(Discovery, WritePageFromCurrentValuesWhenDefaultsAreRefused) {
  DriveConfig c;
  c.writePageDefaultsRefused = true;
  discover({c});
  ASSERT_EQ(RecorderList.Count(), 1);
  EXPECT_TRUE(reader(0).SAO && reader(0).RAW && reader(0).TAO);
  EXPECT_EQ((*reader(0).PageBuffer)[8], 0x05);
}

TEST_F(Discovery, CapabilityFieldsAndSpeeds) {
  const struct {
    const char* name;
    uint8_t length;
    uint16_t readKBps, writeKBps;
    uint16_t readX, writeX;
    QStringList readList;
  } cases[] = {
      {"48x", 0x14, 8448, 7040, 48, 40,
       {"Max", "48x", "40x", "30x", "20x", "16x", "12x", "10x", "8x", "6x", "4x", "2x", "1x"}},
      {"4x", 0x14, 704, 704, 4, 4, {"Max", "4x", "2x", "1x"}},
      {"5x", 0x14, 880, 704, 5, 4, {"Max", "4x", "2x", "1x"}},
      {"6x", 0x14, 1056, 704, 6, 4, {"Max", "6x", "4x", "2x", "1x"}},
      {"2.5x rounds to even", 0x14, 440, 264, 2, 2, {"Max", "2x", "1x"}},
      {"page length 18", 0x12, 7040, 2816, 40, 65535, kEveryStandardSpeed},
      // Header byte 1 then equals 2Ah: the page is still found after the header.
      {"page length 22h", 0x22, 7040, 2816, 40, 16, kEveryStandardSpeed},
  };
  std::vector<DriveConfig> configs;
  for (const auto& c : cases) {
    DriveConfig d;
    d.capabilitiesLength = c.length;
    d.maxReadKBps = c.readKBps;
    d.maxWriteKBps = c.writeKBps;
    configs.push_back(d);
  }
  discover(configs);
  ASSERT_EQ(ReaderList.Count(), int(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const TDriveData& d = reader(int(i));
    EXPECT_EQ(d.PageLength, cases[i].length);
    EXPECT_EQ(d.MaxReadSpeedX, cases[i].readX);
    EXPECT_EQ(d.MaxWriteSpeedX, cases[i].writeX);
    EXPECT_EQ(texts(*d.ReadSpeeds), cases[i].readList);
    if (cases[i].length < 20) {
      EXPECT_EQ(d.MaxWriteSpeed, 0);
      EXPECT_EQ(d.CurrentWriteSpeed, 0);
      EXPECT_EQ(texts(*d.WriteSpeeds), kEveryStandardSpeed);
    }
  }
}

TEST_F(Discovery, CapabilityBits) {
  DriveConfig c;
  c.readFlags = 0x07;
  discover({c});
  const TDriveData& d = reader(0);
  EXPECT_TRUE(d.Method2 && d.ReadCDRW && d.ReadCDR);
  EXPECT_TRUE(d.TestWrite && d.WriteCDR);
  EXPECT_FALSE(d.WriteCDRW);
  EXPECT_TRUE(d.MultiSession && d.Mode2Form2 && d.Mode2Form1);
  EXPECT_FALSE(d.DigitalPort2 || d.DigitalPort1 || d.Composite || d.AudioPlay);
  EXPECT_FALSE(d.ReadBarCode || d.UPC || d.ISRC || d.C2Pointers || d.RWDeinterleaved || d.RWSupported);
  EXPECT_TRUE(d.CDDAStreamAccurate && d.CDDASupported);
  EXPECT_EQ(d.LoadingMechanism, QStringLiteral("001"));  // tray
  EXPECT_TRUE(d.Eject && d.Lock);
  EXPECT_FALSE(d.PreventJumper || d.LockState);
  EXPECT_EQ(d.VolumeLevels, 0x0100);
  EXPECT_EQ(d.CurrentReadSpeed, 7040);
  EXPECT_EQ(d.DigitalAudioLength, QStringLiteral("00"));
}

TEST_F(Discovery, UnreadableCapabilitiesListEverySpeed) {
  DriveConfig c;
  c.capabilitiesPage = false;
  discover({c});
  const TDriveData& d = reader(0);
  EXPECT_FALSE(d.CapabilitiesRead);
  EXPECT_FALSE(d.ReadCDR);
  EXPECT_EQ(d.MaxReadSpeedX, 65535);
  EXPECT_EQ(d.MaxWriteSpeedX, 65535);
  EXPECT_EQ(texts(*d.ReadSpeeds), kEveryStandardSpeed);
  EXPECT_EQ(texts(*d.WriteSpeeds), kEveryStandardSpeed);
  EXPECT_TRUE(d.IsRecorder);  // write parameters still decide
}

TEST_F(Discovery, InquiryTextsLoseTrailingPaddingOnly) {
  DriveConfig c;
  c.vendor = "HL DT";
  c.product = std::string("DVD  RW GH\0\0\0\0\0\0", 16);
  c.revision = "A1\t";
  discover({c});
  const TDriveData& d = reader(0);
  EXPECT_EQ(d.Vendor, QStringLiteral("HL DT"));
  EXPECT_EQ(d.Product, QStringLiteral("DVD  RW GH"));
  EXPECT_EQ(d.Revision, QStringLiteral("A1"));
  EXPECT_EQ(ReaderList.Strings(0), QStringLiteral("00:01  HL DT DVD  RW GH A1"));
}

TEST_F(Discovery, DeviceStringsUseUpperCaseHex) {
  // 83 devices that are not CD drives, then one on adapter 10 (0Ah), target 3.
  DriveConfig disk;
  disk.deviceType = 0x00;
  auto diskDrive = makeDrive(disk);
  std::vector<std::shared_ptr<qv::aspi::AspiDevice>> devices(83, diskDrive);
  devices.push_back(makeDrive(qv::test::readerOnly()));
  qv::aspi::AspiBus::setDevices(devices);
  InitializeASPI();
  ASSERT_EQ(ReaderList.Count(), 1);
  EXPECT_EQ(ReaderList.Strings(0), QStringLiteral("0A:03  QUORVANE FAKE READER 1.0"));
  EXPECT_EQ(reader(0).HostAdapter, 10);
}

TEST_F(Discovery, DriveOrderFileHoldsOneDeviceALine) {
  discover({DriveConfig{}, qv::test::readerOnly()});
  const QString file = qv::test::tempDir() + "/CDDrives.ord";
  ASSERT_TRUE(ReaderList.SaveToFile(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("00:01  QUORVANE FAKE RECORDER 1.0\r\n00:02  QUORVANE FAKE READER 1.0\r\n"));
}

TEST_F(Discovery, FinalizeEmptiesBothLists) {
  discover({DriveConfig{}});
  auto copy = *ReaderList.Objects(0);  // a window's copy keeps the shared lists alive
  FinalizeASPI();
  EXPECT_EQ(ReaderList.Count(), 0);
  EXPECT_EQ(RecorderList.Count(), 0);
  EXPECT_EQ(copy.ReadSpeeds->size(), kEveryStandardSpeed.size());
}

TEST(SpeedList, Build) {
  const struct {
    uint16_t maximum;
    QStringList texts;
  } cases[] = {
      {65535, kEveryStandardSpeed},
      {0, {"Max"}},
      {1, {"Max", "1x"}},
      {40, kEveryStandardSpeed},
      {41, {"Max", "41x", "40x", "30x", "20x", "16x", "12x", "10x", "8x", "6x", "4x", "2x", "1x"}},
      {24, {"Max", "20x", "16x", "12x", "10x", "8x", "6x", "4x", "2x", "1x"}},
  };
  for (const auto& c : cases) {
    TSpeedList list{{"stale", 1}};
    BuildSpeedList(c.maximum, list);
    EXPECT_EQ(texts(list), c.texts) << c.maximum;
  }
  TSpeedList list;
  AddSpeed(48, list);
  AddSpeed(65535, list);
  EXPECT_EQ(list[0].KBps, 8448);
  EXPECT_EQ(list[1].Text, QStringLiteral("Max"));
  EXPECT_EQ(list[1].KBps, 65535);
}

}  // namespace
