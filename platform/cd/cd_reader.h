#pragma once
// The CD reader of the ripper: the CD drives on the ASPI bus, the table of contents,
// CD-Text and ISRC codes of the disc in the chosen drive, audio play, the tray, the
// read speeds, and digital reads of audio sectors. Every operation is one or two
// single commands to the drive, answered at once, so a window may poll it.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/cd/cd_drive.h"
#include "platform/cd/cd_text.h"
#include "platform/cd/cd_toc.h"

namespace qv::cd {

struct CdDevice {
  QString name;         // vendor and product
  QString driveLetter;  // where the device lives: "sr0", a recorder folder's name
  uint8_t adapter = 0, target = 0;
  int driveType = 0;    // kept for the settings; the reader treats every drive alike
};

struct CdSpeed {
  QString text;  // "40x"
  int kbs = 0;   // KB/s for SET CD SPEED
};

// How audio is read (kept for the settings; digital reads are always MMC READ CD).
enum class CopyMode { Normal = 0, Burst = 1, SectorSync = 2 };
inline constexpr int kMinBlockCount = 1, kMaxBlockCount = 50;
inline constexpr int kDriveTypeCount = 25;  // "AutoDetect" and 24 makers

// Play status.
enum : int { cdOther = 0, cdStopped = 1, cdPlaying = 2, cdSeeking = 3, cdPaused = 4, cdOpen = 5 };

// The CD devices (peripheral type 5) of the ASPI bus, opening it when needed.
std::vector<CdDevice> listCdDevices();

class CdReader {
 public:
  // Lists the CD devices of the ASPI bus (opening it when needed).
  CdReader();

  const std::vector<CdDevice>& Devices() const { return devices_; }
  int DeviceCount() const { return int(devices_.size()); }
  int DeviceNumber() const { return device_; }
  // Out-of-range numbers are clamped; takes effect at the next Open.
  void SetDeviceNumber(int number);
  int DriveType() const;
  void SetDriveType(int type);
  int DeviceType(int device) const;
  void SetDeviceType(int device, int type);
  CopyMode Mode() const { return copyMode_; }
  void SetMode(CopyMode mode) { copyMode_ = mode; }
  int BlockCount() const { return blockCount_; }
  void SetBlockCount(int count) { blockCount_ = std::clamp(count, kMinBlockCount, kMaxBlockCount); }
  bool IgnoreSpeed() const { return ignoreSpeed_; }
  void SetIgnoreSpeed(bool ignore) { ignoreSpeed_ = ignore; }

  bool Open();
  void Close();
  bool IsOpen() const { return open_; }
  // The drive of the open device (for digital reads).
  CdDrive& Drive() { return drive_; }

  bool MediaPresent();
  int PlayStatus();

  bool ReadTOC();
  const CdToc& TOC() const { return toc_; }
  int TrackCount() const { return int(toc_.tracks.size()); }
  // Entry i (0-based) is track i + 1.
  const CdTocEntry& Entry(int i) const { return toc_.tracks.at(size_t(i)); }
  // The identity of the disc now in the drive (its TOC read again); -1 without one.
  int32_t DiscID();
  int32_t ShownDiscID() const { return toc_.tracks.empty() ? -1 : int32_t(toc_.discId()); }

  bool ReadCDText();
  const std::vector<CdTextBlock>& CDText() const { return cdText_; }
  // Field of block n (0 the disc), empty when there is none.
  QString CDTextField(int block, CdTextField field) const;

  bool Play(PackedTime start, PackedTime length);
  bool Stop();
  bool Eject();
  bool CloseTray();
  // Track number under the play position (0 when none) and the position on the disc.
  int CurrentTrack();
  PackedTime Position();

  void DetectSpeeds();
  const std::vector<CdSpeed>& Speeds() const { return speeds_; }
  bool SetSpeed(int kbs);
  bool CanReadISRC();
  QString ReadISRC(int track);

 private:
  bool subPosition(int& track, int32_t& lba, int& audioStatus);

  std::vector<CdDevice> devices_;
  int device_ = 0;
  bool open_ = false;
  CdDrive drive_;
  CdToc toc_;
  std::vector<CdTextBlock> cdText_;
  std::vector<CdSpeed> speeds_;
  CopyMode copyMode_ = CopyMode::Normal;
  int blockCount_ = 26;
  bool ignoreSpeed_ = false;
};

}  // namespace qv::cd
