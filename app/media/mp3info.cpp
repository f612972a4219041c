#include "app/media/mp3info.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "app/media/id3tags.h"
#include "platform/paths/regularfile.h"
#include "platform/text/cp1252.h"

namespace {

constexpr int kTagSize = 128;
constexpr int kGenreCount = 116;

// The text up to its first zero byte, without trailing blanks.
QString TagText(const char* field, int length) {
  int n = 0;
  while (n < length && field[n] != 0) ++n;
  while (n > 0 && field[n - 1] == ' ') --n;
  return qv::text::fromCp1252(QByteArrayView(field, n));
}

void PutText(char* field, int length, const QString& value) {
  const QByteArray bytes = qv::text::toCp1252(value);
  std::memcpy(field, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), length)));
}

}  // namespace

TMP3Info::TMP3Info() { SetGenreID(kOtherGenre); }

const QStringList& TMP3Info::GenreList() {
  static const QStringList list = ID3GenreList().mid(0, kGenreCount);
  return list;
}

void TMP3Info::SetFilename(const QString& name) {
  filename_ = name;
  ReadTag();
}

void TMP3Info::setText(QString& field, const QString& value, int length) {
  field = value.left(length);
  if (OnChange) OnChange(*this);
}

void TMP3Info::SetGenreID(int code) {
  genreId_ = code >= 0 && code < kGenreCount ? uint8_t(code) : kOtherGenre;
  genre_ = GenreList().at(genreId_);
  if (OnChange) OnChange(*this);
}

void TMP3Info::fail(const QString& text) {
  error_ = text;
  if (OnError) OnError(*this);
}

void TMP3Info::clearTexts() {
  title_.clear();
  artist_.clear();
  album_.clear();
  comment_.clear();
  year_.clear();
}

void TMP3Info::ReadTag() {
  saved_ = false;
  valid_ = true;
  if (!QFileInfo::exists(filename_)) {
    valid_ = false;
    fail(QStringLiteral("File doesn`t exist !"));
    return;
  }
  QFile file;
  QString why;
  // Only a regular file is read: a pipe would hold the caller, a device never ends.
  if (!qv::OpenRegularFile(file, filename_, &why)) {
    valid_ = false;
    fail(filename_ + QLatin1Char(' ') + why + QStringLiteral(" !"));
    return;
  }
  QByteArray tag;
  // A file shorter than a tag cannot hold one: the same answer as a file without a tag.
  if (file.size() >= kTagSize && file.seek(file.size() - kTagSize))
    tag = file.read(kTagSize);
  if (tag.size() != kTagSize || !tag.startsWith("TAG")) {
    valid_ = false;
    clearTexts();
    genreId_ = kOtherGenre;
    genre_ = GenreList().at(genreId_);
    fail(QStringLiteral("Wrong file format or no ID3 Tag !"));
    return;
  }
  const char* t = tag.constData();
  title_ = TagText(t + 3, 30);
  artist_ = TagText(t + 33, 30);
  album_ = TagText(t + 63, 30);
  year_ = TagText(t + 93, 4);
  comment_ = TagText(t + 97, 30);
  const int code = uint8_t(t[127]);
  genreId_ = code < kGenreCount ? uint8_t(code) : kOtherGenre;
  genre_ = GenreList().at(genreId_);
  if (OnChangeFile) OnChangeFile(*this);
}

// The read-only mark is the owner's write permission, as file managers show it.
bool TMP3Info::makeWritable() {
  const QFileDevice::Permissions mode = QFile::permissions(filename_);
  if (mode & QFileDevice::WriteOwner) return true;
  return QFile::setPermissions(filename_, mode | QFileDevice::WriteOwner);
}

void TMP3Info::Save() {
  saved_ = true;
  if (!QFileInfo(filename_).isFile()) {
    valid_ = false;
    saved_ = false;
    fail(QStringLiteral("File doesn`t exist or is not valid !"));
    return;
  }
  QByteArray tag(kTagSize, ' ');
  char* t = tag.data();
  std::memcpy(t, "TAG", 3);
  PutText(t + 3, 30, title_);
  PutText(t + 33, 30, artist_);
  PutText(t + 63, 30, album_);
  PutText(t + 93, 4, year_);
  PutText(t + 97, 30, comment_);
  t[127] = char(genreId_);
  if (!makeWritable()) {
    saved_ = false;
    fail(QStringLiteral("Can´t write ID3 tag information !"));
    return;
  }
  QFile file(filename_);
  // Over the tag that was read; otherwise after the audio.
  const bool ok = file.open(QIODevice::ReadWrite) && file.size() >= (valid_ ? kTagSize : 0) &&
                  file.seek(valid_ ? file.size() - kTagSize : file.size()) && file.write(tag) == kTagSize && file.flush();
  if (!ok) {
    saved_ = false;
    fail(QStringLiteral("Can´t write ID3 tag information ! %1").arg(file.errorString()));
    return;
  }
  valid_ = true;
}

void TMP3Info::RemoveID3() {
  if (!QFileInfo(filename_).isFile()) {
    fail(QStringLiteral("File doesn`t exist !"));
    return;
  }
  if (!valid_) {
    fail(QStringLiteral("File is already untagged !"));
    return;
  }
  if (!makeWritable()) {
    fail(QStringLiteral("Can´t write ID3 tag information !"));
    return;
  }
  QFile file(filename_);
  if (!file.open(QIODevice::ReadWrite)) {
    fail(QStringLiteral("Could not open file !"));
    return;
  }
  // Only a tag that is still there is cut off: the file may have changed since it was read.
  QByteArray marker;
  if (file.size() >= kTagSize && file.seek(file.size() - kTagSize)) marker = file.read(3);
  if (marker != "TAG") {
    valid_ = false;
    fail(QStringLiteral("File is already untagged !"));
    return;
  }
  if (!file.resize(file.size() - kTagSize)) {
    fail(QStringLiteral("Can´t write ID3 tag information ! %1").arg(file.errorString()));
    return;
  }
  valid_ = false;
}
