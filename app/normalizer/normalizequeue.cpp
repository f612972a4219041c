/*
 * Normalizes a list of entries on one worker thread. For each entry it decodes the MP3 into a 44.1
 * kHz stereo 16-bit WAV while taking its peak, normalizes that WAV, and encodes it at fixed
 * settings into the entry's MP3. Other threads read the progress, the completed flags and the
 * error under lock_. finished_ is stored last, with release order, after the final report. Start
 * runs once; Cancel is seen between blocks and inside the encoder's progress callback.
 */
#include "app/normalizer/normalizequeue.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "app/encoder/lamecoder.h"
#include "app/normalizer/normalizewave.h"
#include "platform/audio/mpegfile.h"
#include "platform/audio/wavwriter.h"
#include "platform/mp3decode/mp3decoder.h"

namespace qv {

namespace {

constexpr int64_t kWavHeaderBytes = 44;
const WaveFormat kCdAudio{44100, 2, 16};
// The decoder is read 256 KiB at a time.
constexpr int64_t kDecodeBlock = 256 * 1024;

// Run catches this throw and turns it into the entry's error, which stops the queue.
[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

}  // namespace

NormalizeQueue::NormalizeQueue(std::vector<NormalizeEntry> entries)
    : entries_(std::move(entries)), completed_(entries_.size(), false) {}

NormalizeQueue::~NormalizeQueue() {
  // The destructor cancels, then waits for the worker, because the worker uses this object.
  Cancel();
  if (worker_.joinable()) worker_.join();
}

void NormalizeQueue::Start() {
  // Start never restarts the queue: it does nothing once a worker exists or the run has finished.
  if (worker_.joinable() || Finished()) return;
  worker_ = std::thread([this] { Run(); });
}

void NormalizeQueue::Cancel() { cancel_.store(true); }

NormalizeQueue::Progress NormalizeQueue::Now() const {
  std::lock_guard guard(lock_);
  return progress_;
}

std::vector<bool> NormalizeQueue::Completed() const {
  std::lock_guard guard(lock_);
  return completed_;
}

QString NormalizeQueue::Error() const {
  std::lock_guard guard(lock_);
  return error_;
}

void NormalizeQueue::Report(Step at, int percent) {
  std::lock_guard guard(lock_);
  progress_.At = at;
  progress_.Percent = std::clamp(percent, 0, 100);
}

void NormalizeQueue::Run() {
  // The loop stops at a cancel or at the first failure. Entries not reached keep false in
  // completed_.
  for (size_t i = 0; i < entries_.size() && !cancel_.load(); ++i) {
    {
      std::lock_guard guard(lock_);
      progress_.Entry = int(i);
    }
    QString failure;
    bool done = false;
    try {
      done = RunEntry(i);
    } catch (const Mp3DecodeError& e) {
      failure = e.message();
    } catch (const ELameError& e) {
      failure = QStringLiteral("Unable to encode the normalized copy of %1: %2").arg(entries_[i].Source, e.message());
    } catch (const std::exception& e) {
      failure = QStringLiteral("Unable to normalize %1: %2").arg(entries_[i].Source, QString::fromUtf8(e.what()));
    }
    // The WAV has served its purpose either way; a copy that is not whole is no copy.
    QFile::remove(entries_[i].Names.Wav);
    QFile::remove(entries_[i].Names.Tmp);
    // A kept MP3 belongs only to an entry that finished without a cancel.
    if (!done) QFile::remove(entries_[i].Names.Mp3);
    // The guard holds until the end of this pass, so the break leaves the loop with the error
    // already stored.
    std::lock_guard guard(lock_);
    completed_[i] = done;
    if (!failure.isEmpty()) {
      error_ = failure;
      break;
    }
  }
  // Finished is reported whether the run completed, was cancelled or failed.
  Report(Step::Finished, 100);
  finished_.store(true, std::memory_order_release);
}

bool NormalizeQueue::RunEntry(size_t i) {
  const NormalizeEntry& entry = entries_[i];
  Report(Step::Decoding, 0);
  // The peak is taken as the samples are written, so the WAV is read once, to scale it.
  int32_t peak = 0;
  // The decode returns false only on a cancel and throws on every error, so returning false here
  // always means the run was cancelled.
  if (!DecodeToWav(entry.Source, entry.Names.Wav, cancel_, [this](int percent) { Report(Step::Decoding, percent); }, &peak))
    return false;

  Report(Step::Scanning, 0);
  const NormalizeWaveResult normalized = NormalizeWave(
      entry.Names.Wav, [this](int percent, bool scaling) { Report(scaling ? Step::Scaling : Step::Scanning, percent); },
      &cancel_, peak);
  // Passing the decode's peak spares NormalizeWave a full scan before it scales.
  if (normalized.Result == NormalizeWaveResult::Outcome::Cancelled) return false;
  // Made by the decode above, so this is a fault of ours or of the disc, and is told once.
  if (normalized.Result == NormalizeWaveResult::Outcome::NotPcm)
    fail(QStringLiteral("%1 is not a PCM WAV file: %2").arg(entry.Names.Wav, normalized.Why));
  {
    std::lock_guard guard(lock_);
    progress_.Peak = normalized.Peak;
  }

  Report(Step::Encoding, 0);
  TLameCoder coder;
  ConfigureEncoder(coder);
  coder.InputFiles() = {entry.Names.Wav};
  coder.OutputFiles() = {entry.Names.Mp3};
  bool ended = false;
  coder.OnProgress = [this](TLameCoder* sender, uint16_t percent) {
    Report(Step::Encoding, percent);
    // The encoder is cancelled from its own progress callback, the only point at which this thread
    // regains control during Process.
    if (cancel_.load()) sender->Cancel();
  };
  // ended is set only by the end callback, so an encode that did not reach its end counts as not
  // done.
  coder.OnEndProcess = [&ended](TLameCoder*) { ended = true; };
  coder.Process();
  return ended && !cancel_.load();
}

void NormalizeQueue::ConfigureEncoder(TLameCoder& coder) {
  // Every normalized copy is written as 44.1 kHz stereo at a constant 256 kbit/s.
  coder.SetSampleRate(44100);
  coder.SetMode(TLameMode::STEREO);
  coder.SetBitrate(256);
  coder.SetQuality(MPEG_QUALITY::HIGH_QUALITY);
  coder.SetEnableVBR(false);
  coder.SetWriteVBRHeader(true);
  coder.DefaultExt = QStringLiteral(".mp3");
}

bool NormalizeQueue::DecodeToWav(const QString& source, const QString& wav, const std::atomic<bool>& cancel,
                                 const std::function<void(int percent)>& progress, int32_t* peak) {
  // Only for the gauge: what the file's frames promise.
  TMPEGFile info;
  // Worked example: 1,000,000 samples at 22050 Hz become 2,000,000 samples at 44100 Hz, times 4
  // bytes per stereo 16-bit sample, for 8,000,000 expected bytes.
  const double expected = info.SetFileName(source) && info.SampleRate() > 0
                              ? double(info.Samples()) * 44100.0 / double(info.SampleRate()) * 4.0
                              : 0.0;
  Mp3Decoder decoder(source);
  QFile out(wav);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    fail(QStringLiteral("Cannot create %1: %2").arg(wav, out.errorString()));
  auto write = [&](const char* data, int64_t bytes) {
    if (out.write(data, bytes) != bytes) fail(QStringLiteral("Cannot write %1: %2").arg(wav, out.errorString()));
  };
  // The header is written first with a data size of zero and rewritten once the total is known.
  write(WavWriter::Header(kCdAudio, 0).constData(), kWavHeaderBytes);
  std::vector<uint8_t> buffer(static_cast<size_t>(kDecodeBlock));
  int64_t total = 0;
  SamplePeak16 peakOfData;
  for (;;) {
    if (cancel.load()) return false;
    const int64_t n = decoder.read(buffer.data(), kDecodeBlock);
    if (n <= 0) break;
    write(reinterpret_cast<const char*>(buffer.data()), n);
    if (peak) peakOfData.Add(reinterpret_cast<const char*>(buffer.data()), n);
    total += n;
    // The RIFF size field holds the data size plus 36 in 32 bits, so the data may grow no larger
    // than UINT32_MAX - 36.
    if (total > int64_t(UINT32_MAX) - 36) fail(QStringLiteral("%1 is too long for a WAV file").arg(source));
    // The gauge stops at 99 while decoding, so 100 means the header has been rewritten and
    // flushed.
    if (progress && expected > 0) progress(int(std::min(99.0, double(total) * 100.0 / expected)));
  }
  if (!out.seek(0)) fail(QStringLiteral("Cannot write %1").arg(wav));
  write(WavWriter::Header(kCdAudio, total).constData(), kWavHeaderBytes);
  if (!out.flush()) fail(QStringLiteral("Cannot write %1: %2").arg(wav, out.errorString()));
  if (peak) *peak = peakOfData.Peak;
  if (progress) progress(100);
  return true;
}

}  // namespace qv
