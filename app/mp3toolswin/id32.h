#pragma once
// The ID3v2 tag editor: the text frames of one MP3's ID3v2 tag (title, artist, album,
// year, track, genre, comment, composer, copyright, encoder). The save writes the file
// whose tag the window loaded; a field the user left alone keeps its frame as it was.
#include <QDialog>
#include <array>
#include <utility>

#include "app/media/id3v2tag.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TID3V2X : public QDialog {
  Q_OBJECT
 public:
  // path: the track the main window is playing; empty shows an empty, unsaveable editor.
  explicit TID3V2X(const QString& path, QWidget* parent = nullptr);
  ~TID3V2X() override;

  QLabel* FileLabel = nullptr;
  QLabel* VersionLabel = nullptr;
  QLineEdit* TitleEdit = nullptr;
  QLineEdit* ArtistEdit = nullptr;
  QLineEdit* AlbumEdit = nullptr;
  QLineEdit* YearEdit = nullptr;
  QLineEdit* TrackEdit = nullptr;
  QComboBox* GenreBox = nullptr;  // editable: a listed name or any text
  QLineEdit* CommentEdit = nullptr;
  QLineEdit* ComposerEdit = nullptr;
  QLineEdit* CopyrightEdit = nullptr;
  QLineEdit* EncodedByEdit = nullptr;
  QPushButton* SaveButton = nullptr;   // "&Save"
  QPushButton* CloseButton = nullptr;  // "&Close"

  QString FileName() const { return path_; }
  const TID3v2Tag& Tag() const { return tag_; }
  void SaveButtonClick();

 private:
  void loadTag();
  void showTag();
  // Every text field but the genre with the line that edits it.
  std::array<std::pair<TID3v2Tag::Field, QLineEdit*>, 9> lineEdits() const;

  QString path_;
  TID3v2Tag tag_;
};
