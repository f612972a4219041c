#include "app/media/id3v2tag.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

#include "app/media/fileerrors.h"
#include "app/media/id3tags.h"
#include "platform/paths/savefile.h"

namespace {

using Field = TID3v2Tag::Field;

// Identifiers by field: ID3v2.2, ID3v2.3, ID3v2.4.
const char* const kFrameIds[TID3v2Tag::kFieldCount][3] = {
    {"TT2", "TIT2", "TIT2"}, {"TP1", "TPE1", "TPE1"}, {"TAL", "TALB", "TALB"}, {"TYE", "TYER", "TDRC"},
    {"TRK", "TRCK", "TRCK"}, {"TCO", "TCON", "TCON"}, {"COM", "COMM", "COMM"}, {"TCM", "TCOM", "TCOM"},
    {"TCR", "TCOP", "TCOP"}, {"TEN", "TENC", "TENC"}};

// The ID3v2 text encodings (first byte of a text frame).
enum Encoding : uint8_t { kLatin1 = 0, kUtf16Bom = 1, kUtf16BE = 2, kUtf8 = 3 };

// The size field of the tag header is 28 bits, 7 in each byte.
constexpr int64_t kMaxBody = (int64_t(1) << 28) - 1;

struct Header {
  int version = 0;
  uint8_t flags = 0;
  int64_t body = 0;
  int64_t total = 0;  // header, body and footer
};

bool Syncsafe(const uint8_t* p) { return ((p[0] | p[1] | p[2] | p[3]) & 0x80) == 0; }
int64_t SyncsafeValue(const uint8_t* p) { return int64_t(p[0]) << 21 | int64_t(p[1]) << 14 | int64_t(p[2]) << 7 | p[3]; }
int64_t Be32(const uint8_t* p) { return int64_t(p[0]) << 24 | int64_t(p[1]) << 16 | int64_t(p[2]) << 8 | p[3]; }
int64_t Be24(const uint8_t* p) { return int64_t(p[0]) << 16 | int64_t(p[1]) << 8 | p[2]; }

void PutSyncsafe(QByteArray& out, int64_t v) {
  for (int shift : {21, 14, 7, 0}) out.append(char((v >> shift) & 0x7F));
}
void PutBe32(QByteArray& out, int64_t v) {
  for (int shift : {24, 16, 8, 0}) out.append(char((v >> shift) & 0xFF));
}

const uint8_t* Bytes(QByteArrayView v) { return reinterpret_cast<const uint8_t*>(v.data()); }

// The header at the start of `data`; nothing when it holds no "ID3" header.
std::optional<Header> ReadHeader(QByteArrayView data) {
  if (data.size() < TID3v2Tag::kHeaderSize || !data.startsWith("ID3")) return std::nullopt;
  const uint8_t* h = Bytes(data);
  Header header;
  header.version = h[3];
  header.flags = h[5];
  if (h[3] == 0xFF || h[4] == 0xFF || !Syncsafe(h + 6))
    throw qv::EReadError(QStringLiteral("The ID3v2 tag header is damaged"));
  if (header.version < 2 || header.version > 4)
    throw qv::EReadError(QStringLiteral("ID3v2.%1 tags are not supported").arg(header.version));
  if (header.version == 2 && (header.flags & 0x40))
    throw qv::EReadError(QStringLiteral("Compressed ID3v2.2 tags are not supported"));
  header.body = SyncsafeValue(h + 6);
  const bool footer = header.version == 4 && (header.flags & 0x10);
  header.total = TID3v2Tag::kHeaderSize + header.body + (footer ? TID3v2Tag::kHeaderSize : 0);
  return header;
}

// Each 0xFF 0x00 pair that unsynchronisation made goes back to 0xFF.
QByteArray RemoveUnsync(QByteArrayView in) {
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    out.append(in[i]);
    if (uint8_t(in[i]) == 0xFF && i + 1 < in.size() && in[i + 1] == 0) ++i;
  }
  return out;
}

bool ValidId(QByteArrayView id) {
  return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Frame flags, as the two versions place them.
bool Compressed(uint16_t flags, int version) { return version == 3 ? flags & 0x0080 : flags & 0x0008; }
bool Encrypted(uint16_t flags, int version) { return version == 3 ? flags & 0x0040 : flags & 0x0004; }
bool Grouped(uint16_t flags, int version) { return version == 3 ? flags & 0x0020 : flags & 0x0040; }
bool DiscardWhenAltered(uint16_t flags, int version) { return version == 3 ? flags & 0x8000 : flags & 0x4000; }
constexpr uint16_t kV4Unsync = 0x0002;
constexpr uint16_t kV4DataLength = 0x0001;

// A frame's content without its grouping byte and data length; nothing when it is
// compressed or encrypted.
std::optional<QByteArrayView> Payload(QByteArrayView data, uint16_t flags, int version) {
  if (version == 2) return data;
  if (Compressed(flags, version) || Encrypted(flags, version)) return std::nullopt;
  qsizetype skip = Grouped(flags, version) ? 1 : 0;
  if (version == 4 && (flags & kV4DataLength)) skip += 4;
  if (skip > data.size()) return std::nullopt;
  return data.sliced(skip);
}

int UnitOf(uint8_t encoding) { return encoding == kUtf16Bom || encoding == kUtf16BE ? 2 : 1; }

// Where the string that starts at `from` ends (its terminator or the end), in steps of
// the encoding's unit.
qsizetype StringEnd(QByteArrayView data, qsizetype from, int unit) {
  qsizetype i = from;
  for (; i + unit <= data.size(); i += unit) {
    if (data[i] == 0 && (unit == 1 || data[i + 1] == 0)) return i;
  }
  return data.size();
}

QString Decode(QByteArrayView bytes, uint8_t encoding) {
  switch (encoding) {
    case kLatin1: return QString::fromLatin1(bytes);
    case kUtf8: return QString::fromUtf8(bytes);
    case kUtf16Bom:
    case kUtf16BE: {
      auto kind = QStringConverter::Utf16BE;
      if (encoding == kUtf16Bom && bytes.size() >= 2) {
        const uint8_t b0 = uint8_t(bytes[0]), b1 = uint8_t(bytes[1]);
        // Without a byte order mark the text is taken as little-endian, as most writers make it.
        kind = b0 == 0xFE && b1 == 0xFF ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) bytes = bytes.sliced(2);
      }
      QStringDecoder decoder(kind, QStringDecoder::Flag::Stateless);
      QString text = decoder.decode(bytes.first(bytes.size() & ~qsizetype(1)));
      // A lone surrogate could not be written again in another encoding.
      for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) ++i;
        else if (text[i].isSurrogate()) text[i] = QChar::ReplacementCharacter;
      }
      return text;
    }
    default: return {};
  }
}

// The string at `pos`, moved past it and its terminator.
QString ReadString(QByteArrayView data, qsizetype& pos, uint8_t encoding) {
  const int unit = UnitOf(encoding);
  const qsizetype end = StringEnd(data, pos, unit);
  const QString text = Decode(data.sliced(pos, end - pos), encoding);
  pos = std::min(data.size(), end + unit);
  return text;
}

QByteArray Encode(const QString& text, uint8_t encoding) {
  switch (encoding) {
    case kLatin1: return text.toLatin1();
    case kUtf8: return text.toUtf8();
    default: {
      QByteArray out("\xFF\xFE", 2);
      for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
      }
      return out;
    }
  }
}

bool FitsLatin1(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() != 0 && c.unicode() <= 0xFF; });
}

struct Comment {
  QByteArray language = "eng";
  QString description, text;
  uint8_t encoding = kLatin1;
};

std::optional<Comment> ParseComment(QByteArrayView payload) {
  if (payload.size() < 4) return std::nullopt;
  Comment c;
  c.encoding = uint8_t(payload[0]);
  c.language = payload.sliced(1, 3).toByteArray();
  qsizetype pos = 4;
  c.description = ReadString(payload, pos, c.encoding);
  c.text = ReadString(payload, pos, c.encoding);
  return c;
}

// "(17)", "(17)Eurodance", "17", "(RX)", "(CR)": the name of the code or the refinement.
QString GenreName(const QString& raw) {
  auto named = [&](const QString& digits) {
    // Digits only: toInt also takes a sign and blanks, which would turn "-0" into "Blues".
    const bool allDigits = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
      return c >= u'0' && c <= u'9';
    });
    bool ok = false;
    const int code = allDigits && digits.size() <= 3 ? digits.toInt(&ok) : -1;
    const QString name = ok ? ID3GenreName(code) : QString();
    return name;
  };
  if (raw.startsWith(u"((")) return raw.mid(1);
  if (raw.startsWith(u'(')) {
    const qsizetype close = raw.indexOf(u')');
    if (close > 1) {
      const QString inner = raw.mid(1, close - 1);
      const QString rest = raw.mid(close + 1);
      if (!rest.isEmpty() && !rest.startsWith(u'(')) return rest;
      if (inner == u"RX") return QStringLiteral("Remix");
      if (inner == u"CR") return QStringLiteral("Cover");
      const QString name = named(inner);
      if (!name.isEmpty()) return name;
    }
    return raw;
  }
  const QString name = named(raw);
  return name.isEmpty() ? raw : name;
}

}  // namespace

QByteArray TID3v2Tag::FrameId(Field field, int version) {
  return kFrameIds[int(field)][std::clamp(version, 2, 4) - 2];
}

bool TID3v2Tag::Modified() const { return std::find(changed_.begin(), changed_.end(), true) != changed_.end(); }

void TID3v2Tag::Load(QByteArrayView data) {
  version_ = 0;
  tagSize_ = 0;
  damaged_ = false;
  frames_.clear();
  loaded_.fill(-1);
  changed_.fill(false);
  values_.fill(QString());
  const std::optional<Header> header = ReadHeader(data);
  if (!header) return;
  if (header->total > data.size()) throw qv::EReadError(QStringLiteral("The file ends inside its ID3v2 tag"));
  const int version = header->version;
  QByteArray body = data.sliced(kHeaderSize, header->body).toByteArray();
  // Up to 2.3 unsynchronisation covers the whole tag; in 2.4 it is marked on each frame.
  const bool tagUnsync = header->flags & 0x80;
  if (tagUnsync && version < 4) body = RemoveUnsync(body);
  qsizetype pos = 0;
  if (version >= 3 && (header->flags & 0x40)) {
    // The extended header holds nothing the editor needs: skipped.
    if (body.size() < 4) throw qv::EReadError(QStringLiteral("The ID3v2 tag's extended header is damaged"));
    const uint8_t* p = Bytes(body);
    const int64_t size = version == 3 ? Be32(p) + 4 : (Syncsafe(p) ? SyncsafeValue(p) : -1);
    if (size < 6 || size > body.size()) throw qv::EReadError(QStringLiteral("The ID3v2 tag's extended header is damaged"));
    pos = qsizetype(size);
  }
  const int idLength = version == 2 ? 3 : 4;
  const int frameHeader = version == 2 ? 6 : 10;
  while (pos + frameHeader <= body.size()) {
    const uint8_t* p = Bytes(body) + pos;
    if (p[0] == 0) break;  // padding
    const QByteArrayView id(reinterpret_cast<const char*>(p), idLength);
    const uint8_t* s = p + idLength;
    int64_t size = -1;
    if (version == 2) size = Be24(s);
    else if (version == 3) size = Be32(s);
    else if (Syncsafe(s)) size = SyncsafeValue(s);
    if (!ValidId(id) || size < 0 || size > body.size() - pos - frameHeader) {
      damaged_ = true;
      break;
    }
    Frame frame;
    frame.id = id.toByteArray();
    frame.flags = version == 2 ? 0 : uint16_t(p[8] << 8 | p[9]);
    frame.data = body.sliced(pos + frameHeader, qsizetype(size));
    if (version == 4 && (tagUnsync || (frame.flags & kV4Unsync))) {
      frame.data = RemoveUnsync(frame.data);
      frame.flags &= ~kV4Unsync;
    }
    frames_.push_back(std::move(frame));
    pos += frameHeader + qsizetype(size);
  }
  version_ = version;
  tagSize_ = header->total;
  for (int f = 0; f < kFieldCount; ++f) loaded_[size_t(f)] = findFrame(Field(f));
}

void TID3v2Tag::LoadFromFile(const QString& path) {
  QFile file;
  qv::OpenForReading(file, path);
  const QByteArray head = file.read(kHeaderSize);
  const std::optional<Header> header = ReadHeader(head);
  if (!header) {
    Load(head.first(0));
    return;
  }
  if (header->total > file.size()) throw qv::EReadError(QStringLiteral("The file ends inside its ID3v2 tag"));
  file.seek(0);
  const QByteArray tag = file.read(header->total);
  if (tag.size() != header->total) throw qv::EReadError(QStringLiteral("Stream read error"));
  Load(tag);
}

std::array<const char*, 2> TID3v2Tag::fieldIds(Field field) const {
  // Writers mix the two year frames of 2.3 and 2.4.
  const char* other = nullptr;
  if (field == Field::Year && version_ == 3) other = "TDRC";
  if (field == Field::Year && version_ == 4) other = "TYER";
  return {kFrameIds[int(field)][std::clamp(version_, 2, 4) - 2], other};
}

bool TID3v2Tag::isFieldFrame(Field field, const Frame& frame) const {
  const auto ids = fieldIds(field);
  if (frame.id != ids[0] && (!ids[1] || frame.id != ids[1])) return false;
  if (field != Field::Comment) return true;
  // The comment is the one without a description; the others belong to other programs
  // (players' loudness figures and the like) and are kept as they are.
  const auto payload = Payload(frame.data, frame.flags, version_);
  const auto comment = payload ? ParseComment(*payload) : std::nullopt;
  return comment && comment->description.isEmpty();
}

int TID3v2Tag::findFrame(Field field) const {
  for (const char* id : fieldIds(field))
    for (size_t i = 0; id && i < frames_.size(); ++i)
      if (frames_[i].id == id && isFieldFrame(field, frames_[i])) return int(i);
  return -1;
}

QString TID3v2Tag::frameText(const Frame& frame) const {
  const auto payload = Payload(frame.data, frame.flags, version_);
  if (!payload || payload->isEmpty()) return {};
  if (frame.id.startsWith("COM")) {
    const auto comment = ParseComment(*payload);
    return comment ? comment->text : QString();
  }
  qsizetype pos = 1;
  return ReadString(*payload, pos, uint8_t(payload->at(0)));
}

QString TID3v2Tag::Text(Field field) const {
  const int f = int(field);
  if (changed_[size_t(f)]) return values_[size_t(f)];
  const int index = loaded_[size_t(f)];
  if (index < 0) return {};
  const QString text = frameText(frames_[size_t(index)]);
  return field == Field::Genre ? GenreName(text) : text;
}

void TID3v2Tag::SetText(Field field, const QString& value) {
  if (value == Text(field)) return;
  values_[size_t(field)] = value;
  changed_[size_t(field)] = true;
}

int TID3v2Tag::writeVersion() const { return version_ == 3 || version_ == 4 ? version_ : kNewVersion; }

TID3v2Tag::Frame TID3v2Tag::makeFrame(Field field, const QString& value, int version, const Frame* old) const {
  Frame frame;
  frame.id = FrameId(field, version);
  QString text = value;
  if (field == Field::Genre) {
    // A listed name is stored as its code, as the ID3v1 genres are.
    const qsizetype code = ID3GenreList().indexOf(value);
    if (code >= 0) text = version == 3 ? QStringLiteral("(%1)").arg(code) : QString::number(code);
    // A name of the user's own that opens with "(" would read back as a code reference
    // and its refinement: the tag format escapes that "(" by doubling it.
    else if (text.startsWith(u'(')) text.prepend(u'(');
  }
  Comment comment;
  if (field == Field::Comment && old) {
    const auto payload = Payload(old->data, old->flags, version_);
    if (auto parsed = payload ? ParseComment(*payload) : std::nullopt) comment = *parsed;
  }
  const bool latin1 = FitsLatin1(text) && FitsLatin1(comment.description);
  const uint8_t encoding = latin1 ? kLatin1 : version == 4 ? kUtf8 : kUtf16Bom;
  frame.data.append(char(encoding));
  if (field == Field::Comment) {
    // The description and the language of the comment that was there stay.
    if (comment.language.size() != 3 || !ValidId(comment.language.toUpper())) comment.language = "eng";
    frame.data.append(comment.language);
    frame.data.append(Encode(comment.description, encoding));
    frame.data.append(QByteArray(UnitOf(encoding), '\0'));
  }
  frame.data.append(Encode(text, encoding));
  return frame;
}

QByteArray TID3v2Tag::Render(int64_t minSize) const {
  const int version = writeVersion();
  const bool altered = Modified() || version != version_;
  auto known = [&](const QByteArray& id) {
    for (const auto& ids : kFrameIds)
      for (const char* name : ids)
        if (id == name) return true;
    return false;
  };
  QByteArray body;
  auto append = [&](const Frame& frame) {
    body.append(frame.id);
    if (version == 3) PutBe32(body, frame.data.size());
    else PutSyncsafe(body, frame.data.size());
    body.append(char(frame.flags >> 8));
    body.append(char(frame.flags & 0xFF));
    body.append(frame.data);
    if (body.size() > kMaxBody) throw qv::EFileError(QStringLiteral("The ID3v2 tag would be too large"));
  };
  std::array<bool, kFieldCount> placed{};
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Frame& frame = frames_[i];
    // A changed field takes the place of its first frame; any further frame of the
    // field (text frames are one of a kind) goes, or it would show again.
    int f = -1;
    for (int g = 0; g < kFieldCount && f < 0; ++g)
      if (changed_[size_t(g)] && isFieldFrame(Field(g), frame)) f = g;
    if (f >= 0) {
      if (!placed[size_t(f)] && !values_[size_t(f)].isEmpty())
        append(makeFrame(Field(f), values_[size_t(f)], version, &frame));
      placed[size_t(f)] = true;
      continue;
    }
    if (version_ == 2) {
      // 2.2 frames go over into 2.3 where their content is the same: the editor's own.
      int mapped = -1;
      for (int g = 0; g < kFieldCount; ++g)
        if (frame.id == kFrameIds[g][0]) mapped = g;
      if (mapped < 0) continue;
      Frame copy = frame;
      copy.id = FrameId(Field(mapped), version);
      append(copy);
      continue;
    }
    if (altered && !known(frame.id) && DiscardWhenAltered(frame.flags, version_)) continue;
    append(frame);
  }
  for (int f = 0; f < kFieldCount; ++f)
    if (changed_[size_t(f)] && !placed[size_t(f)] && !values_[size_t(f)].isEmpty())
      append(makeFrame(Field(f), values_[size_t(f)], version, nullptr));
  if (body.isEmpty() && minSize <= kHeaderSize) return {};
  const int64_t size = std::max<int64_t>(kHeaderSize + body.size(), minSize) - kHeaderSize;
  if (size > kMaxBody) throw qv::EFileError(QStringLiteral("The ID3v2 tag would be too large"));
  QByteArray tag("ID3");
  tag.append(char(version));
  tag.append('\0');  // revision
  tag.append('\0');  // flags: no unsynchronisation, extended header or footer
  PutSyncsafe(tag, size);
  tag.append(body);
  tag.append(QByteArray(qsizetype(size) - body.size(), '\0'));
  return tag;
}

void TID3v2Tag::SaveToFile(const QString& path) {
  auto openError = [&](const QString& reason) {
    return qv::EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
  };
  QFile file;
  qv::OpenForReading(file, path);
  if (!QFileInfo(path).isWritable()) throw openError(QStringLiteral("The file is read-only."));
  // The tag is taken from the file as it is now, not as it was when it was read.
  const std::optional<Header> header = ReadHeader(file.read(kHeaderSize));
  const int64_t old = header ? header->total : 0;
  if (old > file.size()) throw qv::EReadError(QStringLiteral("The file ends inside its ID3v2 tag"));
  QByteArray tag = Render();
  if (tag.isEmpty() && old == 0) return;
  if (old >= kHeaderSize && tag.size() <= old) {
    tag = Render(old);
    file.close();
    QFile inPlace(path);
    if (!inPlace.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) throw openError(inPlace.errorString());
    if (inPlace.write(tag) != tag.size() || !inPlace.flush())
      throw qv::EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, inPlace.errorString()));
  } else {
    tag = Render(tag.size() + kPadding);
    qv::TSaveFile out;
    if (!out.Open(path)) throw openError(out.ErrorString());
    bool readOk = file.seek(old);
    bool ok = readOk && out.Write(tag);
    while (ok && !file.atEnd()) {
      const QByteArray chunk = file.read(1 << 16);
      readOk = !chunk.isEmpty();
      ok = readOk && out.Write(chunk);
    }
    if (!ok || !out.Commit()) {
      const QString reason = readOk ? out.ErrorString() : file.errorString();
      out.Cancel();
      throw qv::EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason));
    }
  }
  LoadFromFile(path);
}
