/*
 * Converts streamed 16-bit little-endian PCM in three stages on each Convert call. Whole input
 * frames are unpacked and mixed to the output channel count in mixed_. They pass through the
 * libsoxr resampler only when the rates differ. Emit then packs them as 16-bit little-endian or
 * unsigned 8-bit bytes and appends them to the caller's buffer. A trailing partial frame waits in
 * partial_ for the next call. Flush drops any such partial frame and drains what the resampler
 * still holds.
 */
#include "platform/audio/formatconverter.h"

#include <soxr.h>

#include <QtEndian>
#include <algorithm>
#include <vector>

namespace qv {

// Owns the libsoxr handle, so it is deleted with the converter, also when the constructor throws
// after creating it.
struct FormatConverter::Resampler {
  soxr_t handle = nullptr;
  ~Resampler() {
    if (handle) soxr_delete(handle);
  }
};

FormatConverter::FormatConverter(WaveFormat input, WaveFormat output) : in_(input), out_(output) {
  if (!in_.Valid() || in_.BitsPerSample != 16 || !out_.Valid())
    throw FormatConverterError("The converter takes 16-bit PCM of one or two channels at 8,000 to 192,000 Hz");
  if (in_.SampleRate != out_.SampleRate) {
    soxr_error_t err = nullptr;
    // Fixed quality, no dither, one thread: the same audio always gives the same bytes.
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_ = std::make_unique<Resampler>();
    // The resampler runs on out_.Channels channels because the channel mix is done before it.
    soxr_->handle = soxr_create(double(in_.SampleRate), double(out_.SampleRate), out_.Channels, &err, &io, &quality,
                                &runtime);
    if (!soxr_->handle || err) throw FormatConverterError(std::string("No sample-rate converter: ") + (err ? err : ""));
  }
}

FormatConverter::~FormatConverter() = default;

void FormatConverter::Convert(const char* data, size_t bytes, QByteArray& out) {
  const size_t frameBytes = in_.BlockAlign();
  QByteArray joined;
  if (!partial_.isEmpty()) {
    joined = partial_ + QByteArray(data, qsizetype(bytes));
    partial_.clear();
    data = joined.constData();
    bytes = size_t(joined.size());
  }
  const size_t frames = bytes / frameBytes;
  // For example, stereo input (4-byte frames) of 10 bytes gives 2 frames now and keeps 2 bytes,
  // which go in front of the next call's data.
  if (bytes % frameBytes) partial_ = QByteArray(data + frames * frameBytes, qsizetype(bytes % frameBytes));
  // Channels first, so the resampler has as few as it needs.
  mixed_.resize(frames * out_.Channels);
  for (size_t f = 0; f < frames; ++f) {
    const char* p = data + f * frameBytes;
    const int16_t l = qFromLittleEndian<int16_t>(p);
    const int16_t r = in_.Channels == 2 ? qFromLittleEndian<int16_t>(p + 2) : l;
    if (out_.Channels == 1) {
      // The sum is taken in 32 bits so two full-scale samples do not wrap: -32768 and -32768 give
      // -32768.
      mixed_[f] = int16_t((int32_t(l) + int32_t(r)) / 2);
    } else {
      mixed_[2 * f] = l;
      mixed_[2 * f + 1] = r;
    }
  }
  if (!soxr_) {
    Emit(mixed_.data(), frames, out);
    return;
  }
  const int16_t* in = mixed_.data();
  size_t left = frames;
  while (left > 0) {
    // This leaves room for this chunk's output plus 1024 frames of slack. For 1000 frames from
    // 44100 to 48000 Hz it is 1088 + 1024 = 2112.
    const size_t room = size_t(double(left) * out_.SampleRate / in_.SampleRate) + 1024;
    resampled_.resize(room * out_.Channels);
    size_t used = 0, produced = 0;
    if (soxr_error_t err = soxr_process(soxr_->handle, in, left, &used, resampled_.data(), room, &produced))
      throw FormatConverterError(err);
    Emit(resampled_.data(), produced, out);
    // With neither input used nor output produced, the loop could never end.
    if (used == 0 && produced == 0) throw FormatConverterError("The sample-rate converter stalled");
    in += used * out_.Channels;
    left -= used;
  }
}

void FormatConverter::Flush(QByteArray& out) {
  partial_.clear();
  if (!soxr_) return;
  for (;;) {
    const size_t room = 4096;
    resampled_.resize(room * out_.Channels);
    size_t produced = 0;
    // Null input of length 0 tells libsoxr that the input has ended, so it releases the samples it
    // holds. The loop stops at the first pass that produces nothing.
    if (soxr_error_t err = soxr_process(soxr_->handle, nullptr, 0, nullptr, resampled_.data(), room, &produced))
      throw FormatConverterError(err);
    Emit(resampled_.data(), produced, out);
    if (produced == 0) break;
  }
}

void FormatConverter::Emit(const int16_t* samples, size_t frames, QByteArray& out) {
  const size_t n = frames * out_.Channels;
  const qsizetype at = out.size();
  if (out_.BitsPerSample == 16) {
    out.resize(at + qsizetype(n * 2));
    for (size_t i = 0; i < n; ++i) qToLittleEndian<int16_t>(samples[i], out.data() + at + qsizetype(i * 2));
  } else {
    // 8-bit PCM is unsigned, centred on 128.
    out.resize(at + qsizetype(n));
    // Keeps the top 8 bits of each sample, offset by 128: -32768 gives 0, 0 gives 128 and 32767
    // gives 255.
    for (size_t i = 0; i < n; ++i) out[at + qsizetype(i)] = char(uint8_t((samples[i] >> 8) + 128));
  }
}

}  // namespace qv
