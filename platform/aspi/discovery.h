#pragma once
// Which devices the bus serves: the virtual recorders named by QUORVANE_VIRTUAL_RECORDER,
// then the Linux CD devices this user can open read-write. The CD devices that exist but
// cannot be opened are not served; they are reported, each with its cause.
#include <memory>
#include <string>
#include <vector>

#include "platform/aspi/aspi.h"
#include "platform/aspi/deviceaccess.h"

namespace qv::aspi {

class SgSystem;

struct DiscoveredDevices {
  std::vector<std::shared_ptr<AspiDevice>> devices;
  std::vector<DeviceAccessProblem> problems;
};

// The CD device nodes of this machine: /dev/srN, and the generic SCSI nodes /dev/sgN
// that sysfs names as CD devices, each in numeric order (sr2 before sr10).
struct CdDeviceNodes {
  std::vector<std::string> sr;
  std::vector<std::string> sg;
};
CdDeviceNodes listCdDeviceNodes();

// Opens the nodes through `system`. The generic nodes serve only where no CD node can
// be opened (older kernels, unusual permissions), and their failures are reported only
// when there is no CD node at all, since otherwise they name the same drives again.
DiscoveredDevices discoverLinuxDevices(const CdDeviceNodes& nodes, const std::shared_ptr<SgSystem>& system);

DiscoveredDevices discoverDevices();

}  // namespace qv::aspi
