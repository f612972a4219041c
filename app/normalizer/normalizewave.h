#pragma once
// Peak normalizing of one PCM WAV file in place: the loudest sample is brought to full
// scale and every other sample scaled by the same gain. 16-bit and 8-bit data.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace qv {

struct NormalizeWaveResult {
  enum class Outcome {
    Scaled,     // the data were scaled and the file replaced
    Unchanged,  // already at full scale, or silent: the file is as it was
    NotPcm,     // not a WAV file with 8- or 16-bit PCM data: nothing changed
    Cancelled,  // stopped before the file was replaced: it is as it was
  };
  Outcome Result = Outcome::Unchanged;
  // The sample farthest from silence: signed for 16-bit data, the stored byte for 8-bit.
  int32_t Peak = 0;
  // Why the file is not PCM.
  QString Why;
};

// The peak of 16-bit little-endian samples, fed block by block: the sample farthest from
// silence, the first of equals kept.
struct SamplePeak16 {
  int32_t Peak = 0;
  int32_t Magnitude = 0;
  void Add(const char* data, int64_t bytes);
};

// Percent of the pass under way, and whether it is the scaling pass.
using NormalizeProgress = std::function<void(int percent, bool scaling)>;

// Normalizes `fileName` in place through a scaled copy beside it (its name with the
// extension ".TMP"). Throws std::runtime_error when a file cannot be read or written;
// the source is then left as it was.
// `knownPeak`, the peak of 16-bit data taken while they were written, spares the peak pass.
NormalizeWaveResult NormalizeWave(const QString& fileName, const NormalizeProgress& progress = {},
                                  const std::atomic<bool>* cancel = nullptr,
                                  std::optional<int32_t> knownPeak = std::nullopt);

// The gain that brings `magnitude` to `limit`; 1 when it is there already or silent.
double NormalizeGain(int32_t limit, int32_t magnitude);

}  // namespace qv
