/*
 * Peak-normalizes one PCM WAV file in place in two passes over its data chunk. FindWavData first
 * locates the chunk. Passes keeps the open source, the chunk, the progress callback and the cancel
 * flag, and feeds each pass block by block. The peak pass finds the sample farthest from silence;
 * a 16-bit peak already known skips it. The scaling pass writes every sample times one gain into a
 * ".TMP" copy beside the source, with the bytes before and after the chunk copied unchanged. The
 * copy is renamed over the source only once it is whole; on failure or cancellation it is removed
 * and the source is left as it was.
 */
#include "app/normalizer/normalizewave.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/audio/wavfile.h"
#include "platform/paths/regularfile.h"

namespace qv {

namespace {

// Whole 16-bit stereo frames; larger blocks only change how often progress is told.
constexpr int64_t kBlockBytes = 64 * 1024;

// Every read, write or open failure leaves through here as a std::runtime_error carrying the
// message text.
[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

// "/w/01.wav" gives "/w/01.TMP", and "/w/a.b.wav" gives "/w/a.b.TMP", since only the last suffix
// is dropped. The copy stays in the source's folder, which the final rename relies on.
QString tmpNameOf(const QString& fileName) {
  const QFileInfo info(fileName);
  return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".TMP");
}

// 8-bit PCM is unsigned around 128: its excursion is the distance from there.
int32_t excursion8(uint8_t b) { return std::abs(int32_t(b) - 128); }

// One open handle on the source serves both passes and the copying of the header and trailing
// bytes.
class Passes {
 public:
  Passes(const QString& fileName, const WavDataChunk& wav, const NormalizeProgress& progress,
         const std::atomic<bool>* cancel)
      : fileName_(fileName), wav_(wav), progress_(progress), cancel_(cancel) {
    QString why;
    // The message reads "…: it " followed by why, so OpenRegularFile's reason is phrased to follow
    // "it".
    if (!OpenRegularFile(file_, fileName, &why)) fail(QStringLiteral("Cannot open %1: it %2").arg(fileName, why));
  }

  // A null flag means the pass can never be cancelled.
  bool cancelled() const { return cancel_ && cancel_->load(); }

  // Calls `block` for each block of the data chunk; false when cancelled.
  template <class F>
  bool eachBlock(bool scaling, F&& block) {
    // Each pass seeks back to the chunk start itself, so the scaling pass can run after the peak
    // pass has read to the end.
    if (!file_.seek(wav_.DataOffset)) fail(QStringLiteral("Cannot read %1").arg(fileName_));
    std::vector<char> buffer(static_cast<size_t>(kBlockBytes));
    int64_t done = 0;
    while (done < wav_.DataSize) {
      if (cancelled()) return false;
      // With a 100,000-byte chunk, the blocks are 65,536 bytes and then 34,464 bytes.
      const int64_t want = std::min(kBlockBytes, wav_.DataSize - done);
      const int64_t got = file_.read(buffer.data(), want);
      if (got < 0) fail(QStringLiteral("Cannot read %1: %2").arg(fileName_, file_.errorString()));
      // A data chunk that claims more than the file holds ends where the file does.
      if (got == 0) break;
      block(buffer.data(), got);
      done += got;
      // The percent is that of bytes done, so 65,536 of 131,072 reports 50.
      if (progress_) progress_(int(std::lround(double(done) * 100.0 / double(wav_.DataSize))), scaling);
    }
    return true;
  }

  QFile& file() { return file_; }

 private:
  QString fileName_;
  // Refers to the caller's object, which must outlive this Passes; NormalizeWave's locals do.
  const WavDataChunk& wav_;
  const NormalizeProgress& progress_;
  const std::atomic<bool>* cancel_;
  QFile file_;
};

}  // namespace

// An odd trailing byte is skipped. With -300 then 300, the peak stays -300 because equal
// magnitudes do not replace it.
void SamplePeak16::Add(const char* data, int64_t bytes) {
  for (int64_t i = 0; i + 1 < bytes; i += 2) {
    const int32_t s = qFromLittleEndian<int16_t>(data + i);
    if (std::abs(s) > Magnitude) {
      Magnitude = std::abs(s);
      Peak = s;
    }
  }
}

// With limit 32767, magnitude 16384 gives about 1.99994. Silence (0) gives 1, and so does -32768,
// whose magnitude 32768 is at or above the limit.
double NormalizeGain(int32_t limit, int32_t magnitude) {
  if (magnitude <= 0 || magnitude >= limit) return 1.0;
  return double(limit) / double(magnitude);
}

NormalizeWaveResult NormalizeWave(const QString& fileName, const NormalizeProgress& progress,
                                  const std::atomic<bool>* cancel, std::optional<int32_t> knownPeak) {
  NormalizeWaveResult result;
  QString why;
  const std::optional<WavDataChunk> wav = FindWavData(fileName, &why);
  // Only format tag 1 (PCM) at 8 or 16 bits with at least one channel goes on; anything else is
  // reported as not PCM and left untouched.
  if (!wav || wav->FormatTag != 1 || (wav->BitsPerSample != 16 && wav->BitsPerSample != 8) || wav->Channels == 0) {
    result.Result = NormalizeWaveResult::Outcome::NotPcm;
    result.Why = !wav ? why
                      : QStringLiteral("its data are not 8- or 16-bit PCM (format %1, %2 bits)")
                            .arg(wav->FormatTag)
                            .arg(wav->BitsPerSample);
    return result;
  }
  const bool wide = wav->BitsPerSample == 16;
  Passes passes(fileName, *wav, progress, cancel);

  // Peak pass: only a strictly larger magnitude replaces the peak, so the first of equals stays.
  int32_t peak = 0, magnitude = 0;
  SamplePeak16 peak16;
  // The seeded peak makes the `||` below short-circuit, so no peak pass runs. A known peak is
  // ignored for 8-bit data.
  if (wide && knownPeak) {
    peak16.Peak = *knownPeak;
    peak16.Magnitude = std::abs(*knownPeak);
  }
  const bool read = (wide && knownPeak) || passes.eachBlock(false, [&](const char* data, int64_t bytes) {
    if (wide) {
      peak16.Add(data, bytes);
    } else {
      for (int64_t i = 0; i < bytes; ++i) {
        const auto b = uint8_t(data[i]);
        // Byte 20 has excursion 108. Peak keeps the raw byte, not its signed value.
        if (excursion8(b) > magnitude) {
          magnitude = excursion8(b);
          peak = b;
        }
      }
    }
  });
  if (!read) {
    result.Result = NormalizeWaveResult::Outcome::Cancelled;
    return result;
  }
  if (wide) {
    peak = peak16.Peak;
    magnitude = peak16.Magnitude;
  }
  result.Peak = peak;
  const int32_t limit = wide ? 32767 : 127;
  const double gain = NormalizeGain(limit, magnitude);
  // Already full scale or silent: no copy is made.
  if (gain == 1.0) {
    result.Result = NormalizeWaveResult::Outcome::Unchanged;
    return result;
  }

  // Scaling pass into the copy: the bytes around the data chunk are taken as they are.
  const QString tmp = tmpNameOf(fileName);
  QFile out(tmp);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    fail(QStringLiteral("Cannot create %1: %2").arg(tmp, out.errorString()));
  struct RemoveUnlessKept {
    QFile& file;
    bool keep = false;
    ~RemoveUnlessKept() {
      if (!keep) file.remove();
    }
  } removeTmp{out};
  auto write = [&](const char* data, int64_t bytes) {
    if (out.write(data, bytes) != bytes) fail(QStringLiteral("Cannot write %1: %2").arg(tmp, out.errorString()));
  };
  QFile& in = passes.file();
  if (!in.seek(0)) fail(QStringLiteral("Cannot read %1").arg(fileName));
  // The header up to the data chunk is copied byte for byte.
  write(in.read(wav->DataOffset).constData(), wav->DataOffset);
  std::vector<char> scaled;
  const bool wrote = passes.eachBlock(true, [&](const char* data, int64_t bytes) {
    // Starting from a copy of the block keeps an odd trailing byte of 16-bit data as it was.
    scaled.assign(data, data + bytes);
    if (wide) {
      for (int64_t i = 0; i + 1 < bytes; i += 2) {
        // Sample 1000 at gain 2.0 becomes 2000. The clamp keeps rounding at the extremes inside
        // the int16 range.
        const double s = std::nearbyint(double(qFromLittleEndian<int16_t>(data + i)) * gain);
        qToLittleEndian<int16_t>(int16_t(std::clamp(s, -32768.0, 32767.0)), scaled.data() + i);
      }
    } else {
      for (int64_t i = 0; i < bytes; ++i) {
        // Byte 200 is +72 around 128; at gain 1.27 (127/100) that gives 91.44, which rounds to 91
        // and is stored as 219.
        const double s = std::nearbyint(double(int32_t(uint8_t(data[i])) - 128) * gain) + 128.0;
        scaled[size_t(i)] = char(uint8_t(std::clamp(s, 0.0, 255.0)));
      }
    }
    write(scaled.data(), bytes);
  });
  if (!wrote) {
    result.Result = NormalizeWaveResult::Outcome::Cancelled;
    return result;
  }
  // Any chunks after the data chunk are carried over unchanged.
  const QByteArray rest = in.readAll();
  write(rest.constData(), rest.size());
  if (!out.flush()) fail(QStringLiteral("Cannot write %1: %2").arg(tmp, out.errorString()));
  out.close();
  in.close();
  // The scaled copy takes the source's place only once it is whole, in one step.
  if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(fileName).constData()) != 0)
    fail(QStringLiteral("Cannot replace %1 with its normalized copy").arg(fileName));
  // Set only after a successful rename; every earlier exit, thrown or returned, deletes the copy.
  removeTmp.keep = true;
  result.Result = NormalizeWaveResult::Outcome::Scaled;
  return result;
}

}  // namespace qv
