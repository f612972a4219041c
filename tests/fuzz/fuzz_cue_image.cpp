// The virtual recorder's image loader (vrdisc load, recorder.ini image=): cue sheets
// naming a few BINs prepared once. What it takes, its disc.ini keeps: the disc saves and
// loads again, as the recorder's next start would.
#include <QFile>

#include "platform/aspi/virtual/cue_image.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void prepareImages() {
  static const bool done = [] {
    const QString dir = qv::fuzz::workDir();
    auto write = [&](const char* name, qsizetype bytes) {
      QFile f(dir + name);
      if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(bytes, '\0'));
    };
    write("a.bin", 2352 * 1200 + 1200);
    write("b.bin", 2048 * 40);
    write("e.bin", 0);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prepareImages();
  const QString path = qv::fuzz::writeInput(data, size, QStringLiteral("image.cue"));
  qv::aspi::VirtualDisc disc;
  QString error;
  if (qv::aspi::loadCueImage(path, -11634, disc, &error)) {
    const QString ini = qv::fuzz::workDir() + QStringLiteral("disc.ini");
    qv::aspi::VirtualDisc reloaded;
    if (!disc.save(ini, &error) || !qv::aspi::VirtualDisc::load(ini, reloaded, &error)) __builtin_trap();
  }
  return 0;
}
