#include "app/media/playlistfile.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>
#include <optional>

#include "platform/paths/savefile.h"
#include "platform/text/cp1252.h"

uint16_t ConvertOldItemFlags(uint16_t state) {
  // Stored bit -> display bit: focused, selected, cut, expanded, bold, italic, underlined, strike-out.
  static constexpr int map[][2] = {{1, 0}, {2, 1}, {3, 2}, {7, 3}, {5, 4}, {6, 5}, {4, 6}, {8, 7}};
  uint16_t flags = 0;
  for (const auto& m : map)
    if (state & (1u << m[0])) flags |= uint16_t(1u << m[1]);
  return flags;
}

namespace qv::playlist {

namespace {

constexpr int32_t kMarker = -10;
constexpr int kBlockSize = 60;
constexpr int kStyleBlockSize = 36;

// The text of valid UTF-8 bytes (a leading byte-order mark kept as a character);
// nothing for any other bytes.
std::optional<QString> decodeUtf8(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

bool isAscii(QByteArrayView bytes) {
  for (char c : bytes)
    if (uchar(c) >= 0x80) return false;
  return true;
}

// ---- writing -------------------------------------------------------------------------

class Writer {
 public:
  void int32(int32_t v) {
    const uint32_t u = uint32_t(v);
    const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    out.append(b, 4);
  }
  void byte(uint8_t v) { out.append(char(v)); }
  void text(const QString& s) {
    const QByteArray bytes = EncodeText(s);
    int32(int32_t(bytes.size()));
    out.append(bytes);
  }
  void record(const TPlaylistItem& item, uint16_t state, const std::vector<TPlaylistItem>* children,
              const std::vector<bool>* selected) {
    int32(kMarker);
    text(item.Text);
    char block[kBlockSize] = {};
    auto put32 = [&block](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) block[at + i] = char(v >> (8 * i));
    };
    block[0] = char(state & 0xFF);
    block[1] = char(state >> 8);
    put32(4, uint32_t(item.ImageIndex));
    put32(8, uint32_t(item.StateImageIndex));
    put32(12, item.ForceButtons ? 0xFFFFFFFFu : 0u);
    put32(16, item.Color);
    put32(20, item.RowBkColor);
    put32(24, item.BkColor);
    block[28] = item.ParentColors;
    block[29] = item.ParentStyle;
    block[30] = item.CheckBoxEnabled;
    block[31] = char(item.CheckBoxState);
    block[32] = item.ShowCheckBox;
    block[33] = char(item.CheckBoxType);
    put32(36, uint32_t(item.ImageIndex2));
    put32(40, uint32_t(item.StateImageIndex2));
    block[44] = item.Enabled;
    block[45] = item.Hidden;
    block[46] = item.UseBkColor;
    block[47] = item.Multiline;
    block[48] = item.OwnerHeight;
    put32(52, uint32_t(item.Height));
    block[56] = item.SuppressLines;
    block[57] = item.IsHTML;
    out.append(block, kBlockSize);
    byte(item.UseBkColor);
    int32(-1);
    text(item.Hint);
    int32(int32_t(item.ColumnText.size()));
    for (const QString& column : item.ColumnText) text(column);
    byte(0);  // no styles
    if (!children) {
      int32(0);
      return;
    }
    int32(int32_t(children->size()));
    for (size_t i = 0; i < children->size(); ++i) {
      const TPlaylistItem& child = (*children)[i];
      uint16_t childState = child.State & ~(TPlaylistItem::kStateFocused | TPlaylistItem::kStateSelected);
      if (i < selected->size() && (*selected)[i]) childState |= TPlaylistItem::kStateSelected;
      record(child, childState, nullptr, nullptr);
    }
  }
  QByteArray out;
};

// ---- reading -------------------------------------------------------------------------

class Reader {
 public:
  explicit Reader(QByteArrayView data) : data_(data) {}

  qsizetype left() const { return data_.size() - pos_; }
  [[noreturn]] void fail(const QString& what) const {
    throw EPlaylistError(QStringLiteral("The playlist file is damaged: %1 at byte %2.").arg(what).arg(pos_));
  }
  void need(qsizetype n, const char* what) const {
    if (n > left()) fail(QStringLiteral("the file ends inside %1").arg(QLatin1String(what)));
  }
  int32_t int32(const char* what) {
    need(4, what);
    uint32_t v;
    std::memcpy(&v, data_.data() + pos_, 4);
    pos_ += 4;
    return int32_t(qFromLittleEndian(v));
  }
  uint8_t byte(const char* what) {
    need(1, what);
    return uint8_t(data_[pos_++]);
  }
  QByteArrayView bytes(qsizetype n, const char* what) {
    need(n, what);
    const QByteArrayView v = data_.sliced(pos_, n);
    pos_ += n;
    return v;
  }
  // A text whose length the file must hold: a negative length or one past the end is refused.
  QString text(int32_t length, const char* what) {
    if (length < 0) fail(QStringLiteral("a negative length of %1").arg(QLatin1String(what)));
    return DecodeText(bytes(length, what));
  }
  // A string field that tolerates a negative length: the text stays as it was and reading
  // goes on with the next field.
  void stringField(QString& into, const char* what) {
    const int32_t length = int32(what);
    if (length < 0) return;
    into = DecodeText(bytes(length, what));
  }
  // A count of things of at least `minBytes` each, none of which may lie past the end.
  int32_t count(int32_t n, qsizetype minBytes, const char* what) {
    if (n > 0 && qsizetype(n) > left() / minBytes) fail(QStringLiteral("a count of %1 larger than the file").arg(QLatin1String(what)));
    return n;
  }

  void record(TPlaylistItem& item, std::vector<TPlaylistItem>* children);

 private:
  void block(TPlaylistItem& item, int32_t marker);
  void styles(int32_t marker);

  QByteArrayView data_;
  qsizetype pos_ = 0;
  bool blockUseBkColor_ = true;
};

int32_t get32(const uchar* b, int at) { return int32_t(qFromLittleEndian<uint32_t>(b + at)); }

void Reader::block(TPlaylistItem& item, int32_t marker) {
  int size = 0;
  if (marker == -3) size = 32;
  else if (marker >= -6 && marker <= -4) size = 44;
  else if (marker >= -9 && marker <= -7) size = 52;
  else if (marker == -10) size = kBlockSize;
  if (size == 0) return;
  const auto* b = reinterpret_cast<const uchar*>(bytes(size, "an item block").data());
  item.State = uint16_t(b[0] | (b[1] << 8));
  item.ImageIndex = get32(b, 4);
  item.StateImageIndex = get32(b, 8);
  item.ForceButtons = get32(b, 12) != 0;
  item.Color = uint32_t(get32(b, 16));
  // The current layout adds RowBkColor at 20; every later field moves by four.
  const int shift = marker == -10 ? 4 : 0;
  if (marker == -10) item.RowBkColor = uint32_t(get32(b, 20));
  item.BkColor = uint32_t(get32(b, 20 + shift));
  item.ParentColors = b[24 + shift];
  item.ParentStyle = b[25 + shift];
  item.CheckBoxEnabled = b[26 + shift];
  item.CheckBoxState = b[27 + shift];
  item.ShowCheckBox = b[28 + shift];
  item.CheckBoxType = b[29 + shift];
  if (size < 44) return;
  item.ImageIndex2 = get32(b, 32 + shift);
  item.StateImageIndex2 = get32(b, 36 + shift);
  item.Enabled = b[40 + shift];
  if (marker != -4) item.Hidden = b[41 + shift];
  if (size < 52) return;
  if (marker == -10) {
    blockUseBkColor_ = b[46];
    item.Multiline = b[47];
    item.OwnerHeight = b[48];
    item.Height = get32(b, 52);
    item.SuppressLines = b[56];
    item.IsHTML = b[57];
  } else {
    item.Multiline = b[42];
    item.OwnerHeight = b[43];
    item.Height = get32(b, 44);
    item.SuppressLines = b[48];
    item.IsHTML = b[49];
  }
}

void Reader::styles(int32_t marker) {
  const uint8_t flag = marker == -1 ? 0 : byte("the style flag");
  // Styles stored by a handler of their own belong to a list this one is not; the format
  // knows no other flag.
  if (flag != 0) fail(QStringLiteral("a style flag of %1").arg(flag));
  QString ignored;
  (void)bytes(kStyleBlockSize, "a style");
  stringField(ignored, "a style's font name");
  const int32_t more = count(int32("a style count"), kStyleBlockSize + 4, "styles");
  for (int32_t i = 0; i < more; ++i) {
    (void)bytes(kStyleBlockSize, "a style");
    stringField(ignored, "a style's font name");
  }
}

void Reader::record(TPlaylistItem& item, std::vector<TPlaylistItem>* children) {
  int32_t marker = int32("a record");
  int32_t textLength = marker;
  if (marker < 0) textLength = int32("an item text length");
  else marker = 0;
  item.Text = text(textLength, "an item text");
  block(item, marker);
  if (marker <= -6 && marker >= -10) {
    item.UseBkColor = byte("an item record");
    // The current block's own byte wins over the one after it.
    if (marker == -10) item.UseBkColor = blockUseBkColor_;
  }
  item.State &= uint16_t(~(TPlaylistItem::kStateFocused | TPlaylistItem::kStateSelected));
  int32_t columns = int32("a column count");
  if (columns == -1) {
    stringField(item.Hint, "the hint");
    columns = int32("a column count");
  }
  count(columns, 4, "column texts");
  for (int32_t i = 0; i < columns; ++i) item.ColumnText.append(text(int32("a column text length"), "a column text"));
  if (marker < 0 && byte("the style switch") != 0) styles(marker);
  // The smallest record is an unmarked one: text length, column count, child count.
  const int32_t childCount = count(int32("a child count"), 12, "child records");
  if (childCount <= 0) return;
  if (!children) fail(QStringLiteral("a track with child records"));
  children->reserve(size_t(childCount));
  for (int32_t i = 0; i < childCount; ++i) {
    TPlaylistItem child;
    record(child, nullptr);
    children->push_back(std::move(child));
  }
}

}  // namespace

QByteArray EncodeText(const QString& text) { return qv::text::encodeLegacyText(text); }

QString DecodeText(QByteArrayView bytes) {
  if (isAscii(bytes)) return QString::fromLatin1(bytes);
  // The writer (the legacy text rule) puts one byte order mark before a text that itself
  // begins with U+FEFF, so of two or more leading marks the first is the writer's. A lone
  // mark before other text is the text's own first character: files written before the
  // writer added its mark hold a text that begins with U+FEFF so.
  constexpr QByteArrayView kMark("\xEF\xBB\xBF");
  QByteArrayView utf8 = bytes;
  if (utf8.startsWith(kMark) && utf8.sliced(kMark.size()).startsWith(kMark)) utf8 = utf8.sliced(kMark.size());
  if (std::optional<QString> text = decodeUtf8(utf8)) return *text;
  return qv::text::fromCp1252(bytes);
}

QByteArray WriteItems(const std::vector<TPlaylistItem>& tracks, const std::vector<bool>& selected) {
  Writer w;
  TPlaylistItem root;
  w.record(root, TPlaylistItem::kStateExpanded, &tracks, &selected);
  return w.out;
}

std::vector<TPlaylistItem> ReadItems(QByteArrayView data) {
  Reader r(data);
  TPlaylistItem root;
  std::vector<TPlaylistItem> tracks;
  r.record(root, &tracks);
  return tracks;
}

void SaveItemsToFile(const QString& fileName, const std::vector<TPlaylistItem>& tracks, const std::vector<bool>& selected) {
  const QByteArray bytes = WriteItems(tracks, selected);
  // Through a temporary file: a failed write (a full disk) leaves the old file whole.
  QString error;
  if (!qv::SaveWholeFile(fileName, bytes, &error))
    throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, error));
}

std::vector<TPlaylistItem> LoadItemsFromFile(const QString& fileName) {
  QFile file;
  OpenForReading(file, fileName);
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
  return ReadItems(bytes);
}

}  // namespace qv::playlist
