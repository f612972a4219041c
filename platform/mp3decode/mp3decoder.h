#pragma once
// MP3 files decoded to CD audio: 44,100 Hz, 16-bit little-endian, interleaved stereo.
// Mono is doubled to both channels and other sample rates are converted, because every
// decode in the engine feeds a disc. The MP3 tools ask for the file's own format instead
// (16-bit at its own rate and channel count), as a WAV conversion keeps it. Each decoder
// owns its own libmpg123 handle, so any number of them may run at once on different threads.
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qv {

// A file that cannot be opened or decoded. The message names the file.
class Mp3DecodeError : public std::runtime_error {
 public:
  explicit Mp3DecodeError(const QString& message);
  QString message() const { return message_; }

 private:
  QString message_;
};

enum class Mp3Output {
  CdAudio,  // 44,100 Hz stereo
  Native,   // the first frame's rate and channels; a stream that changes them is an error
};

class Mp3Decoder {
 public:
  // Opens the file and reads up to its first audio frame. Throws Mp3DecodeError.
  explicit Mp3Decoder(const QString& fileName, Mp3Output output = Mp3Output::CdAudio);
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Copies the next bytes of CD audio to dest; fewer than count only at the end of the
  // audio (0 once it is reached). Throws Mp3DecodeError when the decoder fails.
  int64_t read(uint8_t* dest, int64_t count);

  // The number of CD audio bytes that read() delivers for the file in total: from a
  // scan of its frames where that is exact (44,100 Hz files whose last frames decode to
  // the scanned end), else by decoding it. A file without a single decodable frame is an
  // error, not 0. A decode stops between frames once `stop` (when given) is set and
  // throws Mp3DecodeError: measuring a long file can take seconds.
  static int64_t measure(const QString& fileName, const std::atomic<bool>* stop = nullptr);

  // The file's own sample rate and channel count (those of the native output).
  long sourceRate() const;
  int sourceChannels() const;

 private:
  struct State;
  bool refill();
  std::optional<int64_t> scannedLength();
  // Whether decoding from `bytes` less a few frames delivers exactly up to `bytes`.
  bool endsAt(int64_t bytes);
  std::unique_ptr<State> d_;
};

}  // namespace qv
