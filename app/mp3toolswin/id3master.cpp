#include "app/mp3toolswin/id3master.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <exception>
#include <utility>

#include "app/media/audioinfo.h"
#include "app/mp3toolswin/toolwindowfiles.h"
#include "platform/dialogs/accessiblenames.h"
#include "platform/dialogs/plainlabel.h"

namespace {

constexpr int kListedGenres = 116;  // "Blues" (0) to "Folklore" (115)

template <class W>
W* Field(QWidget* parent, W* w, const char* name, const char* label, int y) {
  QLabel* caption = qv::PlainLabel(QString::fromLatin1(label), parent);
  caption->setGeometry(8, y, 64, 20);
  w->setParent(parent);
  // The field is read by its caption.
  caption->setBuddy(w);
  w->setObjectName(QLatin1String(name));
  w->setGeometry(76, y, 220, 20);
  return w;
}

}  // namespace

Tid3x::Tid3x(const QString& path, QWidget* parent) : QDialog(parent), path_(path), info_(std::make_unique<TAudioInfo>()) {
  setObjectName(QStringLiteral("id3x"));
  setWindowTitle(QStringLiteral("Digital ID3 DataBase"));
  // It stays above its owner, the main window, as a window of the program does, but not
  // above every window of the desktop: a modal window opened after it (a box, "MP3 to
  // Wav") must come up above it, not underneath where the user cannot reach it.
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
  setFixedSize(304, 232);
  FlatEdit4 = Field(this, new QLineEdit, "FlatEdit4", "Title-", 8);
  FlatEdit2 = Field(this, new QLineEdit, "FlatEdit2", "Artist-", 34);
  FlatEdit1 = Field(this, new QLineEdit, "FlatEdit1", "Album-", 60);
  FlatEdit3 = Field(this, new QLineEdit, "FlatEdit3", "Comment-", 86);
  FlatComboBox1 = Field(this, new QComboBox, "FlatComboBox1", "Genre-", 112);
  FlatEdit5 = Field(this, new QLineEdit, "FlatEdit5", "Year-", 138);
  ElSpinEdit1 = Field(this, new QSpinBox, "ElSpinEdit1", "Track-", 164);
  ElSpinEdit1->setRange(0, 255);
  FlatButton2 = new QPushButton(QStringLiteral("&Save ID3 Info"), this);
  FlatButton2->setObjectName(QStringLiteral("FlatButton2"));
  FlatButton2->setGeometry(8, 198, 140, 25);
  FlatButton1 = new QPushButton(QStringLiteral("&Ok>>"), this);
  FlatButton1->setObjectName(QStringLiteral("FlatButton1"));
  FlatButton1->setGeometry(156, 198, 140, 25);
  FlatComboBox1->addItems(ID3GenreList().mid(0, kListedGenres));
  FlatComboBox1->setCurrentIndex(-1);
  qv::NameDropDown(FlatComboBox1);
  connect(FlatButton2, &QPushButton::clicked, this, &Tid3x::FlatButton2Click);
  connect(FlatButton1, &QPushButton::clicked, this, &Tid3x::FlatButton1Click);
  // Only the user's choice counts as a change; setting the loaded code does not.
  connect(FlatComboBox1, &QComboBox::activated, this, [this] { genreChosen_ = true; });
  FormCreate();
}

Tid3x::~Tid3x() = default;

void Tid3x::FormCreate() {
  try {
    info_->LoadFromFile(path_);
  } catch (const std::exception& e) {
    qv::ShowToolError(QString::fromUtf8(e.what()));
    return;
  }
  const TID3v1Tag& tag = info_->ID3v1;
  if (!tag.Exists) return;
  ElSpinEdit1->setValue(tag.Track);
  FlatEdit1->setText(tag.Album);
  FlatEdit2->setText(tag.Artist);
  FlatEdit3->setText(tag.Comment);
  FlatEdit4->setText(tag.Title);
  FlatEdit5->setText(tag.Year);
  loadedGenre_ = tag.Genre;
  FlatComboBox1->setCurrentIndex(tag.Genre < kListedGenres ? tag.Genre : -1);
}

int Tid3x::genreToSave() const {
  // No choice at all saves the byte that index -1 gives: 255, "no genre".
  if (genreChosen_) return FlatComboBox1->currentIndex() & 0xFF;
  return info_->ID3v1.Exists ? loadedGenre_ : FlatComboBox1->currentIndex() & 0xFF;
}

void Tid3x::FlatButton2Click() {
  TID3v1Tag& tag = info_->ID3v1;
  tag.SetTrack(ElSpinEdit1->value());
  tag.SetField(4, FlatEdit1->text());
  tag.SetField(2, FlatEdit2->text());
  tag.SetField(5, FlatEdit3->text());
  tag.SetField(1, FlatEdit4->text());
  tag.SetGenre(genreToSave());
  tag.SetField(3, FlatEdit5->text());
  try {
    tag.SaveToFile(path_);
    tag.Exists = true;
  } catch (const std::exception& e) {
    qv::ShowToolError(QString::fromUtf8(e.what()));
  }
}

void Tid3x::FlatButton1Click() { close(); }

void Tid3x::done(int result) {
  // Once per window, however often it is told to close.
  if (auto closed = std::exchange(OnClosed, {})) closed();
  QDialog::done(result);
}
