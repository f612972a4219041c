/*
 * Encodes 16-bit PCM into MP3 through libmp3lame. InitStreamFor checks the settings against the
 * MPEG rate and bit rate tables, then OpenLame configures a library handle and refuses it if the
 * library changed the rate or bit rate. EncodeChunk and DeinitStream feed and flush that handle,
 * and VBRHeaderFrame reads the tag frame only after the flush. Process runs under processLock_ and
 * records its thread, so the destructor can cancel a run and wait for it. EncodeFile opens a WAV
 * or headerless source, may encode it in joined segments, and otherwise reads, byte-swaps, encodes
 * and writes chunk by chunk, then overwrites the first frame with the header.
 */
#include "app/encoder/lamecoder.h"

#include "platform/audio/wavfile.h"

#include <lame/lame.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/media/fileerrors.h"
#include "platform/paths/samefile.h"

namespace {

// Output sample rates InitStreamFor accepts; any other rate is refused before the library is
// opened.
constexpr uint32_t kMpegRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// MPEG-1 layer III bit rates in kbps, which apply to output rates of 32000 Hz and up.
constexpr uint32_t kMpeg1Bitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// Bit rates in kbps for the lower output rates, below 32000 Hz.
constexpr uint32_t kMpeg2Bitrates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// One layer III frame of MPEG-1; the library takes any count, this keeps a call
// to one frame of input.
constexpr uint32_t kFramesPerCall = 1152;

// Linear search; N is deduced from the array, so each table is searched to its own end.
template <size_t N>
bool Contains(const uint32_t (&table)[N], uint32_t value) {
  return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

// Picks the table by output rate: 22050 Hz with 320 kbps is refused because the lower-rate table
// stops at 160, and 44100 Hz with 144 kbps is refused because the MPEG-1 table lacks 144.
bool ValidBitrate(uint32_t outRate, uint32_t kbps) {
  return outRate >= 32000 ? Contains(kMpeg1Bitrates, kbps) : Contains(kMpeg2Bitrates, kbps);
}



// A dot counts as an extension only after the last slash: "a/b.wav" becomes "a/b.mp3", but
// "dir.v/track" becomes "dir.v/track.mp3". With neither a slash nor a dot, both indexes are -1 and
// ext is appended.
QString ChangeExt(const QString& name, const QString& ext) {
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > slash) return name.left(dot) + ext;
  return name + ext;
}

}  // namespace

// A library stream for checked settings; null with rc set when the library refuses them.
lame_t TLameCoder::OpenLame(const TLameConfig& config, uint32_t inRate, int inChannels, bool writeTag, int& rc) {
  const uint32_t outRate = config.SampleRate;
  // A null handle from lame_init is reported as having no more handles, and rc is set only on the
  // failure paths.
  lame_t gf = lame_init();
  if (!gf) {
    rc = BE_ERR_NO_MORE_HANDLES;
    return nullptr;
  }
  lame_set_in_samplerate(gf, int(inRate));
  lame_set_num_channels(gf, inChannels);
  lame_set_out_samplerate(gf, int(outRate));
  // Indexed in TLameMode order; InitStreamFor has already checked that Mode is 0..3 before calling
  // here.
  static const MPEG_mode kModes[4] = {STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO};
  lame_set_mode(gf, kModes[config.Mode]);
  // NORMAL_QUALITY keeps the library's default quality. VOICE_QUALITY keeps the default quality
  // but sets a 12 kHz lowpass and turns off short blocks.
  switch (MPEG_QUALITY(config.Preset)) {
    case MPEG_QUALITY::NORMAL_QUALITY: break;
    case MPEG_QUALITY::LOW_QUALITY: lame_set_quality(gf, 9); break;
    case MPEG_QUALITY::HIGH_QUALITY: lame_set_quality(gf, 2); break;
    case MPEG_QUALITY::VOICE_QUALITY:
      lame_set_lowpassfreq(gf, 12000);
      lame_set_no_short_blocks(gf, 1);
      break;
  }
  // With VBR, Bitrate is the minimum and MaxBitrate the ceiling; without it, Bitrate is the fixed
  // rate.
  if (config.EnableVBR) {
    lame_set_VBR(gf, vbr_default);
    lame_set_VBR_q(gf, config.VBRQuality);
    lame_set_VBR_min_bitrate_kbps(gf, int(config.Bitrate));
    lame_set_VBR_max_bitrate_kbps(gf, int(config.MaxBitrate));
  } else {
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, int(config.Bitrate));
  }
  lame_set_emphasis(gf, int(config.Emphasis));
  lame_set_extension(gf, config.Private != 0);
  lame_set_error_protection(gf, config.CRC != 0);
  lame_set_copyright(gf, config.Copyright != 0);
  lame_set_original(gf, config.Original != 0);
  lame_set_bWriteVbrTag(gf, writeTag);
  // The library writes no ID3 tag of its own, so the output holds only MP3 frames.
  lame_set_write_id3tag_automatic(gf, 0);
  // The library may accept a setting and then pick something else. Comparing the rate and the
  // constant bit rate after lame_init_params catches that, and the handle is closed before
  // returning the error.
  if (lame_init_params(gf) < 0 || lame_get_out_samplerate(gf) != int(outRate) ||
      (!config.EnableVBR && lame_get_brate(gf) != int(config.Bitrate))) {
    lame_close(gf);
    rc = BE_ERR_INVALID_FORMAT_PARAMETERS;
    return nullptr;
  }
  return gf;
}

int TLameCoder::EncodeFrames(lame_global_struct* gf, const short* pcm, int frames, int channels, unsigned char* mp3,
                             int size) {
  // The interleaved call takes a non-const pointer, hence the const_cast. For mono the same buffer
  // is passed as both channel arguments.
  return channels == 2 ? lame_encode_buffer_interleaved(gf, const_cast<short*>(pcm), frames, mp3, size)
                       : lame_encode_buffer(gf, pcm, pcm, frames, mp3, size);
}

TLameVersion::TLameVersion() {
  lame_version_t v{};
  get_lame_version_numerical(&v);
  // The library is the encoder itself: its interface and engine versions are one.
  DLLMajorVersion = MajorVersion = uint8_t(v.major);
  DLLMinorVersion = MinorVersion = uint8_t(v.minor);
  VersionText = QString::fromLatin1(get_lame_version());
  HomePage = QString::fromLatin1(get_lame_url());
}

TLameCoder::TLameCoder(QObject* owner) : QObject(owner) {}

TLameCoder::~TLameCoder() {
  // std::mutex is not recursive, so locking processLock_ from the thread that runs Process would
  // deadlock. This aborts instead.
  if (processThread_.load() == std::this_thread::get_id())
    qFatal("TLameCoder destroyed by a handler of its own Process");
  // Cancel first, so that a Process on another thread stops after its current chunk. The lock then
  // waits for it to return before the stream is closed.
  Cancel();
  std::lock_guard<std::mutex> wait(processLock_);
  CloseStream();
}

void TLameCoder::SetEnableVBR(bool value) {
  enableVBR_ = value;
  writeVBRHeader_ = value;
}

void TLameCoder::SetInputFiles(const QStringList& files) {
  inputFiles_ = files;
  outputFiles_.clear();
  // Replaces any list an earlier SetOutputFiles gave.
  for (const QString& name : files) outputFiles_ << ChangeExt(name, DefaultExt);
}

void TLameCoder::Assign(const TLameCoder& source) {
  // Copies the twelve format fields; the segment settings, lastSegments_ and the open stream are
  // left as they are.
  sampleRate_ = source.sampleRate_;
  bitrate_ = source.bitrate_;
  maxBitrate_ = source.maxBitrate_;
  quality_ = source.quality_;
  private_ = source.private_;
  crc_ = source.crc_;
  mode_ = source.mode_;
  copyright_ = source.copyright_;
  original_ = source.original_;
  writeVBRHeader_ = source.writeVBRHeader_;
  enableVBR_ = source.enableVBR_;
  vbrQuality_ = source.vbrQuality_;
}

int TLameCoder::InitStream() { return InitStreamFor(sampleRate_, mode_ == TLameMode::MONO ? 1 : 2); }

int TLameCoder::InitStreamFor(uint32_t inRate, int inChannels) {
  // Closes any earlier stream first, so a refused setting leaves no stream open.
  CloseStream();
  // Resets every field, so those not set below, such as Emphasis and PsyModel, are zero.
  config_ = TLameConfig{};
  config_.SampleRate = sampleRate_;
  config_.ReSampleRate = 0;
  config_.Mode = int32_t(mode_);
  config_.Bitrate = bitrate_;
  config_.MaxBitrate = maxBitrate_;
  config_.Preset = int32_t(quality_);
  config_.MpegVersion = 1;
  config_.Private = private_;
  config_.CRC = crc_;
  config_.Copyright = copyright_;
  config_.Original = original_;
  config_.WriteVBRHeader = writeVBRHeader_;
  config_.EnableVBR = enableVBR_;
  config_.VBRQuality = vbrQuality_;

  // The library quietly resamples to a rate or rounds to a bit rate of its choice;
  // the settings name exact ones, so anything MPEG audio lacks is refused here.
  const uint32_t outRate = config_.SampleRate;
  // A rate or channel count out of range returns BE_ERR_INVALID_FORMAT; bad bit rates, qualities
  // and modes return the separate parameter code.
  if (!Contains(kMpegRates, outRate) || inRate < 1000 || inRate > 384000 || inChannels < 1 || inChannels > 2)
    return BE_ERR_INVALID_FORMAT;
  if (!ValidBitrate(outRate, config_.Bitrate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  if (config_.EnableVBR) {
    // The maximum must be a legal rate no lower than the minimum, so a range of 128 up to 96 is
    // refused.
    if (!ValidBitrate(outRate, config_.MaxBitrate) || config_.MaxBitrate < config_.Bitrate) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (config_.VBRQuality < 0 || config_.VBRQuality > 9) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  }
  if (config_.Preset < 0 || config_.Preset > 3 || config_.Mode < 0 || config_.Mode > 3) return BE_ERR_INVALID_FORMAT_PARAMETERS;

  int rc = BE_ERR_SUCCESSFUL;
  lame_t gf = OpenLame(config_, inRate, inChannels, config_.WriteVBRHeader != 0, rc);
  if (!gf) return rc;
  stream_ = gf;
  channels_ = inChannels;
  inRate_ = inRate;
  // For example, stereo gives 1152 × 2 = 2304 samples per call.
  samplesPerCall_ = kFramesPerCall * uint32_t(inChannels);
  // At 44100 Hz in and out, 1152 frames give 1152 + 288 + 7200 = 8640 bytes.
  outputBytesPerCall_ = Mp3BufferSize(kFramesPerCall, inRate, outRate);
  return BE_ERR_SUCCESSFUL;
}

int TLameCoder::EncodeChunk(uint32_t samples, const void* input, void* output, uint32_t& outBytes) {
  outBytes = 0;
  if (!stream_) return BE_ERR_INVALID_HANDLE;
  // The count is checked before the zero case, so zero always passes and returns no bytes.
  if (samples > samplesPerCall_ || samples % uint32_t(channels_) != 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  if (samples == 0) return BE_ERR_SUCCESSFUL;
  const int frames = int(samples) / channels_;
  const auto* pcm = static_cast<const short*>(input);
  auto* mp3 = static_cast<unsigned char*>(output);
  const int n = EncodeFrames(stream_, pcm, frames, channels_, mp3, int(outputBytesPerCall_));
  // A negative library result is returned as it is, apart from the positive BE_ERR codes.
  if (n < 0) return n;
  outBytes = uint32_t(n);
  return BE_ERR_SUCCESSFUL;
}

int TLameCoder::DeinitStream(void* output, uint32_t& outBytes) {
  outBytes = 0;
  if (!stream_) return BE_ERR_INVALID_HANDLE;
  const int n = lame_encode_flush(stream_, static_cast<unsigned char*>(output), int(outputBytesPerCall_));
  // Any negative flush result is reported as BE_ERR_BUFFER_TOO_SMALL.
  if (n < 0) return BE_ERR_BUFFER_TOO_SMALL;
  outBytes = uint32_t(n);
  return BE_ERR_SUCCESSFUL;
}

uint32_t TLameCoder::Mp3BufferSize(uint32_t frames, uint32_t inRate, uint32_t outRate) {
  // This is the ceiling of frames × outRate / inRate, and max guards against an inRate of 0. For
  // example, 9216 frames from 22050 Hz to 44100 Hz give 18432 output frames, so 18432 + 4608 +
  // 7200 = 30240 bytes.
  const uint64_t outFrames = (uint64_t(frames) * outRate + inRate - 1) / std::max<uint32_t>(inRate, 1);
  return uint32_t(outFrames + outFrames / 4 + 7200);
}

QByteArray TLameCoder::LameTagFrame(lame_global_struct* gf) {
  // The first call, with no buffer, gives the needed size. The second fills the buffer, and the
  // result is truncated to what it wrote.
  const size_t size = lame_get_lametag_frame(gf, nullptr, 0);
  QByteArray frame(qsizetype(size), Qt::Uninitialized);
  const size_t n = lame_get_lametag_frame(gf, reinterpret_cast<unsigned char*>(frame.data()), size);
  frame.truncate(qsizetype(std::min(n, size)));
  return frame;
}

QByteArray TLameCoder::VBRHeaderFrame() const {
  // Empty when no stream is open or the header frame was not requested.
  if (!stream_ || !config_.WriteVBRHeader) return {};
  return LameTagFrame(stream_);
}

void TLameCoder::CloseStream() {
  if (stream_) lame_close(stream_);
  stream_ = nullptr;
}

TLameCoder::Source TLameCoder::OpenSource(const QString& fileName) const {
  QFile file;
  qv::OpenForReading(file, fileName);
  const int64_t fileSize = file.size();
  Source source;
  uint8_t head[12] = {};
  const int64_t got = file.read(reinterpret_cast<char*>(head), 12);
  // Fewer than 12 bytes, or no "WAVE" at offset 8, means headerless PCM: the whole file is data
  // from offset 0.
  if (got < 12 || std::memcmp(head + 8, "WAVE", 4) != 0) {
    // Headerless: 16-bit samples at SampleRate, two channels unless the mode is mono.
    source.dataSize = fileSize;
    source.rate = sampleRate_;
    source.channels = mode_ == TLameMode::MONO ? 1 : 2;
    return source;
  }
  auto refuse = [&](const QString& why) {
    return ELameError(QStringLiteral("Not a usable WAV file: %1 (%2)").arg(fileName, why));
  };
  QString why;
  const std::optional<qv::WavDataChunk> wav = qv::FindWavData(fileName, &why);
  if (!wav) throw refuse(why);
  // Accepts only PCM format 1 with 16 bits, one or two channels, and a block alignment of two
  // bytes per channel.
  if (wav->FormatTag != 1 || wav->BitsPerSample != 16 || wav->Channels < 1 || wav->Channels > 2 ||
      wav->BlockAlign != wav->Channels * 2 || wav->SampleRate == 0)
    throw refuse(QStringLiteral("not 16-bit PCM with one or two channels"));
  if (wav->IsTruncated()) throw refuse(QStringLiteral("truncated data chunk"));
  source.rate = wav->SampleRate;
  source.channels = wav->Channels;
  source.dataOffset = wav->DataOffset;
  // A trailing partial sample frame cannot be encoded.
  source.dataSize = wav->DataSize - wav->DataSize % (2 * source.channels);
  return source;
}

void TLameCoder::Process() {
  // The lock is held for the whole run, so a second Process and the destructor both wait here.
  std::lock_guard<std::mutex> running(processLock_);
  processThread_.store(std::this_thread::get_id());
  struct ClearThread {
    std::atomic<std::thread::id>& id;
    ~ClearThread() { id.store(std::thread::id()); }
  } clearThread{processThread_};

  // Cleared at the start, so a Cancel made before Process begins has no effect. After a cancel,
  // OnEndProcess is not called.
  cancel_.store(false);
  if (OnBeginProcess) OnBeginProcess(this);
  for (int i = 0; i < inputFiles_.size(); ++i) {
    EncodeFile(i);
    if (cancel_.load()) return;
  }
  if (OnEndProcess) OnEndProcess(this);
}

void TLameCoder::EncodeFile(int index) {
  if (index >= outputFiles_.size())
    throw ELameError(QStringLiteral("List index out of bounds (%1)").arg(index));
  const QString inName = inputFiles_[index];
  const QString outName = outputFiles_[index];
  // Checked before the output is opened with Truncate, which would otherwise empty the input.
  if (qv::SameFile(inName, outName))
    throw ELameError(QStringLiteral("The output file is the input file: %1").arg(inName));

  const Source source = OpenSource(inName);
  QFile input;
  qv::OpenForReading(input, inName);
  if (!input.seek(source.dataOffset))
    throw qv::EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(inName, input.errorString()));

  // The stream takes the source's rate and channels, while the output rate stays sampleRate_. The
  // output file is created only after this succeeds.
  const int rc = InitStreamFor(source.rate, source.channels);
  if (rc != BE_ERR_SUCCESSFUL) throw ELameError(QStringLiteral("beInitStream failed %1").arg(rc));
  // Closes the stream on every exit, including throws and cancels.
  struct StreamCloser {
    TLameCoder* coder;
    ~StreamCloser() { coder->CloseStream(); }
  } closer{this};

  if (OnBeginFile) OnBeginFile(this, uint16_t(index), inName);

  QFile output(outName);
  if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw qv::EFOpenError(QStringLiteral("Cannot create file \"%1\". %2").arg(outName, output.errorString()));

  // Reset first, so a failed or one-piece encode reports 1.
  lastSegments_ = 1;
  const int segments = SegmentsFor(source);
  if (segments > 1) {
    std::vector<uint8_t> stream;
    const Segmented outcome = EncodeInSegments(inName, source, segments, stream);
    // After a cancel the output stays as written so far, and OnEndFile is not called.
    if (outcome == Segmented::Cancelled) return;
    if (outcome == Segmented::Joined) {
      if (output.write(reinterpret_cast<const char*>(stream.data()), qint64(stream.size())) != qint64(stream.size()) ||
          !output.flush())
        throw ELameError(QStringLiteral("Write error"));
      output.close();
      input.close();
      CloseStream();
      lastSegments_ = segments;
      if (OnEndFile) OnEndFile(this, uint16_t(index), outName);
      return;
    }
    // Not joinable: the file is encoded in one piece after all.
  }

  const int frameBytes = 2 * source.channels;
  // For example, stereo gives 9216 frames × 4 bytes = 36864 bytes per chunk.
  const int64_t chunkBytes = int64_t(kProcessFramesPerCall) * frameBytes;
  std::vector<short> pcm(size_t(chunkBytes / 2));
  // Never smaller than 7200 bytes, the size used by the flush at the end.
  std::vector<unsigned char> mp3(std::max<uint32_t>(Mp3BufferSize(kProcessFramesPerCall, source.rate, sampleRate_), 7200));

  int64_t position = 0;
  // n never exceeds what remains, so position reaches dataSize exactly.
  while (position != source.dataSize) {
    const int64_t n = std::min(chunkBytes, source.dataSize - position);
    if (input.read(reinterpret_cast<char*>(pcm.data()), n) != n) throw ELameError(QStringLiteral("Read Error"));
    // Converts in place from the file's little-endian order; on a little-endian host this changes
    // nothing.
    qFromLittleEndian<int16_t>(pcm.data(), n / 2, pcm.data());
    const int frames = int(n / frameBytes);
    const int produced = EncodeFrames(stream_, pcm.data(), frames, source.channels, mp3.data(), int(mp3.size()));
    if (produced < 0) throw ELameError(QStringLiteral("beEncodeChunk failed %1").arg(produced));
    if (output.write(reinterpret_cast<const char*>(mp3.data()), produced) != produced)
      throw ELameError(QStringLiteral("Write Error"));
    position += n;
    // Rounded down, so 100 is reported only when the last chunk is done.
    if (OnProgress) OnProgress(this, uint16_t(std::floor(double(position) / double(source.dataSize) * 100.0)));
    // A cancel leaves the output unflushed and without its header frame.
    if (cancel_.load()) return;
  }

  const int flushed = lame_encode_flush(stream_, mp3.data(), int(mp3.size()));
  if (flushed < 0 || output.write(reinterpret_cast<const char*>(mp3.data()), flushed) != flushed)
    throw ELameError(QStringLiteral("Write error"));
  // The library reserved the first frame for the VBR header; it is complete only now.
  const QByteArray header = VBRHeaderFrame();
  if (!header.isEmpty()) {
    // The header frame has the size of the frame it replaces at offset 0.
    if (!output.seek(0) || output.write(header) != header.size()) throw ELameError(QStringLiteral("Write error"));
  }
  if (!output.flush()) throw ELameError(QStringLiteral("Write error"));
  output.close();
  input.close();
  CloseStream();
  if (OnEndFile) OnEndFile(this, uint16_t(index), outName);
}
