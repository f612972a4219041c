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
  // Categories must be lowercase letters only, and the disc ID exactly eight hex digits in either
  // case. A missing or extra character, or a line with too few fields, gives no match.
  for (const Case& c : cases) EXPECT_EQ(parseMatch(QString::fromUtf8(c.line)).has_value(), c.ok) << c.line;
}

// A site's host becomes the server setting: only a host name is taken.
TEST(CddbReply, SitesNeedAHostName) {
  const QString label63(63, QLatin1Char('a')), label64(64, QLatin1Char('a'));
  struct Case {
    QString line;
    bool ok;
  } cases[] = {
      {"cddb.example.org cddbp 8880 - N000.00 W000.00 Somewhere, Far", true},
      {"127.0.0.1 CDDBP 888 - N0 W0 Here", true},
      {"a-1.b2 cddbp 888 - N0 W0", true},
      {label63 + ".example cddbp 888 - N0 W0 X", true},
      {QString::fromLatin1("\x02 cddbp 1 - N 0 Nowhere"), false},
      {QString::fromLatin1("ho\x7fst cddbp 888 - N0 W0 X"), false},
      {QString::fromUtf8("h\u00f6st.example cddbp 888 - N0 W0 X"), false},
      {"-host.example cddbp 888 - N0 W0 X", false},
      {"host-.example cddbp 888 - N0 W0 X", false},
      {"host..example cddbp 888 - N0 W0 X", false},
      {".example cddbp 888 - N0 W0 X", false},
      {"host_name.example cddbp 888 - N0 W0 X", false},
      {"[::1] cddbp 888 - N0 W0 X", false},
      {"a@b.example cddbp 888 - N0 W0 X", false},
      {label64 + ".example cddbp 888 - N0 W0 X", false},
      {"host.example http 80 /~cddb/cddb.cgi N0 W0 X", false},
      {"host.example cddbp 0 - N0 W0 X", false},
      {"host.example cddbp 888 - N0", false},
  };
  // A valid site needs all of these: a host of ASCII letters, digits and inner hyphens in
  // non-empty labels of at most 63 characters; the cddbp protocol; a nonzero port; and all
  // location fields. The host kept is the first field, unchanged.
  for (const Case& c : cases) {
    const std::optional<CddbSite> site = parseSite(c.line);
    EXPECT_EQ(site.has_value(), c.ok) << c.line.toStdString();
    if (site) {
      EXPECT_EQ(site->host, c.line.section(QLatin1Char(' '), 0, 0));
    }
  }
  // A host name may be 253 characters long, no more.
  QString longest;
  while (longest.size() < 253) longest += QStringLiteral("abcdefghi.");
  // Twenty-six copies of "abcdefghi." make 260 characters. Cut to 253, the name ends in "abc", and
  // one more character makes it too long.
  longest.truncate(253);
  EXPECT_TRUE(validHostName(longest));
  EXPECT_FALSE(validHostName(longest + QLatin1Char('x')));
  EXPECT_FALSE(validHostName(QString()));
}

TEST(CddbReply, EntriesAreBoundedByTheTrackCount) {
  QStringList lines;
  // Titles for tracks 0 to 3 and the disc title repeat 1250 times each, so the joined texts
  // overrun the cap. With two tracks, TTITLE2 and TTITLE3 are dropped.
  for (int i = 0; i < 5000; ++i) lines << QStringLiteral("TTITLE%1=t").arg(i % 4) << QStringLiteral("DTITLE=d");
  const CddbEntry e = parseEntry(lines, 2);
  ASSERT_EQ(e.titles.size(), 2);
  EXPECT_EQ(e.titles[0].size(), kMaxTitleChars);
  EXPECT_EQ(e.discTitle.size(), kMaxTitleChars);
  // A track count of 0 takes no titles.
  EXPECT_TRUE(parseEntry({"TTITLE0=x"}, 0).titles.isEmpty());
  EXPECT_EQ(parseEntry({"TTITLE0=a\\nb\\\\c"}, 1).titles[0], "a b\\c");
}

TEST(CddbReply, ServerSettingsTakeAPort) {
  // The second argument is the port used when the setting names none. An empty host, port 0 or a
  // non-number after the colon gives no server.
  EXPECT_EQ(parseServer("cddb.example.org", 888)->port, 888);
  EXPECT_EQ(parseServer("cddb.example.org:8880", 888)->port, 8880);
  EXPECT_EQ(parseServer("cddb.example.org:8880", 888)->host, "cddb.example.org");
  EXPECT_FALSE(parseServer("", 888));
  EXPECT_FALSE(parseServer("host:0", 888));
  EXPECT_FALSE(parseServer("host:x", 888));
}

}  // namespace
