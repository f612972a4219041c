// A target that is the source under another name is refused; an existing one is replaced
// only when the user agrees.
#include "app/mp3tools/targetchecks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/app/media/media_fixtures.h"
#include "tests/support/test_env.h"

using namespace qv::test;

TEST(TargetChecks, SourceUnderAnyNameIsRefused) {
  const QString dir = tempDir();
  QDir().mkpath(dir + "sub");
  const QString source = dir + "track.mp3";
  WriteAll(source, "audio");
  // The link is a second name for the source file itself.
  ASSERT_TRUE(QFile::link(source, dir + "link.mp3"));
  // The link points back at the folder, so sub/up/track.mp3 reaches the source through a linked
  // directory rather than a linked file.
  ASSERT_TRUE(QFile::link(dir, dir + "sub/up"));
  const QString playing = dir + "playing.mp3";
  WriteAll(playing, "other");
  struct Case {
    QString target;
    bool refused;
  } cases[] = {
      {source, true},
      {dir + "sub/../track.mp3", true},
      {dir + "link.mp3", true},
      {dir + "sub/up/track.mp3", true},
      {playing, true},
      {dir + "new.wav", false},
      {dir + "sub/track.mp3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.toStdString());
    // A refused target must yield exactly kSameSourceText and an accepted one an empty string. The
    // playing file counts as a source when it is passed as the third argument.
    EXPECT_EQ(qv::TargetRefusal(c.target, source, playing), c.refused ? qv::kSameSourceText : QString());
  }
  // Without the third argument the playing file is an ordinary target, so it is accepted.
  EXPECT_EQ(qv::TargetRefusal(playing, source), QString());
}

TEST(TargetChecks, ReplacingAsks) {
  const QString existing = tempDir() + "there.wav";
  WriteAll(existing, "x");
  // No dialog expectation is queued here, so an absent target must pass without any box being
  // shown.
  EXPECT_TRUE(qv::ConfirmReplace(tempDir() + "absent.wav"));
  dialogs().expectContaining("already exists", qv::MsgResult::No);
  EXPECT_FALSE(qv::ConfirmReplace(existing));
  dialogs().expectContaining("already exists", qv::MsgResult::Yes);
  EXPECT_TRUE(qv::ConfirmReplace(existing));
  // Each queued answer must have been used by a box.
  EXPECT_EQ(dialogs().pending(), 0u);
}

TEST(TargetChecks, SuggestedNameIsTheTrackWithoutItsExtension) {
  // Only the last extension is dropped, and the dot in the folder name "a.b" is not taken as one.
  EXPECT_EQ(qv::SuggestedName("/music/a.b/song.live.mp3"), "song.live");
  EXPECT_EQ(qv::SuggestedName("/music/noext"), "noext");
}
