// The virtual recorder's disc.ini: the disc a recorder folder keeps between runs.
#include <QFile>

#include "platform/aspi/virtual/virtual_disc.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = qv::fuzz::writeInput(data, size, QStringLiteral("disc.ini"));
  qv::aspi::VirtualDisc disc;
  QString error;
  if (qv::aspi::VirtualDisc::load(path, disc, &error)) {
    // What was loaded is saved and loaded again without complaint, and what the
    // recorder writes it reads back the same: saved again, the file is unchanged.
    const QString again = qv::fuzz::workDir() + QStringLiteral("again.ini");
    const QString twice = qv::fuzz::workDir() + QStringLiteral("twice.ini");
    qv::aspi::VirtualDisc reloaded;
    if (!disc.save(again, &error) || !qv::aspi::VirtualDisc::load(again, reloaded, &error)) __builtin_trap();
    if (!reloaded.save(twice, &error)) __builtin_trap();
    QFile a(again), b(twice);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll()) __builtin_trap();
  }
  return 0;
}
