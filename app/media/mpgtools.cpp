#include "app/media/mpgtools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "app/media/mpegframehdr.h"
#include "platform/audio/mpegfilereader.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/cp1252.h"

std::unique_ptr<TMPEGAudioList> MPEGList;

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

QString TagText(const uint8_t* field, int length) {
  int n = 0;
  while (n < length && field[n] != 0) ++n;
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == 0)) --n;
  return qv::text::fromCp1252(QByteArrayView(reinterpret_cast<const char*>(field), n));
}

// The attribute bits of the playlist's records, from what the open file's stat says.
uint16_t AttributeBits(const struct stat& st, const QString& namePart) {
  uint16_t bits = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  // The program never changes its user; asking once spares a system call per file.
  static const uid_t user = ::geteuid();
  static const gid_t group = ::getegid();
  const mode_t write = st.st_uid == user ? S_IWUSR : st.st_gid == group ? S_IWGRP : S_IWOTH;
  if (!(st.st_mode & write)) bits |= 0x01;
  if (namePart.startsWith(QLatin1Char('.'))) bits |= 0x02;
  return bits;
}

}  // namespace

TMPEGAudio::TMPEGAudio() : ReadErrorRoutine(&TMPEGAudio::DefaultReadError) { Reset(); }

void TMPEGAudio::Reset() {
  TagMarker = QStringLiteral("BAD");
  Title = Artist = Album = Comment = QStringLiteral("[notag]");
  Year = QStringLiteral("    ");
  Genre = 255;
  Track = 0;
  Duration = 0;
  FileLength = 0;
  Version = Layer = 0;
  SampleRate = Bitrate = 0;
  Mode = Copyright = Original = Protection = Padding = 0;
  FrameLength = 0;
  fileName_.clear();
  FileDate = QDateTime();
  FileAttributes = 0;
}

void TMPEGAudio::SetFileName(const QString& name) {
  fileName_ = name;
  if (AutoRead) ReadData();
}

bool TMPEGAudio::IsValid() const {
  // The file date plays no part: files dated before 1980 (or at the epoch) are
  // ordinary audio files.
  return FileLength > 5 && Version > 0 && Layer > 0 && (Bitrate == -1 || Bitrate > 0) && SampleRate > 0;
}

QString TMPEGAudio::GetArtist() const {
  if (!HasTag() && !DefaultArtist.isEmpty()) return DefaultArtist;
  return Artist;
}

QString TMPEGAudio::VolumeLabel() const {
  if (fileName_.isEmpty()) return QString();
  return QStorageInfo(QFileInfo(fileName_).absolutePath()).name().left(20);
}

bool TMPEGAudio::DecodeHeader(uint32_t value) {
  Version = Layer = 0;
  SampleRate = Bitrate = 0;
  Mode = Copyright = Original = Protection = Padding = 0;
  FrameLength = 0;
  Duration = 0;
  if ((value & 0xFFE00000u) != 0xFFE00000u) return false;
  Version = uint8_t(TMpegFrameHdr::VersionFromBits(int(value >> 19)));
  Layer = uint8_t((4 - ((value >> 17) & 3)) & 3);
  if (Version == 0) return false;
  // The list keeps 0 where the header's tables have no value.
  SampleRate = std::max(0, TMpegFrameHdr::SampleRateOf(Version, int(value >> 10) & 3));
  Protection = (value >> 16) & 1;
  Copyright = (value >> 3) & 1;
  Original = (value >> 2) & 1;
  Mode = (value >> 6) & 3;
  Padding = (value >> 9) & 1;
  Bitrate = std::max(0, TMpegFrameHdr::BitrateOf(Version, Layer, int(value >> 12) & 15));
  if (Bitrate != 0) Duration = uint32_t(FileLength * 8 / (int64_t(Bitrate) * 1000));
  FrameLength = uint32_t(TMpegFrameHdr::FrameLengthOf(Version, Layer, int(Bitrate), int(SampleRate), Padding != 0));
  return IsValid();
}

int TMPEGAudio::ReadData(qv::MpegFileReader* opened) {
  const QString name = fileName_;
  Reset();
  fileName_ = name.isEmpty() || QDir::isAbsolutePath(name) ? name : QDir::current().absoluteFilePath(name);
  for (bool first = true;; first = false) {
    // A retry opens the file again: whatever made it fail may have been put right.
    std::optional<qv::MpegFileReader> own;
    qv::MpegFileReader& file = first && opened ? *opened : own.emplace(fileName_);
    int result = ReadOnce(file);
    if (result != 0 && ReadErrorRoutine) {
      result = int16_t(ReadErrorRoutine(*this));
      if (result == kRetry) continue;
    }
    return result;
  }
}

int TMPEGAudio::ReadOnce(qv::MpegFileReader& reader) {
  const QString namePart = fileName_.mid(fileName_.lastIndexOf(QLatin1Char('/')) + 1);
  if (!reader.IsOpen()) {
    const int error = reader.Error();
    if (error == ENOENT || error == ENOTDIR) {
      Title = (QStringLiteral("[not found: ") + namePart + QLatin1Char(']')).left(30);
      return -1;
    }
    return error;
  }
  const struct stat& st = reader.Status();
  const int64_t size = st.st_size;
  if (size <= 5) return 0;

  const QString fullName = fileName_;
  const QDateTime date = QDateTime::fromMSecsSinceEpoch(int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
  const uint16_t attributes = AttributeBits(st, namePart);
  auto resetKeepingFile = [&] {
    Reset();
    fileName_ = fullName;
    FileDate = date;
    FileAttributes = attributes;
    FileLength = size;
  };
  FileDate = date;
  FileAttributes = attributes;
  FileLength = size;

  int64_t pos = 0;
  for (;;) {
    uint8_t word[4];
    if (!reader.ReadAt(pos, word, 4)) return -1;
    pos += 4;
    uint32_t value = BigEndian32(word);
    bool decoded = DecodeHeader(value);
    while (!decoded) {
      if (pos >= size) break;
      if (SearchLimit > 0 && pos > SearchLimit) break;
      uint8_t byte;
      if (!reader.ByteAt(pos, byte)) return -1;
      ++pos;
      value = value << 8 | byte;
      decoded = DecodeHeader(value);
    }
    const int64_t headerPos = pos - 4;
    const int64_t rest = size - headerPos - FrameLength + (Protection == 1 ? 2 : 0);
    if (!decoded || rest < 1) {
      resetKeepingFile();
      return -1;
    }
    if (!reader.ReadAt(headerPos + FrameLength, word, 4)) return -1;
    if (DecodeHeader(BigEndian32(word))) break;
    // A false sync: search again from the byte after it.
    resetKeepingFile();
    pos = headerPos + 1;
    if (SearchLimit > 0 && pos > SearchLimit) return -1;
  }
  const int64_t headerPos = pos - 4;

  const int64_t side = Version == 1 ? (Mode == 3 ? 21 : 36) : (Mode == 3 ? 13 : 21);
  uint8_t xing[4];
  if (!reader.ReadAt(headerPos + side, xing, 4)) return -1;
  if (std::memcmp(xing, "Xing", 4) == 0) {
    Bitrate = -1;
    uint8_t body[116];
    if (!reader.ReadAt(headerPos + side + 4, body, sizeof body)) return -1;
    const uint32_t flags = BigEndian32(body);
    const uint32_t frames = (flags & 1) ? BigEndian32(body + 4) : 0;
    // Without a frame count there is no duration and no average frame length.
    if (frames == 0) return -1;
    const int samplesPerFrame = Layer == 1 ? 384 : (Layer == 2 || Version == 1) ? 1152 : 576;
    Duration = uint32_t(std::nearbyint(double(frames) * samplesPerFrame / SampleRate));
    FrameLength = uint32_t(size / frames);
  }

  if (size > 128) {
    uint8_t tag[128];
    if (!reader.ReadAt(size - 128, tag, 128)) return -1;
    if (std::memcmp(tag, "TAG", 3) == 0) {
      TagMarker = QStringLiteral("TAG");
      Title = TagText(tag + 3, 30);
      Artist = TagText(tag + 33, 30);
      Album = TagText(tag + 63, 30);
      Year = qv::text::fromCp1252(QByteArrayView(reinterpret_cast<const char*>(tag + 93), 4));
      Comment = TagText(tag + 97, 30);
      Genre = tag[127];
      Track = tag[126];
      return 0;
    }
  }
  Title = namePart.left(30);
  return 0;
}

int TMPEGAudio::DefaultReadError(TMPEGAudio& audio) {
  const qv::MsgResult answer = qv::MessageDlg(QStringLiteral("Error openning file: ") + audio.GetFileName(), qv::MsgType::Error,
                                              qv::mbCancel | qv::mbRetry | qv::mbIgnore);
  switch (answer) {
    case qv::MsgResult::Cancel: return kCancel;
    case qv::MsgResult::Retry: return kRetry;
    default: return kIgnore;
  }
}

TMPEGAudioList::TMPEGAudioList() : ReadErrorRoutine(&TMPEGAudio::DefaultReadError) {}

int TMPEGAudioList::AddFile(const QString& fileName) { return Add(fileName, nullptr); }

int TMPEGAudioList::AddFile(qv::MpegFileReader& file) { return Add(file.FileName(), &file); }

int TMPEGAudioList::Add(const QString& fileName, qv::MpegFileReader* opened) {
  // The entry stays ours until it is appended, so a list cleared while the error
  // routine's box is up loses nothing it still needs.
  auto item = std::make_unique<TMPEGAudio>();
  item->SearchLimit = SearchLimit;
  item->ReadErrorRoutine = ReadErrorRoutine;
  item->DefaultArtist = DefaultArtist;
  item->DefaultTitle = DefaultTitle;
  item->AutoRead = false;
  item->SetFileName(fileName);
  const int result = item->ReadData(opened);
  if (result == 0) {
    TMPEGAudio* added = item.get();
    items_.push_back(std::move(item));
    current_ = added;
    const int index = int(items_.size()) - 1;
    if (OnAddFile && !OnAddFile(*added, fileName)) return -2;
    return index;
  }
  return result == TMPEGAudio::kCancel ? -2 : -1;
}

void TMPEGAudioList::Clear() {
  current_ = nullptr;
  items_.clear();
}
