// Rename and replace on names in any script (UTF-8) and on text files in
// their own encoding: UTF-8 with or without its mark, UTF-16 either way
// round, the code page; bytes that are not replaced stay as they were.
#include <gtest/gtest.h>

#include <string>

#include "PlatformText.h"
#include "RenameAndReplace.h"
#include "RenameTestSupport.h"

namespace {

using renametest::RenameTest;
using renametest::Tree;

// Returns utf8 as a whole UTF-16 file: the mark, then the text, both in the byte order asked for.
// Utf16("a", false) gives FF FE 61 00, Utf16("a", true) gives FE FF 00 61. It builds the files as
// well as the expected results; a failed conversion is reported with the text, but the test goes
// on.
std::string Utf16(const std::string& utf8, bool bBigEndian) {
  std::string out;
  EXPECT_TRUE(platform::Utf8ToUtf16(utf8, bBigEndian, out)) << utf8;
  return (bBigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) + out;
}

TEST(ReplaceInStringUtf8, EachModeOnWholeCharacters) {
  struct Case {
    std::string text, find, replace;
    int mode;
    std::string result;
  } const cases[] = {
      // Accented Latin: as typed, small, capital.
      {"Caf\u00E9 caf\u00E9 CAF\u00C9 cAF\u00E9", "Caf\u00E9", "Th\u00E9", REPLACEMODE_KEEPCASE,
       "Th\u00E9 th\u00E9 TH\u00C9 cAF\u00E9"},
      {"\u00C9t\u00E9 \u00E9t\u00E9 \u00C9T\u00C9", "\u00E9t\u00E9", "hiver", REPLACEMODE_KEEPCASE,
       "\u00C9t\u00E9 hiver HIVER"},  // typed small: the capitalised form is no form of it
      {"\u00C9t\u00E9 \u00E9T\u00C9 \u00C9T\u00E9", "\u00E9t\u00E9", "Hiver",
       REPLACEMODE_IGNORECASE, "Hiver Hiver Hiver"},
      {"\u00C9t\u00E9 \u00E9t\u00E9", "\u00E9t\u00E9", "hiver", REPLACEMODE_EXACTCASE,
       "\u00C9t\u00E9 hiver"},
      // Greek, with its final sigma; Cyrillic.
      {"\u0391\u03B8\u03AE\u03BD\u03B1 \u03B1\u03B8\u03AE\u03BD\u03B1 "
       "\u0391\u0398\u0389\u039D\u0391",
       "\u0391\u03B8\u03AE\u03BD\u03B1", "\u03A0\u03AC\u03C4\u03C1\u03B1", REPLACEMODE_KEEPCASE,
       "\u03A0\u03AC\u03C4\u03C1\u03B1 \u03C0\u03AC\u03C4\u03C1\u03B1 "
       "\u03A0\u0386\u03A4\u03A1\u0391"},
      {"\u039F\u0394\u039F\u03A3 \u03BF\u03B4\u03BF\u03C2", "\u03BF\u03B4\u03BF\u03C3", "x",
       REPLACEMODE_IGNORECASE, "x x"},
      {"\u041C\u043E\u0441\u043A\u0432\u0430 \u041C\u041E\u0421\u041A\u0412\u0410 "
       "\u043C\u043E\u0441\u043A\u0432\u0430",
       "\u043C\u043E\u0441\u043A\u0432\u0430", "Kyiv", REPLACEMODE_IGNORECASE, "Kyiv Kyiv Kyiv"},
      {"\u041C\u043E\u0441\u043A\u0432\u0430.txt", "\u041C\u043E\u0441\u043A\u0432\u0430",
       "\u041A\u0438\u0457\u0432", REPLACEMODE_KEEPCASE, "\u041A\u0438\u0457\u0432.txt"},
      // No case at all: as typed in every mode.
      {"\u6771\u4EAC\u30BF\u30EF\u30FC.jpg", "\u6771\u4EAC", "\u5927\u962A", REPLACEMODE_KEEPCASE,
       "\u5927\u962A\u30BF\u30EF\u30FC.jpg"},
      {"caf\u00E9 \u2615.jpg", "\u2615", "tea", REPLACEMODE_IGNORECASE, "caf\u00E9 tea.jpg"},
      // A letter is never matched by a part of another's bytes: "\u00E9"
      // and "\u00C9" share no byte with "\u0129" (C4 A9) but their last.
      {"\u0129 \u00E9", "\u00E9", "e", REPLACEMODE_IGNORECASE, "\u0129 e"},
      {"\u00E9\u00A9", "\u00C9", "E", REPLACEMODE_IGNORECASE, "E\u00A9"},
      // Bytes that are no UTF-8 stay as they are.
      {"\xC9t\xE9 \u00E9t\u00E9", "\u00E9t\u00E9", "hiver", REPLACEMODE_IGNORECASE,
       "\xC9t\xE9 hiver"},
  };
  for (const Case& c : cases) {
    // ReplaceInString changes its argument in place and the cases are const, so each one works on
    // a copy.
    String text = c.text;
    EXPECT_TRUE(ReplaceInString(text, c.find, c.replace, c.mode));
    EXPECT_EQ(text, c.result) << "mode " << c.mode << ": " << c.text << " / " << c.find;
  }
}

// The typedef gives the tests a suite name of their own while they share one fixture.
typedef RenameTest ReplaceInFileEncodingsTest;

// The files differ in encoding and mark while the search and replacement texts are given in UTF-8
// throughout, so the engine has to bring them into each file's encoding before it compares.
TEST_F(ReplaceInFileEncodingsTest, ContentsAreReplacedInTheirOwnEncoding) {
  // The three forms of the word, then a CRLF, a word that must not change and a bare LF: both line
  // ends have to come through as they were.
  const std::string cafe = "Caf\u00E9 caf\u00E9 CAF\u00C9\r\nphoto\n";
  const std::string the = "Th\u00E9 th\u00E9 TH\u00C9\r\nphoto\n";
  // A capital and a small form; ignoring the case turns both into the same text. Each word
  // shrinks, from 10 bytes to 6 in UTF-8 and from 10 to 4 in UTF-16, so what follows has to move
  // up.
  const std::string greek = "\u0391\u0398\u0389\u039D\u0391 \u03B1\u03B8\u03AE\u03BD\u03B1\r\n";
  const std::string tokyo = "\u6771\u4EAC \u6771\u4EAC\r\n";
  struct Case {
    const char* name;
    // Raw bytes. Texts with zero bytes need their length spelled out, or the string would end at
    // the first one: odd16.txt is 2 bytes of mark, 8 for four characters and a single last one, 11
    // in all.
    std::string before;
    std::string find, replace;
    int mode;
    // The marks that do not hold: badbom.txt has E9 before a space, which is no UTF-8, so only the
    // code page "caf\xE9" is found and the UTF-8 one stays. odd16.txt has half a character left
    // over, and read as single bytes its letters are parted by zeros, so nothing matches.
    // lone16.txt has a high surrogate with no low one after it; its four bytes "caf\xE9" become
    // three, 8 bytes in all become 7.
    std::string after;
  } const cases[] = {
      {"utf8.txt", cafe, "Caf\u00E9", "Th\u00E9", REPLACEMODE_KEEPCASE, the},
      {"utf8bom.txt", "\xEF\xBB\xBF" + cafe, "Caf\u00E9", "Th\u00E9", REPLACEMODE_KEEPCASE,
       "\xEF\xBB\xBF" + the},
      {"utf16le.txt", Utf16(cafe, false), "Caf\u00E9", "Th\u00E9", REPLACEMODE_KEEPCASE,
       Utf16(the, false)},
      {"utf16be.txt", Utf16(cafe, true), "Caf\u00E9", "Th\u00E9", REPLACEMODE_KEEPCASE,
       Utf16(the, true)},
      {"ascii16.txt", Utf16("Photo photo\r\n", false), "photo", "image", REPLACEMODE_EXACTCASE,
       Utf16("Photo image\r\n", false)},
      {"greek16.txt", Utf16(greek, true), "\u03B1\u03B8\u03AE\u03BD\u03B1", "\u6771\u4EAC",
       REPLACEMODE_IGNORECASE, Utf16(tokyo, true)},
      {"emoji16.txt", Utf16("\U0001F4F7 photo \U0001F4F7", false), "\U0001F4F7", "\u2615",
       REPLACEMODE_EXACTCASE, Utf16("\u2615 photo \u2615", false)},
      {"greek8.txt", greek, "\u03B1\u03B8\u03AE\u03BD\u03B1", "\u6771\u4EAC",
       REPLACEMODE_IGNORECASE, tokyo},
      {"page.txt", "Caf\xE9 caf\xE9 CAF\xC9\r\nphoto\n", "Caf\u00E9", "Th\u00E9",
       REPLACEMODE_KEEPCASE, "Th\xE9 th\xE9 TH\xC9\r\nphoto\n"},
      {"page1.txt", "caf\xE9 CAF\xC9", "Caf\u00E9", "Th\u00E9", REPLACEMODE_IGNORECASE,
       "Th\xE9 Th\xE9"},
      // Not valid in what the mark announces: code page bytes.
      {"badbom.txt",
       "\xEF\xBB\xBF"
       "caf\xE9 caf\u00E9",
       "caf\u00E9", "th\u00E9", REPLACEMODE_EXACTCASE,
       "\xEF\xBB\xBF"
       "th\xE9 caf\u00E9"},
      {"odd16.txt",
       std::string("\xFF\xFE"
                   "c\0a\0f\0\xE9\0!",
                   11),
       "caf\u00E9", "th\u00E9", REPLACEMODE_EXACTCASE,
       std::string("\xFF\xFE"
                   "c\0a\0f\0\xE9\0!",
                   11)},
      {"lone16.txt",
       std::string("\xFF\xFE"
                   "\x00\xD8"
                   "caf\xE9",
                   8),
       "caf\u00E9", "th\u00E9", REPLACEMODE_EXACTCASE,
       std::string("\xFF\xFE"
                   "\x00\xD8"
                   "th\xE9",
                   7)},
      // What the code page cannot hold is neither found nor written there.
      {"page2.txt", "\xC1\xE8\xED\xE1 caf\xE9", "\u0391\u03B8\u03AE\u03BD\u03B1", "x",
       REPLACEMODE_IGNORECASE, "\xC1\xE8\xED\xE1 caf\xE9"},
      {"page3.txt", "caf\xE9", "caf\u00E9", "\u6771\u4EAC", REPLACEMODE_EXACTCASE, "caf\xE9"},
  };
  // All files are there before the first replacement; a failed write ends the test, since the
  // comparisons below would mean nothing.
  for (const Case& c : cases) ASSERT_TRUE(testsupport::WriteBytes(PathOf(c.name), c.before));
  lumivotest::ErrorBoxes boxes;
  for (const Case& c : cases) {
    // Finding nothing is no failure: odd16.txt, page2.txt and page3.txt stay as they are and the
    // call still returns true.
    EXPECT_TRUE(ReplaceInFile(PathOf(c.name), c.find, c.replace, c.mode)) << c.name;
    // Comparing the raw bytes shows a lost mark, a changed line end or a change of encoding, which
    // comparing decoded text could hide.
    EXPECT_EQ(testsupport::FileBytes(PathOf(c.name)), c.after) << c.name;
  }
  EXPECT_TRUE(boxes.texts().empty());
}

// A text larger than the pieces it is read in, UTF-8 after its first
// megabyte of ASCII: found UTF-8 all the same.
TEST_F(ReplaceInFileEncodingsTest, AMultiByteCharacterFarIntoTheFileMakesItUtf8) {
  // The first byte beyond ASCII comes after 3145728 others, so a decision taken from the start of
  // the file alone could not tell UTF-8 from the code page.
  std::string text(std::size_t(3) << 20, 'x');
  text += " Caf\u00E9 CAF\u00C9 ";
  // A further megabyte behind the words: the replacement shortens the text by one byte, and all of
  // this has to follow it unharmed.
  text += std::string(std::size_t(1) << 20, 'y');
  const std::string file = PathOf("late.txt");
  ASSERT_TRUE(testsupport::WriteBytes(file, text));
  EXPECT_TRUE(ReplaceInFile(file, "caf\u00E9", "th\u00E9", REPLACEMODE_KEEPCASE));
  std::string expected(std::size_t(3) << 20, 'x');
  expected += " Caf\u00E9 TH\u00C9 ";
  expected += std::string(std::size_t(1) << 20, 'y');
  // A plain comparison, so that a failure does not print two texts of four megabytes.
  EXPECT_TRUE(testsupport::FileBytes(file) == expected);
}

typedef RenameTest RenameEntryUtf8Test;

TEST_F(RenameEntryUtf8Test, NamesInAnyScriptAreRenamedInEachMode) {
#ifdef _WIN32
  // Names reach the engine in UTF-8 only where the file functions are wide.
  if (GetACP() != CP_UTF8) GTEST_SKIP() << "the file functions take code page names here";
#endif
  const std::string athina = "\u0391\u03B8\u03AE\u03BD\u03B1";  // as typed
  // The small form names the text file, the capital one the picture, so each mode gives a
  // different tree.
  const std::string small = "\u03B1\u03B8\u03AE\u03BD\u03B1";
  const std::string capital = "\u0391\u0398\u0389\u039D\u0391";
  const std::string patra = "\u03A0\u03AC\u03C4\u03C1\u03B1";
  struct Case {
    int mode;
    // The whole tree expected, path to contents; a folder's path ends in a slash and its contents
    // are empty. The picture's contents stay capital in each mode, since only its name is
    // replaced.
    Tree after;
  } const cases[] = {
      {REPLACEMODE_KEEPCASE,
       {{patra + "/", ""},
        {patra + "/" + "\u03C0\u03AC\u03C4\u03C1\u03B1.txt",
         "\u03A0\u0386\u03A4\u03A1\u0391 " + patra},
        {patra + "/\u6771\u4EAC " + "\u03A0\u0386\u03A4\u03A1\u0391.jpg", capital},
        {patra + "/caf\u00E9 \u2615/", ""}}},
      {REPLACEMODE_IGNORECASE,
       {{patra + "/", ""},
        {patra + "/" + patra + ".txt", patra + " " + patra},
        {patra + "/\u6771\u4EAC " + patra + ".jpg", capital},
        {patra + "/caf\u00E9 \u2615/", ""}}},
      {REPLACEMODE_EXACTCASE,
       {{patra + "/", ""},
        {patra + "/" + small + ".txt", capital + " " + patra},
        {patra + "/\u6771\u4EAC " + capital + ".jpg", capital},
        {patra + "/caf\u00E9 \u2615/", ""}}},
  };
  for (const Case& c : cases) {
    // Each mode starts from the same tree. The folder left by the mode before would otherwise
    // stand in the way of the new name; removing a path that is not there is no error.
    std::filesystem::remove_all(PathOf(athina));
    std::filesystem::remove_all(PathOf(patra));
    Make({{athina + "/", ""},
          {athina + "/" + small + ".txt", capital + " " + athina},
          {athina + "/\u6771\u4EAC " + capital + ".jpg", capital},
          {athina + "/caf\u00E9 \u2615/", ""}});
    lumivotest::ErrorBoxes boxes;
    // The folder's own name is the search text as typed, so it is renamed in all three modes, and
    // the entries below must then be reached under the new name.
    EXPECT_TRUE(RenameEntry(Root(), athina, athina, patra, c.mode)) << c.mode;
    EXPECT_EQ(Read(), c.after) << "mode " << c.mode;
    EXPECT_TRUE(boxes.texts().empty());
  }
}

}  // namespace
