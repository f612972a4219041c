/*
 * Checks the string helpers, file-mask parsing and the mount-table reader against tables of inputs
 * and expected results. Each table is run row by row, and the row's input goes into the failure
 * message so a broken case names itself. The mask tests set the plain-ending matcher against
 * fnmatch under a UTF-8 locale and put the caller's locale back afterwards. The mount tests cover
 * the kernel's escapes, the drive kind of each file system type and finding the mount that holds a
 * path.
 */
#include "app/tools/jbstr.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fnmatch.h>
#include <string>

#include <QStringList>

#include "app/tools/filemasks.h"
#include "app/tools/mounttable.h"

namespace qv {
namespace {

TEST(JbStr, UpCaseNationalMapsTheNationalLettersAndAsciiOnly) {
  const QString lower = QStringLiteral("üéďäčěĺľžôöůýťáíóúňšřŕaz");
  const QString upper = QStringLiteral("ÜÉĎÄČĚĹĽŽÔÖŮÝŤÁÍÓÚŇŠŘŔAZ");
  // Pairs are compared index by index, so both strings must keep the same length and order; the
  // index printed on failure names the pair.
  for (qsizetype i = 0; i < lower.size(); ++i) EXPECT_EQ(UpCaseNational(lower[i]), upper[i]) << i;
  // Digits, space, punctuation, letters already in upper case and letters outside the mapped set,
  // ß and ÿ among them, must come back unchanged.
  for (QChar c : QStringLiteral("AZ09 ß@ÿ")) EXPECT_EQ(UpCaseNational(c), c);
}

TEST(JbStr, CutRightAndReverse) {
  // CutRight drops the given number of characters from the end: 6 minus 2 leaves 4.
  EXPECT_EQ(CutRight("abcdef", 2), "abcd");
  // Cutting more than the length gives an empty string rather than failing.
  EXPECT_EQ(CutRight("ab", 5), "");
  EXPECT_EQ(CutRight("ab", 0), "ab");
  EXPECT_EQ(ReverseStr("abc"), "cba");
  const QString longText(300, u'x');
  // 301 characters check that the whole string is reversed and nothing stops at 255.
  EXPECT_EQ(ReverseStr(longText + "y"), "y" + longText);  // no cut at 255
}

TEST(JbStr, ShortPathLabelTable) {
  // The rows expect an eight-plus-three shape: a name without a dot is cut to eight characters and
  // given a trailing dot ("Rock and Roll" gives "Rock and."), an extension keeps three characters
  // ("Disc.1234567" gives "Disc.123"), and a root gives a lone dot.
  const struct { const char* path; const char* label; } rows[] = {
      {"C:\\", "."},
      {"/", "."},
      {"D:\\Music\\Rock and Roll", "Rock and."},
      {"/home/ann/Music/Rock and Roll", "Rock and."},
      {"C:\\Tunes.old\\Jazz", "Tunes.old"},
      {"/media/cd/Disc.1234567", "Disc.123"},
      {"E:Songs", "Songs."},
      {"Plain", "Plain."},
  };
  for (const auto& r : rows) EXPECT_EQ(ShortPathLabel(r.path), r.label) << r.path;
}

TEST(FileMasks, ParseTable) {
  // Rows cover separators with stray spaces and empty pieces, which are dropped, and a space
  // inside a mask, which is kept.
  const struct { const char* files; QStringList masks; } rows[] = {
      {"*.mp3; *.wav", {"*.mp3", "*.wav"}},
      {"my song*.mp3", {"my song*.mp3"}},
      {"  *.mp3  ;;*.ogg ;", {"*.mp3", "*.ogg"}},
      {"", {}},
      {" ; ", {}},
  };
  for (const auto& r : rows) {
    QStringList got;
    // Only the mask text is compared, so these rows check splitting and trimming, not matching.
    for (const TMultiMask& m : ParseFileMasks(r.files)) got << m.Mask();
    EXPECT_EQ(got, r.masks) << r.files;
  }
  // Case is ignored both ways: a lower-case mask takes an upper-case name and the reverse, and a
  // bracket set takes either case, so "[ab]" takes "A" but not "c".
  const TMultiMasks masks = ParseFileMasks("*.mp3;[ab]?.WAV");
  EXPECT_TRUE(MatchesMasks(masks, "Song.MP3"));
  EXPECT_TRUE(MatchesMasks(masks, "A1.wav"));
  EXPECT_FALSE(MatchesMasks(masks, "c1.wav"));
  // An empty mask list matches nothing rather than everything.
  EXPECT_FALSE(MatchesMasks(ParseFileMasks(""), "x"));
}

// Plain endings ("*.mp3") are compared without fnmatch: both ways must agree, in the
// locale the program runs in, on ASCII, UTF-8 and broken UTF-8 names alike.
TEST(FileMasks, PlainEndingsMatchAsFnmatchDoes) {
  // Passing nullptr only queries the locale, and the returned text may be overwritten by the next
  // call, hence the copy before switching.
  const char* saved = std::setlocale(LC_ALL, nullptr);
  const std::string restore = saved ? saved : "C";
  // fnmatch folds the case of non-ASCII names by the locale, so both sides are judged in the same
  // UTF-8 one.
  std::setlocale(LC_ALL, "C.UTF-8");
  const char* masks[] = {"*.mp3", "*.MP3", "*", "*3", "*.mid", "*.mk", "*.Ogg", "*x y"};
  const char* names[] = {"song.mp3", "SONG.Mp3", ".mp3", "mp3", "a.mp3.txt", "x.MID", "x.mÄ°" "d",
                         "a.mâª",  // the Kelvin sign, whose lower case is "k"
                         "ÿþ.mp3", "b.ogg", "x y", "X Y", ""};
  // FNM_NOESCAPE makes a backslash an ordinary character and FNM_CASEFOLD ignores case, the rules
  // the masks are expected to share.
  for (const char* mask : masks)
    for (const char* name : names)
      EXPECT_EQ(MatchesMasks(ParseFileMasks(mask), name),
                fnmatch(mask, name, FNM_CASEFOLD | FNM_NOESCAPE) == 0)
          << mask << " " << name;
  // The saved locale is restored so later tests run in the one the program started with.
  std::setlocale(LC_ALL, restore.c_str());
}

TEST(MountTable, ParsesAndClassifies) {
  // Each line is device, mount point, type, options and two numbers; the \040 in the fourth line
  // is the kernel's octal escape for a space.
  const auto mounts = ParseMounts(
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /run/user/1000 tmpfs rw 0 0\n"
      "/dev/sr0 /media/ann/MY\\040DISC iso9660 ro 0 0\n"
      "server:/x /mnt/nas nfs4 rw 0 0\n"
      "/dev/sdb1 /media/ann/STICK vfat rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "devtmpfs /dev devtmpfs rw 0 0\n");
  ASSERT_EQ(mounts.size(), 8u);
  EXPECT_EQ(mounts[3].Dir, "/media/ann/MY DISC");
  // Kinds go by position: proc, sysfs and devtmpfs give no kind, tmpfs counts as RAM, iso9660 as
  // CD, nfs4 as network and vfat as floppy.
  const std::optional<TScanDrive> kinds[] = {sdHard, std::nullopt, sdRAM, sdCDROM,
                                              sdNetwork, sdFloppy, std::nullopt, std::nullopt};
  for (size_t i = 0; i < mounts.size(); ++i) EXPECT_EQ(DriveKind(mounts[i]), kinds[i]) << i;
  // Both "/" and the disc's folder are prefixes of this path; the deeper mount must win.
  EXPECT_EQ(MountOf(mounts, "/media/ann/MY DISC/a.mp3")->Dir, "/media/ann/MY DISC");
  EXPECT_EQ(MountOf(mounts, "/home/ann")->Dir, "/");
  EXPECT_TRUE(IsKernelTree("/proc/1"));
  EXPECT_TRUE(IsKernelTree("/dev"));
  // A name that only begins with "/dev" is not inside it, so the match is on whole path
  // components.
  EXPECT_FALSE(IsKernelTree("/devices"));
}

// The kernel escapes only space, tab, newline and backslash: every other byte, a carriage
// return, vertical tab or form feed too, belongs to the name it stands in.
TEST(MountTable, ControlCharactersTheKernelLeavesStayInTheName) {
  // The three characters are tried in turn, and the cast to int in each message names the one that
  // failed.
  for (const char c : {'\r', '\v', '\f'}) {
    const QByteArray dir = QByteArray("/media/usb") + c + "stick";
    // The second line checks that the unescaped character is not taken as a line or field break
    // that would swallow it.
    const auto mounts = ParseMounts("/dev/sdb1 " + dir + " vfat rw 0 0\n/dev/sda1 / ext4 rw 0 0\n");
    ASSERT_EQ(mounts.size(), 2u) << int(c);
    EXPECT_EQ(mounts[0].Dir, dir) << int(c);
    EXPECT_EQ(mounts[0].Type, "vfat") << int(c);
    EXPECT_EQ(MountOf(mounts, dir + "/a.mp3")->Dir, dir) << int(c);
  }
}

}  // namespace
}  // namespace qv
