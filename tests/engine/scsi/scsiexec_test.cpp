#include "engine/scsi/scsiexec.h"

#include <gtest/gtest.h>

#include "tests/engine/scsi/fake_drive.h"
#include "tests/engine/scsi/sleep_recorder.h"
#include "tests/support/test_env.h"

namespace {

using qv::test::Answer;
using qv::test::busy;
using qv::test::checkCondition;
using qv::test::FakeDrive;

class ScsiExec : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::test::dialogs().clear();
    qv::aspi::AspiBus::setDevices({drive});
  }
  void TearDown() override { qv::aspi::AspiBus::close(); }

  SRB_ExecSCSICmd testUnitReady(uint8_t target = 0) {
    SRB_ExecSCSICmd r;
    r.target = target;
    r.cdbLength = 6;
    r.flags = SRB_EVENT_NOTIFY;
    return r;
  }

  std::shared_ptr<FakeDrive> drive = std::make_shared<FakeDrive>();
  qv::test::SleepRecorder clock;
};

TEST_F(ScsiExec, SingleRequestFillsTheBlock) {
  SRB_ExecSCSICmd r = testUnitReady();
  EXPECT_FALSE(ExecSCSICommand(r));
  EXPECT_EQ(r.command, SC_EXEC_SCSI_CMD);
  EXPECT_EQ(r.senseLength, 14);
  EXPECT_EQ(r.status, SS_COMP);
  ASSERT_EQ(drive->sentCount(), 1u);
  EXPECT_EQ(drive->sent()[0].flags, SRB_EVENT_NOTIFY);
}

TEST_F(ScsiExec, ARequestToAnAbsentTargetFailsAtOnce) {
  SRB_ExecSCSICmd r = testUnitReady(5);
  TSCSIStatus status;
  EXPECT_TRUE(ExecSCSICommandWithRetry(r, status));
  EXPECT_EQ(status.AspiStatus, SS_NO_DEVICE);
  EXPECT_EQ(ASPIErrorText(status), QStringLiteral("ASPI Status: SS_NO_DEVICE\r\nHost Adapter Status: "
                                                  "HASTAT_OK\r\nTarget Status: STATUS_GOOD"));
  EXPECT_TRUE(clock.sleeps().empty());
}

// A request the drive never saw fails once, in the transport's own words, which reach
// the log unchanged; a request the drive answers carries no such text.
TEST_F(ScsiExec, ATransportFailureKeepsItsOwnWords) {
  const std::string why = "no write access to /dev/sr0 (group cdrom): Operation not permitted";
  drive->errorText = why;
  drive->script = {Answer{SS_ERR, HASTAT_OK, STATUS_GOOD}};
  SRB_ExecSCSICmd r = testUnitReady();
  TSCSIStatus status;
  EXPECT_TRUE(ExecSCSICommandWithRetry(r, status));
  EXPECT_EQ(drive->sentCount(), 1u);
  EXPECT_EQ(status.TransportError, QString::fromStdString(why));
  EXPECT_EQ(ASPIErrorText(status), QString::fromStdString(why));

  SRB_ExecSCSICmd again = testUnitReady();
  EXPECT_FALSE(ExecSCSICommandWithRetry(again, status));
  EXPECT_TRUE(status.TransportError.isEmpty());
  EXPECT_TRUE(again.errorText.empty());
}

struct RetryCase {
  const char* name;
  Answer fault;
  bool transient;
};

TEST_F(ScsiExec, RetryTable) {
  const RetryCase cases[] = {
      {"busy", busy(), true},
      {"busy with sense left over", {SS_ERR, 0, STATUS_BUSY, 0x05, 0x20, 0}, true},
      {"becoming ready", checkCondition(0x02, 0x04, 0x01), true},
      {"not ready, cause not reportable", checkCondition(0x02, 0x04, 0x00), true},
      {"long write in progress", checkCondition(0x02, 0x04, 0x08), true},
      {"not ready, unlisted qualifier", checkCondition(0x02, 0x04, 0xFE), true},
      {"insufficient time", checkCondition(0x06, 0x2E, 0x00), true},
      {"insufficient time, other qualifier", checkCondition(0x06, 0x2E, 0x07), true},
      {"no medium", checkCondition(0x02, 0x3A, 0x00), false},
      {"no medium, tray open", checkCondition(0x02, 0x3A, 0x02), false},
      {"not ready to transition", checkCondition(0x06, 0x28, 0x00), false},
      {"reset occurred", checkCondition(0x06, 0x29, 0x00), false},
      {"medium error", checkCondition(0x03, 0x11, 0x00), false},
      {"invalid opcode", checkCondition(0x05, 0x20, 0x00), false},
      {"ASC 04h under another key", checkCondition(0x03, 0x04, 0x01), false},
      {"not ready with adapter fault", {SS_ERR, HASTAT_SEL_TO, STATUS_CHKCOND, 0x02, 0x04, 0x01}, false},
      {"busy with adapter time-out", {SS_ERR, HASTAT_TIMEOUT, STATUS_BUSY, 0, 0, 0}, false},
      {"aborted", {SS_ABORTED, 0, 0, 0, 0, 0}, false},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    drive->clearSent();
    clock.clear();
    drive->script.assign(4, c.fault);
    SRB_ExecSCSICmd r = testUnitReady();
    TSCSIStatus status{9, 9, 9, 9, 9, 9};
    const bool failed = ExecSCSICommandWithRetry(r, status);
    if (c.transient) {
      // Waited out: four failures, then the drive answers.
      EXPECT_FALSE(failed);
      EXPECT_EQ(drive->sentCount(), 5u);
      EXPECT_EQ(clock.sleeps(), std::vector<int>(4, 100));
      EXPECT_EQ(status.AspiStatus | status.HostAdapterStatus | status.TargetStatus | status.SenseKey |
                    status.ASC | status.ASCQ,
                0);
    } else {
      EXPECT_TRUE(failed);
      EXPECT_EQ(drive->sentCount(), 1u);
      EXPECT_TRUE(clock.sleeps().empty());
      EXPECT_EQ(status.AspiStatus, c.fault.status);
      EXPECT_EQ(status.HostAdapterStatus, c.fault.host);
      EXPECT_EQ(status.TargetStatus, c.fault.target);
      if (c.fault.target == STATUS_CHKCOND) {
        EXPECT_EQ(status.SenseKey, c.fault.key);
        EXPECT_EQ(status.ASC, c.fault.asc);
        EXPECT_EQ(status.ASCQ, c.fault.ascq);
      }
    }
  }
}

TEST_F(ScsiExec, ATransientStateGivesUpAfter3001SendsWithOneBox) {
  drive->standing = checkCondition(0x02, 0x04, 0x01);
  qv::test::dialogs().expect(QStringLiteral("Operation has timed out"));
  SRB_ExecSCSICmd r = testUnitReady();
  TSCSIStatus status;
  EXPECT_TRUE(ExecSCSICommandWithRetry(r, status));
  EXPECT_EQ(drive->sentCount(), 3001u);
  EXPECT_EQ(clock.count(100), 3000);
  EXPECT_EQ(clock.sleeps().size(), 3000u);
  EXPECT_EQ(qv::test::dialogs().pending(), 0u);
  ASSERT_EQ(qv::test::dialogs().shown().size(), 1u);
  EXPECT_EQ(qv::test::dialogs().shown()[0].type, qv::MsgType::Error);
  EXPECT_EQ(ASPIErrorText(status),
            QStringLiteral("LOGICAL DRIVE NOT READY - IN PROGRESS OR BECOMING READY ($02/$04/$01)"));
}

TEST_F(ScsiExec, SuccessAfterTheLastAllowedRetryShowsNoBox) {
  drive->script.assign(3000, busy());
  SRB_ExecSCSICmd r = testUnitReady();
  TSCSIStatus status;
  EXPECT_FALSE(ExecSCSICommandWithRetry(r, status));
  EXPECT_EQ(drive->sentCount(), 3001u);
  EXPECT_TRUE(qv::test::dialogs().shown().empty());
}

}  // namespace

namespace {

// A cancelled job stops waiting for the drive at the next pause, with the drive's last
// answer as the failure; without a cancel the same wait goes on, and scopes nest.
TEST_F(ScsiExec, CancelledJobStopsWaitingForTheDrive) {
  drive->standing = checkCondition(0x02, 0x04, 0x01);
  const qv::scsi::CancelScope outer([] { return false; });
  {
    const qv::scsi::CancelScope job([this] { return clock.sleeps().size() >= 5; });
    SRB_ExecSCSICmd r = testUnitReady();
    TSCSIStatus status;
    EXPECT_TRUE(ExecSCSICommandWithRetry(r, status));
    EXPECT_EQ(clock.sleeps().size(), 5u);
    EXPECT_EQ(drive->sentCount(), 6u);
    EXPECT_EQ(status.SenseKey, 0x02);
    EXPECT_EQ(status.ASC, 0x04);
    EXPECT_TRUE(qv::scsi::cancelRequested());
  }
  // Back in the outer scope nothing is cancelled.
  EXPECT_FALSE(qv::scsi::cancelRequested());
  EXPECT_TRUE(qv::test::dialogs().shown().empty());
}

}  // namespace
