#include "platform/aspi/sg_device.h"

#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/aspi/cdb.h"

namespace qv::aspi {

namespace {

// A host or driver byte of the SCSI midlayer (not exported to user space), and what it
// means for an ASPI caller. The retryable ones are the kernel saying "send it again".
struct KernelByte {
  int code;
  const char* name;
  const char* meaning;
  uint8_t status;
  uint8_t hostStatus;
  bool retryable;
};

constexpr KernelByte kHostBytes[] = {
    {0x01, "DID_NO_CONNECT", "the device did not answer", SS_NO_DEVICE, HASTAT_SEL_TO, false},
    {0x02, "DID_BUS_BUSY", "the bus stayed busy", SS_ERR, HASTAT_TIMEOUT, true},
    {0x03, "DID_TIME_OUT", "the command timed out", SS_ERR, HASTAT_COMMAND_TIMEOUT, false},
    {0x04, "DID_BAD_TARGET", "no such target", SS_NO_DEVICE, HASTAT_SEL_TO, false},
    {0x05, "DID_ABORT", "the command was aborted", SS_ABORTED, HASTAT_OK, false},
    {0x06, "DID_PARITY", "parity error on the bus", SS_ERR, HASTAT_PARITY_ERROR, false},
    {0x07, "DID_ERROR", "internal error of the host adapter", SS_ERR, HASTAT_PHASE_ERR, false},
    {0x08, "DID_RESET", "the bus was reset", SS_ERR, HASTAT_BUS_RESET, false},
    {0x09, "DID_BAD_INTR", "unexpected interrupt", SS_ERR, HASTAT_PHASE_ERR, false},
    {0x0A, "DID_PASSTHROUGH", "the host adapter passed the command on", SS_ERR, HASTAT_PHASE_ERR, false},
    {0x0B, "DID_SOFT_ERROR", "soft error of the host adapter", SS_ERR, HASTAT_TIMEOUT, true},
    {0x0C, "DID_IMM_RETRY", "the host adapter asked for a retry", SS_ERR, HASTAT_TIMEOUT, true},
    {0x0D, "DID_REQUEUE", "the host adapter asked for the command again", SS_ERR, HASTAT_TIMEOUT, true},
    {0x0E, "DID_TRANSPORT_DISRUPTED", "the connection to the drive was disrupted", SS_ERR, HASTAT_TIMEOUT, true},
    {0x0F, "DID_TRANSPORT_FAILFAST", "the connection to the drive failed", SS_ERR, HASTAT_PHASE_ERR, false},
    {0x10, "DID_TARGET_FAILURE", "the drive failed the command for good", SS_ERR, HASTAT_PHASE_ERR, false},
    {0x11, "DID_NEXUS_FAILURE", "the drive is reserved by another host", SS_ERR, HASTAT_PHASE_ERR, false},
    {0x12, "DID_ALLOC_FAILURE", "the system ran out of memory", SS_INSUFFICIENT_RESOURCES, HASTAT_OK, false},
    {0x13, "DID_MEDIUM_ERROR", "medium error", SS_ERR, HASTAT_PHASE_ERR, false},
    {0x14, "DID_TRANSPORT_MARGINAL", "the connection to the drive is unreliable", SS_ERR, HASTAT_PHASE_ERR, false},
};

// Driver bytes (low nibble of driver_status); DRIVER_SENSE only says sense is there.
constexpr KernelByte kDriverBytes[] = {
    {0x01, "DRIVER_BUSY", "the driver was busy", SS_ERR, HASTAT_TIMEOUT, true},
    {0x02, "DRIVER_SOFT", "soft error of the driver", SS_ERR, HASTAT_TIMEOUT, true},
    {0x03, "DRIVER_MEDIA", "medium error", SS_ERR, HASTAT_PHASE_ERR, false},
    {0x04, "DRIVER_ERROR", "driver error", SS_ERR, HASTAT_PHASE_ERR, false},
    {0x05, "DRIVER_INVALID", "the driver refused the request", SS_INVALID_SRB, HASTAT_OK, false},
    {0x06, "DRIVER_TIMEOUT", "the command timed out", SS_ERR, HASTAT_COMMAND_TIMEOUT, false},
    {0x07, "DRIVER_HARD", "hard error of the driver", SS_ERR, HASTAT_PHASE_ERR, false},
};
constexpr int kDriverSense = 0x08;

constexpr uint8_t kScsiCheckCondition = 0x02;
constexpr uint8_t kScsiBusy = 0x08;
constexpr uint8_t kScsiTaskSetFull = 0x28;

constexpr int kSenseBuffer = 64;

template <size_t N>
SgMapping applyByte(const KernelByte (&table)[N], int code, SRB_ExecSCSICmd& r) {
  char unknown[48];
  for (const KernelByte& b : table) {
    if (b.code != code) continue;
    r.status = b.status;
    r.hostStatus = b.hostStatus;
    return SgMapping{b.retryable, std::string(b.name) + " (" + b.meaning + ")"};
  }
  std::snprintf(unknown, sizeof unknown, "status %02Xh of the SCSI layer", code);
  r.status = SS_ERR;
  r.hostStatus = HASTAT_PHASE_ERR;
  return SgMapping{false, unknown};
}

// The major:minor of the block device behind a node: the node itself, or for a generic
// node the block device sysfs lists beside it.
bool blockDeviceOf(const std::string& path, dev_t& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (S_ISBLK(st.st_mode)) {
    out = st.st_rdev;
    return true;
  }
  std::error_code ec;
  const std::string name = std::filesystem::path(path).filename().string();
  for (const auto& entry :
       std::filesystem::directory_iterator("/sys/class/scsi_generic/" + name + "/device/block", ec)) {
    struct stat block {};
    if (::stat(("/dev/" + entry.path().filename().string()).c_str(), &block) == 0 && S_ISBLK(block.st_mode)) {
      out = block.st_rdev;
      return true;
    }
  }
  return false;
}

class LinuxSgSystem : public SgSystem {
 public:
  int open(const std::string& path, int flags) override {
    // A descriptor to a drive must never outlive this program in a child it starts.
    return ::open(path.c_str(), flags | O_CLOEXEC);
  }
  int sgIo(int fd, sg_io_hdr_t& header) override { return ::ioctl(fd, SG_IO, &header); }
  void close(int fd) override { ::close(fd); }
  std::string groupOf(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      if (const group* g = ::getgrgid(st.st_gid)) return g->gr_name;
    }
    return "cdrom";
  }
  bool isMounted(const std::string& path) override {
    dev_t device{};
    if (!blockDeviceOf(path, device)) return false;
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
      // mount id, parent id, major:minor, ...
      std::istringstream fields(line);
      std::string id, parent, numbers;
      fields >> id >> parent >> numbers;
      if (numbers == wanted) return true;
    }
    return false;
  }
  void pause(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

std::mutex& handlerLock() {
  static std::mutex m;
  return m;
}

std::function<void(const std::string&)>& warningHandler() {
  static std::function<void(const std::string&)> handler = [](const std::string& text) {
    qWarning("%s", text.c_str());
  };
  return handler;
}

bool cdbLengthFits(const SRB_ExecSCSICmd& r) {
  const uint8_t needed = cdbLengthOf(r.cdb[0]);
  if (needed != 0) return r.cdbLength == needed;
  return r.cdbLength == 6 || r.cdbLength == 10 || r.cdbLength == 12 || r.cdbLength == 16;
}

std::string hex(uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

}  // namespace

std::shared_ptr<SgSystem> linuxSgSystem() {
  static auto system = std::make_shared<LinuxSgSystem>();
  return system;
}

void toFixedSense(const uint8_t* sense, int length, uint8_t fixed[18]) {
  std::fill(fixed, fixed + 18, 0);
  if (length <= 0) return;
  const uint8_t code = sense[0] & 0x7F;
  if (code == 0x72 || code == 0x73) {
    fixed[0] = code == 0x73 ? 0x71 : 0x70;
    fixed[7] = 0x0A;
    if (length > 1) fixed[2] = sense[1] & 0x0F;
    if (length > 2) fixed[12] = sense[2];
    if (length > 3) fixed[13] = sense[3];
    // The information descriptor (type 00h) carries what fixed sense keeps in bytes 3-6.
    const int total = length > 7 ? std::min(length, 8 + sense[7]) : length;
    for (int at = 8; at + 1 < total;) {
      const int size = 2 + sense[at + 1];
      if (sense[at] == 0x00 && size >= 12 && at + 12 <= total) {
        if (sense[at + 2] & 0x80) fixed[0] |= 0x80;
        std::memcpy(fixed + 3, sense + at + 8, 4);
      }
      at += size;
    }
    return;
  }
  std::memcpy(fixed, sense, std::min(length, 18));
}

SgMapping mapSgResult(const sg_io_hdr_t& h, const uint8_t* sense, SRB_ExecSCSICmd& r) {
  r.hostStatus = HASTAT_OK;
  r.targetStatus = STATUS_GOOD;
  if (h.host_status != 0) return applyByte(kHostBytes, h.host_status, r);
  // A short transfer (resid) is normal: callers allocate more than a reply holds.
  const uint8_t scsi = h.status & 0x3E;
  switch (scsi) {
    case STATUS_GOOD:
      break;
    case kScsiCheckCondition: {
      r.targetStatus = STATUS_CHKCOND;
      r.status = SS_ERR;
      uint8_t fixed[18];
      // Never more than the buffer the request offered, whatever the count says.
      toFixedSense(sense, sense ? std::min<int>(h.sb_len_wr, h.mx_sb_len) : 0, fixed);
      std::memcpy(r.sense, fixed, sizeof r.sense);
      return {};
    }
    case kScsiBusy:
    case kScsiTaskSetFull:
      // A full task set clears as BUSY does: the caller waits and asks again.
      r.targetStatus = STATUS_BUSY;
      r.status = SS_ERR;
      return {};
    default:
      // RESERVATION CONFLICT (18h) and the rest keep their own codes.
      r.targetStatus = scsi;
      r.status = SS_ERR;
      return {};
  }
  const int driver = h.driver_status & 0x0F;
  if (driver != 0 && driver != kDriverSense) return applyByte(kDriverBytes, driver, r);
  r.status = SS_COMP;
  return {};
}

SgDevice::SgDevice(std::string path, std::shared_ptr<SgSystem> system)
    : path_(std::move(path)), system_(std::move(system)) {}

SgDevice::~SgDevice() { release(); }

int SgDevice::openNode(int flags, DeviceAccessProblem& problem) {
  const int fd = system_->open(path_, flags);
  if (fd >= 0) return fd;
  problem = DeviceAccessProblem{};
  problem.path = path_;
  problem.error = errno;
  if (problem.error == EACCES || problem.error == EPERM) problem.group = system_->groupOf(path_);
  if (problem.error == EBUSY) problem.mounted = system_->isMounted(path_);
  return -1;
}

std::shared_ptr<SgDevice> SgDevice::open(const std::string& path, std::shared_ptr<SgSystem> system,
                                         DeviceAccessProblem* problem) {
  std::shared_ptr<SgDevice> device(new SgDevice(path, std::move(system)));
  DeviceAccessProblem found;
  const int fd = device->openNode(kOpenFlags, found);
  if (fd < 0) {
    if (problem) *problem = found;
    return nullptr;
  }
  device->system_->close(fd);
  return device;
}

std::string SgDevice::claim() {
  if (held_ >= 0) return {};
  DeviceAccessProblem problem;
  held_ = openNode(kOpenFlags | O_EXCL, problem);
  if (held_ >= 0) return {};
  return describe(problem);
}

void SgDevice::release() {
  if (held_ < 0) return;
  system_->close(held_);
  held_ = -1;
}

void SgDevice::setWarningHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard g(handlerLock());
  warningHandler() = std::move(handler);
}

unsigned SgDevice::timeoutMs(uint8_t opcode) {
  constexpr unsigned kSecond = 1000;
  switch (opcode) {
    case 0x35:  // SYNCHRONIZE CACHE: the drive writes out its buffer and a track's run-out
    case 0x5B:  // CLOSE TRACK/SESSION: lead-in and lead-out, over a minute at low speed
    case 0x54:  // SEND OPC INFORMATION: power calibration
    case 0x5D:  // SEND CUE SHEET: some drives calibrate here
    case 0xA1:  // BLANK
    case 0x04:  // FORMAT UNIT
      return 10 * 60 * kSecond;
    case 0x2A:  // WRITE: a drive may pause to recalibrate between blocks
    case 0xAA:
    case 0x1B:  // START STOP UNIT: loading, spinning up or ejecting the tray
      return 60 * kSecond;
    case 0x00:  // TEST UNIT READY
    case 0x03:  // REQUEST SENSE
    case 0x12:  // INQUIRY
    case 0x1E:  // PREVENT ALLOW MEDIUM REMOVAL
    case 0x46:  // GET CONFIGURATION
    case 0x4A:  // GET EVENT STATUS NOTIFICATION
    case 0x5A:  // MODE SENSE
    case 0x55:  // MODE SELECT
    case 0x51:  // READ DISC INFORMATION
    case 0x52:  // READ TRACK INFORMATION
      return 10 * kSecond;
    default:  // reads, READ TOC, SET CD SPEED: the drive may have to spin up first
      return 30 * kSecond;
  }
}

std::string SgDevice::lastErrorText() const {
  std::lock_guard g(errorLock_);
  return lastError_;
}

void SgDevice::fail(const std::string& text) {
  {
    std::lock_guard g(errorLock_);
    lastError_ = text;
  }
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard g(handlerLock());
    handler = warningHandler();
  }
  if (handler) handler(text);
}

void SgDevice::execute(SRB_ExecSCSICmd& r) {
  {
    std::lock_guard g(errorLock_);
    lastError_.clear();
  }
  r.hostStatus = HASTAT_OK;
  r.targetStatus = STATUS_GOOD;
  const bool in = r.flags & SRB_DIR_IN;
  const bool out = r.flags & SRB_DIR_OUT;
  if (!cdbLengthFits(r) || (in && out) || (r.dataLength > 0 && (!r.data || (!in && !out)))) {
    // The drive must never see a malformed request: some reject it, some hang.
    r.status = SS_INVALID_SRB;
    fail(path_ + ": request for opcode " + hex(r.cdb[0]) + "h with a CDB of " + std::to_string(r.cdbLength) +
         " bytes and " + std::to_string(r.dataLength) + " data bytes not sent");
    return;
  }
  if (held_ >= 0) {
    send(held_, r);
    return;
  }
  DeviceAccessProblem problem;
  const int fd = openNode(kOpenFlags, problem);
  if (fd < 0) {
    r.status = isAccessProblem(problem.error) ? SS_ERR : SS_NO_DEVICE;
    fail(describe(problem));
    return;
  }
  send(fd, r);
  system_->close(fd);
}

void SgDevice::send(int fd, SRB_ExecSCSICmd& r) {
  for (int attempt = 0;; ++attempt) {
    uint8_t sense[kSenseBuffer] = {};
    sg_io_hdr_t h{};
    h.interface_id = 'S';
    h.cmdp = r.cdb;
    h.cmd_len = r.cdbLength;
    h.sbp = sense;
    h.mx_sb_len = sizeof sense;
    h.timeout = timeoutMs(r.cdb[0]);
    if (r.dataLength > 0) {
      h.dxfer_direction = (r.flags & SRB_DIR_OUT) ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV;
      h.dxferp = r.data;
      h.dxfer_len = r.dataLength;
    } else {
      h.dxfer_direction = SG_DXFER_NONE;
    }
    const bool lastTry = attempt >= kTransportRetries;
    std::string cause;
    if (system_->sgIo(fd, h) < 0) {
      const int error = errno;
      cause = std::strerror(error);
      r.hostStatus = HASTAT_OK;
      r.targetStatus = STATUS_GOOD;
      if ((error == EINTR || error == EAGAIN) && !lastTry) {
        system_->pause(kTransportRetryPauseMs);
        continue;
      }
      switch (error) {
        case EPERM:
        case EACCES:
          // The kernel refused the command for this user; the drive never saw it.
          r.status = SS_ERR;
          fail("no write access to " + path_ + " (group " + system_->groupOf(path_) + "): " + cause);
          return;
        case ENODEV:
        case ENXIO:
        case ENOENT:
          r.status = SS_NO_DEVICE;
          break;
        case EINVAL:
        case EFAULT:
        case EMSGSIZE:
          r.status = SS_INVALID_SRB;
          break;
        case ENOMEM:
          r.status = SS_INSUFFICIENT_RESOURCES;
          break;
        case EBUSY:
          r.status = SS_ASPI_IS_BUSY;
          break;
        default:
          r.status = SS_ERR;
          break;
      }
      fail(path_ + ": the system refused the command " + hex(r.cdb[0]) + "h: " + cause);
      return;
    }
    const SgMapping mapping = mapSgResult(h, sense, r);
    if (mapping.retryable && !lastTry) {
      system_->pause(kTransportRetryPauseMs);
      continue;
    }
    if (!mapping.cause.empty()) {
      fail(path_ + ": command " + hex(r.cdb[0]) + "h failed: " + mapping.cause +
           (mapping.retryable ? ", also after " + std::to_string(kTransportRetries) + " retries" : ""));
    }
    return;
  }
}

}  // namespace qv::aspi
