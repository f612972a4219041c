#include "engine/scsi/mmc.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/scsi/modepage.h"
#include "platform/aspi/cdb.h"
#include "tests/engine/scsi/fake_drive.h"
#include "tests/engine/scsi/sleep_recorder.h"
#include "tests/support/test_env.h"

namespace {

using qv::test::checkCondition;
using qv::test::FakeDrive;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kIn = SRB_EVENT_NOTIFY | SRB_DIR_IN;
constexpr uint8_t kOut = SRB_EVENT_NOTIFY | SRB_DIR_OUT;
constexpr uint8_t kNone = SRB_EVENT_NOTIFY;

// A MODE SENSE(10) reply holding a write parameters page as drives report it.
Bytes writeParamsReply(uint8_t pageLength = 0x32, uint16_t descriptorLength = 0, uint8_t pageCode = 0x05) {
  Bytes reply(255, 0);
  const size_t offset = 8 + descriptorLength;
  const size_t modeDataLength = offset + pageLength + 2 - 2;
  reply[0] = uint8_t(modeDataLength >> 8);
  reply[1] = uint8_t(modeDataLength);
  reply[6] = uint8_t(descriptorLength >> 8);
  reply[7] = uint8_t(descriptorLength);
  for (size_t i = 8; i < offset; ++i) reply[i] = 0x05;  // descriptors full of page-code look-alikes
  uint8_t* page = reply.data() + offset;
  page[0] = pageCode;
  page[1] = pageLength;
  page[2] = 0x41;  // buffer-underrun protection, TAO
  page[3] = 0x05;
  page[4] = 0x08;
  page[8] = 0x10;
  page[10] = page[11] = page[12] = page[13] = 0x11;
  page[14] = 0x01;
  page[15] = 0x2C;
  for (size_t i = 16; i < size_t(pageLength) + 2 && offset + i < reply.size(); ++i) page[i] = 0xAB;
  return reply;
}

TDriveData recorderWithPage(const Bytes& reply) {
  TDriveData d;
  d.HostAdapter = 0;
  d.Target = 0;
  d.PageBuffer = std::make_shared<TModePageBuffer>();
  std::copy(reply.begin(), reply.begin() + 255, d.PageBuffer->begin());
  return d;
}

class Mmc : public ::testing::Test {
 public:  // the command tables reach the buffers through the fixture
  void SetUp() override { qv::aspi::AspiBus::setDevices({drive}); }
  void TearDown() override { qv::aspi::AspiBus::close(); }

  qv::test::SentRequest only() {
    auto sent = drive->sent();
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? qv::test::SentRequest{} : sent.front();
  }

  std::shared_ptr<FakeDrive> drive = std::make_shared<FakeDrive>();
  qv::test::SleepRecorder clock;
  TSCSIStatus status;
  uint8_t buffer[2352 * 2] = {};
};

struct CdbCase {
  const char* name;
  std::function<bool(Mmc&)> call;
  Bytes cdb;
  uint8_t flags;
  uint32_t dataLength;
};

TEST_F(Mmc, EveryCommandBuildsItsCdb) {
  static uint8_t packetData[27 * 2352];
  static uint8_t cue[48];
  const TDriveData recorder = recorderWithPage(writeParamsReply());
  drive->replies[0x51] = {0x00, 0x20};
  drive->replies[0x52] = {0x00, 0x22};
  const CdbCase cases[] = {
      {"TEST UNIT READY", [](Mmc&) { return TestUnitReady(0, 0); }, {0x00, 0, 0, 0, 0, 0}, kNone, 0},
      {"INQUIRY", [](Mmc& t) { return Inquiry(0, 0, t.buffer, 36); }, {0x12, 0, 0, 0, 36, 0}, kIn, 36},
      {"STOP", [](Mmc&) { return StartStopUnit(0, 0, "Stop"); }, {0x1B, 0, 0, 0, 0, 0}, kNone, 0},
      {"START", [](Mmc&) { return StartStopUnit(0, 0, "Start"); }, {0x1B, 0, 0, 0, 1, 0}, kNone, 0},
      {"EJECT", [](Mmc&) { return StartStopUnit(0, 0, "Eject"); }, {0x1B, 0, 0, 0, 2, 0}, kNone, 0},
      {"LOAD", [](Mmc&) { return StartStopUnit(0, 0, "Load"); }, {0x1B, 0, 0, 0, 3, 0}, kNone, 0},
      // A group 0 command: six bytes, whatever length the CDB buffer has.
      {"PREVENT ALLOW MEDIUM REMOVAL", [](Mmc&) { return AllowMediumRemoval(0, 0); },
       {0x1E, 0, 0, 0, 0, 0}, kNone, 0},
      {"WRITE(10) in the pregap",
       [](Mmc& t) { return Write10(0, 0, TPacket{packetData, 27 * 2352, 27, -150}, t.status); },
       {0x2A, 0, 0xFF, 0xFF, 0xFF, 0x6A, 0, 0x00, 0x1B, 0}, kOut, 27 * 2352},
      {"WRITE(12)", [](Mmc& t) { return Write12(0, 0, TPacket{packetData, 26 * 2048, 26, 1000}, t.status); },
       {0xAA, 0, 0, 0, 0x03, 0xE8, 0, 0, 0, 0x1A, 0, 0}, kOut, 26 * 2048},
      {"SYNCHRONIZE CACHE", [](Mmc& t) { return SynchronizeCache(0, 0, t.status); },
       {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kNone, 0},
      {"READ TOC", [](Mmc& t) { return ReadTOC(0, 0, "TOC", true, false, t.buffer, 1, t.status); },
       {0x43, 0x02, 0, 0, 0, 0, 1, 0x04, 0x00, 0}, kIn, 1024},
      {"READ DISC INFORMATION", [](Mmc&) { TDiscInformation i; return ReadDiscInformation(0, 0, i); },
       {0x51, 0, 0, 0, 0, 0, 0, 0x00, 0x64, 0}, kIn, 100},
      {"READ TRACK INFORMATION", [](Mmc&) { TTrackInformation i; return ReadTrackInformation(0, 0, 255, i); },
       {0x52, 0x01, 0, 0, 0, 0xFF, 0, 0x00, 0x64, 0}, kIn, 100},
      {"SEND OPC INFORMATION", [](Mmc& t) { return SendOPCInformation(0, 0, t.status); },
       {0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}, kNone, 0},
      {"MODE SELECT", [&](Mmc&) { return SetWriteParams(recorder, 2, "Audio", "CD-DA or CD-ROM", false, false); },
       {0x55, 0x10, 0, 0, 0, 0, 0, 0x00, 0x3C, 0}, kOut, 0x3C},  // the list announced, not the 155-byte buffer
      {"MODE SENSE", [](Mmc& t) { return ModeSense10(0, 0, 0x80, 0x2A, t.buffer, 255, t.status); },
       {0x5A, 0, 0xAA, 0, 0, 0, 0, 0x00, 0xFF, 0}, kIn, 255},
      {"MODE SENSE current values", [](Mmc& t) { return GetModePage(0, 0, 0x00, 0x05, t.buffer, 255); },
       {0x5A, 0, 0x05, 0, 0, 0, 0, 0x00, 0xFF, 0}, kIn, 255},
      {"CLOSE SESSION", [](Mmc& t) { return CloseSession(0, 0, t.status); },
       {0x5B, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}, kNone, 0},
      {"SEND CUE SHEET", [](Mmc& t) { return SendCueSheet(0, 0, cue, sizeof cue, t.status); },
       {0x5D, 0, 0, 0, 0, 0, 0, 0x00, 0x30, 0}, kOut, 48},
      {"SET CD SPEED", [](Mmc& t) { return SetCDSpeed(0, 0, 65535, 8 * 176, t.status); },
       {0xBB, 0, 0xFF, 0xFF, 0x05, 0x80, 0, 0, 0, 0, 0, 0}, kNone, 0},
      // User data and the Q sub-channel; a buffer larger than that is not offered whole.
      {"READ CD", [](Mmc& t) { return ReadCD(0, 0, "Mode1", false, 0x02, 16, 2, t.buffer, 2 * 2352, t.status); },
       {0xBE, 0, 0, 0, 0, 0x10, 0, 0x00, 0x02, 0x10, 0x02, 0}, kIn, 2 * (2048 + 16)},
  };
  for (const CdbCase& c : cases) {
    SCOPED_TRACE(c.name);
    drive->clearSent();
    EXPECT_FALSE(c.call(*this));
    const auto sent = only();
    EXPECT_EQ(sent.cdb, c.cdb);
    EXPECT_EQ(sent.cdbLength, c.cdb.size());
    EXPECT_EQ(sent.cdbLength, qv::aspi::cdbLengthOf(c.cdb[0]));
    EXPECT_EQ(sent.flags, c.flags);
    EXPECT_EQ(sent.dataLength, c.dataLength);
  }
  EXPECT_TRUE(clock.sleeps().empty());
}

// The bytes a READ CD brings per sector, by what it selects; a buffer too small for
// them is refused before the drive hears of it, with the reason in the status.
TEST_F(Mmc, ReadCdTransferFitsTheSectors) {
  struct Case {
    const char* mode;
    bool raw;
    uint8_t subChannel;
    uint32_t bytes;
  };
  const Case cases[] = {
      {"Audio", false, 0x00, 2352}, {"Audio", false, 0x01, 2448}, {"Mode1", false, 0x00, 2048},
      {"Mode1", true, 0x00, 2352},  {"Mode2", false, 0x00, 2336}, {"Mode2", true, 0x04, 2448},
      {"Mode1", false, 0x02, 2064},
  };
  Bytes room(2 * (2352 + 96));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.raw ? " raw" : "") + " sub " + std::to_string(c.subChannel));
    drive->clearSent();
    EXPECT_FALSE(ReadCD(0, 0, c.mode, c.raw, c.subChannel, 0, 2, room.data(), uint32_t(room.size()), status));
    EXPECT_EQ(only().dataLength, 2 * c.bytes);
    drive->clearSent();
    EXPECT_TRUE(ReadCD(0, 0, c.mode, c.raw, c.subChannel, 0, 2, room.data(), 2 * c.bytes - 1, status));
    EXPECT_TRUE(drive->sent().empty());
    EXPECT_EQ(status.AspiStatus, SS_INVALID_SRB);
    EXPECT_EQ(ASPIErrorText(status), QStringLiteral("READ CD of 2 sectors needs %1 bytes; the buffer holds %2")
                                         .arg(2 * c.bytes)
                                         .arg(2 * c.bytes - 1));
  }
}

struct TriesCase {
  const char* name;
  std::function<bool(Mmc&)> call;
  size_t tries;
};

TEST_F(Mmc, EachCommandIsTriedItsNumberOfTimes) {
  const TDriveData recorder = recorderWithPage(writeParamsReply());
  const TriesCase cases[] = {
      {"TEST UNIT READY", [](Mmc&) { return TestUnitReady(0, 0); }, 3},
      {"INQUIRY", [](Mmc& t) { return Inquiry(0, 0, t.buffer, 36); }, 1},
      {"START STOP UNIT", [](Mmc&) { return StartStopUnit(0, 0, "Load"); }, 3},
      {"PREVENT ALLOW", [](Mmc&) { return AllowMediumRemoval(0, 0); }, 3},
      {"WRITE(10)", [](Mmc& t) { return Write10(0, 0, TPacket{t.buffer, 2352, 1, 0}, t.status); }, 1},
      {"WRITE(12)", [](Mmc& t) { return Write12(0, 0, TPacket{t.buffer, 2352, 1, 0}, t.status); }, 1},
      {"SYNCHRONIZE CACHE", [](Mmc& t) { return SynchronizeCache(0, 0, t.status); }, 9},
      {"READ TOC", [](Mmc& t) { return ReadTOC(0, 0, "TOC", false, false, t.buffer, 0, t.status); }, 1},
      {"READ DISC INFORMATION", [](Mmc&) { TDiscInformation i; return ReadDiscInformation(0, 0, i); }, 3},
      {"READ TRACK INFORMATION", [](Mmc&) { TTrackInformation i; return ReadTrackInformation(0, 0, 1, i); }, 3},
      {"SEND OPC", [](Mmc& t) { return SendOPCInformation(0, 0, t.status); }, 3},
      {"MODE SELECT", [&](Mmc&) { return SetWriteParams(recorder, 3, "Audio", "", false, false); }, 1},
      {"MODE SENSE", [](Mmc& t) { return GetModePage(0, 0, 0x80, 0x2A, t.buffer, 255); }, 1},
      {"CLOSE SESSION", [](Mmc& t) { return CloseSession(0, 0, t.status); }, 3},
      {"SEND CUE SHEET", [](Mmc& t) { return SendCueSheet(0, 0, t.buffer, 8, t.status); }, 1},
      {"SET CD SPEED", [](Mmc& t) { return SetCDSpeed(0, 0, 1, 1, t.status); }, 3},
      {"READ CD", [](Mmc& t) { return ReadCD(0, 0, "Audio", false, 0, 0, 1, t.buffer, 2352, t.status); }, 1},
  };
  drive->standing = checkCondition(0x02, 0x3A, 0x00);  // no disc: not worth waiting for
  for (const TriesCase& c : cases) {
    SCOPED_TRACE(c.name);
    drive->clearSent();
    clock.clear();
    EXPECT_TRUE(c.call(*this));
    EXPECT_EQ(drive->sentCount(), c.tries);
    // Several tries pause after every failed one, the last included.
    EXPECT_EQ(clock.sleeps(), std::vector<int>(c.tries > 1 ? c.tries : 0, 250));
  }
}

TEST_F(Mmc, TriesStopAtTheFirstSuccessAndReportTheLastStatus) {
  drive->script = {checkCondition(0x03, 0x0C, 0x09), checkCondition(0x03, 0x0C, 0x00)};
  EXPECT_FALSE(SynchronizeCache(0, 0, status));
  EXPECT_EQ(drive->sentCount(), 3u);
  EXPECT_EQ(clock.count(250), 2);
  EXPECT_EQ(status.AspiStatus, 0);

  drive->clearSent();
  drive->standing = checkCondition(0x05, 0x2C, 0x00);
  drive->script = {checkCondition(0x03, 0x0C, 0x09)};
  EXPECT_TRUE(CloseSession(0, 0, status));
  EXPECT_EQ(ASPIErrorText(status), QStringLiteral("COMMAND SEQUENCE ERROR ($05/$2C/$00)"));
}

TEST_F(Mmc, AnUnknownStartStopActionSendsNothingAndFails) {
  qv::test::dialogs().expect(QStringLiteral("Illegal Use of Start/Stop Unit Command - Please notify Vantro"));
  EXPECT_TRUE(StartStopUnit(0, 0, "eject"));
  EXPECT_EQ(drive->sentCount(), 0u);
  EXPECT_EQ(qv::test::dialogs().shown().at(0).type, qv::MsgType::Error);
}

TEST_F(Mmc, ReadTocForms) {
  const struct {
    const char* format;
    bool legacy;
    uint8_t byte2, byte9;
  } cases[] = {
      {"TOC", false, 0, 0},          {"sessioninfo", false, 1, 0}, {"tocfull", false, 2, 0},
      {"Pma", false, 3, 0},          {"ATIP", false, 4, 0},        {"toc", true, 0, 0x00},
      {"SessionInfo", true, 0, 0x40}, {"tocfull", true, 0, 0x80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    drive->clearSent();
    EXPECT_FALSE(ReadTOC(0, 0, c.format, false, c.legacy, buffer, 2, status));
    const auto sent = only();
    EXPECT_EQ(sent.cdb[1], 0);
    EXPECT_EQ(sent.cdb[2], c.byte2);
    EXPECT_EQ(sent.cdb[6], 2);
    EXPECT_EQ(sent.cdb[9], c.byte9);
  }
}

TEST_F(Mmc, LegacyReadTocRefusesPmaAndAtip) {
  for (const char* format : {"PMA", "atip"}) {
    SCOPED_TRACE(format);
    qv::test::dialogs().expect(QStringLiteral("PMA or ATIP Read TOC command not supported on legacy devices"));
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_TRUE(ReadTOC(0, 0, format, true, true, buffer, 0, status));
    EXPECT_EQ(drive->sentCount(), 0u);
    EXPECT_EQ(buffer[0], 0);  // the caller finds no stale TOC either
  }
}

TEST_F(Mmc, ReadTocZeroesTheBufferFirst) {
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  drive->replies[0x43] = {0x00, 0x12, 0x01, 0x01};
  EXPECT_FALSE(ReadTOC(0, 0, "TOC", false, false, buffer, 0, status));
  EXPECT_EQ(buffer[1], 0x12);
  EXPECT_EQ(buffer[4], 0x00);
  EXPECT_EQ(buffer[1023], 0x00);
  EXPECT_EQ(buffer[1024], 0xEE);  // exactly 1024 bytes belong to the TOC
}

TEST_F(Mmc, ReadCdSelectsWhatToReturn) {
  const struct {
    const char* mode;
    bool raw;
    uint8_t byte9;
  } cases[] = {
      {"Audio", false, 0x10}, {"Audio", true, 0x10}, {"Mode1", false, 0x10},
      {"Mode1", true, 0xF8},  {"Mode2", false, 0x58}, {"Mode2", true, 0xF8},
  };
  // Room for 1234h sectors of the largest kind with raw sub-channel, and one byte more.
  const uint32_t length = 0x1234 * (2352 + 96);
  Bytes big(length + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.raw ? " raw" : ""));
    drive->clearSent();
    std::fill(big.begin(), big.end(), 0xEE);
    EXPECT_FALSE(ReadCD(0, 0, c.mode, c.raw, 0x01, 0x01020304, 0x1234, big.data(), length, status));
    const auto sent = only();
    EXPECT_EQ(sent.cdb, (Bytes{0xBE, 0, 0x01, 0x02, 0x03, 0x04, 0, 0x12, 0x34, c.byte9, 0x01, 0}));
    EXPECT_EQ(big[0], 0);
    EXPECT_EQ(big[length - 1], 0);
    EXPECT_EQ(big[length], 0xEE);
  }
}

TEST_F(Mmc, DiscInformationIsDecoded) {
  Bytes reply(34, 0);
  reply[0] = 0x00;
  reply[1] = 0x20;
  reply[2] = 0x1E;  // erasable, complete session, complete disc
  reply[3] = 1;
  reply[7] = 0xA0;
  reply[12] = 0x12, reply[13] = 0x34, reply[14] = 0x56, reply[15] = 0x78;
  reply[17] = 97, reply[18] = 26, reply[19] = 66;
  reply[21] = 79, reply[22] = 59, reply[23] = 74;
  reply[33] = 0x55;
  drive->replies[0x51] = reply;
  TDiscInformation info;
  EXPECT_FALSE(ReadDiscInformation(0, 0, info));
  EXPECT_EQ(Bytes(info.RawData, info.RawData + 34), reply);
  EXPECT_EQ(info.DataLength, 0x20);
  EXPECT_TRUE(info.Erasable);
  EXPECT_EQ(info.LastSessionState, 0x0C);
  EXPECT_EQ(info.DiscStatus, 2);
  EXPECT_TRUE(info.DiscIdValid);
  EXPECT_FALSE(info.BarCodeValid);
  EXPECT_TRUE(info.UnrestrictedUse);
  EXPECT_EQ(info.DiscId, 0x12345678u);
  EXPECT_EQ(info.LeadInStart, -11634);
  EXPECT_EQ(info.LastLeadOutStart, 359849);
  EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(Mmc, TrackInformationIsDecoded) {
  Bytes reply(36, 0);
  reply[1] = 0x22;
  reply[2] = 3;
  reply[3] = 2;
  reply[5] = 0x34;  // damage, copy, track mode 4
  reply[6] = 0xCF;  // RT, blank, data mode 0Fh
  reply[8] = 0x00, reply[9] = 0x01, reply[10] = 0x02, reply[11] = 0x03;
  reply[15] = 0x96;
  reply[16] = 0x00, reply[17] = 0x05, reply[18] = 0x00, reply[19] = 0x00;
  reply[23] = 0x10;
  reply[26] = 0x12, reply[27] = 0x34;
  drive->replies[0x52] = reply;
  TTrackInformation info;
  info.TrackSize = 77;
  EXPECT_FALSE(ReadTrackInformation(0, 0, 255, info));
  EXPECT_EQ(info.DataLength, 0x22);
  EXPECT_EQ(info.TrackNumber, 3);
  EXPECT_EQ(info.SessionNumber, 2);
  EXPECT_TRUE(info.Damage);
  EXPECT_TRUE(info.Copy);
  EXPECT_EQ(info.TrackMode, 4);
  EXPECT_TRUE(info.RT);
  EXPECT_TRUE(info.Blank);
  EXPECT_FALSE(info.Packet);
  EXPECT_FALSE(info.FP);
  EXPECT_EQ(info.DataMode, 0x0F);
  EXPECT_EQ(info.TrackStart, 0x00010203u);
  EXPECT_EQ(info.NextWritableAddress, 150u);
  EXPECT_EQ(info.FreeBlocks, 0x00050000u);
  EXPECT_EQ(info.FixedPacketSize, 0x10u);
  EXPECT_EQ(info.TrackSize, 0x1234u);
}

TEST_F(Mmc, InformationWithoutDataFailsAfterThreeTries) {
  drive->replies[0x51] = {0x00, 0x00, 0x1E};
  drive->replies[0x52] = {0x00, 0x00, 0x01};
  TDiscInformation disc;
  EXPECT_TRUE(ReadDiscInformation(0, 0, disc));
  TTrackInformation track;
  EXPECT_TRUE(ReadTrackInformation(0, 0, 1, track));
  EXPECT_EQ(drive->sentCount(), 6u);
  EXPECT_EQ(clock.sleeps(), std::vector<int>(6, 250));
}

TEST_F(Mmc, InformationArrivingOnALaterTryIsTaken) {
  int calls = 0;
  drive->respond = [&](SRB_ExecSCSICmd& r) {
    if (++calls == 2) r.data[1] = 0x20;  // the first answer carried no data
    return qv::test::ok();
  };
  TDiscInformation disc;
  EXPECT_FALSE(ReadDiscInformation(0, 0, disc));
  EXPECT_EQ(disc.DataLength, 0x20);
  EXPECT_EQ(drive->sentCount(), 2u);
  EXPECT_EQ(clock.count(250), 1);
}

TEST_F(Mmc, GetModePageWarnsAboutLargeBuffers) {
  qv::test::dialogs().expect(QStringLiteral("Warning!  Mode Sense input buffer exceeds 255 bytes"));
  EXPECT_FALSE(GetModePage(0, 0, 0x80, 0x2A, buffer, 256));
  EXPECT_EQ(only().dataLength, 256u);
}

// What SetWriteParams sent as the parameter list: the header and the page, exactly the
// length its CDB announces.
Bytes sentList(FakeDrive& drive) {
  auto sent = drive.sent();
  EXPECT_EQ(sent.size(), 1u);
  if (sent.empty()) return Bytes(155, 0);
  const Bytes& cdb = sent[0].cdb;
  const size_t announced = size_t(cdb.at(7) << 8 | cdb.at(8));
  EXPECT_EQ(sent[0].out.size(), announced);
  EXPECT_EQ(announced, size_t(8 + 2 + sent[0].out.at(9)));
  return sent[0].out;
}

TEST_F(Mmc, WriteParametersPage) {
  const struct {
    const char* name;
    int burningMode;
    const char* trackMode;
    const char* sessionFormat;
    bool testWrite, multiSession;
    uint8_t byte2, byte3, byte4, byte8;
  } cases[] = {
      {"SAO audio", 2, "Audio", "CD-DA or CD-ROM", false, false, 0x02, 0x00, 0x00, 0x00},
      {"TAO Mode1 multi-session test", 3, "Mode1", "CD-ROM XA", true, true, 0x11, 0xC4, 0x08, 0x20},
      {"TAO Mode2", 3, "Mode2", "CD-ROM XA", false, false, 0x01, 0x04, 0x09, 0x20},
      {"SAO Mode2 test", 2, "Mode2", "CD-DA or CD-ROM", true, false, 0x12, 0x04, 0x09, 0x00},
      {"RAW audio", 1, "Audio", "CD-DA or CD-ROM", false, false, 0x03, 0x00, 0x01, 0x00},
      {"RAW Mode1 test", 1, "Mode1", "CD-DA or CD-ROM", true, false, 0x13, 0x04, 0x01, 0x00},
      {"RAW Mode2 multi-session", 1, "Mode2", "CD-ROM XA", false, true, 0x03, 0xC4, 0x01, 0x20},
      {"unknown session format keeps the drive's", 3, "Audio", "CD-I", false, false, 0x01, 0x00, 0x00, 0x10},
  };
  const TDriveData recorder = recorderWithPage(writeParamsReply());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drive->clearSent();
    EXPECT_FALSE(SetWriteParams(recorder, c.burningMode, c.trackMode, c.sessionFormat, c.testWrite,
                                c.multiSession));
    const Bytes list = sentList(*drive);
    EXPECT_EQ(Bytes(list.begin(), list.begin() + 8), Bytes(8, 0));
    const uint8_t* page = list.data() + 8;
    EXPECT_EQ(page[0], 0x05);
    EXPECT_EQ(page[1], 0x32);
    EXPECT_EQ(page[2], c.byte2);
    EXPECT_EQ(page[3], c.byte3);
    EXPECT_EQ(page[4], c.byte4);
    EXPECT_EQ(page[8], c.byte8);
    EXPECT_EQ(Bytes(page + 10, page + 14), Bytes(4, 0));
    EXPECT_EQ(page[14], 0x01);  // the drive's own high byte of the pause
    EXPECT_EQ(page[15], 150);
    EXPECT_EQ(Bytes(page + 16, list.data() + list.size()), Bytes(list.size() - 24, 0));
  }
}

TEST_F(Mmc, AnIllegalBurningModeKeepsTheDrivesWriteType) {
  const TDriveData recorder = recorderWithPage(writeParamsReply());
  qv::test::dialogs().expect(QStringLiteral("Critical error - Illegal burning mode in setwriteparams"));
  EXPECT_FALSE(SetWriteParams(recorder, 4, "Mode1", "CD-DA or CD-ROM", true, false));
  const Bytes list = sentList(*drive);
  EXPECT_EQ(list[8 + 2], 0x41 | 0x10);
  EXPECT_EQ(list[8 + 4], 0x08);
}

TEST_F(Mmc, TheWritePageIsFoundFromTheHeader) {
  const struct {
    const char* name;
    Bytes reply;
    bool found;
  } cases[] = {
      {"saveable page", writeParamsReply(0x32, 0, 0x85), true},
      {"after a block descriptor of page-code bytes", writeParamsReply(0x32, 8), true},
      {"another page where 05h should be", writeParamsReply(0x32, 0, 0x2A), false},
      {"page longer than the parameter list", writeParamsReply(130), false},
      {"longest page that fits", writeParamsReply(129), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drive->clearSent();
    const TDriveData recorder = recorderWithPage(c.reply);
    EXPECT_EQ(SetWriteParams(recorder, 2, "Audio", "CD-DA or CD-ROM", false, false), !c.found);
    EXPECT_EQ(drive->sentCount(), c.found ? 1u : 0u);
    if (c.found) {
      const Bytes list = sentList(*drive);
      EXPECT_EQ(list[8], 0x05);
      EXPECT_EQ(list[10], 0x02);
    }
  }
}

TEST_F(Mmc, DescriptorsPastTheReplyLeaveNoPage) {
  Bytes reply = writeParamsReply();
  reply[7] = 250;
  EXPECT_TRUE(SetWriteParams(recorderWithPage(reply), 2, "Audio", "CD-DA or CD-ROM", false, false));
  EXPECT_EQ(drive->sentCount(), 0u);
}

TEST_F(Mmc, ATruncatedReplyIsNotATemplate) {
  Bytes reply = writeParamsReply();
  reply[1] = 0x20;  // the drive returned only part of the page
  EXPECT_TRUE(SetWriteParams(recorderWithPage(reply), 2, "Audio", "CD-DA or CD-ROM", false, false));
  EXPECT_EQ(drive->sentCount(), 0u);
}

TEST(ModePage, HeaderBytesThatLookLikeThePageCodeAreSkipped) {
  Bytes reply(255, 0);
  reply[1] = 0x2A + 8 - 2 + 2;  // mode data length whose low byte is not the code
  reply[2] = 0x2A;              // a medium type equal to the page code
  reply[8] = 0xAA;              // page 2Ah with the PS bit
  reply[9] = 0x14;
  qv::scsi::ModePageSpan span;
  ASSERT_TRUE(qv::scsi::FindModePage(reply.data(), reply.size(), 0x2A, span));
  EXPECT_EQ(span.offset, 8u);
  EXPECT_EQ(span.pageLength, 0x14);
  EXPECT_EQ(span.available, 0x16u);

  reply[1] = 10;  // the reply ends inside the page
  ASSERT_TRUE(qv::scsi::FindModePage(reply.data(), reply.size(), 0x2A, span));
  EXPECT_EQ(span.available, 4u);
  EXPECT_FALSE(qv::scsi::FindModePage(reply.data(), 9, 0x2A, span));
  EXPECT_FALSE(qv::scsi::FindModePage(reply.data(), reply.size(), 0x05, span));
}

}  // namespace
