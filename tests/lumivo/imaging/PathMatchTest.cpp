// File-name patterns as PathMatchSpecA reads them: cases written out here,
// and under Wine a comparison with the system's own function on many
// generated paths and patterns.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "PathMatch.h"

#ifdef _WIN32
#include <shlwapi.h>
#endif

namespace {

struct MatchCase {
  const char* lpszPath;
  const char* lpszSpec;
  bool bMatch;
};

const MatchCase kCases[] = {
    {"C:\\Photos\\vacances.jpg", "*.jpg", true},
    {"C:\\Photos\\VACANCES.JPG", "*.jpg", true},
    {"C:\\Photos\\vacances.jpg", "*.JPG", true},
    {"C:\\Photos\\vacances.jpeg", "*.jpg", false},
    {"C:\\Photos\\vacances.jpeg", "*.jpg;*.jpeg", true},
    {"C:\\Photos\\vacances.jpeg", "*.jpg; *.jpeg", true},  // blanks before a pattern
    {"C:\\Photos\\vacances.jpg", "*.jpg ;*.jpeg", false},  // ... not after it
    {"C:\\Photos\\vacances.jpg", "vacances.jpg", false},   // the whole path
    {"C:\\Photos\\vacances.jpg", "C:\\Photos\\*", true},
    {"C:\\Photos\\vacances.jpg", "*Photos*", true},
    {"C:\\Photos\\vacances.jpg", "C:?Photos?vacances.jp?", true},
    {"C:\\Photos\\vacances.jp", "C:\\Photos\\vacances.jp?", false},  // '?' takes one
    {"a", "*.*", true},                                              // the whole text "*.*"
    {"a", "*.txt;*.*", false},                                       // ... only alone
    {"a.b", "*.txt;*.*", true},
    {"", "*", true},
    {"", "", false},
    {"a", "", false},
    {"a", ";", false},
    {"a", " ", false},
    {"a", ";;a", true},
    {"a", "b;", false},
    {"\xC9T\xC9.JPG", "\xE9t\xE9.jpg", true},  // accented letters
    {"\xE9t\xE9.jpg", "\xC9T\xC9.JPG", true},
    {"abc", "a**c", true},
    {"abc", "a*b*c*", true},
    {"abc", "a*d", false},
    {"abcabd", "*ab?", true},
    {"mississippi", "*sip*", true},
    {"mississippi", "m*iss*ppi", true},
    {"mississippi", "m*iss*ppx", false},
};

TEST(PathMatch, CasesOfThePatternSyntax) {
  for (const MatchCase& c : kCases)
    EXPECT_EQ(PathMatchesSpec(c.lpszPath, c.lpszSpec), c.bMatch)
        << "'" << c.lpszPath << "' '" << c.lpszSpec << "'";
  EXPECT_FALSE(PathMatchesSpec(nullptr, "*"));
  EXPECT_FALSE(PathMatchesSpec("a", nullptr));
}

// Many stars and a path that almost matches take no time to refuse.
TEST(PathMatch, ManyStarsStayQuick) {
  const std::string sPath(4000, 'a');
  const std::string sSpec = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
  EXPECT_FALSE(PathMatchesSpec(sPath.c_str(), sSpec.c_str()));
  EXPECT_TRUE(PathMatchesSpec((sPath + "b").c_str(), sSpec.c_str()));
}

#ifdef _WIN32
// A small generator of our own, so that every run sees the same texts.
class Texts {
 public:
  std::string Next(const char* lpszAlphabet, int iMaxLength) {
    const std::size_t nLetters = std::char_traits<char>::length(lpszAlphabet);
    std::string text;
    const int iLength = static_cast<int>(Draw() % static_cast<unsigned>(iMaxLength + 1));
    for (int i = 0; i < iLength; ++i) text += lpszAlphabet[Draw() % nLetters];
    return text;
  }

 private:
  unsigned Draw() {
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(m_state >> 33);
  }
  unsigned long long m_state = 20261231;
};

TEST(PathMatch, AgreesWithTheSystem) {
  for (const MatchCase& c : kCases)
    EXPECT_EQ(PathMatchesSpec(c.lpszPath, c.lpszSpec),
              PathMatchSpecA(c.lpszPath, c.lpszSpec) != FALSE)
        << "'" << c.lpszPath << "' '" << c.lpszSpec << "'";
  // Few letters, so that patterns match often; the system's recursion
  // gets few stars.
  const char kPathLetters[] = "aAb.\\\xE9\xC9\xFF\x9F \xDF";
  const char kSpecLetters[] = "aAb.\\\xE9\xC9\xFF\x9F \xDF??**;";
  Texts texts;
  int iMatches = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string sPath = texts.Next(kPathLetters, 8);
    const std::string sSpec = i % 50 == 0 ? "*.*" : texts.Next(kSpecLetters, 8);
    const bool bOurs = PathMatchesSpec(sPath.c_str(), sSpec.c_str());
    const bool bSystem = PathMatchSpecA(sPath.c_str(), sSpec.c_str()) != FALSE;
    ASSERT_EQ(bOurs, bSystem) << "'" << sPath << "' '" << sSpec << "'";
    iMatches += bOurs;
  }
  EXPECT_GT(iMatches, 1000);
}
#endif

}  // namespace
