#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleTrace.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;

namespace {

struct MarkCase {
  const char* text;
  const char* shown;
  unsigned short attribute;
};

TEST(ConsoleTrace, LastCharacterChoosesColourAndIsRemoved) {
  const MarkCase cases[] = {
      {"error!", "error", 12},
      {"done#", "done", 10},
      {"careful$", "careful", 14},
      {"folder&", "folder", 13},
      {"info@", "info", 9},
      {"start~", "start", 11},
      {"plain", "plain", 15},
      {"twice!!", "twice!", 12},
      {"", "", 15},
      {"!", "", 12},
  };
  for (const MarkCase& c : cases) {
    ConsoleCapture capture;
    ConsoleTrace("%s", c.text);
    ASSERT_EQ(capture.entries().size(), 2u) << c.text;
    EXPECT_EQ(capture.entries()[0].text, c.shown) << c.text;
    EXPECT_EQ(capture.entries()[0].attribute, c.attribute) << c.text;
    // The line end is a write of its own, in the default colour.
    EXPECT_EQ(capture.entries()[1].text, "\r\n");
    EXPECT_EQ(capture.entries()[1].attribute, 15);
  }
}

// Texts that come from data: never a format, and their own last character
// never taken for a mark.
TEST(ConsoleTrace, TextAsItIsInTheColourAsked) {
  const std::string kLong(1100, 'x');
  struct TextCase {
    std::string text;
    char mark;
    std::string shown;
    unsigned short attribute;
  };
  const TextCase cases[] = {
      {"Root=-1", '$', "Root=-1", 14},
      {"Root.N=5", ' ', "Root.N=5 ", 15},
      {"50% done!", 0, "50% done! ", 15},
      {"plain", 0, "plain", 15},
      {"", 0, "", 15},
      {"%s%n", 0, "%s%n", 15},
      {kLong, '$', kLong.substr(0, 1022), 14},
      {kLong, 0, kLong.substr(0, 1023), 15},
      {kLong.substr(0, 1022) + "!", 0, kLong.substr(0, 1022) + " ", 15},
      // Letters of the ANSI code page that the console's code page shows as
      // a mark (0x98 becomes "~") are letters, not marks.
      {"Nom=\x98", 0, "Nom=~ ", 15},
      {"Nom=\x98", '$', "Nom=~", 14},
      {kLong.substr(0, 1022) + "\x98", 0, kLong.substr(0, 1022) + " ", 15},
      {"caf\xE9", 0, "caf\x82", 15},
      // Names are UTF-8: each character shown once, "?" for those the
      // console's code page lacks, the mark still picked at the end.
      {"caf\xC3\xA9", 0, "caf\x82", 15},
      {"caf\xC3\xA9 \xE6\x9D\xB1!", 0, "caf\x82 ?! ", 15},
      {"[\xE6\x9D\xB1\xE4\xBA\xAC]", '!', "[??]", 12},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    ConsoleCapture capture;
    ConsoleTraceText(c.text.c_str(), c.mark);
    ASSERT_EQ(capture.entries().size(), 2u);
    EXPECT_EQ(capture.entries()[0].text, c.shown);
    EXPECT_EQ(capture.entries()[0].attribute, c.attribute);
    EXPECT_EQ(capture.entries()[1].text, "\r\n");
  }
  ConsoleCapture capture;
  ConsoleTraceText(nullptr, 0);
  ASSERT_EQ(capture.lines(), std::vector<std::string>{""});
}

TEST(ConsoleTrace, WriteHasNoLineEnd) {
  ConsoleCapture capture;
  ConsoleWrite("%d items@", 3);
  ASSERT_EQ(capture.entries().size(), 1u);
  EXPECT_EQ(capture.entries()[0].text, "3 items");
  EXPECT_EQ(capture.entries()[0].attribute, 9);
}

TEST(ConsoleTrace, LongTextIsCutAndColouredByCharacter1023) {
  // 1022 letters, then '#' at position 1023, then more text that is cut.
  std::string text(1022, 'a');
  text += '#';
  text += std::string(977, 'b');
  ConsoleCapture capture;
  ConsoleTrace("%s", text.c_str());
  ASSERT_EQ(capture.entries().size(), 2u);
  EXPECT_EQ(capture.entries()[0].text, std::string(1022, 'a'));
  EXPECT_EQ(capture.entries()[0].attribute, 10);
}

TEST(ConsoleTrace, AccentedLettersAreShownInOemForm) {
  ConsoleCapture capture;
  ConsoleTrace("%s", "\xE9t\xE9 \xE0 No\xEBl");  // "été à Noël" in 1252
  ASSERT_FALSE(capture.entries().empty());
  // The same letters in code page 437.
  EXPECT_EQ(capture.entries()[0].text, "\x82t\x82 \x85 No\x89l");
}

TEST(ConsoleTrace, PreconditionLogsUnitLineErrorAndExpression) {
  auto check = [](int* p) -> int {
    CHECK_RETURN(p != nullptr, -1);
    return *p;
  };
  ConsoleCapture capture;
  platform::SetLastError(5);
  EXPECT_EQ(check(nullptr), -1);
  const int line = __LINE__ - 6;
  ASSERT_EQ(capture.lines().size(), 1u);
  char expected[128];
  std::snprintf(expected, sizeof expected, "ConsoleTraceTest %05d 00005 : !(p != nullptr)", line);
  EXPECT_EQ(capture.lines()[0], expected);
  EXPECT_EQ(capture.entries()[0].attribute, 12);
  int value = 7;
  capture.clear();
  EXPECT_EQ(check(&value), 7);
  EXPECT_TRUE(capture.entries().empty());
}

}  // namespace

#ifndef _WIN32
namespace {

// Without a terminal the text goes, plain and without its mark, to
// standard error.
TEST(ConsoleTrace, WithoutConsoleWritesPlainTextToStandardError) {
  testing::internal::CaptureStderr();
  ConsoleTrace("%s", "fini#");
  ConsoleWrite("%s", "suite@");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fini\r\nsuite");
}

}  // namespace
#endif
