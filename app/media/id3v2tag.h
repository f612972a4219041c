#pragma once
// The ID3v2 tag (versions 2.2, 2.3 and 2.4) at the start of an MP3 file: the text frames
// the tag editor shows, read in any of the four text encodings, and written back with
// every other frame kept as it was. A save reuses the tag's padding when the new frames
// fit; otherwise the whole file is written anew beside the old one and renamed over it,
// so a save that fails leaves the file as it was.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class TID3v2Tag {
 public:
  // The frames the editor shows.
  enum class Field { Title, Artist, Album, Year, Track, Genre, Comment, Composer, Copyright, EncodedBy };
  static constexpr int kFieldCount = 10;
  static constexpr int kHeaderSize = 10;
  // Padding left behind the frames when the file has to be written anew, so later
  // edits fit in place.
  static constexpr int kPadding = 1024;
  // Version of a tag made for a file without one.
  static constexpr int kNewVersion = 3;

  TID3v2Tag() { loaded_.fill(-1); }

  // The frame identifier of a field in a tag version (2, 3 or 4).
  static QByteArray FrameId(Field field, int version);

  bool Exists() const { return version_ != 0; }
  // 2, 3 or 4 for a tag ID3v2.2, ID3v2.3 or ID3v2.4; 0 without a tag.
  int Version() const { return version_; }
  // Bytes the tag takes at the start of the file (header, frames, padding and footer).
  int64_t TagSize() const { return tagSize_; }
  // Frames ended early at bytes that are no frame; the rest of the tag was taken as padding.
  bool Damaged() const { return damaged_; }

  // The field's text: the first value of its frame, cut at the first NUL. A genre code
  // ("(17)", "17") reads as its name.
  QString Text(Field field) const;
  // Only a text that differs from Text() changes the tag; an empty text removes the frame.
  void SetText(Field field, const QString& value);
  bool Modified() const;

  // Reads the tag at the start of `data`, which must hold all of it. No "ID3" there is no
  // tag. Throws qv::EReadError for a tag that cannot be read.
  void Load(QByteArrayView data);
  // Throws qv::EFOpenError when the file cannot be opened, qv::EReadError as Load.
  void LoadFromFile(const QString& path);
  // The tag as it would be written: unchanged frames as they were, changed ones in the
  // tag's own version (an ID3v2.2 tag becomes ID3v2.3), padded with zeros to minSize.
  // Empty when there is no frame to write.
  QByteArray Render(int64_t minSize = 0) const;
  // Writes the tag into the file. Throws qv::EFOpenError or qv::EFileError; the file is
  // unchanged then.
  void SaveToFile(const QString& path);

 private:
  struct Frame {
    QByteArray id;
    uint16_t flags = 0;
    QByteArray data;
  };
  // The identifiers a field is read from, the first one first; the second may be null.
  std::array<const char*, 2> fieldIds(Field field) const;
  bool isFieldFrame(Field field, const Frame& frame) const;
  int findFrame(Field field) const;
  QString frameText(const Frame& frame) const;
  Frame makeFrame(Field field, const QString& value, int version, const Frame* old) const;
  int writeVersion() const;

  int version_ = 0;
  int64_t tagSize_ = 0;
  bool damaged_ = false;
  std::vector<Frame> frames_;
  // Index in frames_ of each field's frame at load, -1 when there was none.
  std::array<int, kFieldCount> loaded_{};
  std::array<bool, kFieldCount> changed_{};
  std::array<QString, kFieldCount> values_;
};
