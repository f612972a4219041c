#include "engine/scsi/deviceaccess.h"

#include "platform/aspi/aspi.h"

namespace {

QStringList linesOf(const std::vector<qv::aspi::DeviceAccessProblem>& problems) {
  QStringList lines;
  for (const auto& p : problems) lines << QString::fromStdString(qv::aspi::describe(p));
  return lines;
}

}  // namespace

QString NoUsableDriveText(const std::vector<qv::aspi::DeviceAccessProblem>& problems) {
  if (problems.empty()) {
    return QStringLiteral(
        "No CD drive was found.\n\n"
        "To burn without a drive, set QUORVANE_VIRTUAL_RECORDER to a folder before starting the "
        "program: a virtual recorder then keeps its disc in that folder as an image file.");
  }
  return QStringLiteral("No CD drive can be used:\n\n") + linesOf(problems).join(QLatin1Char('\n'));
}

QStringList DeviceAccessLines() { return linesOf(qv::aspi::AspiBus::accessProblems()); }
