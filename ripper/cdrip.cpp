/*
 * Wraps the CD ripping layer's CR_* functions for one drive at a time. Construction starts the
 * layer, copies the active drive's parameters into a single static parameter block and into
 * driveTable_, and reads the table of contents into the parallel lists tracks_, trackNames_ and
 * audio_. The drive, format and jitter setters record their choice there, and a format change is
 * passed on to the attached encoder. RipTrack opens the layer's rip over one track's sectors and
 * pulls chunks until done, cancelled or failed. It encodes or writes them into a save file that is
 * committed only on completion or cancel, and collects jitter positions for a log beside it.
 */
#include "ripper/cdrip.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTextStream>
#include <QtEndian>
#include <cstring>

#include "app/encoder/lamecoder.h"
#include "platform/audio/wavwriter.h"
#include "platform/paths/savefile.h"

namespace {

// The one parameter block CR_GetCDROMParameters fills and the setters change; a function-local
// static, so it exists before the first component is built.
TCDRomParams& params() {
  static TCDRomParams p;
  return p;
}

// After this many requests in a row without data the rip gives up: a drive that only
// answers jitter cannot be followed.
constexpr int kMaxEmptyRequests = 64;

// A name's audio extension, where it has one, replaced by ext. Titles often hold dots
// ("Mr. Jones", "Vol. 2"); only an extension that names an audio file is one.
QString ChangeAudioExt(const QString& name, const QString& ext) {
  // "jitt" is listed so a jitter log name passed in loses its extension too. Examples: "Vol. 2"
  // has the dot after the last slash, but "2" is not listed, so ".mp3" is appended; in
  // "dir.v1/Song" the dot lies before the slash, so the extension is appended as well.
  static const QStringList kAudio = {"mp3", "mp2", "wav", "wave", "pcm", "raw", "cda", "aif", "aiff", "flac", "ogg", "jitt"};
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > slash && kAudio.contains(name.mid(dot + 1), Qt::CaseInsensitive)) return name.left(dot) + ext;
  return name + ext;
}

}  // namespace

// Odd enumerators are the mono ones: MONO22050 is 3, and 3 & 1 is 1.
int ChannelsOf(TOutputFormat format) { return (int(format) & 1) ? 1 : 2; }

// Each stereo/mono pair shares a rate: STEREO22050 (2) and MONO22050 (3) both give case 1; 4 and 5
// fall to the default.
int RateOf(TOutputFormat format) {
  switch (int(format) / 2) {
    case 0: return 44100;
    case 1: return 22050;
    default: return 11025;
  }
}

QString PadTrackNumber(int number) { return QString::number(number).rightJustified(2, QLatin1Char('0')); }

TCDRIP::TCDRIP(QObject* owner) : QObject(owner) {
  try {
    // Version is set before CR_Init, so it is filled even when the layer fails to start; then
    // initialised_ stays false, no tracks are read and ReadToc returns false.
    Version = QString::number(CR_GetCDRipVersion());
    if (CR_Init() != 0) return;
    initialised_ = true;
    if (CR_GetCDROMParameters(&params()) == 0) {
      CopyParameters(params());
      cdRomNum_ = CR_GetActiveCDROM();
      // The layer's byte is clamped so a value above 5 becomes MONO11025 instead of an enumerator
      // that does not exist.
      outputFormat_ = TOutputFormat(std::min<int>(params().OutputFormat, 5));
      jitterCorrect_ = true;
      // Jitter correction is switched on at construction whatever the layer held; -1 is the
      // layer's value for on, as SetJitterCorrect writes it.
      params().JitterCorrection = -1;
    }
    ReadTracks();
    jitterErrors_ = 0;
  } catch (const std::exception&) {
    // Any standard exception from the layer calls reaches the caller as this one message.
    throw ECDRIPError(QStringLiteral("Initialization failure"));
  }
}

TCDRIP::~TCDRIP() {
  cancel_ = true;
  coder_ = nullptr;
}

void TCDRIP::CopyParameters(const TCDRomParams& p) {
  // Copies up to the first NUL or the whole array, so an unterminated field is not read past its
  // end.
  driveId_ = QByteArray(p.DriveId, int(strnlen(p.DriveId, sizeof p.DriveId)));
  // Each field is clamped to its last enumerator: a drive type byte of 40 becomes CUSTOMDRIVE.
  driveTable_.DriveType = TDriveType(std::min<int>(p.DriveTable.DriveType, int(TDriveType::CUSTOMDRIVE)));
  driveTable_.ReadMethod = TReadMethod(std::min<int>(p.DriveTable.ReadMethod, int(TReadMethod::READC3)));
  driveTable_.SetSpeed = TSetSpeed(std::min<int>(p.DriveTable.SetSpeed, int(TSetSpeed::SPEEDNEC)));
  driveTable_.Endian = TEndian(std::min<int>(p.DriveTable.Endian, 1));
  driveTable_.EnableMode = TEnableMode(std::min<int>(p.DriveTable.EnableMode, 1));
  driveTable_.Density = p.DriveTable.Density;
  driveTable_.Atapi = p.DriveTable.Atapi != 0;
  Speed = p.Speed;
}

void TCDRIP::SetCoder(TLameCoder* coder) {
  coder_ = coder;
  UpdateCoderFormat();
}

void TCDRIP::SetCDRomNum(int number) {
  if (number == cdRomNum_) return;
  try {
    // When switching or reading parameters fails, cdRomNum_ keeps the old number, yet the table of
    // contents is still read again from whatever drive the layer has active.
    if (CR_SetActiveCDROM(number) == 0 && CR_GetCDROMParameters(&params()) == 0) {
      CopyParameters(params());
      outputFormat_ = TOutputFormat(std::min<int>(params().OutputFormat, 5));
      cdRomNum_ = number;
    }
    ReadTracks();
  } catch (const std::exception&) {
    throw ECDRIPError(QStringLiteral("Initialization failure"));
  }
}

void TCDRIP::SetOutputFormat(TOutputFormat format) {
  outputFormat_ = format;
  params().OutputFormat = uint8_t(format);
  UpdateCoderFormat();
}

void TCDRIP::SetJitterCorrect(bool on) {
  jitterCorrect_ = on;
  params().JitterCorrection = on ? -1 : 0;
}

void TCDRIP::UpdateCoderFormat() {
  if (!coder_) return;
  // MONO22050, for example, sets MONO and 22050 Hz.
  coder_->SetMode(ChannelsOf(outputFormat_) == 1 ? TLameMode::MONO : TLameMode::STEREO);
  coder_->SetSampleRate(uint32_t(RateOf(outputFormat_)));
}

void TCDRIP::ReadTracks() {
  // A failed read empties the lists, so a rip cannot use sectors of a disc seen earlier.
  if (CR_ReadToc() == 0) tocCount_ = CR_GetNumTocEntries();
  else tocCount_ = 0;  // no disc now: no tracks to rip from one seen earlier
  tracks_.clear();
  trackNames_.clear();
  audio_.clear();
  for (int i = 0; i < tocCount_; ++i) {
    const auto start = int32_t(uint32_t(CR_GetTocEntry(i)));
    // A track ends one sector before the next entry starts, so tocCount_ + 1 entries are read and
    // the last one only bounds the final track.
    const auto next = int32_t(uint32_t(CR_GetTocEntry(i + 1)));
    tracks_.push_back({i + 1, start, next - 1});
    // Track 1 is named "Track01", track 12 "Track12".
    trackNames_ << QStringLiteral("Track") + PadTrackNumber(i + 1);
    audio_.push_back(CR_IsAudioTrack(i));
  }
}

bool TCDRIP::ReadToc() {
  if (!initialised_) return false;
  ReadTracks();
  return tocCount_ > 0;
}

bool TCDRIP::AllAudio() const {
  // An empty table of contents counts as not all audio.
  return !audio_.empty() && std::all_of(audio_.begin(), audio_.end(), [](bool a) { return a; });
}

QString TCDRIP::OutputName(const QString& fileName) const {
  // A name already ending in ".mp3", in any case, is kept unchanged.
  if (!Encode || fileName.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive)) return fileName;
  return ChangeAudioExt(fileName, QStringLiteral(".mp3"));
}

QString TCDRIP::JitterLogName(const QString& fileName) const {
  return ChangeAudioExt(OutputName(fileName), QStringLiteral(".jitt"));
}

namespace {

// What an encoder result means, for the user, with the settings it concerns.
QString EncoderErrorText(int rc, const TLameCoder& coder) {
  switch (rc) {
    case BE_ERR_INVALID_FORMAT:
      return QStringLiteral("the sample rate %1 Hz is not one of MP3 (8000, 11025, 12000, 16000, 22050, 24000, 32000, "
                            "44100, 48000)")
          .arg(coder.SampleRate());
    case BE_ERR_INVALID_FORMAT_PARAMETERS:
      return QStringLiteral("the bit rate %1 kbit/s (maximum %2 with VBR) does not suit the sample rate %3 Hz")
          .arg(coder.Bitrate())
          .arg(coder.MaxBitrate())
          .arg(coder.SampleRate());
    case BE_ERR_NO_MORE_HANDLES: return QStringLiteral("no encoder could be started");
    case BE_ERR_INVALID_HANDLE: return QStringLiteral("the encoder is not running");
    case BE_ERR_BUFFER_TOO_SMALL: return QStringLiteral("the encoder's output does not fit its buffer");
    default: return QStringLiteral("the encoder failed (error %1)").arg(rc);
  }
}

}  // namespace

void TCDRIP::RipTrack(int trackNum, const QString& requestedName) {
  if (ripping_) throw ECDRIPError(QStringLiteral("A track is being ripped already"));
  // OnBeginTrack fires before the number and track type are checked, so it is also called for a
  // rip that then throws.
  if (OnBeginTrack) OnBeginTrack(this, uint16_t(trackNum));
  // A Cancel pressed before this rip started has no effect on it.
  cancel_ = false;
  jitterLog_.clear();
  if (trackNum < 1 || trackNum > int(tracks_.size()))
    throw ECDRIPError(QStringLiteral("List index out of bounds (%1)").arg(trackNum - 1));
  const TTrack track = tracks_[size_t(trackNum - 1)];
  if (!audio_[size_t(trackNum - 1)]) throw ECDRIPError(QStringLiteral("Track %1 is not an audio track").arg(trackNum));
  const bool encoding = Encode && coder_;
  // After this check, encoding equals Encode.
  if (Encode && !coder_) throw ECDRIPError(QStringLiteral("No encoder for an MP3 rip"));
  const int channels = ChannelsOf(outputFormat_);
  const int rate = RateOf(outputFormat_);

  // Whatever way the rip ends, the layer's rip, the encoder stream and the flag go.
  struct Closer {
    TCDRIP* self;
    TLameCoder* coder;
    bool streamOpen = false;
    bool ripOpen = false;
    ~Closer() {
      if (streamOpen) coder->CloseStream();
      if (ripOpen) CR_CloseRipper();
      self->ripping_ = false;
    }
  } closer{this, coder_};
  // Set only after all the early refusals, so a refused second rip throws before the closer exists
  // and leaves the running rip's flag alone.
  ripping_ = true;

  // The encoder is asked first: settings it refuses leave every file as it was.
  std::vector<uint8_t> out, read;
  uint32_t chunkBytes = 0;
  if (encoding) {
    // The encoder is fed what the drive delivers; its own rate and mode are the output's.
    const int rc = coder_->InitStream(uint32_t(rate), channels);
    if (rc != BE_ERR_SUCCESSFUL || coder_->SamplesPerCall() == 0)
      throw ECDRIPError(QStringLiteral("The encoder refused its settings: %1.").arg(EncoderErrorText(rc, *coder_)));
    closer.streamOpen = true;
  }

  int32_t bufferSize = 0;
  if (CR_OpenRipper(&bufferSize, track.StartSector, track.EndSector) != 0)
    throw ECDRIPError(QStringLiteral("The drive refused to rip track %1").arg(trackNum));
  closer.ripOpen = true;
  if (encoding) {
    out.resize(coder_->OutputBytesPerCall());
    // Bytes per encoder call, at 2 bytes per 16-bit sample: 2304 samples per call make 4608 bytes.
    chunkBytes = 2 * coder_->SamplesPerCall();
    // The extra chunkBytes leave room for a carry (always under chunkBytes) in front of a full
    // layer buffer.
    read.resize(size_t(bufferSize) + chunkBytes);
  } else {
    read.resize(size_t(bufferSize));
  }

  // The rip goes to a temporary file beside the target, which replaces the target
  // only when the rip is complete: a failed rip leaves the old file as it was and no
  // partial file.
  const QString fileName = OutputName(requestedName);
  qv::TSaveFile file;
  if (!file.Open(fileName))
    throw ECDRIPError(QStringLiteral("Cannot create \"%1\": %2").arg(QDir::toNativeSeparators(fileName), file.ErrorString()));
  auto writeError = [&] {
    return ECDRIPError(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(fileName), file.ErrorString()));
  };
  auto write = [&](const void* data, qint64 n) {
    if (n > 0 && !file.Write(data, size_t(n))) throw writeError();
  };

  if (WriteWAV && !Encode) {
    const int64_t sectors = int64_t(track.EndSector) - track.StartSector + 1;
    // A sector holds 1/75 s of audio; at 44100 Hz stereo this is sectors × 2352 bytes, and the +
    // 75 rounds to the nearest byte at the lower rates.
    const auto dataSize = uint32_t((sectors * channels * rate * 2 * 2 + 75) / (2 * 75));
    // 44 is the size of the canonical WAV header.
    write(qv::WavWriter::Header({uint32_t(rate), uint16_t(channels), 16}, dataSize).constData(), 44);
  }

  auto encode = [&](const uint8_t* data, uint32_t bytes) {
    uint32_t outBytes = 0;
    // bytes / 2 is the count of 16-bit samples the encoder takes.
    const int rc = coder_->EncodeChunk(bytes / 2, data, out.data(), outBytes);
    if (rc != BE_ERR_SUCCESSFUL) throw ECDRIPError(QStringLiteral("The encoder stopped: %1.").arg(EncoderErrorText(rc, *coder_)));
    write(out.data(), outBytes);
  };
  auto flush = [&] {
    uint32_t outBytes = 0;
    coder_->DeinitStream(out.data(), outBytes);
    write(out.data(), outBytes);
    // The first frame was kept for the VBR header, complete only now.
    const QByteArray header = coder_->VBRHeaderFrame();
    // The header frame overwrites the start of the file once the stream is finished.
    if (!header.isEmpty() && !file.WriteAt(0, header.constData(), size_t(header.size()))) throw writeError();
  };
  auto commit = [&] {
    if (!file.Commit()) throw writeError();
  };

  // carry counts bytes from earlier reads not yet encoded, kept at the buffer's start. Example
  // with chunkBytes 4608: a carry of 1000 plus a read of 10000 gives 11000, two chunks (9216
  // bytes) are encoded, and 1784 bytes move to the front.
  uint32_t carry = 0;
  int empty = 0;
  for (;;) {
    if (cancel_) {
      // What was ripped up to the cancel is kept, as a whole file.
      if (encoding) flush();
      commit();
      return;
    }
    int32_t bytes = 0;
    const int32_t status = CR_RipChunk(read.data() + carry, &bytes);
    if (status == CR_CHUNK_DATA && bytes > 0) {
      empty = 0;
      if (encoding) {
        const uint32_t total = uint32_t(bytes) + carry;
        const uint32_t n = total / chunkBytes;
        for (uint32_t i = 0; i < n; ++i) encode(read.data() + size_t(i) * chunkBytes, chunkBytes);
        carry = total - n * chunkBytes;
        if (carry != 0 && n > 0) std::memmove(read.data(), read.data() + size_t(n) * chunkBytes, carry);
      } else if (!Encode) {
        write(read.data(), bytes);
      }
    } else if (status == CR_CHUNK_JITTER) {
      uint32_t a = 0, b = 0;
      CR_GetLastJitterErrorPosition(&a, &b);
      jitterLog_ << QStringLiteral("%1 %2").arg(a).arg(b);
    } else if (status == CR_CHUNK_READ_ERROR) {
      throw ECDRIPError(QStringLiteral("Read error at sector %1").arg(CR_GetLastReadErrorSector()));
    } else if (status == CR_CHUNK_LOST) {
      throw ECDRIPError(QStringLiteral("The drive does not keep its place at sector %1: the track cannot be read exactly")
                            .arg(CR_GetLastReadErrorSector()));
    } else if (status != CR_CHUNK_DONE && status != CR_CHUNK_DATA && ++empty > kMaxEmptyRequests) {
      // (A chunk of no bytes is the reader holding samples it has not placed yet; it
      // bounds that itself.)
      throw ECDRIPError(QStringLiteral("The drive delivers no data"));
    }
    if (OnProgress) OnProgress(this, uint16_t(CR_GetPercentCompleted()));
    // This is where a Cancel click can run; it is acted on at the top of the next pass.
    QCoreApplication::processEvents();
    if (status != CR_CHUNK_DONE) continue;

    if (encoding) {
      // The last samples, fewer than a chunk, are encoded too.
      if (carry > 0) encode(read.data(), carry - carry % uint32_t(2 * channels));
      flush();
    }
    jitterErrors_ = CR_GetNumberOfJitterErrors();
    // The audio file is committed before the jitter log is written, so a log failure throws only
    // after the track is in place and OnEndTrack has fired.
    commit();
    QString logError;
    if (!jitterLog_.isEmpty()) {
      const QString logName = JitterLogName(requestedName);
      if (!qv::SaveWholeFile(logName, (jitterLog_.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1(), &logError))
        logError = QStringLiteral("The track was ripped, but its jitter log cannot be written: \"%1\": %2")
                       .arg(QDir::toNativeSeparators(logName), logError);
    }
    if (OnEndTrack) OnEndTrack(this, uint16_t(trackNum));
    if (!logError.isEmpty()) throw ECDRIPError(logError);
    return;
  }
}
