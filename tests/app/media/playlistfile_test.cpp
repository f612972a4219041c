#include "app/media/playlistfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

using namespace qv::playlist;

namespace {

// Builds record bytes by hand, field by field, as another writer of the format would.
struct Bytes {
  QByteArray b;
  Bytes& i32(int32_t v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
    return *this;
  }
  Bytes& u8(uint8_t v) {
    b.append(char(v));
    return *this;
  }
  Bytes& str(const QByteArray& s) {
    i32(int32_t(s.size()));
    b.append(s);
    return *this;
  }
  Bytes& raw(const QByteArray& s) {
    b.append(s);
    return *this;
  }
  Bytes& zeros(int n) {
    b.append(QByteArray(n, '\0'));
    return *this;
  }
};

TPlaylistItem track(const QString& caption, const QStringList& columns) {
  TPlaylistItem item;
  item.Text = caption;
  item.ColumnText = columns;
  return item;
}

const QStringList kColumns = {"3:45.500", "[notag]", "/music/a.mp3", "225500", "0", ""};

// The current 60-byte block of a new item with the given state word.
QByteArray newItemBlock(uint8_t state) {
  QByteArray block(60, '\0');
  block[0] = char(state);
  for (int at : {4, 8, 36, 40}) qToLittleEndian<int32_t>(-1, block.data() + at);  // no images
  for (int at : {28, 29, 30, 44, 46, 48}) block[at] = 1;  // parent colours and style, check box enabled, ...
  return block;
}

// The root record of the current version, with `children` child records to follow.
Bytes rootRecord(int32_t children) {
  Bytes r;
  r.i32(-10).str("").raw(newItemBlock(0x80)).u8(1).i32(-1).str("").i32(0).u8(0).i32(children);
  return r;
}

TEST(PlaylistFile, EmptyListIsOneRootRecordOf86Bytes) {
  const QByteArray bytes = WriteItems({});
  ASSERT_EQ(bytes.size(), 86);
  EXPECT_EQ(bytes, rootRecord(0).b);
  EXPECT_TRUE(ReadItems(bytes).empty());
}

TEST(PlaylistFile, TrackRecordGoldenBytes) {
  TPlaylistItem item = track("1. a", kColumns);
  item.ImageIndex = 3;
  item.ShowCheckBox = true;
  item.CheckBoxState = 1;
  const QByteArray bytes = WriteItems({item}, {true});
  int columnBytes = 0;
  for (const QString& c : kColumns) columnBytes += int(c.size());
  ASSERT_EQ(bytes.size(), 86 + 110 + 4 + columnBytes);

  Bytes expected = rootRecord(1);
  QByteArray block = newItemBlock(0x04);  // selected when written
  qToLittleEndian<int32_t>(3, block.data() + 4);
  block[31] = 1;
  block[32] = 1;
  expected.i32(-10).str("1. a").raw(block).u8(1).i32(-1).str("").i32(6);
  for (const QString& c : kColumns) expected.str(c.toLatin1());
  expected.u8(0).i32(0);
  EXPECT_EQ(bytes.toHex(), expected.b.toHex());
}

TEST(PlaylistFile, TwoTracksRoundTripWithoutSelection) {
  std::vector<TPlaylistItem> items = {track("1. a", kColumns), track("2. b", {"0:01.000", "Art", "/b.mp3", "1000", "1", "/w/b.mp3"})};
  items[0].ImageIndex = 0;
  items[1].ImageIndex = 3;
  items[1].ShowCheckBox = true;
  items[1].CheckBoxState = 1;
  items[1].CheckBoxEnabled = false;
  const std::vector<TPlaylistItem> back = ReadItems(WriteItems(items, {false, true}));
  ASSERT_EQ(back.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back[i].Text, items[i].Text);
    EXPECT_EQ(back[i].ColumnText, items[i].ColumnText);
    EXPECT_EQ(back[i].ImageIndex, items[i].ImageIndex);
    EXPECT_EQ(back[i].ShowCheckBox, items[i].ShowCheckBox);
    EXPECT_EQ(back[i].CheckBoxState, items[i].CheckBoxState);
    EXPECT_EQ(back[i].CheckBoxEnabled, items[i].CheckBoxEnabled);
    EXPECT_EQ(back[i].State & (TPlaylistItem::kStateSelected | TPlaylistItem::kStateFocused), 0);
  }
}

// Texts that Windows-1252 holds are stored in it; any other text is stored as UTF-8,
// and every one reads back as it was written.
TEST(PlaylistFile, TextEncodingRule) {
  struct Case {
    QString text;
    QByteArray stored;
  } cases[] = {
      {"Plain.mp3", "Plain.mp3"},
      {QString::fromUtf8("Caf\u00e9 \u20ac"), QByteArray("Caf\xe9 \x80")},
      {QString::fromUtf8("\u65e5\u672c \u2713"), QString::fromUtf8("\u65e5\u672c \u2713").toUtf8()},
      // In Windows-1252 these bytes would read back as UTF-8 "é": stored as UTF-8 instead.
      {QString::fromUtf8("\u00c3\u00a9"), QByteArray("\xc3\x83\xc2\xa9")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeText(c.text).toHex(), c.stored.toHex()) << c.text.toStdString();
    const auto back = ReadItems(WriteItems({track(c.text, {c.text})}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Text, c.text);
    EXPECT_EQ(back[0].ColumnText.value(0), c.text);
  }
  // Files written on Windows hold Windows-1252.
  EXPECT_EQ(DecodeText("M\xfcller"), QString::fromUtf8("M\u00fcller"));
}

// Whatever a caption or path holds, a save and a load give it back as it was, however
// often the playlist goes to disk; a second save writes the same bytes as the first. A
// text that begins with U+FEFF once gained one U+FEFF at every round.
TEST(PlaylistFile, EveryTextSurvivesRepeatedSavesAndLoads) {
  const QString mark(QChar(0xFEFF));
  const QString texts[] = {
      mark,
      mark + "Title",
      mark + mark,
      mark + mark + "Title",
      "Title" + mark,
      "Plain.mp3",
      QString::fromUtf8("Caf\u00e9 \u20ac \u201cquoted\u201d"),
      QString::fromUtf8("\u00ef\u00bb\u00bfTitle"),  // the mark's bytes read as Windows-1252
      QString::fromUtf8("\u65e5\u672c\u8a9e/\u041c\u0443\u0437\u044b\u043a\u0430.mp3"),
      mark + QString::fromUtf8("\u041c\u0443\u0437\u044b\u043a\u0430"),
      "",
  };
  const QString file = qv::test::tempDir() + "/texts.ksv";
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toUtf8().toHex().toStdString());
    std::vector<TPlaylistItem> items = {track(text, {text, "[notag]", "/m/" + text, "1000", "0", text})};
    QByteArray firstSave;
    for (int round = 0; round < 3; ++round) {
      SaveItemsToFile(file, items);
      if (round == 0) firstSave = qv::test::ReadAll(file);
      else EXPECT_EQ(qv::test::ReadAll(file).toHex().toStdString(), firstSave.toHex().toStdString());
      items = LoadItemsFromFile(file);
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0].Text, text);
      EXPECT_EQ(items[0].ColumnText, (QStringList{text, "[notag]", "/m/" + text, "1000", "0", text}));
    }
  }
}

// Files written before keep the texts they meant: Windows-1252 from the Windows program,
// a lone mark before a text that begins with U+FEFF from versions that wrote no mark of
// their own, and the doubled mark of versions that did.
TEST(PlaylistFile, OlderFilesReadAsTheirWritersMeantThem) {
  const QString mark(QChar(0xFEFF));
  const struct {
    QByteArray stored;
    QString text;
  } cases[] = {
      {"M\xfcller \x80", QString::fromUtf8("M\u00fcller \u20ac")},
      {"\xef\xbb\xbfTitle", mark + "Title"},
      {"\xef\xbb\xbf", mark},
      {"\xef\xbb\xbf\xef\xbb\xbfTitle", mark + "Title"},
      {"\xef\xbb\xbf\xef\xbb\xbf", mark},
      {"\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbf", mark + mark},
      {"Caf\xc3\xa9", QString::fromUtf8("Caf\u00e9")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toHex().toStdString());
    EXPECT_EQ(DecodeText(c.stored), c.text);
    Bytes file = rootRecord(1);
    file.i32(-10).str(c.stored).raw(newItemBlock(0)).u8(1).i32(-1).str("").i32(1).str(c.stored).u8(0).i32(0);
    const std::vector<TPlaylistItem> items = ReadItems(file.b);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Text, c.text);
    EXPECT_EQ(items[0].ColumnText, QStringList{c.text});
  }
}

// One track record of each version the reader accepts, wrapped in an unmarked root.
QByteArray inRoot(const QByteArray& record) { return Bytes().i32(0).i32(0).i32(1).raw(record).b; }

QByteArray blockA() {
  QByteArray b(32, '\0');
  b[0] = char(0x86);  // focused, selected, expanded
  qToLittleEndian<int32_t>(5, b.data() + 4);
  qToLittleEndian<int32_t>(6, b.data() + 8);
  qToLittleEndian<int32_t>(7, b.data() + 12);  // any non-zero ForceButtons is true
  qToLittleEndian<uint32_t>(0x112233, b.data() + 16);
  qToLittleEndian<uint32_t>(0x445566, b.data() + 20);
  b[24] = 0;
  b[25] = 0;
  b[26] = 0;
  b[27] = 2;
  b[28] = 1;
  b[29] = 1;
  b[30] = char(0xAA);  // reserved bytes are ignored
  return b;
}

TEST(PlaylistFile, EveryRecordVersionReadsIntoTheRightFields) {
  const QByteArray a = blockA();
  QByteArray b = a + QByteArray(12, '\0');
  qToLittleEndian<int32_t>(8, b.data() + 32);
  qToLittleEndian<int32_t>(9, b.data() + 36);
  b[40] = 0;
  b[41] = 1;  // Hidden in layout C, reserved in B
  QByteArray d = b + QByteArray(8, '\0');
  d[42] = 1;
  d[43] = 0;
  qToLittleEndian<int32_t>(17, d.data() + 44);
  d[48] = 1;
  d[49] = 1;

  struct Expect {
    bool block, bKeys, hidden, dKeys;
    bool useBk;
  };
  struct Case {
    const char* name;
    QByteArray record;
    Expect e;
  };
  auto tail = [](bool styles) {
    Bytes t;
    t.i32(-1).str("hint").i32(2).str("c0").str("c1");
    if (styles) t.u8(0);
    t.i32(0);
    return t.b;
  };
  const Case cases[] = {
      {"unmarked", Bytes().str("T").raw(tail(false)).b, {false, false, false, false, true}},
      {"-1", Bytes().i32(-1).str("T").raw(tail(true)).b, {false, false, false, false, true}},
      {"-2", Bytes().i32(-2).str("T").raw(tail(true)).b, {false, false, false, false, true}},
      {"-3", Bytes().i32(-3).str("T").raw(a).raw(tail(true)).b, {true, false, false, false, true}},
      {"-4", Bytes().i32(-4).str("T").raw(b).raw(tail(true)).b, {true, true, false, false, true}},
      {"-5", Bytes().i32(-5).str("T").raw(b).raw(tail(true)).b, {true, true, true, false, true}},
      {"-6", Bytes().i32(-6).str("T").raw(b).u8(0).raw(tail(true)).b, {true, true, true, false, false}},
      {"-7", Bytes().i32(-7).str("T").raw(d).u8(0).raw(tail(true)).b, {true, true, true, true, false}},
      {"-9", Bytes().i32(-9).str("T").raw(d).u8(1).raw(tail(true)).b, {true, true, true, true, true}},
      {"-11", Bytes().i32(-11).str("T").raw(tail(true)).b, {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto items = ReadItems(inRoot(c.record));
    ASSERT_EQ(items.size(), 1u);
    const TPlaylistItem& it = items[0];
    const TPlaylistItem def;
    EXPECT_EQ(it.Text, "T");
    EXPECT_EQ(it.Hint, "hint");
    EXPECT_EQ(it.ColumnText, QStringList({"c0", "c1"}));
    EXPECT_EQ(it.State, c.e.block ? 0x80 : 0);  // focus and selection never load
    EXPECT_EQ(it.ImageIndex, c.e.block ? 5 : def.ImageIndex);
    EXPECT_EQ(it.StateImageIndex, c.e.block ? 6 : def.StateImageIndex);
    EXPECT_EQ(it.ForceButtons, c.e.block);
    EXPECT_EQ(it.Color, c.e.block ? 0x112233u : 0u);
    EXPECT_EQ(it.BkColor, c.e.block ? 0x445566u : 0u);
    EXPECT_EQ(it.RowBkColor, 0u);
    EXPECT_EQ(it.ParentColors, !c.e.block);
    EXPECT_EQ(it.CheckBoxEnabled, !c.e.block);
    EXPECT_EQ(it.CheckBoxState, c.e.block ? 2 : 0);
    EXPECT_EQ(it.ShowCheckBox, c.e.block);
    EXPECT_EQ(it.CheckBoxType, c.e.block ? 1 : 0);
    EXPECT_EQ(it.ImageIndex2, c.e.bKeys ? 8 : -1);
    EXPECT_EQ(it.StateImageIndex2, c.e.bKeys ? 9 : -1);
    EXPECT_EQ(it.Enabled, !c.e.bKeys);
    EXPECT_EQ(it.Hidden, c.e.hidden);
    EXPECT_EQ(it.Multiline, c.e.dKeys);
    EXPECT_EQ(it.OwnerHeight, !c.e.dKeys);
    EXPECT_EQ(it.Height, c.e.dKeys ? 17 : 0);
    EXPECT_EQ(it.SuppressLines, c.e.dKeys);
    EXPECT_EQ(it.IsHTML, c.e.dKeys);
    EXPECT_EQ(it.UseBkColor, c.e.useBk);
  }
}

TEST(PlaylistFile, CurrentVersionFieldsAndItsOwnUseBkColor) {
  TPlaylistItem item = track("x", {"a"});
  item.RowBkColor = 0xABCDEF;
  item.BkColor = 0x123456;
  item.ImageIndex2 = 4;
  item.Hidden = true;
  item.Height = 21;
  item.IsHTML = true;
  item.ForceButtons = true;
  QByteArray bytes = WriteItems({item});
  // The byte after the block disagrees: the block's own value wins.
  const qsizetype trackBlock = 86 + 4 + 4 + 1;
  bytes[trackBlock + 60] = 0;
  const auto back = ReadItems(bytes);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].RowBkColor, 0xABCDEFu);
  EXPECT_EQ(back[0].BkColor, 0x123456u);
  EXPECT_EQ(back[0].ImageIndex2, 4);
  EXPECT_TRUE(back[0].Hidden);
  EXPECT_EQ(back[0].Height, 21);
  EXPECT_TRUE(back[0].IsHTML);
  EXPECT_TRUE(back[0].ForceButtons);
  EXPECT_TRUE(back[0].UseBkColor);
}

TEST(PlaylistFile, ToleratedOddities) {
  // A hint whose length reads -5 stays empty and the next four bytes are the column count.
  auto items = ReadItems(inRoot(Bytes().i32(-1).str("T").i32(-1).i32(-5).i32(1).str("c").u8(0).i32(0).b));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Hint, "");
  EXPECT_EQ(items[0].ColumnText, QStringList({"c"}));
  // Column and child counts of zero or less read none.
  items = ReadItems(inRoot(Bytes().i32(-1).str("T").i32(-7).u8(0).i32(-2).b));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].ColumnText.isEmpty());
  // Styles stored as values are stepped over.
  items = ReadItems(inRoot(Bytes().i32(-2).str("T").i32(0).u8(1).u8(0).zeros(36).str("Arial").i32(1).zeros(36).str("").i32(0).b));
  ASSERT_EQ(items.size(), 1u);
  // Four column texts (another program's file) load as four.
  items = ReadItems(inRoot(Bytes().str("T").i32(4).str("a").str("b").str("c").str("d").i32(0).b));
  EXPECT_EQ(items[0].ColumnText.size(), 4);
  // Bytes after the root record are not read.
  EXPECT_EQ(ReadItems(WriteItems({track("a", {})}) + "trailing").size(), 1u);
}

TEST(PlaylistFile, DamagedFilesAreRefused) {
  const QByteArray good = WriteItems({track("1. a", kColumns), track("2. b", kColumns)});
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty file", {}},
      {"negative text length", inRoot(Bytes().i32(-10).i32(-4).b)},
      {"text past the end", inRoot(Bytes().i32(1000).raw("abc").b)},
      {"negative column length", inRoot(Bytes().str("T").i32(1).i32(-3).i32(0).b)},
      {"column count past the end", inRoot(Bytes().str("T").i32(100000).str("a").i32(0).b)},
      {"child count past the end", Bytes().str("").i32(0).i32(0x7fffffff).b},
      {"style flag of a handler", inRoot(Bytes().i32(-2).str("T").i32(0).u8(1).u8(1).zeros(64).i32(0).b)},
      {"style flag never written", inRoot(Bytes().i32(-2).str("T").i32(0).u8(1).u8(7).zeros(64).i32(0).b)},
      {"child records below a track", inRoot(Bytes().str("T").i32(0).i32(1).str("U").i32(0).i32(0).b)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ReadItems(c.bytes), EPlaylistError);
  }
  // Every cut of a good file short of its end is refused.
  for (qsizetype n = 0; n < good.size(); ++n) EXPECT_THROW(ReadItems(good.left(n)), EPlaylistError) << n;
  try {
    ReadItems(good.left(100));
  } catch (const EPlaylistError& e) {
    EXPECT_TRUE(e.message().startsWith("The playlist file is damaged: ")) << e.message().toStdString();
  }
}

TEST(PlaylistFile, FilesAreReplacedWholeOrNotAtAll) {
  const QString dir = qv::test::tempDir();
  const QString path = dir + "list.ksv";
  const std::vector<TPlaylistItem> items = {track("1. a", kColumns)};
  SaveItemsToFile(path, items);
  EXPECT_EQ(LoadItemsFromFile(path).size(), 1u);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({"list.ksv"}));  // no temporary left
  // A folder in the way: the save fails with its cause.
  QDir().mkpath(dir + "taken.ksv");
  EXPECT_THROW(SaveItemsToFile(dir + "taken.ksv", items), qv::EFileError);
  EXPECT_THROW(LoadItemsFromFile(dir + "missing.ksv"), qv::EFOpenError);
}

TEST(PlaylistFile, DisplayFlagsFromTheStateWord) {
  EXPECT_EQ(ConvertOldItemFlags(0x0080), 1 << 3);
  EXPECT_EQ(ConvertOldItemFlags(0x0002), 1 << 0);
  EXPECT_EQ(ConvertOldItemFlags(0x0004), 1 << 1);
  EXPECT_EQ(ConvertOldItemFlags(0x0010), 1 << 6);
  EXPECT_EQ(ConvertOldItemFlags(0x0100), 1 << 7);
  EXPECT_EQ(ConvertOldItemFlags(0x0001), 0);
}

}  // namespace
