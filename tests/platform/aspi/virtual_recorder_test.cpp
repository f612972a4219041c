// The virtual recorder seen through the ASPI entry points: identity, mode pages, write
// parameter validation, the state and information commands of a blank disc, faults.
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/platform/aspi/aspi_test_support.h"

namespace qv::test {
namespace {

using qv::aspi::VirtualRecorder;
using qv::aspi::WriteType;

const std::vector<uint8_t> kTestUnitReady = {0x00, 0, 0, 0, 0, 0};

std::vector<uint8_t> modeSense(uint8_t pageControlAndCode, uint16_t length = 255) {
  return {0x5A, 0, pageControlAndCode, 0, 0, 0, 0, static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length), 0};
}

std::vector<uint8_t> readDiscInformation() { return {0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0}; }
std::vector<uint8_t> readTrackInformation(uint8_t track) { return {0x52, 0x01, 0, 0, 0, track, 0, 0, 100, 0}; }

// The write parameters page as the engine sends it: the drive's default page copied
// after an 8-byte header into a 155-byte list, some bytes replaced.
std::vector<uint8_t> writeParameters(uint8_t writeType, uint8_t trackMode, uint8_t blockType, uint8_t sessionFormat) {
  const Answer page = send(modeSense(0x80 | 0x05), 255);
  EXPECT_TRUE(page.good());
  std::vector<uint8_t> list(155, 0);
  const size_t at = 8;
  const int length = page.data[9];
  std::copy(page.data.begin() + 8, page.data.begin() + 8 + length + 2, list.begin() + at);
  list[at + 2] = writeType;
  list[at + 3] = trackMode;
  list[at + 4] = blockType;
  list[at + 8] = sessionFormat;
  list[at + 15] = 0x96;
  return list;
}

Answer modeSelect(const std::vector<uint8_t>& list, uint8_t byte1 = 0x10) {
  const int length = list[9] + 10;
  return send({0x55, byte1, 0, 0, 0, 0, 0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0}, 0,
              list);
}

TEST(VirtualRecorderTransport, AdapterInquiryAndAbsentTarget) {
  auto recorder = makeRecorder();
  const uint32_t info = GetASPI32SupportInfo();
  EXPECT_EQ(info & 0xFF, 1u);
  EXPECT_EQ((info >> 8) & 0xFF, SS_COMP);
  SRB_HAInquiry ha;
  ha.command = SC_HA_INQUIRY;
  EXPECT_EQ(SendASPI32Command(&ha), SS_COMP);
  EXPECT_EQ(ha.adapterCount, 1);
  EXPECT_EQ(send(kTestUnitReady, 0, {}, 1).status, SS_NO_DEVICE);
  EXPECT_TRUE(send(kTestUnitReady).good());
}

TEST(VirtualRecorderIdentity, InquiryDefaultsArePaddedWithBlanks) {
  auto recorder = makeRecorder();
  const Answer a = send({0x12, 0, 0, 0, 36, 0}, 36);
  ASSERT_TRUE(a.good()) << a;
  EXPECT_EQ(a.data[0], 0x05);
  EXPECT_EQ(std::string(a.data.begin() + 8, a.data.begin() + 16), "QUORVANE");
  EXPECT_EQ(std::string(a.data.begin() + 16, a.data.begin() + 32), "VIRTUAL RECORDER");
  EXPECT_EQ(std::string(a.data.begin() + 32, a.data.begin() + 36), "1.00");
}

TEST(VirtualRecorderIdentity, InquiryFromRecorderIni) {
  auto recorder = makeRecorder("[identity]\nvendor=ACME\nproduct=CDR 4X\nrevision=2B\n");
  const Answer a = send({0x12, 0, 0, 0, 36, 0}, 36);
  ASSERT_TRUE(a.good()) << a;
  EXPECT_EQ(std::string(a.data.begin() + 8, a.data.begin() + 36), "ACME    CDR 4X          2B  ");
}

TEST(VirtualRecorderModePages, CapabilitiesPageInBothPageControls) {
  auto recorder = makeRecorder();
  for (uint8_t pc : {0x80, 0x00}) {
    SCOPED_TRACE(pc);
    const Answer a = send(modeSense(pc | 0x2A), 255);
    ASSERT_TRUE(a.good()) << a;
    // The engine finds the page by scanning for its code from the first byte.
    const auto found = std::find(a.data.begin(), a.data.end(), 0x2A) - a.data.begin();
    EXPECT_EQ(found, 8);
    EXPECT_EQ(be16(a.data, 0), 8u + 22 - 2);
    EXPECT_EQ(be16(a.data, 6), 0u);
    const uint8_t* p = a.data.data() + 8;
    EXPECT_EQ(p[1], 0x14);
    EXPECT_EQ(p[2], 0x03);
    EXPECT_EQ(p[3], 0x05);
    EXPECT_EQ(p[4], 0x70);
    EXPECT_EQ(p[5], 0x63);  // CD-DA, stream accurate, ISRC and UPC from READ SUB-CHANNEL
    EXPECT_EQ(p[6], 0x29);
    EXPECT_EQ(be16(a.data, 8 + 8), 40u * 176);
    EXPECT_EQ(be16(a.data, 8 + 10), 0x0100u);
    EXPECT_EQ(be16(a.data, 8 + 12), 2048u);
    EXPECT_EQ(be16(a.data, 8 + 18), 16u * 176);
  }
}

TEST(VirtualRecorderModePages, CurrentSpeedsFollowSetCdSpeed) {
  auto recorder = makeRecorder();
  ASSERT_TRUE(send({0xBB, 0, 0x06, 0xE0, 0x02, 0xC0, 0, 0, 0, 0, 0, 0}).good());  // 1760 / 704 KB/s
  Answer a = send(modeSense(0x00 | 0x2A), 255);
  EXPECT_EQ(be16(a.data, 8 + 14), 10u * 176);
  EXPECT_EQ(be16(a.data, 8 + 20), 4u * 176);
  ASSERT_TRUE(send({0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}).good());
  a = send(modeSense(0x00 | 0x2A), 255);
  EXPECT_EQ(be16(a.data, 8 + 14), 40u * 176);
  EXPECT_EQ(be16(a.data, 8 + 20), 16u * 176);
  // The default values do not move.
  a = send(modeSense(0x80 | 0x2A), 255);
  EXPECT_EQ(be16(a.data, 8 + 20), 16u * 176);
}

TEST(VirtualRecorderModePages, WriteParametersPage) {
  auto recorder = makeRecorder();
  for (uint8_t pc : {0x80, 0x00}) {
    const Answer a = send(modeSense(pc | 0x05), 255);
    ASSERT_TRUE(a.good()) << a;
    EXPECT_EQ(std::find(a.data.begin(), a.data.end(), 0x05) - a.data.begin(), 8);
    EXPECT_EQ(a.data[9], 0x32);
    EXPECT_EQ(a.data[8 + 14], 0x00);
    EXPECT_EQ(a.data[8 + 15], 0x96);
    EXPECT_EQ(be16(a.data, 0), 8u + 0x34 - 2);
  }
  EXPECT_TRUE(send(modeSense(0xC0 | 0x05), 255).sense(0x05, 0x39, 0x00));
  EXPECT_TRUE(send(modeSense(0x80 | 0x0E), 255).sense(0x05, 0x24, 0x00));
}

struct SelectCase {
  const char* name;
  uint8_t writeType, trackMode, blockType, sessionFormat;
  bool accepted;
};

TEST(VirtualRecorderModeSelect, ValidationTable) {
  auto recorder = makeRecorder();
  const SelectCase cases[] = {
      {"SAO audio", 0x02, 0x00, 0x00, 0x00, true},
      {"SAO audio test write", 0x12, 0x00, 0x00, 0x00, true},
      {"RAW raw+PQ", 0x03, 0x00, 0x01, 0x00, true},
      {"RAW data track", 0x13, 0x04, 0x01, 0x00, true},
      {"TAO Mode 1 multi-session test", 0x11, 0xC4, 0x08, 0x00, true},
      {"TAO Mode 2", 0x01, 0x04, 0x0D, 0x20, true},
      {"TAO data 2336", 0x01, 0x04, 0x09, 0x10, true},
      {"TAO data 0A-0C", 0x01, 0x04, 0x0C, 0x00, true},
      {"TAO BUFE", 0x41, 0x00, 0x00, 0x00, true},
      {"packet write type", 0x00, 0x04, 0x08, 0x00, false},
      {"layer jump write type", 0x04, 0x04, 0x08, 0x00, false},
      {"RAW with Mode 1 block", 0x03, 0x04, 0x08, 0x00, false},
      {"RAW with raw P-W", 0x03, 0x00, 0x02, 0x00, false},
      {"audio with data block", 0x02, 0x00, 0x08, 0x00, false},
      {"data with audio block", 0x02, 0x04, 0x00, 0x00, false},
      {"data with raw block", 0x01, 0x04, 0x01, 0x00, false},
      {"reserved block type", 0x01, 0x04, 0x0E, 0x00, false},
      {"multi-session 01b", 0x01, 0x44, 0x08, 0x00, false},
      {"fixed packets", 0x01, 0x24, 0x08, 0x00, false},
      {"track mode 6", 0x01, 0x06, 0x08, 0x00, false},
      {"session format 30h", 0x01, 0x04, 0x08, 0x30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = modeSelect(writeParameters(c.writeType, c.trackMode, c.blockType, c.sessionFormat));
    if (c.accepted) {
      ASSERT_TRUE(a.good()) << a;
      // In force: the current page reads back what was sent.
      const Answer current = send(modeSense(0x05), 255);
      EXPECT_EQ(current.data[10], c.writeType);
      EXPECT_EQ(current.data[11], c.trackMode);
      EXPECT_EQ(current.data[12], c.blockType);
      EXPECT_EQ(current.data[16], c.sessionFormat);
    } else {
      EXPECT_TRUE(a.sense(0x05, 0x26, 0x00)) << a;
    }
  }
  // What was refused left the last accepted page in force.
  EXPECT_EQ(recorder->writeParameters()[2], 0x41);
}

TEST(VirtualRecorderModeSelect, ListAndCdbChecks) {
  auto recorder = makeRecorder();
  const auto list = writeParameters(0x02, 0x00, 0x00, 0x00);
  EXPECT_TRUE(modeSelect(list, 0x00).sense(0x05, 0x24, 0x00));  // no page format bit
  // A parameter list length shorter than the page.
  EXPECT_TRUE(send({0x55, 0x10, 0, 0, 0, 0, 0, 0, 20, 0}, 0, list).sense(0x05, 0x1A, 0x00));
  auto capabilities = list;
  capabilities[8] = 0x2A;
  EXPECT_TRUE(modeSelect(capabilities).sense(0x05, 0x26, 0x00));
}

struct OfferCase {
  const char* ini;
  bool sao, raw, tao, test;
};

TEST(VirtualRecorderModeSelect, OfferedWriteTypesFollowConfiguration) {
  const OfferCase cases[] = {
      {"", true, true, true, true},
      {"[capabilities]\nraw=0\n", true, false, true, true},
      {"[capabilities]\ntest_write=0\n", true, true, true, false},
      {"[faults]\nrefuse_write_types=sao,tao\n", false, true, false, true},
      {"[faults]\nrefuse_test_write=1\n", true, true, true, false},
      {"[capabilities]\nreader_only=1\n", false, false, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    auto recorder = makeRecorder(c.ini, tempDir() + QString("offer%1").arg(n++));
    const bool reader = !c.sao && !c.raw && !c.tao;
    if (reader) {
      EXPECT_TRUE(send(modeSense(0x80 | 0x05), 255).sense(0x05, 0x24, 0x00));
      EXPECT_EQ(send(modeSense(0x80 | 0x2A), 255).data[8 + 3], 0x00);
      continue;
    }
    EXPECT_EQ(modeSelect(writeParameters(0x02, 0, 0, 0)).good(), c.sao);
    EXPECT_EQ(modeSelect(writeParameters(0x03, 0, 1, 0)).good(), c.raw);
    EXPECT_EQ(modeSelect(writeParameters(0x01, 0, 0, 0)).good(), c.tao);
    EXPECT_EQ(modeSelect(writeParameters(0x11, 0, 0, 0)).good(), c.test && c.tao);
    EXPECT_EQ(send(modeSense(0x80 | 0x2A), 255).data[8 + 3], c.test ? 0x05 : 0x01);
  }
}

TEST(VirtualRecorderBlankDisc, DiscInformation) {
  auto recorder = makeRecorder();
  const Answer a = send(readDiscInformation(), 100);
  ASSERT_TRUE(a.good()) << a;
  EXPECT_EQ(be16(a.data, 0), 0x20u);
  EXPECT_EQ(a.data[2], 0x00);
  EXPECT_EQ(a.data[3], 1);
  EXPECT_EQ(a.data[4], 1);
  EXPECT_EQ(a.data[5], 1);
  EXPECT_EQ(a.data[6], 1);
  EXPECT_EQ(std::vector<uint8_t>(a.data.begin() + 17, a.data.begin() + 20), (std::vector<uint8_t>{97, 26, 66}));
  EXPECT_EQ(std::vector<uint8_t>(a.data.begin() + 21, a.data.begin() + 24), (std::vector<uint8_t>{79, 59, 74}));
  EXPECT_TRUE(std::all_of(a.data.begin() + 34, a.data.end(), [](uint8_t b) { return b == 0; }));
}

TEST(VirtualRecorderBlankDisc, ConfiguredLeadInAnd74Minutes) {
  auto recorder = makeRecorder("[disc]\nblank_minutes=74\nlead_in=99:40:00\n");
  const Answer a = send(readDiscInformation(), 100);
  ASSERT_TRUE(a.good()) << a;
  EXPECT_EQ(std::vector<uint8_t>(a.data.begin() + 17, a.data.begin() + 20), (std::vector<uint8_t>{99, 40, 0}));
  EXPECT_EQ(std::vector<uint8_t>(a.data.begin() + 21, a.data.begin() + 24), (std::vector<uint8_t>{74, 0, 0}));
}

TEST(VirtualRecorderBlankDisc, InvisibleTrackInformation) {
  auto recorder = makeRecorder();
  const Answer a = send(readTrackInformation(0xFF), 100);
  ASSERT_TRUE(a.good()) << a;
  EXPECT_EQ(be16(a.data, 0), 0x22u);
  EXPECT_EQ(a.data[2], 1);
  EXPECT_EQ(a.data[3], 1);
  EXPECT_EQ(a.data[6], 0x4F);
  EXPECT_EQ(a.data[7], 0x01);
  EXPECT_EQ(be32(a.data, 8), 0u);
  EXPECT_EQ(be32(a.data, 12), 0u);
  EXPECT_EQ(be32(a.data, 16), 359849u);
  EXPECT_EQ(be32(a.data, 24), 359849u);
  // The mode of the track to come is the one in force.
  ASSERT_TRUE(modeSelect(writeParameters(0x01, 0x00, 0x00, 0x00)).good());
  EXPECT_EQ(send(readTrackInformation(0xFF), 100).data[5], 0x00);
}

TEST(VirtualRecorderBlankDisc, TocAndReadCdRefused) {
  auto recorder = makeRecorder();
  EXPECT_TRUE(send({0x43, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}, 1024).sense(0x05, 0x24, 0x00));
  EXPECT_TRUE(send({0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0}, 2352).sense(0x05, 0x21, 0x00));
  EXPECT_TRUE(send({0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}).good());
  EXPECT_TRUE(send({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}).good());
}

TEST(VirtualRecorderState, EjectLoadPreventAndRestart) {
  const QString folder = tempDir() + "tray";
  auto recorder = makeRecorder(QString(), folder);
  EXPECT_TRUE(send(kTestUnitReady).good());
  // Prevent is a 6-byte command; any other CDB length is refused.
  EXPECT_TRUE(send({0x1E, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}).sense(0x05, 0x24, 0x00));
  EXPECT_FALSE(recorder->mediumRemovalPrevented());
  ASSERT_TRUE(send({0x1E, 0, 0, 0, 0x01, 0}).good());
  EXPECT_TRUE(recorder->mediumRemovalPrevented());
  EXPECT_TRUE(send({0x1B, 0, 0, 0, 0x02, 0}).sense(0x05, 0x53, 0x02));
  EXPECT_TRUE(send({0x1E, 0, 0, 0, 0x00, 0, 0, 0, 0, 0}).sense(0x05, 0x24, 0x00));  // length 10
  ASSERT_TRUE(send({0x1E, 0, 0, 0, 0x00, 0}).good());
  ASSERT_TRUE(send({0x1B, 0, 0, 0, 0x02, 0}).good());
  EXPECT_TRUE(send(kTestUnitReady).sense(0x02, 0x3A, 0x02));
  EXPECT_TRUE(send(readDiscInformation(), 100).sense(0x02, 0x3A, 0x02));

  // The tray stays open over a restart; the disc comes back when it closes.
  recorder.reset();
  recorder = makeRecorder(QString(), folder);
  EXPECT_TRUE(recorder->trayOpen());
  EXPECT_TRUE(send(kTestUnitReady).sense(0x02, 0x3A, 0x02));
  ASSERT_TRUE(send({0x1B, 0, 0, 0, 0x03, 0}).good());
  EXPECT_TRUE(send(kTestUnitReady).good());
  EXPECT_TRUE(send({0x1B, 0, 0, 0, 0x00, 0}).good());  // stop
  EXPECT_TRUE(send({0x1B, 0, 0, 0, 0x01, 0}).good());  // start
  EXPECT_EQ(send(readDiscInformation(), 100).data[2], 0x00);
}

TEST(VirtualRecorderState, NoMediumConfigured) {
  auto recorder = makeRecorder("[disc]\nmedium=none\n");
  EXPECT_TRUE(send(kTestUnitReady).sense(0x02, 0x3A, 0x02));
  ASSERT_TRUE(send({0x1B, 0, 0, 0, 0x03, 0}).good());
  EXPECT_TRUE(send(kTestUnitReady).sense(0x02, 0x3A, 0x00));
  EXPECT_TRUE(send({0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}).sense(0x02, 0x3A, 0x00));
  // A disc put in later stays across restarts while recorder.ini says the same.
  ASSERT_TRUE(recorder->insertBlank(74));
  const QString folder = recorder->folder();
  recorder.reset();
  recorder = makeRecorder(QString(), folder);
  ASSERT_TRUE(recorder->disc());
  EXPECT_EQ(recorder->disc()->minutes, 74);
}

TEST(VirtualRecorderTransport, UnknownOpcodesAndResiduals) {
  auto recorder = makeRecorder();
  EXPECT_TRUE(send({0x46, 0, 0, 0, 0, 0, 0, 0, 8, 0}, 8).sense(0x05, 0x20, 0x00));
  EXPECT_TRUE(send({0xE7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).sense(0x05, 0x20, 0x00));
  // More buffer than the reply holds is a residual, not an error.
  EXPECT_TRUE(send(readDiscInformation(), 4096).good());
  // An allocation beyond the buffer is an overrun of the adapter.
  const Answer over = send({0x12, 0, 0, 0, 36, 0}, 20);
  EXPECT_EQ(over.status, SS_ERR);
  EXPECT_EQ(over.host, HASTAT_DO_DU);
  // A reply cut to the allocation keeps its true length in the header.
  const Answer cut = send(modeSense(0x80 | 0x2A, 12), 12);
  ASSERT_TRUE(cut.good());
  EXPECT_EQ(be16(cut.data, 0), 28u);
}

TEST(VirtualRecorderJournal, EveryCommandIsALine) {
  auto recorder = makeRecorder();
  send(kTestUnitReady);
  send({0x43, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}, 1024);
  const QStringList lines = recorder->journalLines();
  QList<QJsonObject> commands;
  for (const QString& l : lines) {
    const QJsonObject o = QJsonDocument::fromJson(l.toUtf8()).object();
    if (o.contains("cdb")) commands << o;
  }
  ASSERT_EQ(commands.size(), 2);
  EXPECT_EQ(commands[0]["cdb"].toString(), "00 00 00 00 00 00");
  EXPECT_EQ(commands[0]["status"].toString(), "01");
  EXPECT_EQ(commands[0]["dir"].toString(), "none");
  EXPECT_EQ(commands[1]["cdb"].toString(), "43 00 00 00 00 00 00 04 00 00");
  EXPECT_EQ(commands[1]["dir"].toString(), "in");
  EXPECT_EQ(commands[1]["length"].toInt(), 1024);
  EXPECT_EQ(commands[1]["status"].toString(), "04");
  EXPECT_EQ(commands[1]["target"].toString(), "02");
  EXPECT_EQ(commands[1]["sense"].toString(), "05/24/00");
}

TEST(VirtualRecorderFaults, NotReadyForNTries) {
  auto recorder = makeRecorder();
  recorder->injectNotReady(2);
  EXPECT_TRUE(send({0x12, 0, 0, 0, 36, 0}, 36).good());  // the drive still identifies itself
  EXPECT_TRUE(send(kTestUnitReady).sense(0x02, 0x04, 0x01));
  EXPECT_TRUE(send(kTestUnitReady).sense(0x02, 0x04, 0x01));
  EXPECT_TRUE(send(kTestUnitReady).good());
  int faults = 0;
  for (const QString& l : recorder->journalLines()) faults += l.contains("\"fault\":\"not ready") ? 1 : 0;
  EXPECT_EQ(faults, 2);
}

TEST(VirtualRecorderFaults, BusyForNTries) {
  auto recorder = makeRecorder();
  recorder->injectBusy(3);
  for (int i = 0; i < 3; ++i) {
    const Answer a = send(kTestUnitReady);
    EXPECT_EQ(a.status, SS_ERR);
    EXPECT_EQ(a.host, HASTAT_OK);
    EXPECT_EQ(a.target, STATUS_BUSY);
  }
  EXPECT_TRUE(send(kTestUnitReady).good());
  EXPECT_EQ(recorder->pendingBusy(), 0);
}

TEST(VirtualRecorderFaults, UnitAttentionOnce) {
  auto recorder = makeRecorder();
  EXPECT_TRUE(send(kTestUnitReady).good());  // none at start-up
  recorder->injectUnitAttention(0x2E, 0x00);
  EXPECT_TRUE(send(kTestUnitReady).sense(0x06, 0x2E, 0x00));
  EXPECT_TRUE(send(kTestUnitReady).good());
}

TEST(VirtualRecorderFaults, FromRecorderIni) {
  auto recorder = makeRecorder("[faults]\nbusy=1\nunit_attention=29/00\nnot_ready=1\n");
  EXPECT_EQ(send(kTestUnitReady).target, STATUS_BUSY);
  EXPECT_TRUE(send(kTestUnitReady).sense(0x06, 0x29, 0x00));
  EXPECT_TRUE(send(kTestUnitReady).sense(0x02, 0x04, 0x01));
  EXPECT_TRUE(send(kTestUnitReady).good());
}

TEST(VirtualRecorderFaults, ReaderOnlyAtRunTime) {
  auto recorder = makeRecorder();
  recorder->setReaderOnly(true);
  EXPECT_TRUE(send(modeSense(0x80 | 0x05), 255).sense(0x05, 0x24, 0x00));
  EXPECT_TRUE(send({0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}).sense(0x05, 0x20, 0x00));
  const Answer caps = send(modeSense(0x80 | 0x2A), 255);
  EXPECT_EQ(caps.data[8 + 3], 0x00);
  EXPECT_EQ(be16(caps.data, 8 + 18), 0u);
  recorder->setReaderOnly(false);
  recorder->refuseWriteType(WriteType::Sao);
  EXPECT_TRUE(modeSelect(writeParameters(0x02, 0, 0, 0)).sense(0x05, 0x26, 0x00));
  EXPECT_TRUE(modeSelect(writeParameters(0x01, 0, 0, 0)).good());
  recorder->refuseTestWrite();
  EXPECT_TRUE(modeSelect(writeParameters(0x11, 0, 0, 0)).sense(0x05, 0x26, 0x00));
}

TEST(VirtualRecorderConfig, BadValuesAreRefusedWithTheReason) {
  const QString folder = tempDir() + "bad";
  QDir().mkpath(folder);
  writeText(folder + "/recorder.ini", "[disc]\nblank_minutes=90\n");
  QString error;
  EXPECT_FALSE(VirtualRecorder::open(folder, &error));
  EXPECT_TRUE(error.contains("blank_minutes")) << error.toStdString();
  writeText(folder + "/recorder.ini", "[faults]\nread_errors=12,x\n");
  EXPECT_FALSE(VirtualRecorder::open(folder, &error));
  EXPECT_TRUE(error.contains("read_errors")) << error.toStdString();
}

}  // namespace
}  // namespace qv::test
