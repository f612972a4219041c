#pragma once
// The analysed-MP3 list every playlist import reads its files through: each entry
// finds the first of two consecutive MPEG audio frames, a "Xing" VBR header and the
// ID3v1 tag, or takes the file name as its title.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TMPEGAudio;
namespace qv {
class MpegFileReader;
}

// Asked when a read fails; answers 2 (Cancel), 4 (Retry) or 5 (Ignore).
using TMPEGReadErrorRoutine = std::function<int(TMPEGAudio& audio)>;

class TMPEGAudio {
 public:
  static constexpr int kCancel = 2;
  static constexpr int kRetry = 4;
  static constexpr int kIgnore = 5;

  TMPEGAudio();

  // The record of the last read.
  QString TagMarker;
  QString Title, Artist, Album, Year, Comment;
  uint8_t Genre = 255;
  uint8_t Track = 0;
  uint32_t Duration = 0;  // seconds
  int64_t FileLength = 0;
  uint8_t Version = 0;
  uint8_t Layer = 0;
  int32_t SampleRate = 0;
  int32_t Bitrate = 0;  // kbit/s; -1 marks a VBR file
  uint8_t Mode = 0;
  uint8_t Copyright = 0, Original = 0;
  uint8_t Protection = 0;  // 1 = no CRC
  uint8_t Padding = 0;
  uint32_t FrameLength = 0;
  QDateTime FileDate;
  uint16_t FileAttributes = 0;

  // Settings.
  int64_t SearchLimit = 0;  // 0 = the whole file
  QString DefaultArtist = QStringLiteral("Unknown Artist");
  QString DefaultTitle = QStringLiteral("Unknown Title");
  bool AutoRead = true;
  TMPEGReadErrorRoutine ReadErrorRoutine;

  void SetFileName(const QString& name);
  QString GetFileName() const { return fileName_; }
  bool IsValid() const;
  bool HasTag() const { return TagMarker == QLatin1String("TAG"); }
  QString GetArtist() const;
  // Label of the volume that holds the file (first 20 characters), looked up on demand.
  QString VolumeLabel() const;

  // 0 when the file was read (valid or not), 2 when the user cancelled, else non-zero.
  // `opened` is the file when a caller has it open already; a retry opens it again.
  int ReadData(qv::MpegFileReader* opened = nullptr);

  // Shows "Error openning file: " + the file name with Cancel, Retry and Ignore.
  static int DefaultReadError(TMPEGAudio& audio);

 private:
  void Reset();
  bool DecodeHeader(uint32_t value);
  int ReadOnce(qv::MpegFileReader& reader);

  QString fileName_;
};

class TMPEGAudioList {
 public:
  TMPEGAudioList();

  // The index of the new entry; -2 when the user cancelled (or the add hook said
  // no), -1 when the file could not be read.
  int AddFile(const QString& fileName);
  // The same for a file already open, so that what else reads it shares the open file.
  int AddFile(qv::MpegFileReader& file);
  int GetCount() const { return int(items_.size()); }
  TMPEGAudio* GetItem(int index) const { return items_.at(size_t(index)).get(); }
  TMPEGAudio* Current() const { return current_; }
  void Clear();

  std::function<bool(TMPEGAudio& audio, const QString& fileName)> OnAddFile;
  TMPEGReadErrorRoutine ReadErrorRoutine;
  QString DefaultArtist, DefaultTitle;
  int64_t SearchLimit = 0;

 private:
  int Add(const QString& fileName, qv::MpegFileReader* opened);

  std::vector<std::unique_ptr<TMPEGAudio>> items_;
  TMPEGAudio* current_ = nullptr;
};

// The list every import measures its files through; the main window creates it.
extern std::unique_ptr<TMPEGAudioList> MPEGList;
