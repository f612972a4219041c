// libFuzzer target for the M3U and PLS readers: any input is read without a crash, and
// every entry they return names an MP3 file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/media/importlists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv::import;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const TImportEntries& entries : {ReadM3U(bytes, "/lists"), ReadPLS(bytes, "/lists")})
    for (const QString& path : entries.Paths)
      if (!HasMp3Extension(path)) std::abort();
  return 0;
}
