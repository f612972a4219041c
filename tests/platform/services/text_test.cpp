/*
 * Tests the Windows-1252 helpers in qv::text: single bytes and characters both ways, a question
 * mark for each UTF-16 unit the code page cannot hold, and a legacy decoder that takes valid
 * UTF-8, drops one leading byte order mark and otherwise reads Windows-1252. The last test checks
 * that encodeLegacyText uses Windows-1252 only where that reads back as the same text, and that
 * every text survives encode then decode.
 */
#include <gtest/gtest.h>

#include "platform/text/cp1252.h"

namespace {

using namespace qv::text;

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
  QByteArray all;
  // All 256 byte values in order.
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  const QString text = fromCp1252(all);
  // One character per byte: no byte is dropped or merged, and encoding gives every byte back
  // unchanged.
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(toCp1252(text), all);
}

TEST(Cp1252, TheWindowsRangeMapsToItsCharacters) {
  const struct {
    unsigned char byte;
    char16_t ch;
  } cases[] = {{0x80, 0x20AC}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x93, 0x201C}, {0x99, 0x2122},
               {0x9F, 0x0178}, {0xE9, 0x00E9}, {0x81, 0x0081}, {0x41, 'A'}};
  // Each pair is checked both ways: one byte decoded, and one character encoded back to that byte.
  for (const auto& c : cases) {
    const char b = static_cast<char>(c.byte);
    EXPECT_EQ(fromCp1252(QByteArrayView(&b, 1)).at(0).unicode(), c.ch) << int(c.byte);
    EXPECT_EQ(toCp1252(QString(QChar(c.ch))), QByteArray(1, b)) << int(c.byte);
  }
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(toCp1252(QStringLiteral("a\u4e2db\U0001F600")), QByteArray("a?b??"));
  EXPECT_FALSE(fitsCp1252(QStringLiteral("\u4e2d")));
  EXPECT_TRUE(fitsCp1252(QStringLiteral("Caf\u00e9 \u20ac")));
}

TEST(Cp1252, LegacyTextTakesValidUtf8AndFallsBackToWindows1252) {
  EXPECT_EQ(decodeLegacyText("Caf\xC3\xA9"), QStringLiteral("Caf\u00e9"));
  // Only one leading mark is dropped: in the next case the second mark stays as a U+FEFF
  // character.
  EXPECT_EQ(decodeLegacyText("\xEF\xBB\xBFTitle"), QStringLiteral("Title"));
  EXPECT_EQ(decodeLegacyText("\xEF\xBB\xBF\xEF\xBB\xBFTitle"), QStringLiteral("\ufeffTitle"));
  // These bytes are not valid UTF-8, so the whole input is read as Windows-1252.
  EXPECT_EQ(decodeLegacyText("Caf\xE9 \x80"), QStringLiteral("Caf\u00e9 \u20ac"));
}

}  // namespace

// Windows-1252 only where it holds the text and reads back as the same text.
TEST(Cp1252, LegacyTextEncodingKeepsEveryCharacter) {
  const struct {
    const char* text;  // UTF-8 here
    bool cp1252;
  } cases[] = {
      {"plain ascii", true},
      {"Caf\u00e9 \u2013 M\u00fasica", true},
      {"\u041c\u0443\u0437\u044b\u043a\u0430/\u043b\u0443\u0447\u0448\u0435\u0435.ksv", false},
      // Its Windows-1252 bytes (C3 A9) are also UTF-8 for "\u00e9": they would be misread.
      {"\u00c3\u00a9", false},
      {"mixed \u00e9 and \u4e2d", false},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const QByteArray bytes = qv::text::encodeLegacyText(text);
    // For the cases marked true the bytes equal toCp1252 exactly; the others get a different byte
    // form. Either way, decoding must give back the original text.
    EXPECT_EQ(bytes == qv::text::toCp1252(text), c.cp1252) << c.text;
    EXPECT_EQ(qv::text::decodeLegacyText(bytes), text) << c.text;
  }
  // A setting that starts with U+FEFF: its own character, not the file's byte order mark.
  for (const QString& text : {QChar(0xFEFF) + QStringLiteral("leading mark"), QString(2, QChar(0xFEFF)),
                              QChar(0xFEFF) + QStringLiteral("Caf\u00e9")}) {
    // Text that begins with U+FEFF must be encoded so that decoding does not take that character
    // for the mark it strips.
    EXPECT_EQ(qv::text::decodeLegacyText(qv::text::encodeLegacyText(text)), text) << text.size();
  }
}
