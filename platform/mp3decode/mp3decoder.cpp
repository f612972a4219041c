#include "platform/mp3decode/mp3decoder.h"

#include <mpg123.h>
#include <soxr.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/audio/mpegfilereader.h"

namespace qv {

namespace {

constexpr long kCdRate = 44100;
constexpr int kCdFrameBytes = 4;  // one stereo sample pair of 16 bits
// A decoder that keeps answering "no data, no error" is broken; without this bound
// a reader could spin for ever.
constexpr int kMaxEmptyDecodes = 100000;
// How much of a file's end a measure from its frames decodes to check itself: a few
// frames, more than a decoder's look-back after a seek.
constexpr int64_t kCheckedTailBytes = 16 * 1152 * kCdFrameBytes;

}  // namespace

Mp3DecodeError::Mp3DecodeError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

struct Mp3Decoder::State {
  QString fileName;
  bool native = false;
  mpg123_handle* mh = nullptr;
  std::unique_ptr<MpegFileReader> file;
  long rate = 0;
  int channels = 0;
  soxr_t soxr = nullptr;
  bool soxrFlushed = false;
  bool done = false;
  const uint8_t* pending = nullptr;
  size_t pendingLen = 0;
  std::vector<int16_t> converted;

  ~State() {
    if (soxr) soxr_delete(soxr);
    if (mh) {
      mpg123_close(mh);
      mpg123_delete(mh);
    }
    // The reader, a member, is closed after the handle, which reads it until closed.
  }

  [[noreturn]] void fail(const QString& what) const {
    throw Mp3DecodeError(QStringLiteral("Unable to decode the MP3 file %1: %2").arg(fileName, what));
  }
  QString libraryError() const { return QString::fromUtf8(mpg123_strerror(mh)); }

  void takeFormat() {
    long newRate = 0;
    int newChannels = 0, encoding = 0;
    if (mpg123_getformat(mh, &newRate, &newChannels, &encoding) != MPG123_OK) fail(libraryError());
    if (native) {
      // One WAV file holds one format.
      if (rate != 0 && (newRate != rate || newChannels != channels))
        fail(QStringLiteral("the stream changes its sample rate or channels"));
      rate = newRate;
      channels = newChannels;
      return;
    }
    if (newRate != rate && soxr) {
      // A stream that changes its rate: the old converter's tail belongs before the new audio.
      flushConverter();
    }
    if (newRate != rate) {
      if (soxr) soxr_delete(soxr);
      soxr = nullptr;
      soxrFlushed = false;
      if (newRate != kCdRate) {
        soxr_error_t err = nullptr;
        // Fixed quality, no dither and one thread: the same file always gives the same bytes.
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        io.flags |= SOXR_NO_DITHER;
        soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr = soxr_create(double(newRate), double(kCdRate), 2, &err, &io, &quality, &runtime);
        if (!soxr || err) fail(QStringLiteral("no sample-rate converter (%1)").arg(QString::fromUtf8(err ? err : "")));
      }
    }
    rate = newRate;
    channels = newChannels;
  }

  // Appends the converter's remaining output to `converted`.
  void flushConverter() {
    if (!soxr || soxrFlushed) return;
    soxrFlushed = true;
    for (;;) {
      const size_t start = converted.size() / 2;
      const size_t room = 4096;
      converted.resize((start + room) * 2);
      size_t produced = 0;
      if (soxr_error_t err = soxr_process(soxr, nullptr, 0, nullptr, converted.data() + start * 2, room, &produced))
        fail(QString::fromUtf8(err));
      converted.resize((start + produced) * 2);
      if (produced == 0) break;
    }
  }

  void convert(const uint8_t* audio, size_t bytes) {
    const auto* in = reinterpret_cast<const int16_t*>(audio);
    size_t frames = bytes / kCdFrameBytes;
    while (frames > 0) {
      const size_t start = converted.size() / 2;
      const size_t room = size_t(double(frames) * kCdRate / double(rate)) + 1024;
      converted.resize((start + room) * 2);
      size_t used = 0, produced = 0;
      if (soxr_error_t err = soxr_process(soxr, in, frames, &used, converted.data() + start * 2, room, &produced))
        fail(QString::fromUtf8(err));
      converted.resize((start + produced) * 2);
      if (used == 0 && produced == 0) fail(QStringLiteral("the sample-rate converter stalled"));
      in += used * 2;
      frames -= used;
    }
  }
};

Mp3Decoder::Mp3Decoder(const QString& fileName, Mp3Output output) : d_(std::make_unique<State>()) {
  InitMpg123();
  d_->fileName = fileName;
  d_->native = output == Mp3Output::Native;
  int err = MPG123_OK;
  d_->mh = mpg123_new(nullptr, &err);
  if (!d_->mh) d_->fail(QString::fromUtf8(mpg123_plain_strerror(err)));
  mpg123_param(d_->mh, MPG123_ADD_FLAGS, d_->native ? MPG123_QUIET : MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
  // Only 16-bit at the stream's own rate; conversion to 44,100 Hz stereo is ours.
  mpg123_format_none(d_->mh);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  const int channelSet = d_->native ? MPG123_MONO | MPG123_STEREO : MPG123_STEREO;
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(d_->mh, rates[i], channelSet, MPG123_ENC_SIGNED_16);
  d_->file = std::make_unique<MpegFileReader>(fileName, MpegFileReader::kDecodeBlockSize);
  // The reader opens only a regular file: a pipe would hold it until something writes.
  if (!d_->file->IsOpen())
    throw Mp3DecodeError(QStringLiteral("Unable to open the MP3 file %1: it %2.").arg(fileName, d_->file->Problem()));
  if (!d_->file->OpenIn(d_->mh))
    throw Mp3DecodeError(QStringLiteral("Unable to open the MP3 file %1: %2").arg(fileName, d_->libraryError()));
  // The first frame is found here: a file without one is no MP3, whatever its name says.
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(d_->mh, &rate, &channels, &encoding) != MPG123_OK)
    d_->fail(QStringLiteral("no MPEG audio frame found (%1)").arg(d_->libraryError()));
  d_->takeFormat();
}

Mp3Decoder::~Mp3Decoder() = default;

long Mp3Decoder::sourceRate() const { return d_->rate; }
int Mp3Decoder::sourceChannels() const { return d_->channels; }

bool Mp3Decoder::refill() {
  State& s = *d_;
  s.pending = nullptr;
  s.pendingLen = 0;
  s.converted.clear();
  int empty = 0;
  while (!s.done) {
    off_t frameNumber = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    const int rc = mpg123_decode_frame(s.mh, &frameNumber, &audio, &bytes);
    if (rc == MPG123_NEW_FORMAT) {
      s.takeFormat();
      if (!s.converted.empty()) break;
      continue;
    }
    if (rc == MPG123_DONE) {
      s.done = true;
      s.flushConverter();
      break;
    }
    if (rc != MPG123_OK) s.fail(s.libraryError());
    if (bytes == 0) {
      if (++empty > kMaxEmptyDecodes) s.fail(QStringLiteral("the decoder makes no progress"));
      continue;
    }
    if (!s.soxr) {
      s.pending = audio;
      s.pendingLen = bytes;
      return true;
    }
    s.convert(audio, bytes);
    if (!s.converted.empty()) break;
  }
  if (!s.converted.empty()) {
    s.pending = reinterpret_cast<const uint8_t*>(s.converted.data());
    s.pendingLen = s.converted.size() * sizeof(int16_t);
    return true;
  }
  return false;
}

int64_t Mp3Decoder::read(uint8_t* dest, int64_t count) {
  int64_t filled = 0;
  while (filled < count) {
    if (d_->pendingLen == 0 && !refill()) break;
    const size_t n = size_t(std::min<int64_t>(count - filled, int64_t(d_->pendingLen)));
    std::memcpy(dest + filled, d_->pending, n);
    d_->pending += n;
    d_->pendingLen -= n;
    filled += int64_t(n);
  }
  return filled;
}

std::optional<int64_t> Mp3Decoder::scannedLength() {
  State& s = *d_;
  // Only audio that reaches the disc unconverted has a length the frames tell exactly:
  // a converter's output length is its own.
  if (s.rate != kCdRate) return std::nullopt;
  // Every frame must keep that rate: a stream that changes it is partly converted.
  for (;;) {
    const int rc = mpg123_framebyframe_next(s.mh);
    if (rc == MPG123_DONE) break;
    if (rc == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      if (mpg123_getformat(s.mh, &rate, &channels, &encoding) != MPG123_OK || rate != kCdRate) return std::nullopt;
      continue;
    }
    if (rc != MPG123_OK) return std::nullopt;
  }
  // A pass over the frame headers: the sample count with the encoder's delay and
  // padding taken off. A stream the scan cannot follow is decoded instead, so that its
  // failure is reported as one.
  if (mpg123_scan(s.mh) != MPG123_OK) return std::nullopt;
  const off_t samples = mpg123_length(s.mh);
  if (samples <= 0) return std::nullopt;
  return int64_t(samples) * kCdFrameBytes;
}

bool Mp3Decoder::endsAt(int64_t bytes) {
  // A cut file's encoder tag still promises the whole stream: a decoder that has not
  // scanned trims as the tag says, where the scan has dropped the tag. Decoding the
  // last frames from the place the scan gives shows whether both agree.
  const int64_t tail = std::min<int64_t>(bytes, kCheckedTailBytes);
  const off_t from = off_t((bytes - tail) / kCdFrameBytes);
  if (mpg123_seek(d_->mh, from, SEEK_SET) != from) return false;
  int64_t delivered = 0;
  try {
    while (refill()) delivered += int64_t(d_->pendingLen);
  } catch (const Mp3DecodeError&) {
    return false;
  }
  // A seek may cross a change of format, which a converter would make its own.
  return !d_->soxr && delivered == tail;
}

int64_t Mp3Decoder::measure(const QString& fileName, const std::atomic<bool>* stop) {
  std::optional<int64_t> scanned;
  {
    Mp3Decoder scanner(fileName);
    scanned = scanner.scannedLength();
  }
  if (scanned && Mp3Decoder(fileName).endsAt(*scanned)) return *scanned;
  const auto stopped = [&] {
    if (stop && stop->load(std::memory_order_acquire))
      throw Mp3DecodeError(QStringLiteral("Measuring the MP3 file %1 was stopped.").arg(fileName));
  };
  stopped();
  Mp3Decoder decoder(fileName);
  int64_t total = 0;
  while (decoder.refill()) {
    total += int64_t(decoder.d_->pendingLen);
    stopped();
  }
  if (total == 0)
    throw Mp3DecodeError(QStringLiteral("Unable to decode the MP3 file %1: it holds no MPEG audio.").arg(fileName));
  return total;
}

}  // namespace qv
