#pragma once
// The MP3 encoder component of both programs: 16-bit PCM from WAV or headerless PCM
// files (or, for the ripper, chunk by chunk) into MP3 through libmp3lame, configured
// by the settings of the LAME configuration record.
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

struct lame_global_struct;

enum class MPEG_QUALITY : int32_t { NORMAL_QUALITY, LOW_QUALITY, HIGH_QUALITY, VOICE_QUALITY };
// Stored as the encoder's mode numbers 0..3.
enum class TLameMode : int32_t { STEREO, JSTEREO, DUALCHANNEL, MONO };

// The results InitStream, EncodeChunk and DeinitStream return.
enum : int {
  BE_ERR_SUCCESSFUL = 0,
  BE_ERR_INVALID_FORMAT = 1,
  BE_ERR_INVALID_FORMAT_PARAMETERS = 2,
  BE_ERR_NO_MORE_HANDLES = 3,
  BE_ERR_INVALID_HANDLE = 4,
  BE_ERR_BUFFER_TOO_SMALL = 5,
};

class ELameError : public std::runtime_error {
 public:
  explicit ELameError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The encoder configuration in its LAME form (format code 256, record version 1);
// InitStream fills it from the settings and configures the library from it.
struct TLameConfig {
  uint32_t FormatCode = 256;
  uint32_t StructVersion = 1;
  uint32_t StructSize = 331;
  uint32_t SampleRate = 0;
  uint32_t ReSampleRate = 0;  // 0: the encoder decides
  int32_t Mode = 0;
  uint32_t Bitrate = 0;
  uint32_t MaxBitrate = 0;
  int32_t Preset = 0;
  uint32_t MpegVersion = 0;
  uint32_t PsyModel = 0;
  uint32_t Emphasis = 0;
  int32_t Private = 0;
  int32_t CRC = 0;
  int32_t Copyright = 0;
  int32_t Original = 0;
  int32_t WriteVBRHeader = 0;
  int32_t EnableVBR = 0;
  int32_t VBRQuality = 0;
};

class TLameVersion {
 public:
  TLameVersion();
  uint8_t DLLMajorVersion = 0;
  uint8_t DLLMinorVersion = 0;
  uint8_t MajorVersion = 0;
  uint8_t MinorVersion = 0;
  QString VersionText;
  QString HomePage;
};

class TLameCoder : public QObject {
  Q_OBJECT

 public:
  explicit TLameCoder(QObject* owner = nullptr);
  // Cancels a Process running on another thread and waits for it to stop.
  ~TLameCoder() override;

  uint32_t SampleRate() const { return sampleRate_; }
  void SetSampleRate(uint32_t value) { sampleRate_ = value; }
  uint32_t Bitrate() const { return bitrate_; }
  void SetBitrate(uint32_t value) { bitrate_ = value; }
  uint32_t MaxBitrate() const { return maxBitrate_; }
  void SetMaxBitrate(uint32_t value) { maxBitrate_ = value; }
  MPEG_QUALITY Quality() const { return quality_; }
  void SetQuality(MPEG_QUALITY value) { quality_ = value; }
  bool Private() const { return private_; }
  void SetPrivate(bool value) { private_ = value; }
  bool CRC() const { return crc_; }
  void SetCRC(bool value) { crc_ = value; }
  TLameMode Mode() const { return mode_; }
  void SetMode(TLameMode value) { mode_ = value; }
  bool Copyright() const { return copyright_; }
  void SetCopyright(bool value) { copyright_ = value; }
  bool Original() const { return original_; }
  void SetOriginal(bool value) { original_ = value; }
  bool WriteVBRHeader() const { return writeVBRHeader_; }
  void SetWriteVBRHeader(bool value) { writeVBRHeader_ = value; }
  bool EnableVBR() const { return enableVBR_; }
  // Also sets WriteVBRHeader to the same value.
  void SetEnableVBR(bool value);
  int32_t VBRQuality() const { return vbrQuality_; }
  void SetVBRQuality(int32_t value) { vbrQuality_ = value; }

  QStringList& InputFiles() { return inputFiles_; }
  // Copies the list and derives OutputFiles: each name with its extension replaced
  // by DefaultExt (appended when it has none).
  void SetInputFiles(const QStringList& files);
  QStringList& OutputFiles() { return outputFiles_; }
  void SetOutputFiles(const QStringList& files) { outputFiles_ = files; }
  QString DefaultExt = QStringLiteral(".mp3");
  QString Mp3FileName;
  const TLameVersion& LameVersion() const { return version_; }
  const TLameConfig& Config() const { return config_; }

  // Copies every encoder setting; file lists, DefaultExt, Mp3FileName and events stay.
  void Assign(const TLameCoder& source);

  std::function<void(TLameCoder* sender)> OnBeginProcess;
  std::function<void(TLameCoder* sender, uint16_t num, const QString& fileName)> OnBeginFile;
  std::function<void(TLameCoder* sender, uint16_t num, const QString& fileName)> OnEndFile;
  std::function<void(TLameCoder* sender)> OnEndProcess;
  // After every chunk; reaches 100 once per file, after its last chunk.
  std::function<void(TLameCoder* sender, uint16_t percentComplete)> OnProgress;

  // Opens an encoder stream for input at SampleRate with the channels of Mode
  // (one for MONO, else two). Refuses rates and bit rates MPEG audio does not have.
  int InitStream();
  // The same for input of another rate and channel count than the output's (the
  // ripper feeds CD audio and chooses the MP3's rate and mode apart).
  int InitStream(uint32_t inRate, int inChannels) { return InitStreamFor(inRate, inChannels); }
  // 16-bit values one EncodeChunk call takes, and the output bytes it may produce.
  uint32_t SamplesPerCall() const { return samplesPerCall_; }
  uint32_t OutputBytesPerCall() const { return outputBytesPerCall_; }
  // Encodes `samples` interleaved 16-bit samples (at most SamplesPerCall(); the last
  // chunk of a stream may be shorter) from input into output, which holds
  // OutputBytesPerCall() bytes. A count that is not whole sample frames, or more than
  // SamplesPerCall(), is refused.
  int EncodeChunk(uint32_t samples, const void* input, void* output, uint32_t& outBytes);
  // Flushes the last frames into output (OutputBytesPerCall() bytes).
  int DeinitStream(void* output, uint32_t& outBytes);
  // With WriteVBRHeader, the VBR header frame to write over the first frame of the
  // file once the stream is flushed; empty otherwise.
  QByteArray VBRHeaderFrame() const;
  void CloseStream();

  // Encodes InputFiles[i] into OutputFiles[i] for every i. Throws ELameError.
  // It runs no event loop: windows keep responsive by running it on a worker
  // thread and calling Cancel from theirs.
  void Process();
  // Process stops after the chunk under way. Callable from any thread.
  void Cancel() { cancel_.store(true); }

  // Process encodes a long file in up to this many parts at once (0: as many as the
  // machine has cores, at most 4; 1: always in one piece), each part at least
  // MinSegmentSeconds long, and joins them into one stream. Whenever the parts cannot be
  // joined exactly (other settings than constant bit rate at the input's own rate, or
  // no joint where both encoders agree), the file is encoded in one piece.
  int SegmentThreads() const { return segmentThreads_; }
  void SetSegmentThreads(int value) { segmentThreads_ = value; }
  double MinSegmentSeconds() const { return minSegmentSeconds_; }
  void SetMinSegmentSeconds(double value) { minSegmentSeconds_ = value; }
  // The parts the last file Process wrote was encoded in (1: in one piece).
  int LastSegments() const { return lastSegments_; }

 private:
  struct Source {
    int64_t dataOffset = 0;
    int64_t dataSize = 0;
    uint32_t rate = 0;
    int channels = 0;
  };
  struct Segment;
  enum class Segmented { Joined, NotJoined, Cancelled };
  static lame_global_struct* OpenLame(const TLameConfig& config, uint32_t inRate, int inChannels, bool writeTag,
                                      int& rc);
  // Process hands the library several frames per call: fewer calls, same output.
  static constexpr uint32_t kProcessFramesPerCall = 8 * 1152;
  // LAME's own bound for one call's output (1.25 x samples + 7200), counted in output
  // samples so that resampling up cannot overrun it.
  static uint32_t Mp3BufferSize(uint32_t frames, uint32_t inRate, uint32_t outRate);
  // The Info tag frame the library made for the stream it encoded.
  static QByteArray LameTagFrame(lame_global_struct* gf);
  // Interleaved stereo or mono frames into the stream; the library's result.
  static int EncodeFrames(lame_global_struct* gf, const short* pcm, int frames, int channels, unsigned char* mp3,
                          int size);
  int InitStreamFor(uint32_t inRate, int inChannels);
  void EncodeFile(int index);
  Source OpenSource(const QString& fileName) const;
  int SegmentsFor(const Source& source) const;
  Segmented EncodeInSegments(const QString& inName, const Source& source, int segments, std::vector<uint8_t>& stream);
  void EncodeSegment(const QString& inName, const Source& source, const Segment& segment, std::vector<uint8_t>& part,
                     QByteArray* tag, const std::function<bool(int64_t bytes)>& advance) const;

  uint32_t sampleRate_ = 44100;
  uint32_t bitrate_ = 128;
  uint32_t maxBitrate_ = 320;
  MPEG_QUALITY quality_ = MPEG_QUALITY::NORMAL_QUALITY;
  bool private_ = false;
  bool crc_ = true;
  TLameMode mode_ = TLameMode::STEREO;
  bool copyright_ = false;
  bool original_ = false;
  bool writeVBRHeader_ = false;
  bool enableVBR_ = false;
  int32_t vbrQuality_ = 4;
  int segmentThreads_ = 0;
  double minSegmentSeconds_ = 30.0;
  int lastSegments_ = 1;
  QStringList inputFiles_;
  QStringList outputFiles_;
  TLameVersion version_;

  TLameConfig config_;
  lame_global_struct* stream_ = nullptr;
  int channels_ = 0;
  uint32_t inRate_ = 0;
  uint32_t samplesPerCall_ = 0;
  uint32_t outputBytesPerCall_ = 0;

  std::atomic<bool> cancel_{false};
  std::mutex processLock_;
  std::atomic<std::thread::id> processThread_{};
};
