// The virtual recorder's disc.ini: the disc a recorder folder keeps between runs.
#include "platform/aspi/virtual/virtual_disc.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = qv::fuzz::writeInput(data, size, QStringLiteral("disc.ini"));
  qv::aspi::VirtualDisc disc;
  QString error;
  if (qv::aspi::VirtualDisc::load(path, disc, &error)) {
    // What was loaded is saved and loaded again without complaint.
    const QString again = qv::fuzz::workDir() + QStringLiteral("again.ini");
    qv::aspi::VirtualDisc reloaded;
    if (!disc.save(again, &error) || !qv::aspi::VirtualDisc::load(again, reloaded, &error)) __builtin_trap();
  }
  return 0;
}
