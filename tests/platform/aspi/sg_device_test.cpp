// The SG_IO backend with the system calls replaced: how opens fail and what the user
// reads about each, how kernel results become ASPI statuses, which CDBs and transfers
// reach the kernel, and that no descriptor stays open or passes to a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/aspi/deviceaccess.h"
#include "platform/aspi/discovery.h"
#include "platform/aspi/sg_device.h"
#include "tests/platform/aspi/fake_sg.h"
#include "tests/support/test_env.h"

namespace qv::aspi {
namespace {

using qv::test::FakeSg;

// Builds an ASPI execute request the way the engine would: the flags always carry SRB_EVENT_NOTIFY
// ORed with the given direction, and the data pointer and length are set apart, so a test can send
// fewer bytes than its buffer holds. A sense length of 14 covers bytes 0 to 13, which reach the
// ASC and ASCQ at bytes 12 and 13.
SRB_ExecSCSICmd request(std::vector<uint8_t> cdb, uint8_t dir = 0, uint8_t* data = nullptr, uint32_t length = 0) {
  SRB_ExecSCSICmd r;
  r.command = SC_EXEC_SCSI_CMD;
  r.cdbLength = static_cast<uint8_t>(cdb.size());
  std::copy(cdb.begin(), cdb.end(), r.cdb);
  r.flags = static_cast<uint8_t>(SRB_EVENT_NOTIFY | dir);
  r.data = data;
  r.dataLength = length;
  r.senseLength = 14;
  return r;
}

// TEST UNIT READY, a six-byte CDB with no data, used wherever only the path a request takes
// matters and not what it asks.
const std::vector<uint8_t> kTestUnitReady = {0x00, 0, 0, 0, 0, 0};

// Collects the warnings the backend reports while it lives.
struct Warnings {
  // The handler captures this, so the destructor must clear it before the object goes; otherwise a
  // later warning would write into a vector that no longer exists.
  Warnings() {
    SgDevice::setWarningHandler([this](const std::string& text) { texts.push_back(text); });
  }
  ~Warnings() { SgDevice::setWarningHandler(nullptr); }
  std::vector<std::string> texts;
};

// Opening only checks the node and closes it again; each execute then opens with kOpenFlags,
// sends, and closes, so openDescriptors is back at 0 after each step.
TEST(SgDevice, OpensForEachRequestAndHoldsNothingBetween) {
  auto fake = std::make_shared<FakeSg>();
  fake->answer = [](sg_io_hdr_t&) { return 0; };
  auto device = SgDevice::open("/dev/sr0", fake);
  ASSERT_TRUE(device);
  ASSERT_EQ(fake->opened.size(), 1u);
  EXPECT_EQ(fake->opened[0].second, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  EXPECT_EQ(fake->openDescriptors, 0);  // the check closes again

  auto r = request(kTestUnitReady);
  device->execute(r);
  EXPECT_EQ(r.status, SS_COMP);
  ASSERT_EQ(fake->opened.size(), 2u);
  EXPECT_EQ(fake->opened[1].second, SgDevice::kOpenFlags);
  EXPECT_EQ(fake->openDescriptors, 0);
}

// Each errno an open can meet: the device is not served, and the user reads its path,
// the cause and what to do. A node that has gone is nothing to report.
TEST(SgDevice, OpenFailuresAndWhatTheUserReads) {
  // Each case gives the errno the open meets, whether the disc counts as mounted, whether
  // isAccessProblem treats it as worth reporting, and the exact text describe gives. EBUSY appears
  // twice because the mount state alone changes its text.
  const struct {
    int error;
    bool mounted;
    bool reported;
    const char* text;
  } cases[] = {
      {EACCES, false, true,
       "/dev/sr0: Permission denied. Add your user to the group \"cdrom\" (then log in again) or give it "
       "access through the device's ACL."},
      {EPERM, false, true,
       "/dev/sr0: Operation not permitted. Add your user to the group \"cdrom\" (then log in again) or give "
       "it access through the device's ACL."},
      {EROFS, false, true,
       "/dev/sr0: Read-only file system. The system lets this device be opened only for reading."},
      {ENOENT, false, false, "/dev/sr0: No such file or directory."},
      {EBUSY, false, true, "/dev/sr0: in use by another program."},
      {EBUSY, true, true, "/dev/sr0: the disc is mounted; unmount it."},
      {ENOMEDIUM, false, true, "/dev/sr0: No medium found. Insert a disc, or check the drive's connection."},
  };
  // A fresh fake for each case keeps one case's errno and mount state from leaking into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    auto fake = std::make_shared<FakeSg>();
    fake->openErrno["/dev/sr0"] = c.error;
    fake->mounted["/dev/sr0"] = c.mounted;
    DeviceAccessProblem problem;
    EXPECT_FALSE(SgDevice::open("/dev/sr0", fake, &problem));
    // One open per case: an EROFS, for instance, does not lead to a second, read-only attempt.
    EXPECT_EQ(fake->opened.size(), 1u);  // no read-only second try
    EXPECT_EQ(problem.path, "/dev/sr0");
    EXPECT_EQ(problem.error, c.error);
    EXPECT_EQ(problem.mounted, c.mounted);
    EXPECT_EQ(isAccessProblem(problem.error), c.reported);
    EXPECT_EQ(describe(problem), c.text);

    // Discovery with one CD node and no generic nodes: the device is never served, and it is
    // listed as a problem only when isAccessProblem says so, so ENOENT yields an empty list.
    const DiscoveredDevices found = discoverLinuxDevices(CdDeviceNodes{{"/dev/sr0"}, {}}, fake);
    EXPECT_TRUE(found.devices.empty());
    ASSERT_EQ(found.problems.size(), c.reported ? 1u : 0u);
    if (c.reported) EXPECT_EQ(describe(found.problems[0]), c.text);
  }
}

// Discovery turns to the generic node only when the CD node fails, and a failing CD node is
// reported even when its generic node serves the drive.
TEST(SgDevice, GenericNodesServeOnlyWhereNoCdNodeOpens) {
  auto fake = std::make_shared<FakeSg>();
  fake->openErrno["/dev/sr0"] = EACCES;
  // The generic node of the same drive opens: it is served, the sr node still reported.
  DiscoveredDevices found = discoverLinuxDevices(CdDeviceNodes{{"/dev/sr0"}, {"/dev/sg1"}}, fake);
  ASSERT_EQ(found.devices.size(), 1u);
  EXPECT_EQ(found.devices[0]->location(), "/dev/sg1");
  ASSERT_EQ(found.problems.size(), 1u);
  EXPECT_EQ(found.problems[0].path, "/dev/sr0");

  // Both refused: the drive is named once, by its CD node.
  fake->openErrno["/dev/sg1"] = EACCES;
  // With both nodes refused there is still one problem, named by /dev/sr0, not two.
  found = discoverLinuxDevices(CdDeviceNodes{{"/dev/sr0"}, {"/dev/sg1"}}, fake);
  EXPECT_TRUE(found.devices.empty());
  ASSERT_EQ(found.problems.size(), 1u);
  EXPECT_EQ(found.problems[0].path, "/dev/sr0");

  // Without CD nodes the generic ones speak for themselves.
  found = discoverLinuxDevices(CdDeviceNodes{{}, {"/dev/sg1"}}, fake);
  ASSERT_EQ(found.problems.size(), 1u);
  EXPECT_EQ(found.problems[0].path, "/dev/sg1");

  // A usable CD node leaves the generic nodes alone.
  fake->openErrno.clear();
  // Clearing opened lets the count below cover this discovery alone; one open means /dev/sg1 was
  // never tried.
  fake->opened.clear();
  found = discoverLinuxDevices(CdDeviceNodes{{"/dev/sr0"}, {"/dev/sg1"}}, fake);
  ASSERT_EQ(found.devices.size(), 1u);
  EXPECT_EQ(found.devices[0]->location(), "/dev/sr0");
  EXPECT_EQ(fake->opened.size(), 1u);
}

// The CDB goes to the kernel in its opcode group's length and no other; a request
// that breaks that never reaches the drive.
TEST(SgDevice, CdbLengthFollowsTheOpcodeGroup) {
  // Each case is an opcode, a CDB length and whether it is sent. The group comes from the opcode's
  // top three bits: 00h to 1Fh take six bytes, 20h to 5Fh ten, 80h to 9Fh sixteen and A0h to BFh
  // twelve; C0h accepts ten and refuses seven. So 35h with 16 bytes is refused because its group
  // takes ten.
  const struct {
    uint8_t opcode;
    uint8_t length;
    bool sent;
  } cases[] = {
      {0x00, 6, true},  {0x1E, 6, true},   {0x1E, 12, false}, {0x2A, 10, true}, {0x5A, 10, true},
      {0x5A, 6, false}, {0x88, 16, true},  {0x88, 12, false}, {0xBE, 12, true}, {0xBE, 10, false},
      {0xAA, 12, true}, {0xC0, 10, true},  {0xC0, 7, false},  {0x35, 16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.opcode) + "/" + std::to_string(c.length));
    auto fake = std::make_shared<FakeSg>();
    fake->answer = [](sg_io_hdr_t&) { return 0; };
    // A new Warnings each time round, made before the open, so the one warning a refused CDB gives
    // is counted for this case only.
    Warnings warnings;
    auto device = SgDevice::open("/dev/sr0", fake);
    std::vector<uint8_t> cdb(c.length, 0);
    cdb[0] = c.opcode;
    auto r = request(cdb);
    device->execute(r);
    if (c.sent) {
      EXPECT_EQ(r.status, SS_COMP);
      ASSERT_EQ(fake->calls.size(), 1u);
      EXPECT_EQ(fake->last().cmd_len, c.length);
      EXPECT_TRUE(device->lastErrorText().empty());
    } else {
      EXPECT_EQ(r.status, SS_INVALID_SRB);
      EXPECT_TRUE(fake->calls.empty());
      EXPECT_NE(device->lastErrorText().find("not sent"), std::string::npos);
      EXPECT_EQ(warnings.texts.size(), 1u);
    }
  }
}

// Checks how the request's direction and dataLength become the kernel's dxfer fields, which
// combinations are refused, and the timeout chosen for each opcode.
TEST(SgDevice, TransferAndTimeouts) {
  auto fake = std::make_shared<FakeSg>();
  fake->answer = [](sg_io_hdr_t&) { return 0; };
  auto device = SgDevice::open("/dev/sr0", fake);
  uint8_t buffer[100] = {};
  auto in = request({0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0}, SRB_DIR_IN, buffer, sizeof buffer);
  device->execute(in);
  EXPECT_EQ(in.status, SS_COMP);
  EXPECT_EQ(fake->last().dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(fake->last().dxfer_len, 100u);
  // Out goes exactly the length the request carries, not the buffer's size.
  auto out = request({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, SRB_DIR_OUT, buffer, 60);
  device->execute(out);
  EXPECT_EQ(fake->last().dxfer_direction, SG_DXFER_TO_DEV);
  EXPECT_EQ(fake->last().dxfer_len, 60u);
  auto sync = request({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  device->execute(sync);
  EXPECT_EQ(fake->last().dxfer_direction, SG_DXFER_NONE);
  // Data without a direction, or both directions, is no request to send.
  auto both = request({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, SRB_DIR_IN | SRB_DIR_OUT, buffer, 100);
  device->execute(both);
  EXPECT_EQ(both.status, SS_INVALID_SRB);
  auto none = request({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0, buffer, 100);
  device->execute(none);
  EXPECT_EQ(none.status, SS_INVALID_SRB);

  // Calibrating and finishing a recording take minutes; questions about the drive
  // must not hold a job for long.
  for (uint8_t op : {0x35, 0x5B, 0x54, 0x5D}) EXPECT_GE(SgDevice::timeoutMs(op), 5u * 60 * 1000) << int(op);
  for (uint8_t op : {0x00, 0x03, 0x12, 0x1E, 0x5A, 0x51, 0x52}) EXPECT_LE(SgDevice::timeoutMs(op), 10u * 1000) << int(op);
  for (uint8_t op : {0x2A, 0xAA, 0x1B}) EXPECT_EQ(SgDevice::timeoutMs(op), 60u * 1000) << int(op);
  EXPECT_EQ(SgDevice::timeoutMs(0xBE), 30u * 1000);
}

// One row of the mapping: the SCSI status, host status and driver status the kernel puts in
// sg_io_hdr, then the ASPI status, host status and target status expected, and whether the failure
// is worth sending again.
struct StatusCase {
  const char* name;
  uint8_t scsi;
  uint16_t host;
  uint16_t driver;
  uint8_t status, hostStatus, targetStatus;
  bool retryable;
};

TEST(SgDevice, StatusMapping) {
  // Task set full (28h) is shown as busy, while a reservation conflict (18h) keeps its own value
  // as the target status. Driver status 08h only says sense is present, so with SCSI status 02h it
  // is a plain check condition.
  const StatusCase cases[] = {
      {"good", 0x00, 0x00, 0x00, SS_COMP, HASTAT_OK, STATUS_GOOD, false},
      {"busy", 0x08, 0x00, 0x00, SS_ERR, HASTAT_OK, STATUS_BUSY, false},
      {"task set full", 0x28, 0x00, 0x00, SS_ERR, HASTAT_OK, STATUS_BUSY, false},
      {"reservation conflict", 0x18, 0x00, 0x00, SS_ERR, HASTAT_OK, 0x18, false},
      {"check condition with sense flag", 0x02, 0x00, 0x08, SS_ERR, HASTAT_OK, STATUS_CHKCOND, false},
      {"DID_NO_CONNECT", 0x00, 0x01, 0x00, SS_NO_DEVICE, HASTAT_SEL_TO, STATUS_GOOD, false},
      {"DID_BUS_BUSY", 0x00, 0x02, 0x00, SS_ERR, HASTAT_TIMEOUT, STATUS_GOOD, true},
      {"DID_TIME_OUT", 0x00, 0x03, 0x00, SS_ERR, HASTAT_COMMAND_TIMEOUT, STATUS_GOOD, false},
      {"DID_BAD_TARGET", 0x00, 0x04, 0x00, SS_NO_DEVICE, HASTAT_SEL_TO, STATUS_GOOD, false},
      {"DID_ABORT", 0x00, 0x05, 0x00, SS_ABORTED, HASTAT_OK, STATUS_GOOD, false},
      {"DID_PARITY", 0x00, 0x06, 0x00, SS_ERR, HASTAT_PARITY_ERROR, STATUS_GOOD, false},
      {"DID_ERROR", 0x00, 0x07, 0x00, SS_ERR, HASTAT_PHASE_ERR, STATUS_GOOD, false},
      {"DID_RESET", 0x00, 0x08, 0x00, SS_ERR, HASTAT_BUS_RESET, STATUS_GOOD, false},
      {"DID_SOFT_ERROR", 0x00, 0x0B, 0x00, SS_ERR, HASTAT_TIMEOUT, STATUS_GOOD, true},
      {"DID_IMM_RETRY", 0x00, 0x0C, 0x00, SS_ERR, HASTAT_TIMEOUT, STATUS_GOOD, true},
      {"DID_REQUEUE", 0x00, 0x0D, 0x00, SS_ERR, HASTAT_TIMEOUT, STATUS_GOOD, true},
      {"DID_TRANSPORT_DISRUPTED", 0x00, 0x0E, 0x00, SS_ERR, HASTAT_TIMEOUT, STATUS_GOOD, true},
      {"DID_TRANSPORT_FAILFAST", 0x00, 0x0F, 0x00, SS_ERR, HASTAT_PHASE_ERR, STATUS_GOOD, false},
      {"DID_ALLOC_FAILURE", 0x00, 0x12, 0x00, SS_INSUFFICIENT_RESOURCES, HASTAT_OK, STATUS_GOOD, false},
      {"status 7Fh of the SCSI layer", 0x00, 0x7F, 0x00, SS_ERR, HASTAT_PHASE_ERR, STATUS_GOOD, false},
      {"DRIVER_BUSY", 0x00, 0x00, 0x01, SS_ERR, HASTAT_TIMEOUT, STATUS_GOOD, true},
      {"DRIVER_SOFT", 0x00, 0x00, 0x02, SS_ERR, HASTAT_TIMEOUT, STATUS_GOOD, true},
      {"DRIVER_ERROR", 0x00, 0x00, 0x04, SS_ERR, HASTAT_PHASE_ERR, STATUS_GOOD, false},
      {"DRIVER_INVALID", 0x00, 0x00, 0x05, SS_INVALID_SRB, HASTAT_OK, STATUS_GOOD, false},
      {"DRIVER_TIMEOUT", 0x00, 0x00, 0x06, SS_ERR, HASTAT_COMMAND_TIMEOUT, STATUS_GOOD, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sg_io_hdr_t h{};
    h.status = c.scsi;
    h.host_status = c.host;
    h.driver_status = c.driver;
    SRB_ExecSCSICmd r = request(kTestUnitReady);
    // The mapping is tested straight from the header fields, with no device or system call
    // involved.
    const SgMapping mapping = mapSgResult(h, nullptr, r);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.hostStatus, c.hostStatus);
    EXPECT_EQ(r.targetStatus, c.targetStatus);
    EXPECT_EQ(mapping.retryable, c.retryable);
    // Failures the drive did not report carry the kernel's name for them.
    if (c.host != 0 || (c.driver != 0 && c.driver != 0x08)) {
      EXPECT_NE(mapping.cause.find(c.name), std::string::npos) << mapping.cause;
    } else {
      EXPECT_TRUE(mapping.cause.empty());
    }
  }
}

// A status the kernel marks as retryable is sent again a bounded number of times, so
// one hiccup does not end a burn, and a lasting one still ends.
TEST(SgDevice, RetryableStatusesAreSentAgainBoundedly) {
  // The host and driver statuses StatusMapping marks as retryable.
  const struct {
    uint16_t host, driver;
  } cases[] = {{0x02, 0x00}, {0x0B, 0x00}, {0x0C, 0x00}, {0x0D, 0x00}, {0x0E, 0x00}, {0x00, 0x01}, {0x00, 0x02}};
  for (const auto& c : cases) {
    const uint16_t host = c.host;
    const uint16_t driver = c.driver;
    SCOPED_TRACE(std::to_string(host) + "/" + std::to_string(driver));
    auto fake = std::make_shared<FakeSg>();
    int calls = 0;
    // Only the first call fails, so one retry succeeds: two calls, a single pause of
    // kTransportRetryPauseMs and no warning, because the failure never reached the user.
    fake->answer = [&](sg_io_hdr_t& h) {
      if (++calls == 1) {
        h.host_status = uint16_t(host);
        h.driver_status = uint16_t(driver);
      }
      return 0;
    };
    Warnings warnings;
    auto device = SgDevice::open("/dev/sr0", fake);
    auto once = request(kTestUnitReady);
    device->execute(once);
    EXPECT_EQ(once.status, SS_COMP);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(fake->pauses, std::vector<int>{SgDevice::kTransportRetryPauseMs});
    EXPECT_TRUE(warnings.texts.empty());

    // Every call now fails: the request is sent once plus kTransportRetries times and then ends as
    // SS_ERR with a host time-out, and the text counts the retries.
    fake->answer = [host, driver](sg_io_hdr_t& h) {
      h.host_status = uint16_t(host);
      h.driver_status = uint16_t(driver);
      return 0;
    };
    // Only calls is cleared, so the count covers the lasting request alone.
    fake->calls.clear();
    auto lasting = request(kTestUnitReady);
    device->execute(lasting);
    EXPECT_EQ(lasting.status, SS_ERR);
    EXPECT_EQ(lasting.hostStatus, HASTAT_TIMEOUT);
    EXPECT_EQ(fake->calls.size(), size_t(SgDevice::kTransportRetries + 1));
    EXPECT_NE(device->lastErrorText().find("also after 5 retries"), std::string::npos) << device->lastErrorText();
  }
}

// A failed ioctl is reported as what it is, never as a selection time-out or as sense
// data the drive did not send.
TEST(SgDevice, IoctlFailuresAreReportedAsTheyAre) {
  // Each errno the ioctl itself returns, with the ASPI status and text expected: EPERM and EACCES
  // point to write access and the cdrom group, and the others say the system refused WRITE(10),
  // opcode 2Ah.
  const struct {
    int error;
    uint8_t status;
    const char* text;
  } cases[] = {
      {EPERM, SS_ERR, "no write access to /dev/sr1 (group cdrom): Operation not permitted"},
      {EACCES, SS_ERR, "no write access to /dev/sr1 (group cdrom): Permission denied"},
      {EINVAL, SS_INVALID_SRB, "/dev/sr1: the system refused the command 2Ah: Invalid argument"},
      {ENOMEM, SS_INSUFFICIENT_RESOURCES, "/dev/sr1: the system refused the command 2Ah: Cannot allocate memory"},
      {ENODEV, SS_NO_DEVICE, "/dev/sr1: the system refused the command 2Ah: No such device"},
      {EIO, SS_ERR, "/dev/sr1: the system refused the command 2Ah: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    auto fake = std::make_shared<FakeSg>();
    // The fake's answer returns the errno as its result instead of filling in the header, standing
    // for a failed ioctl call.
    fake->answer = [&](sg_io_hdr_t&) { return c.error; };
    Warnings warnings;
    auto device = SgDevice::open("/dev/sr1", fake);
    uint8_t block[2352] = {};
    auto write = request({0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, SRB_DIR_OUT, block, sizeof block);
    device->execute(write);
    EXPECT_EQ(write.status, c.status);
    EXPECT_EQ(write.hostStatus, HASTAT_OK);
    EXPECT_EQ(write.targetStatus, STATUS_GOOD);
    // No sense is made up for a failure the drive never saw: the first 16 sense bytes stay zero.
    EXPECT_EQ(std::vector<uint8_t>(write.sense, write.sense + 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(device->lastErrorText(), c.text);
    // The same text goes out once as a warning, so the user reads exactly what lastErrorText
    // holds.
    EXPECT_EQ(warnings.texts, std::vector<std::string>{c.text});
    // The next request the drive answers clears the text.
    fake->answer = [](sg_io_hdr_t&) { return 0; };
    auto read = request(kTestUnitReady);
    device->execute(read);
    EXPECT_EQ(read.status, SS_COMP);
    EXPECT_TRUE(device->lastErrorText().empty());
  }

  // An interrupted call is simply made again.
  auto fake = std::make_shared<FakeSg>();
  int calls = 0;
  // The first call returns EINTR and the second succeeds: two calls and SS_COMP, with no error
  // text and no retry pause.
  fake->answer = [&](sg_io_hdr_t&) { return ++calls == 1 ? EINTR : 0; };
  auto device = SgDevice::open("/dev/sr1", fake);
  auto r = request(kTestUnitReady);
  device->execute(r);
  EXPECT_EQ(r.status, SS_COMP);
  EXPECT_EQ(calls, 2);
}

// The node vanishes or is refused after the device was found; each request opens the node again,
// so execute meets that at open time and no ioctl is made.
TEST(SgDevice, AVanishedDeviceIsNoDevice) {
  auto fake = std::make_shared<FakeSg>();
  Warnings warnings;
  auto device = SgDevice::open("/dev/sr0", fake);
  fake->openErrno["/dev/sr0"] = ENOENT;
  auto r = request(kTestUnitReady);
  device->execute(r);
  EXPECT_EQ(r.status, SS_NO_DEVICE);
  fake->openErrno["/dev/sr0"] = EACCES;
  // The same request object is sent again; its status and the error text come from this second
  // open alone.
  device->execute(r);
  EXPECT_EQ(r.status, SS_ERR);
  EXPECT_NE(device->lastErrorText().find("Permission denied"), std::string::npos);
  EXPECT_TRUE(fake->calls.empty());
}

// The fake reports resid as dxfer_len minus 34, so of 1024 bytes asked for (CDB bytes 7 and 8,
// 0400h) only 34 arrive, 990 short. A short answer from the drive is still SS_COMP with HASTAT_OK.
TEST(SgDevice, ResidualIsNoError) {
  auto fake = std::make_shared<FakeSg>();
  fake->answer = [](sg_io_hdr_t& h) {
    h.resid = static_cast<int>(h.dxfer_len) - 34;
    return 0;
  };
  auto device = SgDevice::open("/dev/sr0", fake);
  uint8_t buffer[1024] = {};
  auto r = request({0x51, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}, SRB_DIR_IN, buffer, sizeof buffer);
  device->execute(r);
  EXPECT_EQ(r.status, SS_COMP);
  EXPECT_EQ(r.hostStatus, HASTAT_OK);
}

// Fixed sense F0h, which is 70h with the valid bit set, arrives with check condition (02h) and
// driver status 08h, and is copied as it is: key 02h, ASC 3Ah, ASCQ 01h.
TEST(SgDevice, FixedSensePassesThrough) {
  auto fake = std::make_shared<FakeSg>();
  fake->answer = [](sg_io_hdr_t& h) {
    const uint8_t sense[18] = {0xF0, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x3A, 0x01, 0, 0, 0, 0};
    std::memcpy(h.sbp, sense, sizeof sense);
    h.sb_len_wr = sizeof sense;
    h.status = 0x02;
    h.driver_status = 0x08;
    return 0;
  };
  auto device = SgDevice::open("/dev/sr0", fake);
  auto r = request(kTestUnitReady);
  device->execute(r);
  EXPECT_EQ(r.status, SS_ERR);
  EXPECT_EQ(r.targetStatus, STATUS_CHKCOND);
  EXPECT_EQ(r.sense[0], 0xF0);
  EXPECT_EQ(r.sense[2] & 0x0F, 0x02);
  EXPECT_EQ(r.sense[12], 0x3A);
  EXPECT_EQ(r.sense[13], 0x01);
  EXPECT_TRUE(device->lastErrorText().empty());  // the drive answered
}

// Descriptor sense 72h keeps the key, ASC and ASCQ in bytes 1 to 3 and its additional length (12)
// in byte 7; the single descriptor is type 00h, length 0Ah, valid bit 80h, with an eight-byte
// information value ending 12h 34h 56h.
TEST(SgDevice, DescriptorSenseBecomesFixed) {
  auto fake = std::make_shared<FakeSg>();
  fake->answer = [](sg_io_hdr_t& h) {
    // Response code 72h: key 03h, ASC 11h, ASCQ 05h, one information descriptor.
    const uint8_t sense[20] = {0x72, 0x03, 0x11, 0x05, 0, 0, 0, 12,   0x00, 0x0A,
                               0x80, 0,    0,    0,    0, 0, 0, 0x12, 0x34, 0x56};
    std::memcpy(h.sbp, sense, sizeof sense);
    h.sb_len_wr = sizeof sense;
    h.status = 0x02;
    return 0;
  };
  auto device = SgDevice::open("/dev/sr0", fake);
  uint8_t buffer[2352] = {};
  auto r = request({0xBE, 0, 0, 0, 0x12, 0x34, 0, 0, 1, 0x10, 0, 0}, SRB_DIR_IN, buffer, sizeof buffer);
  device->execute(r);
  EXPECT_EQ(r.status, SS_ERR);
  EXPECT_EQ(r.hostStatus, HASTAT_OK);
  EXPECT_EQ(r.targetStatus, STATUS_CHKCOND);
  // In fixed form the key moves to byte 2, ASC and ASCQ to bytes 12 and 13, the additional length
  // becomes 0Ah, and the information value's low bytes land in bytes 4 to 6, so 123456h survives
  // intact.
  EXPECT_EQ(r.sense[0], 0xF0);  // fixed, information valid
  EXPECT_EQ(r.sense[2], 0x03);
  EXPECT_EQ(r.sense[7], 0x0A);
  EXPECT_EQ(r.sense[12], 0x11);
  EXPECT_EQ(r.sense[13], 0x05);
  EXPECT_EQ(r.sense[4], 0x12);
  EXPECT_EQ(r.sense[5], 0x34);
  EXPECT_EQ(r.sense[6], 0x56);

  uint8_t fixed[18];
  // Deferred descriptor sense 73h, four bytes with no descriptor, becomes deferred fixed sense 71h
  // without the valid bit, with its key and ASC moved into their fixed positions.
  const uint8_t deferred[4] = {0x73, 0x06, 0x28, 0x00};
  toFixedSense(deferred, 4, fixed);
  EXPECT_EQ(fixed[0], 0x71);
  EXPECT_EQ(fixed[2], 0x06);
  EXPECT_EQ(fixed[12], 0x28);
}

// A claimed device keeps one exclusive descriptor for all its requests until released.
TEST(SgDevice, ClaimHoldsOneExclusiveDescriptor) {
  // Clearing opened means the count covers only claim's own open, which adds O_EXCL to kOpenFlags;
  // every request then reuses that one descriptor, and a second claim opens nothing new.
  auto fake = std::make_shared<FakeSg>();
  fake->answer = [](sg_io_hdr_t&) { return 0; };
  auto device = SgDevice::open("/dev/sr0", fake);
  fake->opened.clear();
  EXPECT_EQ(device->claim(), "");
  EXPECT_TRUE(device->claimed());
  ASSERT_EQ(fake->opened.size(), 1u);
  EXPECT_EQ(fake->opened[0].second, SgDevice::kOpenFlags | O_EXCL);
  for (int i = 0; i < 3; ++i) {
    auto r = request(kTestUnitReady);
    device->execute(r);
    EXPECT_EQ(r.status, SS_COMP);
  }
  EXPECT_EQ(fake->opened.size(), 1u);
  EXPECT_EQ(fake->openDescriptors, 1);
  EXPECT_EQ(device->claim(), "");  // claiming again holds the same descriptor
  EXPECT_EQ(fake->opened.size(), 1u);
  device->release();
  EXPECT_FALSE(device->claimed());
  EXPECT_EQ(fake->openDescriptors, 0);

  // A failed claim returns the same words describe gives for an open: EBUSY on its own means
  // another program, and EBUSY on a mounted disc asks for an unmount.
  fake->openErrno["/dev/sr0"] = EBUSY;
  EXPECT_EQ(device->claim(), "/dev/sr0: in use by another program.");
  fake->mounted["/dev/sr0"] = true;
  EXPECT_EQ(device->claim(), "/dev/sr0: the disc is mounted; unmount it.");
  EXPECT_FALSE(device->claimed());

  // A claimed device's descriptor closes with it.
  fake->openErrno.clear();
  EXPECT_EQ(device->claim(), "");
  device.reset();
  EXPECT_EQ(fake->openDescriptors, 0);
}

// The real open routine: a program started while a device is held must not inherit it.
TEST(SgDevice, AChildProcessHoldsNoDeviceDescriptor) {
  // The real open routine, with no fake, on an ordinary file in the temporary folder standing for
  // the node, so the real system calls decide inheritance.
  const std::string standIn = QDir::cleanPath(qv::test::tempDir() + "/sr-stand-in").toStdString();
  {
    FILE* f = std::fopen(standIn.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
  }
  // popen runs ls through a shell, so /proc/self/fd lists the child's own descriptors, which
  // include any it inherited from this test; each entry is a symbolic link shown with " -> ".
  auto childDescriptors = [] {
    std::string listing;
    FILE* child = ::popen("ls -l /proc/self/fd/", "r");
    if (!child) return listing;
    char line[512];
    while (std::fgets(line, sizeof line, child)) listing += line;
    ::pclose(child);
    return listing;
  };

  auto device = SgDevice::open(standIn);
  ASSERT_TRUE(device);
  ASSERT_EQ(device->claim(), "");
  const std::string listing = childDescriptors();
  EXPECT_NE(listing.find(" -> "), std::string::npos) << "the child's descriptors were not listed";
  EXPECT_EQ(listing.find(standIn), std::string::npos) << listing;

  // The check itself sees an inherited descriptor.
  const int inherited = ::open(standIn.c_str(), O_RDONLY);
  ASSERT_GE(inherited, 0);
  EXPECT_NE(childDescriptors().find(standIn), std::string::npos);
  ::close(inherited);
  device->release();
}

}  // namespace
}  // namespace qv::aspi
