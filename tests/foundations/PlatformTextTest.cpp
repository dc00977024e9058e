// Texts between the code page, UTF-8 and UTF-16; the encoding of a text
// file's contents; letter case on whole UTF-8 characters.
#include <gtest/gtest.h>

#include <string>

#include "CaseFold.h"
#include "PlatformText.h"

namespace {

using platform::TextEncoding;

// The checks compare these names instead of the enumerators, so a failure prints words and not
// numbers. A value outside the listed ones gives "?", which matches no name in the tables below.
const char* NameOf(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::CodePage:
      return "code page";
    case TextEncoding::Utf8:
      return "UTF-8";
    case TextEncoding::Utf8Bom:
      return "UTF-8 with its mark";
    case TextEncoding::Utf16Le:
      return "UTF-16 LE";
    case TextEncoding::Utf16Be:
      return "UTF-16 BE";
  }
  return "?";
}

// Each row is judged twice, at once by DetectTextEncoding and in pieces by TextEncodingScan, and
// both must agree. The rows fix the rule: a mark counts only if the bytes after it are valid in
// that encoding, and text without a mark is UTF-8 only if it is valid and has a multi-byte
// character. Everything else, plain ASCII and empty text included, is the code page.
TEST(TextEncoding, IsFoundAsEditorsFindIt) {
  struct Case {
    const char* what;
    // Holds a length of its own, because UTF-16 rows contain zero bytes. Those rows pass their
    // size explicitly; a bare literal would end at its first zero.
    std::string bytes;
    TextEncoding expected;
  } const cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBFplain", TextEncoding::Utf8Bom},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", TextEncoding::Utf8Bom},
      {"UTF-16 LE mark", std::string("\xFF\xFEP\0h\0", 6), TextEncoding::Utf16Le},
      {"UTF-16 BE mark", std::string("\xFE\xFF\0P\0h", 6), TextEncoding::Utf16Be},
      {"UTF-16 pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), TextEncoding::Utf16Le},
      {"UTF-8 with a multi-byte character", "caf\xC3\xA9 \xE2\x98\x95", TextEncoding::Utf8},
      {"UTF-8 of four bytes", "\xF0\x9F\x93\xB7", TextEncoding::Utf8},
      {"pure ASCII", "photo.jpg\r\n", TextEncoding::CodePage},
      {"empty", "", TextEncoding::CodePage},
      {"code page bytes", "caf\xE9 \xC9t\xE9", TextEncoding::CodePage},
      {"UTF-8 then a code page byte", "caf\xC3\xA9 caf\xE9", TextEncoding::CodePage},
      {"a sequence cut by the end", "caf\xC3", TextEncoding::CodePage},
      {"an overlong form", "\xC0\xAF", TextEncoding::CodePage},
      {"a surrogate in UTF-8", "\xED\xA0\x80", TextEncoding::CodePage},
      {"UTF-8 mark, then invalid bytes",
       "\xEF\xBB\xBF"
       "caf\xE9",
       TextEncoding::CodePage},
      {"UTF-16 of an odd length", std::string("\xFF\xFEP\0h", 5), TextEncoding::CodePage},
      {"UTF-16 with a lone surrogate", std::string("\xFF\xFEP\0\x00\xD8", 6),
       TextEncoding::CodePage},
      {"UTF-16 with a lone low surrogate", std::string("\xFE\xFF\xDC\x00", 4),
       TextEncoding::CodePage},
      {"half a mark", "\xEF\xBB", TextEncoding::CodePage},
      {"a mark's first byte, then text", "\xEFxy", TextEncoding::CodePage},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(NameOf(platform::DetectTextEncoding(c.bytes.data(), c.bytes.size())),
                 NameOf(c.expected))
        << c.what;
    // Piece by piece, cut anywhere: the same.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      // The scan carries its state from one Feed to the next, so every cut needs a fresh one.
      platform::TextEncodingScan scan;
      scan.Feed(c.bytes.data(), cut);
      // The first piece has cut bytes and the rest arrive singly: with 6 bytes and cut 3, the
      // sizes are 3, 1, 1, 1. Marks, multi-byte characters and surrogate pairs are thus split at
      // each position, and cut 0 also feeds an empty piece.
      for (std::size_t k = cut; k < c.bytes.size(); ++k) scan.Feed(c.bytes.data() + k, 1);
      EXPECT_STREQ(NameOf(scan.Result()), NameOf(c.expected)) << c.what << ", cut at " << cut;
    }
  }
}

TEST(TextEncoding, StopsAtTheFirstInvalidByte) {
  platform::TextEncodingScan scan;
  scan.Feed("caf\xC3\xA9", 5);
  EXPECT_FALSE(scan.Done());
  // E9 opens a three-byte sequence, but a space follows where a continuation byte must stand. No
  // later byte can make the text valid again, so a caller may stop feeding here. After the valid
  // piece above, the verdict was still open.
  scan.Feed("\xE9 and more", 10);
  EXPECT_TRUE(scan.Done());
}

TEST(PlatformText, CodePageAndUtf8) {
  // The Western code page: accented letters, the euro sign and the other
  // characters of the 0x80 row.
  EXPECT_EQ(platform::CodePageToUtf8("caf\xE9 \x80 \x9C"), "caf\u00E9 \u20AC \u0153");
  EXPECT_EQ(platform::CodePageToUtf8("photo"), "photo");
  std::string page;
  EXPECT_TRUE(platform::Utf8ToCodePage("caf\u00E9 \u20AC \u0153", page));
  EXPECT_EQ(page, "caf\xE9 \x80 \x9C");
  // A question mark in the input is an ordinary character. It must not be mistaken for the '?'
  // that marks a lost one, so success cannot be judged by searching the output.
  EXPECT_TRUE(platform::Utf8ToCodePage("what?", page));
  EXPECT_EQ(page, "what?");
  // Characters it lacks (no look-alike stands for them).
  for (const char* text : {"\u6771\u4EAC", "\u0391\u03B8\u03AE\u03BD\u03B1", "\u0100thens",
                           "caf\u00E9 \u2615", "\xE9 is no UTF-8"}) {
    // One missing character is enough for false, even if the rest fits, as in the row with the
    // accented e. The last row fails for another reason: its first byte starts no valid UTF-8
    // sequence.
    EXPECT_FALSE(platform::Utf8ToCodePage(text, page)) << text;
    EXPECT_NE(page.find('?'), std::string::npos) << text;
  }
}

TEST(PlatformText, CallersTextInEitherForm) {
  // The settings library's callers: the plug-in passes UTF-8, older
  // programs the code page; only bytes that are no UTF-8 are read in it.
  const struct {
    // Spelled as bytes, since validity decides the reading. C3 A9 is valid and must pass
    // unchanged, or it would be encoded twice; E9 before a backslash is not, so it is read in the
    // code page and becomes C3 A9.
    const char* lpszGiven;
    const char* lpszUtf8;
  } kCases[] = {
      {"C:\\photos\\lang.lng", "C:\\photos\\lang.lng"},
      {"C:\\caf\xC3\xA9\\lang.lng", "C:\\caf\xC3\xA9\\lang.lng"},
      {"C:\\caf\xE9\\lang.lng", "C:\\caf\xC3\xA9\\lang.lng"},
      {"C:\\\xE6\x9D\xB1\\x.ini", "C:\\\xE6\x9D\xB1\\x.ini"},
      {"\x80 \xE9t\xE9", "\xE2\x82\xAC \xC3\xA9t\xC3\xA9"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(platform::Utf8FromCaller(c.lpszGiven), c.lpszUtf8) << c.lpszGiven;
}

TEST(PlatformText, Utf16BothWays) {
  const std::string utf8 = "A\u00E9\u6771\U0001F4F7";
  std::string le, be, back;
  ASSERT_TRUE(platform::Utf8ToUtf16(utf8, false, le));
  ASSERT_TRUE(platform::Utf8ToUtf16(utf8, true, be));
  // Five units without a mark. The last character takes two: 1F4F7 less 10000 is F4F7, whose upper
  // bits 3D give D83D and whose lower ten bits 0F7 give DCF7. The length 10 is passed because of
  // the zero bytes.
  EXPECT_EQ(le, std::string("A\0\xE9\0\x71\x67\x3D\xD8\xF7\xDC", 10));
  EXPECT_EQ(be, std::string("\0A\0\xE9\x67\x71\xD8\x3D\xDC\xF7", 10));
  ASSERT_TRUE(platform::Utf16ToUtf8(le.data(), le.size(), false, back));
  EXPECT_EQ(back, utf8);
  ASSERT_TRUE(platform::Utf16ToUtf8(be.data(), be.size(), true, back));
  EXPECT_EQ(back, utf8);
  EXPECT_FALSE(platform::Utf16ToUtf8(le.data(), 9, false, back));  // odd
  EXPECT_FALSE(platform::Utf16ToUtf8(le.data(), 8, false, back));  // a lone high surrogate
  EXPECT_FALSE(platform::Utf8ToUtf16("caf\xE9", false, le));
}

TEST(CaseFold, WholeUtf8Characters) {
  struct Case {
    const char* text;
    // Both are expected from the original text, not from each other. The title-case letter 01C5
    // shows why: it lowers to 01C6 and raises to 01C4, so neither direction gives it back.
    const char *lower, *upper;
  } const cases[] = {
      {"Photo", "photo", "PHOTO"},
      {"\u00C9t\u00E9 \u00E0 \u00D6sterreich \u00FF", "\u00E9t\u00E9 \u00E0 \u00F6sterreich \u00FF",
       "\u00C9T\u00C9 \u00C0 \u00D6STERREICH \u0178"},
      {"\u0141\u00F3d\u017A \u0152uvre", "\u0142\u00F3d\u017A \u0153uvre",
       "\u0141\u00D3D\u0179 \u0152UVRE"},
      {"\u01C4 \u01C5 \u01C6 \u0180", "\u01C6 \u01C6 \u01C6 \u0180", "\u01C4 \u01C4 \u01C4 \u0243"},
      {"\u0391\u03B8\u03AE\u03BD\u03B1 \u03C3\u03BF\u03C6\u03CC\u03C2",
       "\u03B1\u03B8\u03AE\u03BD\u03B1 \u03C3\u03BF\u03C6\u03CC\u03C2",
       "\u0391\u0398\u0389\u039D\u0391 \u03A3\u039F\u03A6\u038C\u03A3"},
      {"\u041C\u043E\u0441\u043A\u0432\u0430 \u0401\u0436",
       "\u043C\u043E\u0441\u043A\u0432\u0430 \u0451\u0436",
       "\u041C\u041E\u0421\u041A\u0412\u0410 \u0401\u0416"},
      {"\u0531\u0562", "\u0561\u0562", "\u0531\u0532"},
      {"\uFF30\uFF48", "\uFF50\uFF48", "\uFF30\uFF28"},
      {"\u10A0\u2D01", "\u2D00\u2D01", "\u10A0\u10A1"},
      {"\u6771\u4EAC \U0001F4F7 7!", "\u6771\u4EAC \U0001F4F7 7!", "\u6771\u4EAC \U0001F4F7 7!"},
      // Pairs of different lengths are left: the text keeps its length.
      {"\u0131 \u017F \u212A", "\u0131 \u017F \u212A", "\u0131 \u017F \u212A"},
      // Bytes that are no characters stay as they are, and so do their
      // neighbours' bytes.
      {"\xC9t\xE9 a\xC3", "\xC9t\xE9 a\xC3", "\xC9T\xE9 A\xC3"},
      {"\xC3\xA9\xA9\xC3", "\xC3\xA9\xA9\xC3", "\xC3\x89\xA9\xC3"},
  };
  for (const Case& c : cases) {
    // Each direction gets its own copy, so a change made in place by one call cannot reach the
    // other's check.
    std::string lower = c.text, upper = c.text;
    EXPECT_EQ(casefold::Utf8Lower(lower), c.lower) << c.text;
    EXPECT_EQ(casefold::Utf8Upper(upper), c.upper) << c.text;
  }
  // Final and other sigma, micro sign and mu: one folded form.
  std::string a = "\u03A3\u03C3\u03C2 \u00B5\u03BC\u039C";
  // Folding goes further than Utf8Lower, which keeps a final sigma as it is in the Greek row
  // above. Here the three sigmas must become one letter, so that texts differing only in them
  // compare equal.
  casefold::Utf8Fold(a);
  EXPECT_EQ(a, "\u03C3\u03C3\u03C3 \u03BC\u03BC\u03BC");
}

}  // namespace
