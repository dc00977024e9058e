// Replacement in a text: the three modes, and the keep-case mode held
// against the plain scan it replaces (insert at each position, move past
// the inserted text).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "CaseFold.h"
#include "RenameAndReplace.h"
#include "TestSupport.h"

namespace {

// The keep-case scan done the slow way: compare the three forms at each
// position of the text as it is being changed, replace in place, skip the
// inserted text. Names are UTF-8: their case is that of whole characters.
std::string KeepCaseByInsertion(std::string text, const std::string& find,
                                const std::string& replace) {
  if (find.empty() || text.empty()) return text;
  std::string findLower = find, findUpper = find, replaceLower = replace, replaceUpper = replace;
  casefold::Utf8Lower(findLower);
  casefold::Utf8Upper(findUpper);
  casefold::Utf8Lower(replaceLower);
  casefold::Utf8Upper(replaceUpper);
  for (std::size_t pos = 0; pos < text.size();) {
    const std::string* with = nullptr;
    if (text.compare(pos, find.size(), find) == 0)
      with = &replace;
    else if (text.compare(pos, find.size(), findLower) == 0)
      with = &replaceLower;
    else if (text.compare(pos, find.size(), findUpper) == 0)
      with = &replaceUpper;
    if (!with) {
      ++pos;
      continue;
    }
    text.replace(pos, find.size(), *with);
    pos += with->size();
  }
  return text;
}

struct Case {
  std::string text, find, replace;
  int mode;
  std::string result;
};

TEST(ReplaceInString, EachModeOnTheExamples) {
  const Case cases[] = {
      {"Photo photo PHOTO pHOTO PhOtO", "Photo", "Image", 0, "Image image IMAGE pHOTO PhOtO"},
      {"aaa", "a", "aa", 0, "aaaaaa"},  // inserted text is not scanned again
      {"Photo photo PHOTO", "photo", "Image", 0, "Photo Image IMAGE"},  // typed small
      {"Photo photo PHOTO", "PHOTO", "Image", 0, "Photo image Image"},  // typed capital
      {"\u00C9t\u00E9 \u00E9t\u00E9 \u00C9T\u00C9", "\u00C9t\u00E9", "Hiver", 0,
       "Hiver hiver HIVER"},
      {"xPhotox", "Photo", "", 0, "xx"},
      {"Phot", "Photo", "Image", 0, "Phot"},  // search text longer than the text
      {"PhOtO photo", "photo", "Image", 1, "Image Image"},
      {"Photo photo PHOTO", "Photo", "Image", 2, "Image photo PHOTO"},
      {"aaa", "a", "aa", 1, "aaaaaa"},
      {"aaaa", "aa", "b", 2, "bb"},
      {"Photo", "Photo", "Image", 3, "Photo"},  // unknown modes change nothing
      {"Photo", "Photo", "Image", -1, "Photo"},
      {"Photo", "", "Image", 0, "Photo"},  // no search text
      {"Photo", "", "Image", 1, "Photo"},
      {"Photo", "", "Image", 2, "Photo"},
      {"", "Photo", "Image", 0, ""},
      {std::string("a\0Photo\0b", 9), "Photo", "Image", 0, std::string("a\0Image\0b", 9)},
      {std::string("P\0hoto", 6), "Photo", "Image", 1, std::string("P\0hoto", 6)},
  };
  for (const Case& c : cases) {
    String text = c.text;
    EXPECT_TRUE(ReplaceInString(text, c.find, c.replace, c.mode));
    EXPECT_EQ(text, c.result) << "mode " << c.mode << ": " << c.text << " / " << c.find;
  }
}

TEST(ReplaceInString, KeepCaseGivesWhatTheScanByInsertionGives) {
  // Texts over a few letters in both cases (some several sixteen-byte
  // steps of the scanner long), with searches and
  // replacements that overlap, repeat and hold each other, so that every
  // way of growing, shrinking and keeping the length is met.
  struct Triple {
    std::string text, find, replace;
  };
  const Triple triples[] = {
      {"abAB abab ABAB", "ab", "abab"}, {"aAaAaA", "aA", "a"},  {"AAAA aaaa", "aa", "AaA"},
      {"abcABCabc", "bca", "x"},        {"xyXYxy", "xy", "yx"}, {"aaaa", "aaa", "a"},
  };
  for (const Triple& c : triples) {
    String text = c.text;
    ReplaceInString(text, c.find, c.replace, 0);
    EXPECT_EQ(text, KeepCaseByInsertion(c.text, c.find, c.replace)) << c.text << " / " << c.find;
  }
  std::mt19937 random(20261231);
  const char* const letters[] = {"a", "A", "b", "B", "\u00E9", "\u00C9", "\u03C3", "\u03A3"};
  auto word = [&](std::size_t maxLength) {
    std::string s;
    for (std::size_t n = std::uniform_int_distribution<std::size_t>(0, maxLength)(random); n > 0;
         --n)
      s += letters[std::uniform_int_distribution<int>(0, 7)(random)];
    return s;
  };
  for (int i = 0; i < 3000; ++i) {
    const std::string text = word(80), find = word(3), replace = word(4);
    String ours = text;
    ReplaceInString(ours, find, replace, 0);
    ASSERT_EQ(ours, KeepCaseByInsertion(text, find, replace))
        << "text " << text << " search " << find << " replacement " << replace;
  }
}

TEST(ReplaceInString, KeepCaseTracesItsModeInGreen) {
  testsupport::ConsoleCapture console;
  String text = "Photo";
  ReplaceInString(text, "Photo", "Image", 0);
  ReplaceInString(text, "Image", "Photo", 1);
  ReplaceInString(text, "", "Photo", 0);
  ASSERT_EQ(console.entries().size(), 1u);
  EXPECT_EQ(console.entries()[0].text, "Remplacement en conservant la casse\r\n");
  EXPECT_EQ(console.entries()[0].attribute, 10);
}

TEST(ReplaceInString, LargeTextWithManyHitsInEachMode) {
  // A hit every 16 bytes over 4 MB: linear work, same result as the
  // String operations and the scan by positions.
  std::string text;
  for (int i = 0; i < 1 << 18; ++i)
    text += (i % 3 == 0 ? "Photo " : i % 3 == 1 ? "photo " : "PHOTO ") + std::string("0123456789");
  String keep = text, ignore = text, exact = text;
  ASSERT_TRUE(ReplaceInString(keep, "Photo", "Pictures", 0));
  ASSERT_TRUE(ReplaceInString(ignore, "Photo", "Pic", 1));
  ASSERT_TRUE(ReplaceInString(exact, "Photo", "Image", 2));
  std::string expectedKeep, expectedIgnore, expectedExact;
  for (int i = 0; i < 1 << 18; ++i) {
    expectedKeep += (i % 3 == 0   ? "Pictures "
                     : i % 3 == 1 ? "pictures "
                                  : "PICTURES ") +
                    std::string("0123456789");
    expectedIgnore += "Pic 0123456789";
    expectedExact += (i % 3 == 0   ? "Image "
                      : i % 3 == 1 ? "photo "
                                   : "PHOTO ") +
                     std::string("0123456789");
  }
  EXPECT_TRUE(keep == expectedKeep);
  EXPECT_TRUE(ignore == expectedIgnore);
  EXPECT_TRUE(exact == expectedExact);
}

}  // namespace
