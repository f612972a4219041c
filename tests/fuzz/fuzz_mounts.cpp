// libFuzzer target for the mount table reader (/proc/self/mounts): any text is read without
// a crash, every mount has a folder and a type, and no field holds the space the kernel
// separates fields with unescaped.
#include <cstddef>
#include <cstdint>

#include "app/tools/mounttable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const qv::TMountPoint& m : qv::ParseMounts(text)) {
    if (m.Dir.isEmpty() || m.Type.isEmpty() || m.Type.contains(' ') || m.Type.contains('\n')) __builtin_trap();
    (void)qv::DriveKind(m);
  }
  return 0;
}
