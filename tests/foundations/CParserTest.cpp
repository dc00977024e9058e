/*
 * Checks how a line of text is cut into tokens at blanks, with quotes holding a run together. The
 * Tokens helpers call Next until it returns zero and gather what it wrote, so a test can compare
 * whole lists; where the return value and the buffer matter separately, a test calls Next itself.
 * The parser keeps its position between calls, and Load is what sends it back to a start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CParser.h"

namespace {

std::vector<std::string> Tokens(CParser& parser, int size = 256) {
  std::vector<std::string> tokens;
  // At least one byte is allocated, so data() can be handed over for a size of zero or less; Next
  // still gets the size as asked.
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 1));
  while (parser.Next(buffer.data(), size)) {
    tokens.push_back(buffer.data());
    if (tokens.size() > 1000) break;  // a parser that never ends
  }
  return tokens;
}

std::vector<std::string> Tokens(const char* text) {
  CParser parser(text);
  return Tokens(parser);
}

using List = std::vector<std::string>;

TEST(CParser, CutsAtBlanksAndKeepsQuotedRunsTogether) {
  struct Case {
    const char* text;
    List tokens;
  } cases[] = {
      {"-Width=5 -Name=\"two words\" -Flag", {"-Width=5", "-Name=two words", "-Flag"}},
      {"one two", {"one", "two"}},
      {"  lead\t\ttab\r\nnext  ", {"lead", "tab", "next"}},
      {"\"quoted run\" after", {"quoted run", "after"}},
      {"a\"b c\"d e", {"ab cd", "e"}},  // quotes anywhere in a token
      {"x \"\" y", {"x", "", "y"}},     // empty quotes: an empty token
      {"-Name=\"unterminated rest  of line", {"-Name=unterminated rest  of line"}},
      {"\"", {""}},
      {"C:\\dir\\ -Path=\"C:\\a b\\\"", {"C:\\dir\\", "-Path=C:\\a b\\"}},  // no escapes
      {"-Name=a=b", {"-Name=a=b"}},
      {"", {}},
      {" \t\r\n ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
  EXPECT_EQ(Tokens(static_cast<const char*>(nullptr)), List{});
}

TEST(CParser, CutsLongTokensToTheBuffer) {
  CParser parser("abcdef gh \"long quoted\"");
  // Four bytes hold three characters and the terminator. The tail "def" of "abcdef" is dropped
  // with its token, not returned as the next one.
  EXPECT_EQ(Tokens(parser, 4), (List{"abc", "gh", "lon"}));

  // The same text in a buffer of one byte: only empty tokens, all counted.
  parser.Load("abcdef gh");
  char one[1] = {'x'};
  EXPECT_NE(parser.Next(one, 1), 0);
  EXPECT_EQ(one[0], '\0');
  EXPECT_NE(parser.Next(one, 1), 0);
  EXPECT_EQ(parser.Next(one, 1), 0);

  // Exactly size - 1 characters fit whole.
  char three[3];
  parser.Load("ab");
  EXPECT_NE(parser.Next(three, 3), 0);
  EXPECT_STREQ(three, "ab");
}

TEST(CParser, NullBufferOrNoRoomConsumesTokensSafely) {
  // Three tokens for three calls that can store nothing: a, b and c are used up anyway, so the
  // fourth call reports the end.
  CParser parser("a b c");
  EXPECT_NE(parser.Next(nullptr, 256), 0);
  char buffer[8] = "keep";
  EXPECT_NE(parser.Next(buffer, 0), 0);
  EXPECT_STREQ(buffer, "keep");  // nothing written
  EXPECT_NE(parser.Next(buffer, -5), 0);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(parser.Next(nullptr, 0), 0);
  EXPECT_EQ(parser.Next(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");  // emptied at the end
}

TEST(CParser, LoadRestartsAndTwoPassesGiveTheSameTokens) {
  const char* line = "-Quality=80 -Name=\"a b\" -ShowConsole";
  CParser parser(line);
  List first = Tokens(parser);
  EXPECT_EQ(parser.Next(nullptr, 0), 0);  // stays at the end
  parser.Load(line);
  EXPECT_EQ(Tokens(parser), first);
  EXPECT_EQ(first.size(), 3u);

  // Load in the middle of a pass starts over on the new text.
  parser.Load("x y z");
  char buffer[16];
  ASSERT_NE(parser.Next(buffer, sizeof buffer), 0);
  parser.Load("p q");
  EXPECT_EQ(Tokens(parser), (List{"p", "q"}));
  parser.Load(nullptr);
  EXPECT_EQ(Tokens(parser), List{});
}

TEST(CParser, KeepsItsOwnCopyOfTheText) {
  char text[32];
  std::strcpy(text, "first second");
  CParser parser(text);
  // A parser that kept only the pointer would now read X's.
  std::memset(text, 'X', sizeof text - 1);
  EXPECT_EQ(Tokens(parser), (List{"first", "second"}));

  CParser copy = parser;
  // Both objects load after the copy; if they shared storage, the later "mine" would show up in
  // copy too.
  copy.Load("other");
  parser.Load("mine");
  EXPECT_EQ(Tokens(copy), List{"other"});
  EXPECT_EQ(Tokens(parser), List{"mine"});
}

}  // namespace
