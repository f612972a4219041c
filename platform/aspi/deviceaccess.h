#pragma once
// Why a CD device on this machine cannot be used: the node, the system's answer when it
// was opened, and what the user can do about it. Discovery keeps one record per such
// device; the start-up message and the device information window show them.
#include <string>
#include <vector>

namespace qv::aspi {

struct DeviceAccessProblem {
  std::string path;      // "/dev/sr0", or a virtual recorder's folder
  int error = 0;         // errno of the failed open; 0 when `reason` says it all
  std::string reason;    // the cause in words when there is no errno
  std::string group;     // the group owning the node, for the advice
  bool mounted = false;  // EBUSY because the disc is mounted
};

// One line for the user: the path, the cause and the fix, e.g.
// "/dev/sr0: Permission denied. Add your user to the group "cdrom" (then log in again)
//  or give it access through the device's ACL."
std::string describe(const DeviceAccessProblem& problem);

// The text for a device held by someone else: "in use by another program" or, when the
// disc is mounted, "the disc is mounted; unmount it".
std::string busyText(bool mounted);

// True for an errno that means the node exists and this user could not open it; false
// for a node that has simply gone (unplugged, removed by udev), which is nothing to report.
bool isAccessProblem(int error);

}  // namespace qv::aspi
