#pragma once
// The rip component: extracts one audio track of the disc in the active drive through
// the CD ripping layer and writes it as raw PCM, as PCM behind a WAV header, or as MP3
// through a TLameCoder. It runs on the calling (main) thread and lets pending events run
// after every chunk, so the window stays usable and Cancel can be pressed.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ripper/cdrip_dll.h"

class TLameCoder;

class ECDRIPError : public std::runtime_error {
 public:
  explicit ECDRIPError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

struct TTrack {
  int32_t Number = 0;
  int32_t StartSector = 0;
  int32_t EndSector = 0;  // inclusive
};

enum class TDriveType : uint8_t { GENERIC, TOSHIBA, TOSHIBANEW, IBM, NEC, DEC, IMS, KODAK, RICOH, HP, PHILIPS,
                                  PLASMON, GRUNDIGCDR100IPW, MITSUMICDR, PLEXTOR, SONY, YAMAHA, NRC, IMSCDD5,
                                  CUSTOMDRIVE };
enum class TReadMethod : uint8_t { READMMC, READ10, READNEC, READSONY, READMMC2, READMMC3, READC1, READC2, READC3 };
enum class TSetSpeed : uint8_t { SPEEDNONE, SPEEDMMC, SPEEDSONY, SPEEDYAMAHA, SPEEDTOSHIBA, SPEEDPHILIPS, SPEEDNEC };
enum class TEndian : uint8_t { BIGENDIAN, LITTLEENDIAN };
enum class TEnableMode : uint8_t { ENABLENONE, ENABLESTD };

// A copy of the layer's drive table, kept for display and storage only.
struct TDriveTableClass {
  TDriveType DriveType = TDriveType::GENERIC;
  TReadMethod ReadMethod = TReadMethod::READMMC;
  TSetSpeed SetSpeed = TSetSpeed::SPEEDNONE;
  TEndian Endian = TEndian::BIGENDIAN;
  TEnableMode EnableMode = TEnableMode::ENABLENONE;
  int32_t Density = 0;
  bool Atapi = false;
};

enum class TOutputFormat : uint8_t { STEREO44100, MONO44100, STEREO22050, MONO22050, STEREO11025, MONO11025 };
int ChannelsOf(TOutputFormat format);
int RateOf(TOutputFormat format);

// A track number as decimal text, padded with "0" to two characters.
QString PadTrackNumber(int number);

class TCDRIP : public QObject {
  Q_OBJECT
 public:
  explicit TCDRIP(QObject* owner = nullptr);
  ~TCDRIP() override;

  TLameCoder* Coder() const { return coder_; }
  void SetCoder(TLameCoder* coder);
  int CDRomNum() const { return cdRomNum_; }
  // Switches the active drive and reads its table of contents again.
  void SetCDRomNum(int number);
  const TDriveTableClass& DriveTable() const { return driveTable_; }
  TDriveTableClass& DriveTable() { return driveTable_; }
  TOutputFormat OutputFormat() const { return outputFormat_; }
  void SetOutputFormat(TOutputFormat format);
  bool Encode = false;
  bool WriteWAV = false;
  bool JitterCorrect() const { return jitterCorrect_; }
  void SetJitterCorrect(bool on);
  QString Version;
  int Speed = 0;

  std::function<void(TCDRIP*, uint16_t trackNum)> OnBeginTrack;
  std::function<void(TCDRIP*, uint16_t trackNum)> OnEndTrack;
  std::function<void(TCDRIP*, uint16_t percent)> OnProgress;

  // Entry i is "Track" + PadTrackNumber(i + 1).
  const QStringList& TrackNames() const { return trackNames_; }
  const std::vector<TTrack>& Tracks() const { return tracks_; }
  const QStringList& JitterLog() const { return jitterLog_; }
  int JitterErrors() const { return jitterErrors_; }
  bool Ripping() const { return ripping_; }

  // Reads the active drive's table of contents again; false when it cannot be read.
  bool ReadToc();
  // Whether every track of the last table of contents read is audio.
  bool AllAudio() const;
  // The name a rip to fileName writes: with Encode, its audio extension replaced by
  // ".mp3" ("Song.wav" gives "Song.mp3"), or ".mp3" appended to a name without one
  // ("Mr. Jones" gives "Mr. Jones.mp3").
  QString OutputName(const QString& fileName) const;
  // The jitter log beside it: "Song.mp3" gives "Song.jitt".
  QString JitterLogName(const QString& fileName) const;

  // Rips track trackNum (1-based) to fileName. Throws ECDRIPError when the rip cannot
  // start, a read keeps failing, the encoder refuses its settings or the file cannot be
  // written; a second rip while one runs is refused the same way.
  void RipTrack(int trackNum, const QString& fileName);
  void Cancel() { cancel_ = true; }

 private:
  void ReadTracks();
  void UpdateCoderFormat();
  void CopyParameters(const TCDRomParams& params);

  TLameCoder* coder_ = nullptr;
  int cdRomNum_ = 0;
  TDriveTableClass driveTable_;
  TOutputFormat outputFormat_ = TOutputFormat::STEREO44100;
  bool jitterCorrect_ = true;
  QByteArray driveId_;
  int tocCount_ = 0;
  QStringList trackNames_;
  std::vector<TTrack> tracks_;
  std::vector<bool> audio_;
  QStringList jitterLog_;
  int jitterErrors_ = 0;
  bool cancel_ = false;
  bool ripping_ = false;
  bool initialised_ = false;
};
