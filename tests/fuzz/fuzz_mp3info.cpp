// The MP3 information component reads the last 128 bytes of any file it is given.
#include "app/media/mp3info.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMP3Info info;
  info.SetFilename(qv::fuzz::writeInput(data, size, QStringLiteral("input.mp3")));
  (void)info.Title();
  (void)info.Genre();
  return 0;
}
