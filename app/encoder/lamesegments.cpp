// Process's encoding of one long file in parts on several threads. Each part's encoder
// starts on a frame boundary of the whole file's frame grid, a little before its part
// (so that its filterbank, psychoacoustic model and bit reservoir have settled), and
// runs a little past it; the streams are then joined where both encoders chose the same
// windows and the reservoir allows, and the Info tag is recomputed for the whole.
#include <lame/lame.h>

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <system_error>

#include "app/encoder/lamecoder.h"
#include "app/encoder/lameinfotag.h"
#include "app/encoder/layer3join.h"
#include "app/media/fileerrors.h"

namespace {

// MPEG-1 layer III.
constexpr int64_t kFrameSamples = 1152;
// Frames a part's encoder runs before its part: the analysis filterbank needs one,
// the block-switching decision a few, the reservoir of a high bit rate about ten.
constexpr int64_t kPrerollFrames = 16;
// Frames after a part's nominal end in which the joint may fall, and frames of audio
// beyond those so that their encoding does not see the end of the input.
constexpr int64_t kJoinFrames = 32;
constexpr int64_t kLookaheadFrames = 4;
// A part shorter than this would be mostly preroll (up to a padding period more) and joint.
constexpr int64_t kMinSegmentFrames = 128;
constexpr int kMaxSegments = 4;
// The parts are joined in memory: beyond about this much MP3 (over two hours at 256
// kbit/s) the file is encoded in one piece, straight to disk.
constexpr int64_t kMaxJoinedBytes = int64_t(256) << 20;
// The coordinator looks at the cancel flag at least this often.
constexpr auto kProgressWait = std::chrono::milliseconds(100);

// Frames after which an MPEG-1 encoder's choice of padded frames repeats: a frame holds
// 144 x bit rate / rate bytes, the fraction paid as a padding byte now and then. A part
// that starts on a multiple of this pads the frames the whole file's encoder would.
int64_t PaddingPeriod(uint32_t rate, uint32_t kbps) {
  const int64_t fraction = int64_t(144000) * kbps % rate;
  return fraction == 0 ? 1 : rate / std::gcd<int64_t>(fraction, rate);
}

struct LameCloser {
  void operator()(lame_t gf) const { lame_close(gf); }
};

}  // namespace

// Sample frames [Begin, End) of the input; grid frame j is the part's audio frame
// j - FirstFrame (plus one for the tag frame's place).
struct TLameCoder::Segment {
  int64_t Begin = 0;
  int64_t End = 0;
  int64_t FirstFrame = 0;
  bool Tag = false;
};

int TLameCoder::SegmentsFor(const Source& source) const {
  // Only constant bit rate MPEG-1 at the input's own rate keeps every part on one frame grid.
  if (config_.EnableVBR || source.rate != config_.SampleRate || config_.SampleRate < 32000 || source.channels < 1)
    return 1;
  const int threads = segmentThreads_ > 0
                          ? segmentThreads_
                          : std::min<int>(kMaxSegments, int(std::max(1u, std::thread::hardware_concurrency())));
  const int64_t samples = source.dataSize / (2 * source.channels);
  if (samples / source.rate * config_.Bitrate * 125 > kMaxJoinedBytes) return 1;
  const int64_t minSamples = std::max<int64_t>(kMinSegmentFrames * kFrameSamples,
                                               int64_t(std::ceil(std::max(0.0, minSegmentSeconds_) * source.rate)));
  return int(std::clamp<int64_t>(samples / minSamples, 1, threads));
}

void TLameCoder::EncodeSegment(const QString& inName, const Source& source, const Segment& segment,
                               std::vector<uint8_t>& part, QByteArray* tag,
                               const std::function<bool(int64_t bytes)>& advance) const {
  const int frameBytes = 2 * source.channels;
  QFile input;
  qv::OpenForReading(input, inName);
  if (!input.seek(source.dataOffset + segment.Begin * frameBytes))
    throw qv::EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(inName, input.errorString()));
  int rc = BE_ERR_SUCCESSFUL;
  const std::unique_ptr<lame_global_struct, LameCloser> gf(
      OpenLame(config_, source.rate, source.channels, segment.Tag, rc));
  if (!gf) throw ELameError(QStringLiteral("beInitStream failed %1").arg(rc));

  // Frames handed to the library per call, as in the one-piece encode.
  constexpr int64_t kChunkFrames = kProcessFramesPerCall;
  std::vector<short> pcm(size_t(kChunkFrames * source.channels));
  std::vector<unsigned char> mp3(Mp3BufferSize(kProcessFramesPerCall, source.rate, source.rate));
  // About the stream's size at the bit rate, so that it rarely grows.
  part.reserve(size_t((segment.End - segment.Begin) * config_.Bitrate * 125 / source.rate + 8192));
  auto append = [&](int produced) {
    if (produced < 0) throw ELameError(QStringLiteral("beEncodeChunk failed %1").arg(produced));
    part.insert(part.end(), mp3.begin(), mp3.begin() + produced);
  };
  for (int64_t at = segment.Begin; at < segment.End;) {
    const int64_t frames = std::min(kChunkFrames, segment.End - at);
    const int64_t n = frames * frameBytes;
    if (input.read(reinterpret_cast<char*>(pcm.data()), n) != n) throw ELameError(QStringLiteral("Read Error"));
    qFromLittleEndian<int16_t>(pcm.data(), n / 2, pcm.data());
    append(EncodeFrames(gf.get(), pcm.data(), int(frames), source.channels, mp3.data(), int(mp3.size())));
    at += frames;
    if (!advance(n)) return;
  }
  append(lame_encode_flush(gf.get(), mp3.data(), int(mp3.size())));
  if (tag) *tag = LameTagFrame(gf.get());
}

TLameCoder::Segmented TLameCoder::EncodeInSegments(const QString& inName, const Source& source, int segments,
                                                   std::vector<uint8_t>& stream) {
  const int64_t samples = source.dataSize / (2 * source.channels);
  const int64_t gridFrames = samples / kFrameSamples;
  std::vector<int64_t> bounds(static_cast<size_t>(segments) + 1);
  for (int i = 0; i <= segments; ++i) bounds[size_t(i)] = gridFrames * i / segments;
  std::vector<Segment> plan(static_cast<size_t>(segments));
  int64_t inputBytes = 0;
  const int64_t period = PaddingPeriod(config_.SampleRate, config_.Bitrate);
  for (int i = 0; i < segments; ++i) {
    Segment& s = plan[size_t(i)];
    s.FirstFrame = i == 0 ? 0 : (bounds[size_t(i)] - kPrerollFrames) / period * period;
    s.Begin = s.FirstFrame * kFrameSamples;
    s.End = i == segments - 1 ? samples
                              : std::min(samples, (bounds[size_t(i) + 1] + kJoinFrames + kLookaheadFrames) * kFrameSamples);
    s.Tag = i == 0 && config_.WriteVBRHeader != 0;
    inputBytes += (s.End - s.Begin) * 2 * source.channels;
  }

  std::vector<std::vector<uint8_t>> parts(static_cast<size_t>(segments));
  QByteArray tag;
  std::mutex lock;
  std::condition_variable changed;
  int finished = 0;
  std::exception_ptr failure;
  std::atomic<int64_t> done{0};
  std::atomic<bool> stop{false};
  auto work = [&](int i) {
    try {
      EncodeSegment(inName, source, plan[size_t(i)], parts[size_t(i)], i == 0 ? &tag : nullptr, [&](int64_t bytes) {
        done.fetch_add(bytes);
        changed.notify_one();
        return !stop.load() && !cancel_.load();
      });
    } catch (...) {
      std::lock_guard guard(lock);
      if (!failure) failure = std::current_exception();
      stop.store(true);
    }
    {
      std::lock_guard guard(lock);
      ++finished;
    }
    changed.notify_one();
  };

  std::vector<std::thread> workers;
  // Whatever leaves this function, no part's thread outlives it.
  struct Joiner {
    std::vector<std::thread>& threads;
    std::atomic<bool>& stop;
    ~Joiner() {
      stop.store(true);
      for (std::thread& t : threads)
        if (t.joinable()) t.join();
    }
  } joiner{workers, stop};
  try {
    for (int i = 0; i < segments; ++i) workers.emplace_back(work, i);
  } catch (const std::system_error&) {
    return Segmented::NotJoined;
  }

  {
    std::unique_lock wait(lock);
    while (finished < segments) {
      changed.wait_for(wait, kProgressWait);
      wait.unlock();
      const int percent = int(std::min<int64_t>(99, done.load() * 100 / std::max<int64_t>(inputBytes, 1)));
      // Also unchanged, so that a handler that cancels is asked often enough.
      if (OnProgress) OnProgress(this, uint16_t(percent));
      if (cancel_.load()) stop.store(true);
      wait.lock();
    }
  }
  for (std::thread& t : workers) t.join();
  if (failure) std::rethrow_exception(failure);
  if (cancel_.load()) return Segmented::Cancelled;

  stream = std::move(parts[0]);
  const int64_t shift = plan[0].Tag ? 1 : 0;
  for (int i = 1; i < segments; ++i) {
    const int64_t from = bounds[size_t(i)];
    if (!qv::JoinLayer3(stream, shift, parts[size_t(i)], -plan[size_t(i)].FirstFrame, from, from + kJoinFrames))
      return Segmented::NotJoined;
    std::vector<uint8_t>().swap(parts[size_t(i)]);
  }
  if (plan[0].Tag) {
    if (!qv::RewriteLameInfoTag(tag, stream, uint64_t(samples), uint32_t(kFrameSamples))) return Segmented::NotJoined;
    std::copy(tag.begin(), tag.end(), stream.begin());
  }
  if (OnProgress) OnProgress(this, 100);
  return Segmented::Joined;
}
