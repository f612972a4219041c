// The ID3v2 tag: tags written by lame and mutagen read in every text encoding, tags made
// here byte by byte for what those writers never make (unsynchronisation, extended
// headers, ID3v2.2, damage), and saves judged by mutagen with the audio left intact.
#include "app/media/id3v2tag.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include "app/media/fileerrors.h"
#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

namespace {

using Field = TID3v2Tag::Field;
using qv::test::ReadAll;
using qv::test::WriteAll;

// The Python that runs mutagen's own tools (the PATH may lead to another one).
QString MutagenPython() {
  QFile tool(QStandardPaths::findExecutable("mid3v2"));
  if (!tool.open(QIODevice::ReadOnly)) return {};
  const QByteArray line = tool.readLine().trimmed();
  return line.startsWith("#!") ? QString::fromUtf8(line.mid(2)).section(' ', 0, 0) : QString();
}

bool RunMutagen(const char* script, const QStringList& args, QByteArray* out = nullptr) {
  const QString python = MutagenPython();
  QByteArray err;
  const bool ok = !python.isEmpty() && qv::test::RunTool(python, QStringList{"-c", QString::fromLatin1(script)} + args, out, &err);
  if (!ok) ADD_FAILURE() << err.constData();
  return ok;
}

// Frames as mutagen sees them: "VERSION 2.x", then one line a frame.
const char* const kListScript = R"PY(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
print("VERSION 2.%d" % t.version[1])
for f in t.values():
    if f.FrameID == "COMM":
        print("%s|%d|%s" % (f.HashKey, f.encoding, f.text[0]))
    elif f.FrameID == "TCON":
        print("TCON|%d|%s|%s" % (f.encoding, f.text[0], "/".join(f.genres)))
    elif f.FrameID.startswith("T") and f.FrameID != "TXXX":
        print("%s|%d|%s" % (f.FrameID, f.encoding, f.text[0]))
    else:
        print(f.HashKey)
)PY";

QMap<QString, QString> MutagenFrames(const QString& path) {
  QByteArray out;
  QMap<QString, QString> frames;
  if (!RunMutagen(kListScript, {path}, &out)) return frames;
  for (const QString& line : QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts)) {
    const QString key = line.section(QRegularExpression("[| ]"), 0, 0);
    frames[key] = line.mid(key.size() + 1);
  }
  return frames;
}

// Writes a tag with mutagen: version, text encoding, and a picture and a user text
// frame the editor does not show.
const char* const kWriteScript = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TYER, TDRC, TRCK, TCON, COMM, TCOM, TCOP, TENC, TXXX, APIC
path, version, enc, title = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
t = ID3()
t.add(TIT2(encoding=enc, text=title))
t.add(TPE1(encoding=enc, text="Artist"))
t.add(TALB(encoding=enc, text="Album"))
t.add((TYER if version == 3 else TDRC)(encoding=enc, text="1999"))
t.add(TRCK(encoding=enc, text="4/12"))
t.add(TCON(encoding=enc, text="(140)"))
t.add(COMM(encoding=enc, lang="deu", desc="", text="Kommentar"))
t.add(COMM(encoding=enc, lang="eng", desc="iTunNORM", text="0000"))
t.add(TCOM(encoding=enc, text="Composer"))
t.add(TXXX(encoding=enc, desc="mine", text="kept"))
t.add(APIC(encoding=0, mime="image/png", type=3, desc="", data=b"\x89PNG" + bytes(range(256)) * 4))
t.save(path, v2_version=version, padding=lambda info: int(sys.argv[5]))
)PY";

// An MP3 made by lame for the tags to sit on.
QByteArray Audio() {
  static QByteArray audio = [] {
    const QString dir = qv::test::tempDir();
    const QString wav = qv::test::MakeWav(dir + "v2.wav", 8000, 1, 0.3);
    return ReadAll(qv::test::MakeMp3(dir + "v2plain.mp3", wav, {"-b", "32"}));
  }();
  return audio;
}

QByteArray Syncsafe(int64_t v) {
  QByteArray out;
  for (int shift : {21, 14, 7, 0}) out.append(char((v >> shift) & 0x7F));
  return out;
}
QByteArray Be(int64_t v, int bytes) {
  QByteArray out;
  for (int i = bytes - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
  return out;
}
QByteArray Header(int version, uint8_t flags, int64_t size) {
  return QByteArray("ID3") + char(version) + '\0' + char(flags) + Syncsafe(size);
}
QByteArray Tag(int version, uint8_t flags, const QByteArray& body) { return Header(version, flags, body.size()) + body; }
QByteArray Frame3(const char* id, const QByteArray& data, uint16_t flags = 0) {
  return QByteArray(id) + Be(data.size(), 4) + Be(flags, 2) + data;
}
QByteArray Frame4(const char* id, const QByteArray& data, uint16_t flags = 0) {
  return QByteArray(id) + Syncsafe(data.size()) + Be(flags, 2) + data;
}
QByteArray Frame2(const char* id, const QByteArray& data) { return QByteArray(id) + Be(data.size(), 3) + data; }

TID3v2Tag Loaded(const QByteArray& bytes) {
  TID3v2Tag tag;
  tag.Load(bytes);
  return tag;
}

TEST(ID3v2Tag, ReadsTagsOfLameAndMutagenInEveryEncoding) {
  const QString dir = qv::test::tempDir();
  const QString wav = qv::test::MakeWav(dir + "lame.wav", 8000, 1, 0.3);
  const QString lame = qv::test::MakeMp3(dir + "lame.mp3", wav,
                                         {"-b", "32", "--add-id3v2", "--tt", "Lame Title", "--ta", "Lame Artist", "--tl",
                                          "Lame Album", "--ty", "2001", "--tn", "3", "--tg", "Rock", "--tc", "Lame note"});
  ASSERT_FALSE(lame.isEmpty());
  TID3v2Tag tag;
  tag.LoadFromFile(lame);
  EXPECT_EQ(tag.Version(), 3);
  EXPECT_EQ(tag.Text(Field::Title), "Lame Title");
  EXPECT_EQ(tag.Text(Field::Artist), "Lame Artist");
  EXPECT_EQ(tag.Text(Field::Album), "Lame Album");
  EXPECT_EQ(tag.Text(Field::Year), "2001");
  EXPECT_EQ(tag.Text(Field::Track), "3");
  EXPECT_EQ(tag.Text(Field::Genre), "Rock");
  EXPECT_EQ(tag.Text(Field::Comment), "Lame note");

  struct Case {
    int version, encoding;
    QString title;
  } cases[] = {
      {3, 0, "Caf\u00e9 Latin"},         {3, 1, "\u041f\u0435\u0441\u043d\u044f \u2603"},
      {4, 0, "Caf\u00e9 Latin"},         {4, 1, "Utf16 \u00e9 \u2603"},
      {4, 2, "Big endian \u65e5\u672c"}, {4, 3, "Utf8 \u00e9 \U0001F3B5"},
  };
  for (const Case& c : cases) {
    const QString file = dir + QString("enc%1%2.mp3").arg(c.version).arg(c.encoding);
    WriteAll(file, Audio());
    ASSERT_TRUE(RunMutagen(kWriteScript, {file, QString::number(c.version), QString::number(c.encoding), c.title, "100"}));
    SCOPED_TRACE(file.toStdString());
    tag.LoadFromFile(file);
    EXPECT_EQ(tag.Version(), c.version);
    EXPECT_EQ(tag.Text(Field::Title), c.title);
    EXPECT_EQ(tag.Text(Field::Artist), "Artist");
    EXPECT_EQ(tag.Text(Field::Year), "1999");
    EXPECT_EQ(tag.Text(Field::Track), "4/12");
    // Codes the ID3v1 window does not list still have their names.
    EXPECT_EQ(tag.Text(Field::Genre), "Contemporary Ch?");
    // The comment without a description is the comment, not the player's numbers.
    EXPECT_EQ(tag.Text(Field::Comment), "Kommentar");
    EXPECT_EQ(tag.Text(Field::Composer), "Composer");
    EXPECT_EQ(tag.Text(Field::Copyright), "");
    EXPECT_EQ(tag.TagSize(), ReadAll(file).size() - Audio().size());
    EXPECT_FALSE(tag.Damaged());
  }
}

TEST(ID3v2Tag, ReadsWhatTheWritersRarelyMake) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString title, artist;
  };
  const QByteArray title = Frame3("TIT2", QByteArray("\0Sync\xFF\xE0", 7));
  const QByteArray unsynced = QByteArray("\0Sync\xFF\x00\xE0", 8);
  const Case cases[] = {
      // The whole 2.3 tag unsynchronised: the frame's size counts the bytes before.
      {"unsync 2.3", Tag(3, 0x80, QByteArray("TIT2") + Be(7, 4) + Be(0, 2) + unsynced), "Sync\u00ff\u00e0", ""},
      // 2.4 unsynchronises each frame, with its size counting the bytes as stored.
      {"unsync 2.4", Tag(4, 0, QByteArray("TIT2") + Syncsafe(8) + Be(2, 2) + unsynced), "Sync\u00ff\u00e0", ""},
      {"extended 2.3", Tag(3, 0x40, Be(6, 4) + QByteArray(6, '\0') + title), "Sync\u00ff\u00e0", ""},
      {"extended 2.4",
       Tag(4, 0x40, Syncsafe(6) + QByteArray("\x01\x00", 2) + Frame4("TIT2", QByteArray("\0Ext", 4)) +
                        Frame4("TPE1", QByteArray("\3Me", 3))),
       "Ext", "Me"},
      {"2.2", Tag(2, 0, Frame2("TT2", QByteArray("\0Old", 4)) + Frame2("TP1", QByteArray("\0Who", 4)) + QByteArray(2, '\0')),
       "Old", "Who"},
      // A footer after the frames; several values, of which the first is shown.
      {"footer", Header(4, 0x10, 20) + Frame4("TIT2", QByteArray("\3One\0Two", 8)) + QByteArray(2, '\0') +
                     QByteArray("3DI\x04\0\x10", 6) + Syncsafe(20),
       "One", ""},
      // Grouping byte and data length before the text; a compressed frame is not read.
      {"flags 2.4", Tag(4, 0, Frame4("TIT2", QByteArray("\x07\0\0\0\x04\0Grp", 9), 0x41) +
                                  Frame4("TPE1", QByteArray("\0\0\0\x09xyzw", 8), 0x09)),
       "Grp", ""},
      // A frame running past the tag ends the frames; the ones before stay.
      {"damaged", Tag(3, 0, Frame3("TIT2", QByteArray("\0Kept", 5)) + QByteArray("TPE1") + Be(99, 4) + Be(0, 2) + "\0a"),
       "Kept", ""},
      {"UTF-16 without BOM, odd length", Tag(3, 0, Frame3("TIT2", QByteArray("\1A\0B\0C", 6))), "AB", ""},
      {"no tag", QByteArray("\xFF\xFB\x90\x00", 4), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TID3v2Tag tag = Loaded(c.bytes);
    EXPECT_EQ(tag.Text(Field::Title), c.title);
    EXPECT_EQ(tag.Text(Field::Artist), c.artist);
    EXPECT_EQ(tag.Damaged(), std::string(c.name) == "damaged");
    if (std::string(c.name) != "no tag") {
      EXPECT_EQ(tag.TagSize(), c.bytes.size());
    }
  }
}

TEST(ID3v2Tag, TagsThatCannotBeReadGiveTheirError) {
  const struct {
    QByteArray bytes;
    const char* error;
  } cases[] = {
      {Header(5, 0, 0), "ID3v2.5 tags are not supported"},
      {QByteArray("ID3\x03\0\0\0\0\x80\0", 10), "The ID3v2 tag header is damaged"},
      {Header(3, 0, 100) + "short", "The file ends inside its ID3v2 tag"},
      {Header(2, 0x40, 0), "Compressed ID3v2.2 tags are not supported"},
      {Header(3, 0x40, 4) + Be(900, 4), "The ID3v2 tag's extended header is damaged"},
  };
  for (const auto& c : cases) {
    TID3v2Tag tag;
    try {
      tag.Load(c.bytes);
      ADD_FAILURE() << c.error;
    } catch (const qv::EReadError& e) {
      EXPECT_EQ(e.message(), c.error);
    }
    EXPECT_FALSE(tag.Exists());
  }
}

TEST(ID3v2Tag, SavesAreReadByMutagenAndLeaveTheAudio) {
  const QString dir = qv::test::tempDir();
  struct Case {
    const char* name;
    int version;
    int padding;  // -1: no tag at first
    QString title;
    bool grows;
    int encoding;  // as mutagen reports the new title
  } cases[] = {
      {"fits2.3", 3, 400, "Short", false, 0},
      {"fits2.4", 4, 400, "\u65e5\u672c\u8a9e", false, 3},
      {"grows2.3", 3, 0, "\u2603 " + QString(300, 'x'), true, 1},
      {"none", 0, -1, "First", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + c.name + QString(".mp3");
    WriteAll(file, Audio());
    if (c.padding >= 0) {
      ASSERT_TRUE(RunMutagen(kWriteScript, {file, QString::number(c.version), "0", "Old", QString::number(c.padding)}));
    }
    const QByteArray before = ReadAll(file);
    TID3v2Tag tag;
    tag.LoadFromFile(file);
    const int64_t oldSize = tag.TagSize();
    tag.SetText(Field::Title, c.title);
    tag.SetText(Field::Artist, "Artist");  // unchanged: its frame stays as it was
    tag.SetText(Field::Copyright, "(C) Someone");
    tag.SetText(Field::Composer, "");
    tag.SetText(Field::Comment, "Neu");
    tag.SaveToFile(file);
    const QByteArray after = ReadAll(file);
    EXPECT_EQ(after.size() > before.size(), c.grows);
    EXPECT_EQ(after.mid(tag.TagSize()), Audio());
    if (!c.grows) {
      EXPECT_EQ(tag.TagSize(), oldSize);
    }
    EXPECT_EQ(tag.Text(Field::Title), c.title);
    EXPECT_FALSE(tag.Modified());

    const auto frames = MutagenFrames(file);
    EXPECT_EQ(frames.value("VERSION"), c.version == 4 ? "2.4" : "2.3");
    EXPECT_EQ(frames.value("TIT2"), QString("%1|%2").arg(c.encoding).arg(c.title));
    EXPECT_EQ(frames.value("TCOP"), "0|(C) Someone");
    EXPECT_FALSE(frames.contains("TCOM"));
    if (c.padding >= 0) {
      EXPECT_EQ(frames.value("TPE1"), "0|Artist");
      // The genre code no list names, the user text and the picture stay as they were.
      EXPECT_EQ(frames.value("TCON"), "0|(140)|Contemporary Christian");
      EXPECT_TRUE(frames.contains("TXXX:mine"));
      EXPECT_TRUE(frames.contains("APIC:"));
      EXPECT_EQ(frames.value("COMM::deu"), "0|Neu");
      EXPECT_EQ(frames.value("COMM:iTunNORM:eng"), "0|0000");
    } else {
      EXPECT_EQ(frames.value("COMM::eng"), "0|Neu");
    }
  }
}

TEST(ID3v2Tag, GenresAndOldVersionsAreWrittenAsTheReadersExpect) {
  const QString dir = qv::test::tempDir();
  const QString file = dir + "genre.mp3";
  WriteAll(file, Header(2, 0, 40) + Frame2("TT2", QByteArray("\0Old", 4)) + Frame2("TCO", QByteArray("\0(17)", 5)) +
                     Frame2("PIC", QByteArray(5, 'p')) + QByteArray(40 - 10 - 11 - 11, '\0') + Audio());
  TID3v2Tag tag;
  tag.LoadFromFile(file);
  EXPECT_EQ(tag.Text(Field::Genre), "Rock");
  tag.SetText(Field::Genre, "Rock");
  EXPECT_FALSE(tag.Modified());
  tag.SetText(Field::Album, "New");
  tag.SaveToFile(file);
  // A 2.2 tag becomes 2.3; its frames go over, the picture of another layout does not.
  EXPECT_EQ(tag.Version(), 3);
  auto frames = MutagenFrames(file);
  EXPECT_EQ(frames.value("TIT2"), "0|Old");
  EXPECT_EQ(frames.value("TCON"), "0|(17)|Rock");
  EXPECT_EQ(frames.value("TALB"), "0|New");
  EXPECT_EQ(ReadAll(file).mid(tag.TagSize()), Audio());

  // A listed name is stored as its code; any other text as it is.
  for (const auto& [text, stored] : {std::pair<QString, QString>{"Synthpop", "0|(147)|Synthpop"},
                                     {"Chiptune", "0|Chiptune|Chiptune"},
                                     // A leading "(" of a name is doubled, or it would read as a code.
                                     {"(Live) Rock", "0|((Live) Rock|(Live) Rock"},
                                     {"(", "0|((|("}}) {
    tag.SetText(Field::Genre, text);
    tag.SaveToFile(file);
    EXPECT_EQ(tag.Text(Field::Genre), text);
    EXPECT_EQ(MutagenFrames(file).value("TCON"), stored);
    TID3v2Tag again;
    again.LoadFromFile(file);
    EXPECT_EQ(again.Text(Field::Genre), text);
  }
}

// Only digits make a genre code: a sign or a blank is part of a name as written.
TEST(ID3v2Tag, GenreCodesAreDigitsOnly) {
  for (const auto& [stored, shown] : {std::pair<QByteArray, QString>{"17", "Rock"},
                                      {"(0)", "Blues"},
                                      {"-0", "-0"},
                                      {"+1", "+1"},
                                      {" 7", " 7"},
                                      {"(-0)", "(-0)"},
                                      {"( 7)", "( 7)"}}) {
    const TID3v2Tag tag = Loaded(Tag(3, 0, Frame3("TCON", QByteArray(1, '\0') + stored)));
    EXPECT_EQ(tag.Text(Field::Genre), shown) << stored.constData();
  }
}

TEST(ID3v2Tag, AChangedFieldTakesEveryFrameOfItsKind) {
  // Two composers, a year in both layouts, a comment in two languages and one of a player.
  TID3v2Tag tag = Loaded(Tag(3, 0, Frame3("TCOM", QByteArray("\0One", 4)) + Frame3("TYER", QByteArray("\0001999", 5)) +
                                       Frame3("TCOM", QByteArray("\0Two", 4)) + Frame3("TDRC", QByteArray("\0002000", 5)) +
                                       Frame3("COMM", QByteArray("\0deu\0de", 7)) +
                                       Frame3("COMM", QByteArray("\0eng\0en", 7)) +
                                       Frame3("COMM", QByteArray("\0engiTunNORM\0 0 1", 17))));
  EXPECT_EQ(tag.Text(Field::Composer), "One");
  EXPECT_EQ(tag.Text(Field::Year), "1999");
  EXPECT_EQ(tag.Text(Field::Comment), "de");
  tag.SetText(Field::Composer, "");
  tag.SetText(Field::Year, "2024");
  tag.SetText(Field::Comment, "");
  const TID3v2Tag back = Loaded(tag.Render());
  EXPECT_EQ(back.Text(Field::Composer), "");
  EXPECT_EQ(back.Text(Field::Year), "2024");
  EXPECT_EQ(back.Text(Field::Comment), "");
  EXPECT_EQ(back.Render(), tag.Render());
  EXPECT_TRUE(tag.Render().contains("iTunNORM"));
  EXPECT_FALSE(tag.Render().contains("TDRC"));
}

TEST(ID3v2Tag, AFailedSaveLeavesTheFile) {
  const QString dir = qv::test::tempDir();
  TID3v2Tag tag;
  tag.SetText(Field::Title, "T");
  EXPECT_THROW(tag.SaveToFile(dir + "missing.mp3"), qv::EFOpenError);
  EXPECT_FALSE(QFileInfo::exists(dir + "missing.mp3"));
  // The file changed since it was read: its tag now runs past its end.
  const QString file = dir + "changed.mp3";
  const QByteArray bytes = Header(3, 0, 5000) + Frame3("TIT2", QByteArray("\0x", 2));
  WriteAll(file, bytes);
  EXPECT_THROW(tag.SaveToFile(file), qv::EReadError);
  WriteAll(file, Header(6, 0, 0) + Audio());
  EXPECT_THROW(tag.SaveToFile(file), qv::EReadError);
  EXPECT_EQ(ReadAll(file), Header(6, 0, 0) + Audio());
  // Nothing to write and no tag: the file is not touched.
  TID3v2Tag empty;
  WriteAll(file, Audio());
  empty.SaveToFile(file);
  EXPECT_EQ(ReadAll(file), Audio());
  EXPECT_EQ(QDir(dir).entryList({"*changed*"}, QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
