#include "app/media/id3tags.h"

#include <QFile>
#include <cstring>
#include <stdexcept>

#include "app/media/fileerrors.h"
#include "platform/text/cp1252.h"

namespace {

// Kept in the comma form the list has always been built from: a name with blanks is
// quoted, and the order is the code.
const char kGenreText[] =
    "Blues,\"Classic Rock\",Country,Dance,Disco,Funk,Grunge,Hip-Hop,Jazz,Metal,\"New Age\","
    "Oldies,Other,Pop,R&B,Rap,Reggae,Rock,Techno,Industrial,Alternative,Ska,\"Death Metal\","
    "Pranks,Soundtrack,Euro-Techno,Ambient,Trip-Hop,Vocal,Jazz+Funk,Fusion,Trance,Classical,"
    "Instrumental,Acid,House,Game,\"Sound Clip\",Gospel,Noise,AlternRock,Bass,Soul,Punk,Space,"
    "Meditative,\"Instrumental Pop\",\"Instrumental Rock\",Ethnic,Gothic,Darkwave,"
    "Techno-Industrial,Electronic,Pop-Folk,Eurodance,Dream,\"Southern Rock\",Comedy,Cult,"
    "Gangsta,\"Top 40\",\"Christian Rap\",Pop/Funk,Jungle,\"Native American\",Cabaret,"
    "\"New Wave\",Psychedelic,Rave,Showtunes,Trailer,Lo-Fi,Tribal,\"Acid Punk\",\"Acid Jazz\","
    "Polka,Retro,Musical,\"Rock & Roll\",\"Hard Rock\",Folk,Folk/Rock,\"National Folk\",Swing,"
    "\"Fast Fusion\",Bebob,Latin,Revival,Celtic,Bluegrass,Avantgarde,\"Gothic Rock\","
    "\"Progressive Rock\",\"Psychedelic Rock\",\"Symphonic Rock\",\"Slow Rock\",\"Big Band\","
    "Chorus,\"Easy Listening\",Acoustic,Humour,Speech,Chanson,Opera,\"Chamber Music\",Sonata,"
    "Symphony,\"Booty Bass\",Primus,\"Porn Groove\",Satire,\"Slow Jam\",Club,Tango,Samba,"
    "Folklore,Ballad,\"Power Ballad\",\"Rhythmic Soul\",Freestyle,Duet,\"Punk Rock\","
    "\"Drum Solo\",Acapella,Euro-House,\"Dance Hall\",Goa,\"Drum & Bass\",Club-House,Hardcore,"
    "Terror,Indie,BritPop,Negerpunk,\"Polsk Punk\",Beat,\"Christian Gangs\",\"Heavy Metal\","
    "\"Black Metal\",Crossover,\"Contemporary Ch?\",\"Cristian Rock\",Merengue,Salsa,"
    "\"Thrash Metal\",Anime,JPop,Synthpop";

QStringList ParseCommaText(const char* text) {
  QStringList out;
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    QString item;
    if (*p == '"') {
      ++p;
      while (*p && *p != '"') item += QLatin1Char(*p++);
      if (*p == '"') ++p;
    }
    while (*p && *p != ',') item += QLatin1Char(*p++);
    out << item;
    if (*p == ',') ++p;
  }
  return out;
}

// Reads up to the first zero byte, then drops trailing blanks (spaces and controls).
QString ReadTextField(const uint8_t* field, int length) {
  int n = 0;
  while (n < length && field[n] != 0) ++n;
  while (n > 0 && field[n - 1] <= ' ') --n;
  return qv::text::fromCp1252(QByteArrayView(reinterpret_cast<const char*>(field), n));
}

void WriteTextField(uint8_t* field, int length, const QString& value) {
  const QByteArray bytes = qv::text::toCp1252(QStringView(value).left(length));
  std::memset(field, ' ', length);
  std::memcpy(field, bytes.constData(), std::min<qsizetype>(bytes.size(), length));
}

}  // namespace

const QStringList& ID3GenreList() {
  static const QStringList list = ParseCommaText(kGenreText);
  return list;
}

QString ID3GenreName(int code) {
  const QStringList& list = ID3GenreList();
  return code >= 0 && code < list.size() ? list[code] : QString();
}

void TID3v1Tag::Load(const uint8_t* buffer, int64_t length) {
  Exists = false;
  Modified = false;
  if (length < kTagSize || std::memcmp(buffer, "TAG", 3) != 0) return;
  Exists = true;
  Title = ReadTextField(buffer + 3, 30);
  Artist = ReadTextField(buffer + 33, 30);
  Album = ReadTextField(buffer + 63, 30);
  Year = ReadTextField(buffer + 93, 4);
  Comment = ReadTextField(buffer + 97, 30);
  if (buffer[125] == 0 && buffer[126] != 0) {
    noTrack_ = false;
    Track = buffer[126];
  } else {
    noTrack_ = true;
    Track = 0;
  }
  Genre = buffer[127];
  genreName_ = ID3GenreName(Genre);
}

void TID3v1Tag::LoadFromStream(QIODevice& stream, int64_t size) {
  if (size < kTagSize) {
    Exists = false;
    return;
  }
  uint8_t buffer[kTagSize];
  if (!stream.seek(stream.pos() + size - kTagSize) || stream.read(reinterpret_cast<char*>(buffer), kTagSize) != kTagSize)
    throw qv::EReadError(QStringLiteral("Stream read error"));
  Load(buffer, kTagSize);
}

int TID3v1Tag::FieldLength(int index) const {
  switch (index) {
    case 1:
    case 2:
    case 4: return 30;
    case 3: return 4;
    case 5: return noTrack_ ? 30 : 28;
    default: return 0;
  }
}

void TID3v1Tag::SetField(int index, const QString& value) {
  QString* field = nullptr;
  switch (index) {
    case 1: field = &Title; break;
    case 2: field = &Artist; break;
    case 3: field = &Year; break;
    case 4: field = &Album; break;
    case 5: field = &Comment; break;
    default: return;
  }
  const QString cut = value.left(FieldLength(index));
  if (cut != *field) {
    *field = cut;
    Modified = true;
  }
}

void TID3v1Tag::SetGenre(int32_t code) {
  if (code == Genre) return;
  Genre = code;
  Modified = true;
}

void TID3v1Tag::SetTrack(int32_t number) {
  if (number == Track) return;
  Track = number;
  noTrack_ = number == 0;
  Modified = true;
}

void TID3v1Tag::Save(uint8_t* buffer, int64_t length) {
  if (length < kTagSize) throw std::length_error("TID3v1Tag.Save: Buffer too small");
  std::memcpy(buffer, "TAG", 3);
  WriteTextField(buffer + 3, 30, Title);
  WriteTextField(buffer + 33, 30, Artist);
  WriteTextField(buffer + 63, 30, Album);
  WriteTextField(buffer + 93, 4, Year);
  WriteTextField(buffer + 97, FieldLength(5), Comment);
  if (!noTrack_) {
    buffer[125] = 0;
    buffer[126] = uint8_t(Track & 0xFF);
  }
  buffer[127] = uint8_t(Genre & 0xFF);
  Modified = false;
}

void TID3v1Tag::SaveToStream(QIODevice& stream) {
  uint8_t buffer[kTagSize];
  Save(buffer, kTagSize);
  if (stream.write(reinterpret_cast<const char*>(buffer), kTagSize) != kTagSize)
    throw qv::EFileError(QStringLiteral("Stream write error"));
}

void TID3v1Tag::SaveToFile(const QString& fileName) {
  // A tag goes only into a regular file: a pipe would take it and a device swallow it.
  if (const QString why = qv::FileKindProblem(fileName); !why.isEmpty())
    throw qv::EFOpenError(QStringLiteral("Cannot open file \"%1\". It %2.").arg(fileName, why));
  QFile file(fileName);
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
    throw qv::EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  const qint64 size = file.size();
  QByteArray marker("NON");
  if (size >= kTagSize) {
    file.seek(size - kTagSize);
    marker = file.read(3);
  }
  file.seek(marker == "TAG" ? size - kTagSize : size);
  SaveToStream(file);
}
