// The reply parsers on their own: checks of what is echoed, and bounded entries.
#include <gtest/gtest.h>

#include "platform/cddb/cddb_reply.h"

namespace {

using namespace qv::cddb;

TEST(CddbReply, MatchesEchoOnlyCheckedCategoriesAndDiscIds) {
  struct Case {
    const char* line;
    bool ok;
  } cases[] = {
      {"rock 1e025a03 A / B", true},  {"soundtrack 0000ABCD T", true}, {"Rock 1e025a03 A", false},
      {"ro-ck 1e025a03 A", false},     {"rock 1e025a0 A", false},        {"rock 1e025a03x A", false},
      {"rock 1e025a0g A", false},      {"", false},                      {"rock", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parseMatch(QString::fromUtf8(c.line)).has_value(), c.ok) << c.line;
}

TEST(CddbReply, EntriesAreBoundedByTheTrackCount) {
  QStringList lines;
  for (int i = 0; i < 5000; ++i) lines << QStringLiteral("TTITLE%1=t").arg(i % 4) << QStringLiteral("DTITLE=d");
  const CddbEntry e = parseEntry(lines, 2);
  ASSERT_EQ(e.titles.size(), 2);
  EXPECT_EQ(e.titles[0].size(), kMaxTitleChars);
  EXPECT_EQ(e.discTitle.size(), kMaxTitleChars);
  EXPECT_TRUE(parseEntry({"TTITLE0=x"}, 0).titles.isEmpty());
  EXPECT_EQ(parseEntry({"TTITLE0=a\\nb\\\\c"}, 1).titles[0], "a b\\c");
}

TEST(CddbReply, ServerSettingsTakeAPort) {
  EXPECT_EQ(parseServer("cddb.example.org", 888)->port, 888);
  EXPECT_EQ(parseServer("cddb.example.org:8880", 888)->port, 8880);
  EXPECT_EQ(parseServer("cddb.example.org:8880", 888)->host, "cddb.example.org");
  EXPECT_FALSE(parseServer("", 888));
  EXPECT_FALSE(parseServer("host:0", 888));
  EXPECT_FALSE(parseServer("host:x", 888));
}

}  // namespace
