/*
 * Dialog that loads one file's ID3v2 tag, shows its text fields and writes them back. The
 * constructor lays out caption and field rows. loadTag then reads the tag and enables Save only
 * when that succeeds, and showTag fills the fields from tag_. SaveButtonClick copies every field
 * into tag_ through lineEdits plus the genre box. It writes only when the tag reports a change,
 * then shows the tag again.
 */
#include "app/mp3toolswin/id32.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "app/media/id3tags.h"
#include "app/mp3toolswin/toolwindowfiles.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/dialogs/plainlabel.h"

using Field = TID3v2Tag::Field;

TID3V2X::TID3V2X(const QString& path, QWidget* parent) : QDialog(parent), path_(path) {
  setObjectName(QStringLiteral("ID3V2X"));
  setWindowTitle(QStringLiteral("ID3v2 Tag"));
  setFixedSize(384, 360);
  FileLabel = qv::PlainLabel(QString(), this, "FileLabel");
  FileLabel->setGeometry(8, 6, 368, 16);
  VersionLabel = qv::PlainLabel(QString(), this, "VersionLabel");
  VersionLabel->setGeometry(8, 24, 368, 16);
  int y = 46;
  // Each row puts its caption at x 8 and its field at x 96 on the current y, then moves down 26.
  // The ten rows run from y 46 to 280, which leaves y at 306 for the buttons.
  auto row = [&](auto* w, const char* name, const char* label) {
    QLabel* caption = qv::PlainLabel(QString::fromLatin1(label), this);
    caption->setGeometry(8, y, 84, 20);
    // The field is read by its caption.
    caption->setBuddy(w);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(96, y, 280, 20);
    y += 26;
    return w;
  };
  TitleEdit = row(new QLineEdit(this), "TitleEdit", "Title-");
  ArtistEdit = row(new QLineEdit(this), "ArtistEdit", "Artist-");
  AlbumEdit = row(new QLineEdit(this), "AlbumEdit", "Album-");
  YearEdit = row(new QLineEdit(this), "YearEdit", "Year-");
  TrackEdit = row(new QLineEdit(this), "TrackEdit", "Track-");
  GenreBox = row(new QComboBox(this), "GenreBox", "Genre-");
  CommentEdit = row(new QLineEdit(this), "CommentEdit", "Comment-");
  ComposerEdit = row(new QLineEdit(this), "ComposerEdit", "Composer-");
  CopyrightEdit = row(new QLineEdit(this), "CopyrightEdit", "Copyright-");
  EncodedByEdit = row(new QLineEdit(this), "EncodedByEdit", "Encoded by-");
  GenreBox->setEditable(true);
  GenreBox->setInsertPolicy(QComboBox::NoInsert);
  GenreBox->addItems(ID3GenreList());
  qv::NameDropDown(GenreBox);
  SaveButton = new QPushButton(QStringLiteral("&Save"), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  SaveButton->setGeometry(8, y + 4, 180, 25);
  CloseButton = new QPushButton(QStringLiteral("&Close"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setGeometry(196, y + 4, 180, 25);
  connect(SaveButton, &QPushButton::clicked, this, &TID3V2X::SaveButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  FileLabel->setText(QStringLiteral("File- ") + path_);
  // Save stays off until a tag has been read, so an empty path or an unreadable file never offers
  // a save.
  SaveButton->setEnabled(false);
  if (!path_.isEmpty()) loadTag();
}

TID3V2X::~TID3V2X() = default;

void TID3V2X::loadTag() {
  try {
    tag_.LoadFromFile(path_);
  } catch (const std::exception& e) {
    // A tag that cannot be read is never written over.
    SaveButton->setEnabled(false);
    VersionLabel->setText(QString());
    qv::ShowToolError(QString::fromUtf8(e.what()));
    return;
  }
  SaveButton->setEnabled(true);
  showTag();
}

void TID3V2X::showTag() {
  QString version = tag_.Exists() ? QStringLiteral("ID3v2.%1 tag, %2 bytes").arg(tag_.Version()).arg(tag_.TagSize())
                                  : QStringLiteral("No ID3v2 tag");
  // A save keeps the frames before the damage only.
  if (tag_.Damaged()) version += QStringLiteral(", damaged after its last readable frame");
  VersionLabel->setText(version);
  for (const auto& [field, edit] : lineEdits()) edit->setText(tag_.Text(field));
  // Clears any earlier selection first, so no previously chosen item stays selected beside the
  // tag's genre text.
  GenreBox->setCurrentIndex(-1);
  GenreBox->setCurrentText(tag_.Text(Field::Genre));
}

std::array<std::pair<Field, QLineEdit*>, 9> TID3V2X::lineEdits() const {
  return {{{Field::Title, TitleEdit},
           {Field::Artist, ArtistEdit},
           {Field::Album, AlbumEdit},
           {Field::Year, YearEdit},
           {Field::Track, TrackEdit},
           {Field::Comment, CommentEdit},
           {Field::Composer, ComposerEdit},
           {Field::Copyright, CopyrightEdit},
           {Field::EncodedBy, EncodedByEdit}}};
}

void TID3V2X::SaveButtonClick() {
  // The button's state is checked as well because this method is public and can be called without
  // a click.
  if (path_.isEmpty() || !SaveButton->isEnabled()) return;
  for (const auto& [field, edit] : lineEdits()) tag_.SetText(field, edit->text());
  tag_.SetText(Field::Genre, GenreBox->currentText());
  // Nothing is written when the tag reports no change.
  if (!tag_.Modified()) return;
  try {
    tag_.SaveToFile(path_);
  } catch (const std::exception& e) {
    qv::ShowToolError(QString::fromUtf8(e.what()));
    return;
  }
  // The fields are refilled from tag_ after a write. A failed write skips this and leaves the
  // user's text in place.
  showTag();
}
