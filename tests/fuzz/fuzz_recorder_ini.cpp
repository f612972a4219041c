// The virtual recorder's recorder.ini: identity, capabilities, disc and injected faults,
// the jitter faults among them.
#include <QDir>

#include "platform/aspi/virtual/read_jitter.h"
#include "platform/aspi/virtual/recorder_config.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::writeInput(data, size, QStringLiteral("recorder.ini"));
  qv::aspi::RecorderConfig config;
  QString error;
  qv::aspi::RecorderConfig::load(qv::fuzz::workDir(), config, &error);
  qv::aspi::JitterFault jitter;
  qv::aspi::loadJitterFault(qv::fuzz::workDir(), jitter, &error);
  return 0;
}
