/*
 * Pins down what callers of String can rely on: null pointers counting as empty text, copies that
 * share nothing and edits made in place. Tests with many inputs walk a table of cases and stream
 * the input into the checks, so a failure names its row. Accented letters are written as single
 * Windows-1252 bytes, which keeps the case rules independent of the source encoding. Several tests
 * hand a string's own buffer, or the string itself, back as an argument, so the result must be
 * formed before the old contents go.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <type_traits>
#include <unordered_set>

#include "UtilkitString.h"

namespace {

static_assert(std::has_virtual_destructor<String>::value, "String must have a virtual destructor");

TEST(String, BuildsFromEveryTextSource) {
  const char* none = nullptr;
  EXPECT_EQ(String(none), "");
  // The length 5 must not lead to a read through the null pointer.
  EXPECT_EQ(String(none, 5), "");
  EXPECT_EQ(String(), "");
  EXPECT_EQ(String("abc"), "abc");
  EXPECT_EQ(String("abcdef", 3), "abc");
  EXPECT_EQ(String(std::string("std")), "std");
  EXPECT_EQ(String(3, 'x'), "xxx");

  String assigned = "old";
  assigned = none;
  EXPECT_EQ(assigned, "");
  assigned = std::string("from std");
  EXPECT_EQ(assigned, "from std");
  assigned = 'c';
  EXPECT_EQ(assigned, "c");
}

TEST(String, HasValueSemantics) {
  String original = "value";
  String copy = original;
  // With a shared buffer this write would turn the original into "Value" as well.
  copy[0] = 'V';
  EXPECT_EQ(original, "value");
  EXPECT_EQ(copy, "Value");

  String moved = std::move(copy);
  EXPECT_EQ(moved, "Value");
  original = moved;
  moved += "!";
  EXPECT_EQ(original, "Value");
}

TEST(String, ConvertsToZeroTerminatedPointers) {
  String text = "hello";
  const char* read = text;
  EXPECT_STREQ(read, "hello");
  char* write = text;
  write[0] = 'j';
  EXPECT_EQ(text, "jello");

  const String fixed = "const";
  EXPECT_STREQ(static_cast<const char*>(fixed), "const");
  String empty;
  // Even an empty string hands out a real buffer holding its terminator; the assertion also guards
  // the dereference that follows.
  ASSERT_NE(static_cast<char*>(empty), nullptr);
  EXPECT_EQ(*static_cast<char*>(empty), '\0');
}

TEST(String, WorksWithStandardOperationsAndContainers) {
  String s = "key";
  // Subscripts with any integer type, comparisons and concatenation
  // compile without ambiguity.
  unsigned u = 1;
  long l = 2;
  std::size_t z = 0;
  EXPECT_EQ(s[0], 'k');
  EXPECT_EQ(s[u], 'e');
  EXPECT_EQ(s[l], 'y');
  EXPECT_EQ(s[z], 'k');
  EXPECT_TRUE(s == "key");
  EXPECT_TRUE(s != String("other"));
  EXPECT_TRUE(s < String("kez"));
  String joined = s + "-" + s;
  EXPECT_EQ(joined, "key-key");

  std::map<String, int> byName;
  byName["b"] = 2;
  byName["a"] = 1;
  // Ordering goes by content, so "a" comes first although it was inserted second.
  EXPECT_EQ(byName.begin()->first, "a");
  std::unordered_set<String> seen;
  seen.insert("x");
  EXPECT_EQ(seen.count("x"), 1u);
}

TEST(String, FormatReplacesContentsWithoutSizeLimit) {
  String s = "previous";
  EXPECT_EQ(&s.format("%d-%s-%.2f", 42, "x", 1.5), &s);
  EXPECT_EQ(s, "42-x-1.50");

  String big;
  big.format("%s|%05d", std::string(5000, 'a').c_str(), 7);
  EXPECT_EQ(big, std::string(5000, 'a') + "|00007");

  // The arguments may come from the string itself.
  String self = std::string(300, 'z');
  // The argument points into the 300 characters being replaced, so the 302-character result has to
  // be complete before they are overwritten or freed.
  self.format("<%s>", self.c_str());
  EXPECT_EQ(self, "<" + std::string(300, 'z') + ">");

  EXPECT_EQ(s.format("%s", ""), "");
}

// Without a separator both directions put the whole text on the left and empty the right. With
// two, "a=b=c" splits into "a" and "b=c" from the front, "a=b" and "c" from the back.
struct SplitCase {
  const char* text;
  bool found;
  const char* left;  // split
  const char* right;
  const char* rleft;  // rsplit
  const char* rright;
};

TEST(String, SplitAtFirstAndLastSeparator) {
  const SplitCase cases[] = {
      {"a=b=c", true, "a", "b=c", "a=b", "c"}, {"=x", true, "", "x", "", "x"},
      {"x=", true, "x", "", "x", ""},          {"=", true, "", "", "", ""},
      {"abc", false, "abc", "", "abc", ""},    {"", false, "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    // The outputs start as "?" so that one left unwritten fails even where an empty string is
    // expected.
    String text = c.text, left = "?", right = "?";
    EXPECT_EQ(text.split('=', left, right), c.found) << c.text;
    EXPECT_EQ(left, c.left) << c.text;
    EXPECT_EQ(right, c.right) << c.text;
    EXPECT_EQ(text.rsplit('=', left, right), c.found) << c.text;
    EXPECT_EQ(left, c.rleft) << c.text;
    EXPECT_EQ(right, c.rright) << c.text;
  }
  // An output may be the string itself.
  String path = "C:\\dir\\file.txt", name;
  EXPECT_TRUE(path.rsplit('\\', path, name));
  EXPECT_EQ(path, "C:\\dir");
  EXPECT_EQ(name, "file.txt");
  String base = "name.ext", ext;
  EXPECT_TRUE(base.split('.', ext, base));
  EXPECT_EQ(ext, "name");
  EXPECT_EQ(base, "ext");
}

TEST(String, ComparesIgnoringCaseAndTestsSuffix) {
  // The accented pairs lie at different distances, 0x20 from \xC9 to \xE9 but 0x10 from \x8C to
  // \x9C, so one fixed offset cannot fold them all.
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Quality", "quality", true},
      {"QUALITY", "quAlIty", true},
      {"abc", "abcd", false},
      {"abcd", "abc", false},
      {"", "", true},
      {"", nullptr, true},
      {"a", nullptr, false},
      {"\xC9T\xC9", "\xE9t\xE9", true},  // ÉTÉ / été
      {"\x8C\x8A", "\x9C\x9A", true},    // Œ Š / œ š
      {"a1", "A2", false},
  };
  // The result is true on equality, the reverse of the C library habit of returning zero. A null
  // argument compares as empty text.
  for (const Case& c : cases) EXPECT_EQ(String(c.a).strcmpi(c.b), c.equal) << c.a;

  String name = "photo.JPG";
  EXPECT_TRUE(name.endwith(".JPG"));
  EXPECT_FALSE(name.endwith(".jpg"));  // exact case
  EXPECT_TRUE(name.endwith("photo.JPG"));
  // The suffix is one character longer than the text, so the lengths must be compared before any
  // characters are.
  EXPECT_FALSE(name.endwith("xphoto.JPG"));
  EXPECT_TRUE(name.endwith(""));
  EXPECT_TRUE(name.endwith(nullptr));
  EXPECT_FALSE(String().endwith("a"));
}

TEST(String, ToiReadsTheLeadingInteger) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"  -12abc", -12},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"+7", 7},
      {"\t\r\n 42 43", 42},
      {"0x1F", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", INT_MAX},  // saturates
      {"99999999999999999999999", INT_MAX},
      {"-99999999999999999999999", INT_MIN},
      {"- 5", 0},
  };
  // Leading white space is skipped, then one sign is taken, then decimal digits up to the first
  // other character. So "0x1F" stops at the x and gives 0, and the space in "- 5" ends the number
  // before it starts.
  for (const Case& c : cases) EXPECT_EQ(String(c.text).toi(), c.value) << c.text;
}

TEST(String, LowerAndUpperInPlaceIncludingAccentedLetters) {
  String s = "Abc \xC0\xC9\xCE\xD5\xDC \x8C\x8A\x8E\x9F \xD7\xDF";  // ÀÉÎÕÜ ŒŠŽŸ ×ß
  EXPECT_EQ(&s.lower(), &s);
  // Adding 0x20 to the whole range from \xC0 to \xDF would turn \xD7 into \xF7 and \xDF into \xFF;
  // both must stay as they are.
  EXPECT_EQ(s, "abc \xE0\xE9\xEE\xF5\xFC \x9C\x9A\x9E\xFF \xD7\xDF");
  s.upper();
  // \xFF has to go back to \x9F, not to \xDF, which is another letter.
  EXPECT_EQ(s, "ABC \xC0\xC9\xCE\xD5\xDC \x8C\x8A\x8E\x9F \xD7\xDF");
  String divide = "\xF7";  // ÷ has no case
  EXPECT_EQ(divide.upper(), "\xF7");
}

struct ReplaceCase {
  const char* text;
  const char* from;
  const char* to;
  const char* result;
  int count;
};

TEST(String, ReplaceAllLeftToRightWithoutRescanning) {
  const ReplaceCase cases[] = {
      {"a-b-c", "-", "+", "a+b+c", 2},
      {"aaa", "aa", "b", "ba", 1},  // overlapping matches: leftmost wins
      {"aaaa", "aa", "b", "bb", 2},
      {"aXa", "a", "aa", "aaXaa", 2},  // inserted text holds the search text
      {"abab", "ab", "abab", "abababab", 2},
      {"abcabc", "abc", "", "", 2},
      {"abc", "x", "y", "abc", 0},
      {"abc", "", "x", "abc", 0},  // empty search text: nothing
      {"abc", nullptr, "x", "abc", 0},
      {"abc", "b", nullptr, "ac", 1},  // null replacement removes
      {"", "a", "b", "", 0},
      {"Abc", "a", "x", "Abc", 0},  // exact case
  };
  // The search resumes behind the inserted text: in "aXa" each a becomes "aa" once, giving "aaXaa"
  // and a count of 2 instead of an endless run.
  for (const ReplaceCase& c : cases) {
    String s = c.text;
    EXPECT_EQ(s.replaceall(c.from, c.to), c.count) << c.text << " / " << (c.from ? c.from : "null");
    EXPECT_EQ(s, c.result) << c.text << " / " << (c.from ? c.from : "null");
  }
}

TEST(String, IReplaceAllMatchesIgnoringCase) {
  const ReplaceCase cases[] = {
      {"Abc aBC abc", "abc", "x", "x x x", 3},
      {"\xC9T\xC9 \xE9t\xE9", "\xE9T\xC9", "summer", "summer summer", 2},
      {"AaAa", "aa", "aA", "aAaA", 2},
      {"abc", "", "x", "abc", 0},
      {"abc", nullptr, "x", "abc", 0},
  };
  // The replacement goes in exactly as given and does not take on the case of the match: "AaAa"
  // becomes "aAaA".
  for (const ReplaceCase& c : cases) {
    String s = c.text;
    EXPECT_EQ(s.ireplaceall(c.from, c.to), c.count) << c.text;
    EXPECT_EQ(s, c.result) << c.text;
  }
}

TEST(String, ReplaceArgumentsMayPointIntoTheString) {
  String s = "abcabc";
  // Growing from 6 to 12 characters may move the buffer both arguments point into.
  EXPECT_EQ(s.replaceall(s.c_str() + 3, s.c_str()), 2);  // "abc" -> "abcabc"
  EXPECT_EQ(s, "abcabcabcabc");
  String t = "xyxy";
  // Here the text shrinks, so an in-place sweep could overwrite the arguments while they are still
  // needed.
  EXPECT_EQ(t.ireplaceall(t.c_str() + 2, t.c_str() + 3), 2);  // "xy" -> "y"
  EXPECT_EQ(t, "yy");
}

}  // namespace
