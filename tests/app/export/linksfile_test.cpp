/*
 * Checks the links-file reader: ParseLinks turns item/subitem lines into groups of captioned links
 * with an image number. LinkTarget resolves a link against the file's own address and gives an
 * empty URL for anything that is not a web address. LocalFileName picks the name of the local
 * copy. Each test goes only through these three functions and compares plain strings built from
 * their results.
 */
#include "app/export/linksfile.h"

#include <gtest/gtest.h>

using namespace qv::links;

namespace {

// One parsed group, flattened so that a whole group compares with a single QStringList.
struct Shown {
  QString group;
  QStringList links;  // caption, "|", url, "#", image
};

std::vector<Shown> shown(const QByteArray& text) {
  std::vector<Shown> out;
  for (const TLinkGroup& g : ParseLinks(text)) {
    Shown s{g.Caption, {}};
    // Each link becomes "caption|url#image", for example "Zipper|files/tool.zip#2".
    for (const TLink& l : g.Links) s.links << l.Caption + "|" + l.Url + "#" + QString::number(l.Image);
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(LinksFile, GroupsAndLinksAsTheFileGivesThem) {
  const auto groups = shown("item0=Tools\r\nsubitem0-0=Zipper | files/tool.zip\r\n");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].group, "Tools");
  // The spaces around the bar are gone, and a .zip link carries image 2.
  EXPECT_EQ(groups[0].links, QStringList{"Zipper|files/tool.zip#2"});
}

// Keys match in any case and spaces are trimmed. Links without a bar, links under a missing or
// empty group, and indices of 100 and above are dropped. A repeated item keeps its first caption.
TEST(LinksFile, MissingGroupsAndBadLinksAreLeftOut) {
  const QByteArray text =
      "[header]\n"
      "ITEM0=First\n"
      "SubItem0-1=Setup|http://h.example/setup.exe\n"
      "subitem0-0=  Page  |  http://h.example/a.html  \n"
      "subitem0-2=no bar here\n"
      "subitem0-3=Empty|\n"
      "subitem1-0=Orphan|http://h.example/o\n"
      "item2=Third\n"
      "subitem2-99=Last|x.ZIP\n"
      "subitem2-100=Beyond|x\n"
      "item100=Beyond\n"
      "item2=Duplicate name, the first counts\n"
      "item3=\n"
      "subitem3-0=Orphan|x\n";
  const auto groups = shown(text);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].group, "First");
  // Links are ordered by subitem index, not by file order, so 0-0 comes before 0-1. An .exe gets
  // image 3, an .html 1, and an empty URL is kept with image 1.
  EXPECT_EQ(groups[0].links, (QStringList{"Page|http://h.example/a.html#1", "Setup|http://h.example/setup.exe#3", "Empty|#1"}));
  EXPECT_EQ(groups[1].group, "Third");
  // The upper-case ".ZIP" gets image 1, not the 2 of a lower-case ".zip".
  EXPECT_EQ(groups[1].links, QStringList{"Last|x.ZIP#1"});
}

TEST(LinksFile, UrlIsCutTo128Characters) {
  const QByteArray url = "http://h.example/" + QByteArray(200, 'a');
  const auto groups = ParseLinks("item0=G\nsubitem0-0=Long|" + url + "\n");
  ASSERT_EQ(groups.size(), 1u);
  // Only the first 128 characters of the 217-character URL are kept.
  EXPECT_EQ(groups[0].Links.at(0).Url, QString::fromLatin1(url.left(128)));
}

TEST(LinksFile, EmptyAndBinaryTextGiveNoGroups) {
  EXPECT_TRUE(ParseLinks("").empty());
  // The seven bytes hold a NUL, a 0xFF, and keys that are empty or carry no name, so no group
  // comes out.
  EXPECT_TRUE(ParseLinks(QByteArray("\0\xff=\n=x\n", 7)).empty());
}

TEST(LinksFile, OnlyWebAddressesAreOpened) {
  const QUrl base("http://links.example:8080/dir/netdirect.inf");
  const struct {
    const char* link;
    const char* target;
  } cases[] = {
      {"files/tool.zip", "http://links.example:8080/dir/files/tool.zip"},
      {"/top.html", "http://links.example:8080/top.html"},
      {"https://other.example/x?y=1", "https://other.example/x?y=1"},
      {"HTTP://Other.example/", "http://other.example/"},
      {"//cdn.example/a", "http://cdn.example/a"},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"mailto:x@example.com", ""},
      {"ftp://h.example/f", ""},
      {"http:///nohost", ""},
      {"", ""},
  };
  // Relative, root and scheme-relative links take the base's scheme and host, and schemes and
  // hosts are lowercased. Links with other schemes, with no host, or empty give an empty URL.
  for (const auto& c : cases) EXPECT_EQ(LinkTarget(base, c.link).toString(), QString::fromLatin1(c.target)) << c.link;
  // A links file read from elsewhere than the web lends its scheme to no link.
  EXPECT_TRUE(LinkTarget(QUrl("file:///tmp/netdirect.inf"), "a.html").isEmpty());
}

TEST(LinksFile, LocalCopyIsNamedAfterTheAddress) {
  // Only the last path segment of the address names the local copy; a bare name stays as it is.
  EXPECT_EQ(LocalFileName("https://www.kestrava.example/community/netdirect.inf"), "netdirect.inf");
  EXPECT_EQ(LocalFileName("netdirect.inf"), "netdirect.inf");
}
