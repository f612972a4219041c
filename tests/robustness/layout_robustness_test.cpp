// Damaged files dropped on the CD Layout: each is refused with a box and adds nothing,
// or becomes a track whose bytes lie inside its file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "engine/model/layoutmodel.h"
#include "engine/record/layoutimport.h"
#include "tests/robustness/corruption.h"
#include "tests/support/test_env.h"

namespace {

using qv::test::dialogs;

struct Kind {
  const char* extension;
  int64_t focus;  // where the headers are
};

// Adds one file to an empty layout; empty when the outcome is sound.
QString checkAdd(const QString& file, bool isMp3) {
  qv::LayoutModel model;
  qv::LayoutImport import(model);
  dialogs().clear();
  // A damaged image may be taken anyway when the user says so.
  dialogs().expectContaining("may be corrupt", qv::MsgResult::Yes);
  bool refused = false;
  qv::test::withinTime("AddFile " + file, 20, [&] { refused = import.AddFile(file); });
  const auto shown = dialogs().shownTexts();
  dialogs().clear();
  if (refused) {
    if (model.Count() != 0) return "refused, yet tracks were added";
    if (shown.isEmpty()) return "refused without a box";
    return {};
  }
  const int64_t size = QFileInfo(file).size();
  for (int i = 0; i < model.Count(); ++i) {
    const TTrackImageData& t = *model.Track(i);
    if (t.BytesPerSector <= 0 || t.Bytes <= 0 || t.Sectors <= 0) return QString("track %1 is empty").arg(i);
    if (int64_t(t.Sectors) * t.BytesPerSector < t.Bytes) return QString("track %1 has too few sectors").arg(i);
    if (!isMp3 && (t.FileOffset < 0 || t.FileOffset + t.Bytes > QFileInfo(t.FileName).size() + t.BytesPerSector))
      return QString("track %1 (%2+%3) lies outside its %4-byte file").arg(i).arg(t.FileOffset).arg(t.Bytes).arg(size);
  }
  return {};
}

TEST(LayoutRobustness, DamagedFilesAreRefusedOrSane) {
  dialogs().onUnexpected = [](const QString&) {};  // refusals show boxes; checkAdd judges them
  const QString dir = qv::test::tempDir();
  QDir().mkpath(dir + "tree");
  qv::test::writeBytes(dir + "tree/readme.txt", QByteArray(5000, 'r'));
  qv::test::writeBytes(dir + "tree/fill.dat", QByteArray(2048 * 320, 'f'));  // a track needs 300 sectors
  ASSERT_TRUE(qv::test::runTool("genisoimage", {"-quiet", "-o", dir + "valid.iso", dir + "tree"}));
  ASSERT_FALSE(qv::test::makeToneWav(dir + "valid.wav", 44100, 2, 4.5).isEmpty());
  ASSERT_FALSE(qv::test::makeMp3(dir + "valid.mp3", 44100, 2, 4.5, {"-b", "96"}).isEmpty());
  QByteArray bin(2352 * 600, '\x22');
  qv::test::writeBytes(dir + "data.bin", bin);
  qv::test::writeBytes(dir + "valid.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                          "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n");

  const Kind kinds[] = {{"iso", 40000}, {"wav", 64}, {"mp3", 1024}, {"cue", 0}};
  for (const Kind& kind : kinds) {
    const QByteArray valid = qv::test::readBytes(dir + "valid." + kind.extension);
    const bool isMp3 = QByteArray(kind.extension) == "mp3";
    const QString why = checkAdd(dir + "valid." + kind.extension, isMp3);
    ASSERT_TRUE(why.isEmpty()) << kind.extension << ": " << why.toStdString();
    qv::test::Corruptor corrupt(0x1A70 + uint32_t(valid.size()));
    const QString file = dir + "damaged." + kind.extension;
    const int rounds = isMp3 ? 60 : 120;
    for (int i = 0; i < rounds; ++i) {
      const QByteArray bytes = kind.focus ? corrupt.mutate(valid, kind.focus) : corrupt.mutateText(valid);
      qv::test::writeBytes(file, bytes);
      const QString result = checkAdd(file, isMp3);
      EXPECT_TRUE(result.isEmpty()) << kind.extension << " mutation " << i << ": " << result.toStdString();
      if (!kind.focus) {
        EXPECT_EQ(qv::test::readBytes(dir + "data.bin"), bin) << "a cue sheet load changed its image";
      }
    }
  }
  // Files of one kind named as another: each extension's reader gets every other's bytes.
  qv::test::Corruptor corrupt(99);
  const QByteArray foreign[] = {QByteArray(), corrupt.junk(3000), qv::test::readBytes(dir + "valid.iso"),
                                qv::test::readBytes(dir + "valid.mp3"), qv::test::readBytes(dir + "valid.wav")};
  for (const Kind& kind : kinds)
    for (const QByteArray& bytes : foreign) {
      const QString file = dir + "foreign." + kind.extension;
      qv::test::writeBytes(file, bytes);
      const QString result = checkAdd(file, QByteArray(kind.extension) == "mp3");
      EXPECT_TRUE(result.isEmpty()) << "foreign ." << kind.extension << ": " << result.toStdString();
    }
  dialogs().onUnexpected = nullptr;
}

}  // namespace
