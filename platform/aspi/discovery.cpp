/*
 * Gathers the devices the bus will serve, starting with the virtual recorders named in a
 * colon-separated environment variable. A recorder that fails to open is recorded as a problem
 * whose reason carries its error. Next come the Linux nodes: sr nodes in numeric order, then sg
 * nodes that sysfs marks as CD devices. Both are opened through SgSystem, and the sg nodes are
 * tried only when no sr node opens.
 */
#include "platform/aspi/discovery.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtGlobal>
#include <algorithm>

#include "platform/aspi/sg_device.h"
#include "platform/aspi/virtual/virtual_recorder.h"

namespace qv::aspi {

namespace {

constexpr char kCdPeripheralType = '5';

// /dev/<prefix>N in numeric order.
std::vector<std::string> deviceNodes(const QString& prefix) {
  // The prefix goes into the pattern as it is, and the capture holds the number. For example,
  // "sr10" matches with 10.
  const QRegularExpression re("^" + prefix + "(\\d+)$");
  std::vector<std::pair<int, std::string>> found;
  for (const QString& name : QDir("/dev").entryList(QDir::System | QDir::Files)) {
    const auto m = re.match(name);
    if (m.hasMatch()) found.push_back({m.captured(1).toInt(), ("/dev/" + name).toStdString()});
  }
  // Pairs sort by their number first, so sr2 precedes sr10 rather than following it as it would in
  // name order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

// A generic node also stands for disks and scanners; sysfs tells its peripheral type.
// A node whose type cannot be read is kept: the bus scan passes over non-CD devices.
bool isCdGenericNode(const std::string& path) {
  const QString name = QString::fromStdString(path).section('/', -1);
  QFile type("/sys/class/scsi_generic/" + name + "/device/type");
  if (!type.open(QIODevice::ReadOnly)) return true;
  return type.readAll().trimmed() == QByteArray(1, kCdPeripheralType);
}

struct Opened {
  std::vector<std::shared_ptr<AspiDevice>> devices;
  std::vector<DeviceAccessProblem> problems;
};

Opened openAll(const std::vector<std::string>& nodes, const std::shared_ptr<SgSystem>& system) {
  Opened out;
  for (const auto& node : nodes) {
    DeviceAccessProblem problem;
    if (auto d = SgDevice::open(node, system, &problem)) {
      out.devices.push_back(d);
    } else if (isAccessProblem(problem.error)) {
      out.problems.push_back(problem);
    }
  }
  return out;
}

}  // namespace

CdDeviceNodes listCdDeviceNodes() {
  CdDeviceNodes nodes;
  nodes.sr = deviceNodes("sr");
  for (const std::string& sg : deviceNodes("sg"))
    if (isCdGenericNode(sg)) nodes.sg.push_back(sg);
  return nodes;
}

DiscoveredDevices discoverLinuxDevices(const CdDeviceNodes& nodes, const std::shared_ptr<SgSystem>& system) {
  Opened cd = openAll(nodes.sr, system);
  if (cd.devices.empty()) {
    Opened generic = openAll(nodes.sg, system);
    cd.devices = std::move(generic.devices);
    // Example: sr0 exists but is refused, and sg0 is refused too. Only sr0's problem is reported,
    // since sg0 would name the same drive again.
    if (nodes.sr.empty()) cd.problems = std::move(generic.problems);
  }
  return DiscoveredDevices{std::move(cd.devices), std::move(cd.problems)};
}

DiscoveredDevices discoverDevices() {
  DiscoveredDevices found;
  const QString folders = qEnvironmentVariable("QUORVANE_VIRTUAL_RECORDER");
  for (const QString& folder : folders.split(':', Qt::SkipEmptyParts)) {
    QString error;
    // Virtual recorders are added first, so they take the lowest slots, starting at adapter 0
    // target 0.
    if (auto r = VirtualRecorder::open(folder, &error)) {
      found.devices.push_back(r);
    } else {
      DeviceAccessProblem problem;
      problem.path = folder.toStdString();
      problem.reason = "virtual recorder: " + error.toStdString();
      found.problems.push_back(problem);
    }
  }
  DiscoveredDevices local = discoverLinuxDevices(listCdDeviceNodes(), linuxSgSystem());
  found.devices.insert(found.devices.end(), local.devices.begin(), local.devices.end());
  found.problems.insert(found.problems.end(), local.problems.begin(), local.problems.end());
  return found;
}

}  // namespace qv::aspi
