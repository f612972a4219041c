// RIFF/WAVE chunk walk: where the audio lies and in what format.
#include "platform/audio/wavfile.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = qv::fuzz::writeInput(data, size, QStringLiteral("input.wav"));
  QString why;
  if (const auto wav = qv::FindWavData(path, &why)) {
    // What every caller relies on: the audio lies inside the file.
    if (wav->DataOffset < 12 || wav->DataSize < 0 || wav->DataOffset + wav->DataSize > int64_t(size) ||
        wav->DataSize > wav->DeclaredDataSize)
      __builtin_trap();
  }
  return 0;
}
