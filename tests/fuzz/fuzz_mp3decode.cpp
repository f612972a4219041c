// The MP3 decoder of the burns and the layout: the size measured from a scan of the
// frames (or a decode where a scan cannot be exact) and the audio read, which must agree.
#include <cstdlib>
#include <vector>

#include "platform/mp3decode/mp3decoder.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString file = qv::fuzz::writeInput(data, size, QStringLiteral("input.mp3"));
  int64_t measured = -1;
  try {
    measured = qv::Mp3Decoder::measure(file);
  } catch (const qv::Mp3DecodeError&) {
  }
  try {
    qv::Mp3Decoder decoder(file);
    std::vector<uint8_t> buffer(16384);
    int64_t delivered = 0;
    for (int64_t got; (got = decoder.read(buffer.data(), int64_t(buffer.size()))) > 0;) delivered += got;
    // A file that measures reads back exactly that many bytes.
    if (measured >= 0 && delivered != measured) std::abort();
  } catch (const qv::Mp3DecodeError&) {
  }
  return 0;
}
