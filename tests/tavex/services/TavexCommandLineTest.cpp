// Settings from command-line options, in both forms, and the usage text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tavex.h"
#include "TavexCommandLine.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TestSupport.h"

using testsupport::ConsoleCapture;

namespace {

// Writable copies of the arguments; a null entry stays null.
class Argv {
 public:
  explicit Argv(const std::vector<const char*>& args) {
    for (const char* lpszArg : args) m_vTexts.push_back(lpszArg ? lpszArg : "");
    for (size_t i = 0; i < args.size(); ++i)
      m_vPointers.push_back(args[i] ? &m_vTexts[i][0] : nullptr);
  }
  int argc() const { return static_cast<int>(m_vPointers.size()); }
  char** argv() { return m_vPointers.data(); }
  const char* operator[](int i) const { return m_vPointers[i]; }

 private:
  std::vector<std::string> m_vTexts;
  std::vector<char*> m_vPointers;
};

// Root { Quality 50, ShowConsole, Name, an item without a code,
//        Page { Width }, Profiles: list { Size } with one row }
// Quality is 70 and Name "set" before each parse, so that a reset shows.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    lpQuality = static_cast<TavexDataInt*>(root.Add(new TavexDataInt("q", "Quality", 50), 0));
    lpShow = static_cast<TavexDataBool*>(root.Add(new TavexDataBool("c", "ShowConsole", 0), 0));
    lpName = static_cast<TavexDataString*>(root.Add(new TavexDataString("n", "Name", "def"), 0));
    lpNoCode = static_cast<TavexDataInt*>(root.Add(new TavexDataInt("v", "", 0), 0));
    TavexDataStorage* lpPage =
        static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("p", "Page"), 0));
    lpWidth = static_cast<TavexDataInt*>(lpPage->Add(new TavexDataInt("w", "Width", 3), 0));
    lpList = static_cast<TavexDataList*>(root.Add(new TavexDataList("l", "Profiles", "m", 0), 0));
    lpList->Add(new TavexDataInt("s", "Size", 4), 0);
    lpList->AddModel();
    Prepare();
  }
  void Prepare() {
    lpQuality->Set(70);
    lpShow->Set(0);
    lpName->Set("set");
  }
  TavexDataStorage root{"r", "Root"};
  TavexDataInt* lpQuality = nullptr;
  TavexDataBool* lpShow = nullptr;
  TavexDataString* lpName = nullptr;
  TavexDataInt* lpNoCode = nullptr;
  TavexDataInt* lpWidth = nullptr;
  TavexDataList* lpList = nullptr;
};

const char kRefused[] = "TavexCommandLine : !(lpTavexData->FromString(lpszValue))";

struct Case {
  std::vector<const char*> args;
  bool bResult;
  int iQuality;
  int iShow;
  const char* lpszName;
  std::vector<std::string> failures;
};

TEST_F(CommandLine, ArgumentVectors) {
  const Case cases[] = {
      {{"prog", "-Quality=80"}, true, 80, 0, "set", {}},
      {{"prog", "-quality=80"}, true, 80, 0, "set", {}},
      {{"prog", "-ShowConsole"}, true, 70, 1, "set", {}},
      {{"prog", "-Quality"}, true, 50, 0, "set", {}},  // reset
      {{"prog", "-Name"}, true, 70, 0, "def", {}},
      {{"prog", "-Name=a=b"}, true, 70, 0, "a=b", {}},
      {{"prog", "-Name="}, true, 70, 0, "", {}},
      {{"prog", "-Quality=80", "-ShowConsole", "-Name=x y"}, true, 80, 1, "x y", {}},
      {{"prog", "-NoSuchCode=1", "-Quality=80"}, false, 80, 0, "set", {}},
      {{"prog", "-NoSuchCode", "-ShowConsole"}, false, 70, 1, "set", {}},
      {{"prog", "-Quality=abc", "-Name=x"}, false, 50, 0, "set", {kRefused}},
      {{"prog", "-Name=x", "-Quality=", "-ShowConsole"}, false, 50, 0, "x", {kRefused}},
      {{"-Quality=80"}, true, 70, 0, "set", {}},  // argv[0] is the program
      {{"prog", "Quality=80", "", "/Name=x", " -Name=y"}, true, 70, 0, "set", {}},
      {{"prog", "--Quality=80"}, false, 70, 0, "set", {}},
      {{"prog", "-=5", "-Quality=80"}, false, 80, 0, "set", {}},  // no empty code
      {{"prog", "-", "-ShowConsole"}, false, 70, 1, "set", {}},
      {{"prog", "-Quality=80", nullptr, "-Name=x"},
       false,
       80,
       0,
       "set",
       {"TavexCommandLine : !(argv[i])"}},
  };
  for (const Case& c : cases) {
    Prepare();
    Argv args(c.args);
    std::string sCase;
    for (const char* lpszArg : c.args) sCase += std::string(lpszArg ? lpszArg : "(null)") + " ";
    ConsoleCapture capture;
    EXPECT_EQ(TavexParseCommandLine(&root, args.argc(), args.argv()), c.bResult) << sCase;
    EXPECT_EQ(lpQuality->Get(), c.iQuality) << sCase;
    EXPECT_EQ(lpShow->Get(), c.iShow) << sCase;
    EXPECT_EQ(lpName->Get(), c.lpszName) << sCase;
    EXPECT_EQ(lpNoCode->Get(), 0) << sCase;
    EXPECT_EQ(capture.failures(), c.failures) << sCase;
    EXPECT_EQ(capture.lines().size(), c.failures.size()) << sCase;
  }
}

TEST_F(CommandLine, ReachesAnyItemAndCutsTheArgumentsInPlace) {
  Argv args({"prog", "-Width=9", "-SIZE=8", "-Page"});
  EXPECT_TRUE(TavexParseCommandLine(&root, args.argc(), args.argv()));
  EXPECT_EQ(lpWidth->Get(), 9);
  EXPECT_EQ(root.GetInteger("Size"), 8);  // row 0's item
  EXPECT_STREQ(args[1], "-Width");
  EXPECT_STREQ(args[1] + 7, "9");
  Argv list({"prog", "-Profiles"});
  EXPECT_TRUE(TavexParseCommandLine(&root, list.argc(), list.argv()));
  EXPECT_EQ(lpList->GetNbItems(), 0);  // a list's reset drops its rows
}

TEST_F(CommandLine, NothingToReadAndNullArguments) {
  ConsoleCapture capture;
  EXPECT_TRUE(TavexParseCommandLine(&root, 0, nullptr));
  EXPECT_TRUE(TavexParseCommandLine(&root, -3, nullptr));
  EXPECT_TRUE(TavexParseCommandLine(&root, 1, nullptr));
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_FALSE(TavexParseCommandLine(&root, 2, nullptr));
  Argv args({"prog", "-Quality=80"});
  EXPECT_FALSE(TavexParseCommandLine(nullptr, args.argc(), args.argv()));
  char szLine[] = "-Quality=80";
  EXPECT_FALSE(TavexParseCommandLine(nullptr, szLine));
  EXPECT_EQ(capture.failures(),
            (std::vector<std::string>{"TavexCommandLine : !(argv)",
                                      "TavexCommandLine : !(lpTavexDataStorage)",
                                      "TavexCommandLine : !(lpTavexDataStorage)"}));
  EXPECT_EQ(lpQuality->Get(), 70);
}

struct LineCase {
  std::string sLine;
  int iQuality;
  int iShow;
  std::string sName;
  std::vector<std::string> failures;
};

TEST_F(CommandLine, TextLines) {
  const LineCase cases[] = {
      {"", 70, 0, "set", {}},
      {"   \t ", 70, 0, "set", {}},
      {"-Quality=80", 80, 0, "set", {}},  // the first token is an option
      {"-Quality=81 -ShowConsole -Name=\"two words\"", 81, 1, "two words", {}},
      {"\"-Name=a b\" prog -NoSuchCode  -Quality=82 ", 82, 0, "a b", {}},
      {"-Name=" + std::string(294, 'y') + " -Quality=83", 83, 0, std::string(249, 'y'), {}},
      {"-Quality=abc -Name=x", 50, 0, "set", {kRefused}},
  };
  for (const LineCase& c : cases) {
    Prepare();
    std::string sLine = c.sLine;
    ConsoleCapture capture;
    // The result tells only that the tokens were stored.
    EXPECT_TRUE(TavexParseCommandLine(&root, &sLine[0])) << c.sLine;
    EXPECT_EQ(lpQuality->Get(), c.iQuality) << c.sLine;
    EXPECT_EQ(lpShow->Get(), c.iShow) << c.sLine;
    EXPECT_EQ(lpName->Get(), c.sName) << c.sLine;
    EXPECT_EQ(capture.failures(), c.failures) << c.sLine;
    EXPECT_EQ(sLine, c.sLine);  // the line itself is left alone
  }
  ConsoleCapture capture;
  EXPECT_TRUE(TavexParseCommandLine(&root, static_cast<char*>(nullptr)));
  EXPECT_TRUE(capture.lines().empty());
}

TEST(Usage, OneEntryPerValueItemAndListColumnsOnce) {
  // Root { Quality, Page { ShowConsole }, Name, Ratio,
  //        Profiles: list { Width, Label } with two rows }
  TavexDataStorage root("r", "Root");
  root.Add(new TavexDataInt("Qualit\xE9", "Quality", 80), 0);
  TavexDataStorage* lpPage =
      static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("Page", "Page"), 0));
  lpPage->Add(new TavexDataBool("Console", "ShowConsole", 1), 0);
  root.Add(new TavexDataString("Nom", "Name", "abc def!"), 0);
  root.Add(new TavexDataDouble("Rapport", "Ratio", 1.5), 0);
  TavexDataList* lpList =
      static_cast<TavexDataList*>(root.Add(new TavexDataList("Profils", "Profiles", "m", 0), 0));
  lpList->Add(new TavexDataInt("Largeur", "Width", 800), 0);
  lpList->Add(new TavexDataString("Libell\xE9", "Label", "A4"), 0);
  lpList->PrepareColumns();
  lpList->AddModel();
  lpList->AddModel();

  ConsoleCapture capture;
  EXPECT_TRUE(TavexUsage(&root));
  // The printer shows the texts in the OEM code page (\x82 is the e acute).
  const std::vector<std::string> entries = {
      "-Quality=80 [num\x82rique]\r\n\t\tQualit\x82\r\n",
      "-ShowConsole=1 [num\x82rique]\r\n\t\tConsole\r\n",
      "-Name=abc def! [texte]\r\n\t\tNom\r\n",
      "-Ratio=1.5 [num\x82rique]\r\n\t\tRapport\r\n",
      "-Width=800 [num\x82rique]\r\n\t\tLargeur\r\n",
      "-Label=A4 [texte]\r\n\t\tLibell\x82\r\n",
  };
  const auto& written = capture.entries();
  ASSERT_EQ(written.size(), 2 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(written[2 * i].text, entries[i]);
    EXPECT_EQ(written[2 * i].attribute, 15);
    EXPECT_EQ(written[2 * i + 1].text, "\r\n");  // so entries are parted by an empty line
  }

  capture.clear();
  EXPECT_FALSE(TavexUsage(nullptr));
  EXPECT_EQ(capture.failures(),
            std::vector<std::string>{"TavexCommandLine : !(lpTavexDataStorage)"});
}

}  // namespace
