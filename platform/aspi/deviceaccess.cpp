/*
 * Turns a recorded device-access failure into one line for the user, chosen by its errno, and
 * reuses the busy wording on its own. isAccessProblem() separates nodes this user was refused from
 * nodes that have vanished.
 */
#include "platform/aspi/deviceaccess.h"

#include <cerrno>
#include <cstring>

namespace qv::aspi {

std::string busyText(bool mounted) {
  return mounted ? "the disc is mounted; unmount it" : "in use by another program";
}

bool isAccessProblem(int error) { return error != ENOENT && error != ENODEV && error != ENXIO; }

std::string describe(const DeviceAccessProblem& p) {
  std::string text = p.path + ": ";
  switch (p.error) {
    case 0:
      return text + p.reason;
    case EACCES:
    case EPERM: {
      // An empty group falls back to "cdrom", the same name groupOf() gives when the owner is
      // unknown.
      const std::string group = p.group.empty() ? "cdrom" : p.group;
      return text + std::strerror(p.error) + ". Add your user to the group \"" + group +
             "\" (then log in again) or give it access through the device's ACL.";
    }
    case EROFS:
      return text + std::strerror(p.error) + ". The system lets this device be opened only for reading.";
    case EBUSY:
      return text + busyText(p.mounted) + ".";
    case ENOMEDIUM:
      return text + std::strerror(p.error) + ". Insert a disc, or check the drive's connection.";
    default:
      return text + std::strerror(p.error) + ".";
  }
}

}  // namespace qv::aspi
