#pragma once
// A small component that reads, writes and removes the ID3v1.0 tag (no track byte) of
// one MP3 file and names its genre. Every problem is reported through Error and
// OnError; nothing it meets in a file makes it throw.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TMP3Info {
 public:
  static constexpr uint8_t kOtherGenre = 12;

  TMP3Info();

  QString Filename() const { return filename_; }
  // Reads the tag of the file.
  void SetFilename(const QString& name);

  QString Title() const { return title_; }
  QString Artist() const { return artist_; }
  QString Album() const { return album_; }
  QString Comment() const { return comment_; }
  QString Year() const { return year_; }
  void SetTitle(const QString& v) { setText(title_, v, 30); }
  void SetArtist(const QString& v) { setText(artist_, v, 30); }
  void SetAlbum(const QString& v) { setText(album_, v, 30); }
  void SetComment(const QString& v) { setText(comment_, v, 30); }
  void SetYear(const QString& v) { setText(year_, v, 4); }

  uint8_t GenreID() const { return genreId_; }
  // A code the list does not name becomes 12, "Other".
  void SetGenreID(int code);
  QString Genre() const { return genre_; }
  // Codes 0 ("Blues") to 115 ("Folklore").
  static const QStringList& GenreList();

  bool Valid() const { return valid_; }
  bool Saved() const { return saved_; }
  QString Error() const { return error_; }

  std::function<void(TMP3Info&)> OnChangeFile;
  std::function<void(TMP3Info&)> OnChange;
  std::function<void(TMP3Info&)> OnError;

  void ReadTag();
  void Save();
  void RemoveID3();

 private:
  void setText(QString& field, const QString& value, int length);
  void fail(const QString& text);
  void clearTexts();
  // Clears a read-only mark; false when the file stays unwritable.
  bool makeWritable();

  QString filename_;
  QString title_, artist_, album_, comment_, year_;
  uint8_t genreId_ = kOtherGenre;
  QString genre_;
  bool valid_ = false;
  bool saved_ = false;
  QString error_;
};
