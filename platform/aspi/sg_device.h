#pragma once
// A Linux CD device (/dev/srN, or /dev/sgN where no sr node can be opened) reached
// through the SG_IO pass-through, answering as an ASPI target would.
//
// The device is opened for each request and closed after it, so no descriptor stays
// open between commands, and none is ever passed on to a program started meanwhile
// (every open is close-on-exec). While a recording runs, claim() holds one exclusive
// descriptor instead, which keeps other burning programs and automounters away.
//
// The system calls go through SgSystem so that the mapping of SG_IO results onto ASPI
// statuses can be exercised without a drive.
#include <fcntl.h>
#include <scsi/sg.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/aspi/aspi.h"
#include "platform/aspi/deviceaccess.h"

namespace qv::aspi {

class SgSystem {
 public:
  virtual ~SgSystem() = default;
  // open(2): a descriptor, or -1 with errno set. The real one always adds O_CLOEXEC.
  virtual int open(const std::string& path, int flags) = 0;
  // ioctl(fd, SG_IO, header): 0, or -1 with errno set.
  virtual int sgIo(int fd, sg_io_hdr_t& header) = 0;
  virtual void close(int fd) = 0;
  // The name of the group owning the device node ("cdrom" when unknown).
  virtual std::string groupOf(const std::string& path) = 0;
  // True when a file system on the drive's disc is mounted.
  virtual bool isMounted(const std::string& path) = 0;
  // The pause between tries of a request the kernel asked to be sent again.
  virtual void pause(int milliseconds) = 0;
};

// The real system calls.
std::shared_ptr<SgSystem> linuxSgSystem();

class SgDevice : public AspiDevice {
 public:
  // Read-write, since the kernel passes only harmless commands through a read-only
  // descriptor; non-blocking, so that the drive opens without a disc.
  static constexpr int kOpenFlags = O_RDWR | O_NONBLOCK | O_CLOEXEC;
  // How often a request is sent again when the kernel says it may succeed on a retry
  // (soft error, requeue, bus busy, transport disrupted), and the pause between.
  static constexpr int kTransportRetries = 5;
  static constexpr int kTransportRetryPauseMs = 100;

  // Checks that the node opens read-write, then closes it again. Null when it does not,
  // with the cause in `problem`.
  static std::shared_ptr<SgDevice> open(const std::string& path,
                                        std::shared_ptr<SgSystem> system = linuxSgSystem(),
                                        DeviceAccessProblem* problem = nullptr);
  ~SgDevice() override;

  void execute(SRB_ExecSCSICmd& request) override;
  std::string location() const override { return path_; }
  // The text of the last failure that was not the drive's own answer (an empty string
  // after a request the drive answered), e.g. "no write access to /dev/sr0 (group cdrom)".
  std::string lastErrorText() const override;

  // Opens the node exclusively and sends every request through that descriptor until
  // release(). EBUSY reads "in use by another program", or "the disc is mounted;
  // unmount it" when it is.
  std::string claim() override;
  void release() override;
  bool claimed() const { return held_ >= 0; }

  // Where those texts are reported as they happen; the default writes a qWarning.
  static void setWarningHandler(std::function<void(const std::string&)> handler);

  // The time limit of one command, by opcode: minutes for the commands that make the
  // drive calibrate or finish a recording, seconds for questions about the drive.
  static unsigned timeoutMs(uint8_t opcode);

 private:
  SgDevice(std::string path, std::shared_ptr<SgSystem> system);
  int openNode(int flags, DeviceAccessProblem& problem);
  void send(int fd, SRB_ExecSCSICmd& request);
  void fail(const std::string& text);

  std::string path_;
  std::shared_ptr<SgSystem> system_;
  int held_ = -1;  // the claimed descriptor
  mutable std::mutex errorLock_;
  std::string lastError_;
};

// What a completed SG_IO header means for the request.
struct SgMapping {
  bool retryable = false;  // the kernel says the same request may succeed if sent again
  std::string cause;       // the kernel's own word for a failure the drive did not report
};
// Fills the request's statuses and sense from a completed SG_IO header.
SgMapping mapSgResult(const sg_io_hdr_t& header, const uint8_t* sense, SRB_ExecSCSICmd& request);
// Converts sense data of either format to the fixed format (response code 70h or 71h,
// key in byte 2, additional length 0Ah, ASC and ASCQ in bytes 12 and 13).
void toFixedSense(const uint8_t* sense, int length, uint8_t fixed[18]);

}  // namespace qv::aspi
