#pragma once
// The ASPI calls the engine makes, served on Linux.
//
// The engine composes request blocks and hands them to SendASPI32Command exactly as it
// would to the Windows ASPI manager. Behind it every CD device is one (host adapter,
// target) pair with LUN 0, served by a backend: the Linux SG_IO pass-through for real
// drives, or the virtual recorder (a software MMC drive kept in a folder).
//
// Requests complete synchronously: SendASPI32Command returns the final request status,
// never SS_PENDING, and signals the request's event before it returns, so a caller
// written for asynchronous completion still works.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/aspi/deviceaccess.h"

// Request status (first status byte of every request).
inline constexpr uint8_t SS_PENDING = 0x00;
inline constexpr uint8_t SS_COMP = 0x01;
inline constexpr uint8_t SS_ABORTED = 0x02;
inline constexpr uint8_t SS_ERR = 0x04;
inline constexpr uint8_t SS_INVALID_CMD = 0x80;
inline constexpr uint8_t SS_INVALID_HA = 0x81;
inline constexpr uint8_t SS_NO_DEVICE = 0x82;
inline constexpr uint8_t SS_INVALID_SRB = 0xE0;
inline constexpr uint8_t SS_ASPI_IS_BUSY = 0xE5;
inline constexpr uint8_t SS_NO_ADAPTERS = 0xE8;
inline constexpr uint8_t SS_INSUFFICIENT_RESOURCES = 0xE9;

// Host adapter status.
inline constexpr uint8_t HASTAT_OK = 0x00;
inline constexpr uint8_t HASTAT_TIMEOUT = 0x09;
inline constexpr uint8_t HASTAT_COMMAND_TIMEOUT = 0x0B;
inline constexpr uint8_t HASTAT_BUS_RESET = 0x0E;
inline constexpr uint8_t HASTAT_PARITY_ERROR = 0x0F;
inline constexpr uint8_t HASTAT_SEL_TO = 0x11;
inline constexpr uint8_t HASTAT_DO_DU = 0x12;
inline constexpr uint8_t HASTAT_PHASE_ERR = 0x14;

// Target status.
inline constexpr uint8_t STATUS_GOOD = 0x00;
inline constexpr uint8_t STATUS_CHKCOND = 0x02;
inline constexpr uint8_t STATUS_BUSY = 0x08;

// Request codes.
inline constexpr uint8_t SC_HA_INQUIRY = 0x00;
inline constexpr uint8_t SC_EXEC_SCSI_CMD = 0x02;

// Request flags.
inline constexpr uint8_t SRB_DIR_IN = 0x08;
inline constexpr uint8_t SRB_DIR_OUT = 0x10;
inline constexpr uint8_t SRB_EVENT_NOTIFY = 0x40;

// The completion event of a request: manual reset, as the engine uses it.
class AspiEvent {
 public:
  void set();
  void reset();
  void wait();
  // False when the time ran out first.
  bool waitFor(int milliseconds);
  bool isSet();

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

// The execute-SCSI request block.
struct SRB_ExecSCSICmd {
  uint8_t command = 0;        // SC_EXEC_SCSI_CMD
  uint8_t status = 0;         // request status, set on completion
  uint8_t adapter = 0;        // host adapter number
  uint8_t flags = 0;          // SRB_EVENT_NOTIFY plus SRB_DIR_IN or SRB_DIR_OUT
  uint8_t target = 0;
  uint8_t lun = 0;
  // Bytes to move: what the CDB announces going out; coming in, at least the CDB's
  // allocation length and never more than the buffer holds.
  uint32_t dataLength = 0;
  uint8_t* data = nullptr;
  uint8_t senseLength = 0;    // bytes of sense wanted (the engine asks for 14)
  uint8_t cdbLength = 0;      // the opcode group's length: 6, 10, 12 or 16
  uint8_t hostStatus = 0;     // set on completion
  uint8_t targetStatus = 0;   // set on completion
  AspiEvent* event = nullptr; // signalled on completion when SRB_EVENT_NOTIFY is set
  uint8_t cdb[16] = {};
  uint8_t sense[16] = {};     // fixed-format sense, filled on CHECK CONDITION
  // Set on completion when the request failed before the drive could answer it (no
  // access, device gone, refused by the system): the cause in words, for the user.
  std::string errorText;
};

// The host adapter inquiry block.
struct SRB_HAInquiry {
  uint8_t command = 0;        // SC_HA_INQUIRY
  uint8_t status = 0;
  uint8_t adapter = 0;
  uint8_t flags = 0;
  uint8_t adapterCount = 0;   // number of host adapters
  uint8_t adapterTargetId = 7;
  char managerId[16] = {};
  char adapterId[16] = {};
  uint8_t unique[16] = {};
};

// Low byte: the number of host adapters; second byte: SS_COMP, or SS_NO_ADAPTERS when
// there are none.
uint32_t GetASPI32SupportInfo();
// Executes one request block (SRB_ExecSCSICmd or SRB_HAInquiry, told apart by the
// first byte) and returns its request status.
uint32_t SendASPI32Command(void* request);

namespace qv::aspi {

// One CD device behind an (adapter, target) pair. execute() fills the request's
// status, host adapter status, target status and sense; it is never called for two
// requests at once (the bus serialises per device).
class AspiDevice {
 public:
  virtual ~AspiDevice() = default;
  virtual void execute(SRB_ExecSCSICmd& request) = 0;
  // For logs and the device information window: "/dev/sr0", a recorder folder...
  virtual std::string location() const = 0;
  // Why the last request failed when the drive never answered it (e.g. "no write
  // access to /dev/sr0 (group cdrom)"), for the log; empty otherwise.
  virtual std::string lastErrorText() const { return {}; }
  // Holds the device for this program alone until release(), so that no other program
  // (or a desktop's automounter) gets between the commands of a recording. Empty on
  // success, else why the device cannot be held.
  virtual std::string claim() { return {}; }
  virtual void release() {}
};

// The process-wide table of devices.
class AspiBus {
 public:
  // Builds the table once: the virtual recorders named by QUORVANE_VIRTUAL_RECORDER
  // (folders separated by ':'), then the accessible Linux CD devices. False when no
  // device at all is usable: the engine then behaves as without an ASPI manager.
  static bool open();
  static void close();
  static bool isOpen();

  // Replaces the table (tests, tools). Devices fill targets 0 to 7 of adapter 0,
  // then of adapter 1, and so on; `problems` are the devices left out.
  static void setDevices(std::vector<std::shared_ptr<AspiDevice>> devices,
                         std::vector<DeviceAccessProblem> problems = {});
  static std::shared_ptr<AspiDevice> device(uint8_t adapter, uint8_t target);
  static int adapterCount();
  // The CD devices found but not usable by this user, in the order found.
  static std::vector<DeviceAccessProblem> accessProblems();

  // AspiDevice::claim and release of the device at (adapter, target), in turn with its
  // requests. A missing device cannot be claimed.
  static std::string claim(uint8_t adapter, uint8_t target);
  static void release(uint8_t adapter, uint8_t target);
};

}  // namespace qv::aspi
