/*
 * Checks TContext, the search text and its settings, on its own: how the text is shown and
 * compared, the ranges its setters accept, and that a locked context ignores changes until
 * unlocked.
 */
#include "app/tools/scancontext.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

TEST(ScanContext, TextCaseAndLimits) {
  TContext c;
  EXPECT_EQ(c.ContextAsString(), "<Empty>");
  ASSERT_TRUE(c.setContextAsString("Song Title"));
  c.setReplaceChar(u'#');
  // The text keeps its space; only its shown form puts the replace character in place of it.
  EXPECT_EQ(c.ContextAsString(), "Song#Title");
  c.setReplaceChar(u' ');  // below "!": ignored
  EXPECT_EQ(c.ReplaceChar(), u'#');
  // Compare takes raw bytes and a length; without case sensitivity the upper-case bytes match the
  // mixed-case text, while one byte short does not.
  EXPECT_TRUE(c.Compare(reinterpret_cast<const uint8_t*>("SONG TITLE"), 10));
  EXPECT_FALSE(c.Compare(reinterpret_cast<const uint8_t*>("SONG TITL"), 9));
  c.setCaseSensitive(true);
  EXPECT_FALSE(c.Compare(reinterpret_cast<const uint8_t*>("SONG TITLE"), 10));

  EXPECT_TRUE(c.setContextAsString(QString(255, u'x')));
  // The 256-character text is refused as a whole and the earlier 255 characters stay, so Length is
  // still 255.
  EXPECT_FALSE(c.setContextAsString(QString(256, u'x')));  // refused, not cut
  EXPECT_EQ(c.Length(), 255);

  // Sizes from 1 to 8192 kilobytes are accepted; the neighbours just outside throw.
  EXPECT_THROW(c.setBufferSizeKb(0), std::invalid_argument);
  EXPECT_THROW(c.setBufferSizeKb(8193), std::invalid_argument);
  try {
    c.setBufferSizeKb(9000);
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Buffer size must be integer between 1 and 8192");
  }
  c.setBufferSizeKb(8192);
  EXPECT_EQ(c.BufferSizeKb(), 8192);
}

TEST(ScanContext, LockedContextKeepsItsSettings) {
  TContext c, other;
  c.setContextAsString("abc");
  other.setContextAsString("xyz");
  // While locked, the setters and Assign change nothing and even a size within range throws, so
  // the context keeps "abc" and its defaults.
  c.Lock();
  c.setContextAsString("def");
  c.setCaseSensitive(true);
  c.setFirstEntryOnly(true);
  c.Assign(other);
  EXPECT_THROW(c.setBufferSizeKb(2), std::invalid_argument);
  EXPECT_EQ(c.ContextAsString(), "abc");
  EXPECT_FALSE(c.CaseSensitive());
  EXPECT_FALSE(c.FirstEntryOnly());
  c.Unlock();
  c.Assign(other);
  EXPECT_EQ(c.ContextAsString(), "xyz");
}

}  // namespace
}  // namespace qv
