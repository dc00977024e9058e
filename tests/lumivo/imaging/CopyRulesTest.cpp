// The copy rules a conversion takes from the profile tree: a prefix or a
// suffix that would lead the output out of its source's folder (a folder
// separator, "..") or make it name something else than a file there (":",
// the other characters a file name cannot hold) is refused with the
// message, and nothing is converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivoErrorBoxes.h"
#include "LumivoLang.h"
#include "LumivoLib.h"
#include "LumivoSettingsFixture.h"

using lumivotest::ErrorBoxes;
using lumivotest::PluginSettings;

namespace {

class CopyRules : public PluginSettings {
 protected:
  void SetUp() override { ASSERT_TRUE(InitWith("")); }
  static void Set(const char* lpszCode, const std::string& sValue) {
    TavexGet(ProfileStorage, lpszCode)->FromString(sValue);
  }
};

}  // namespace

TEST_F(CopyRules, PrefixesAndSuffixesThatLeaveTheFolderAreRefused) {
  struct Case {
    const char* lpszPrefix;
    const char* lpszSuffix;
    bool bCopy;
    bool bAccepted;
  } const cases[] = {
      {"mini_", "", true, true},
      {"", "_Vantoro", true, true},
      {"(1) ", " - copie.", true, true},
      {".", "_r", true, true},
      {"\xE9t\xE9_", "", true, true},
      {"..\\", "", true, false},
      {"../", "", true, false},
      {"\\", "", true, false},
      {"", "\\..\\x", true, false},
      {"sub/", "", true, false},
      {"", "_a..b", true, false},
      {"..", "", true, false},
#ifdef _WIN32  // characters that only Windows keeps out of a file name
      {"C:", "", true, false},
      {"", ":stream", true, false},
      {"", "_*", true, false},
      {"", "?", true, false},
      {"\"", "_x", true, false},
      {"<", "", true, false},
      {"", ">", true, false},
      {"a|", "", true, false},
      {"\t", "_x", true, false},
#endif
      // Overwrite mode uses neither.
      {"..\\", "\\", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.lpszPrefix + "\" \"" + c.lpszSuffix + "\"" +
                 (c.bCopy ? "" : ", overwrite"));
    Set("WorkWithCopy", c.bCopy ? "1" : "0");
    Set("WorkWithCopyPrefix", c.lpszPrefix);
    Set("WorkWithCopySuffix", c.lpszSuffix);
    MENUACTIONINFO info = {};
    std::vector<std::string> texts;
    std::string console;
    {
      ErrorBoxes boxes;
      EXPECT_EQ(FillMenuActionInfo(&info), c.bAccepted);
      texts = boxes.texts();
      console = boxes.console().all();
    }
    if (c.bAccepted) {
      EXPECT_TRUE(texts.empty());
      EXPECT_EQ(std::string(info.sPrefix), c.lpszPrefix);
      EXPECT_EQ(std::string(info.sSuffix), c.lpszSuffix);
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{kTextBadPrefixOrSuffix});
      EXPECT_NE(console.find("LumivoLib"), std::string::npos) << console;
    }
  }
}
