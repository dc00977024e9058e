// An error built from a format: its translation is used as the format only
// when it takes the same arguments in the same order, so a language file
// can never make the text read an argument that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivoErrorBoxes.h"
#include "LumivoTavex.h"
#include "TestSupport.h"

namespace {

TEST(ShowErrorFormat, UsesATranslationOnlyWithTheSameConversions) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteBytes(dir.file("en.ini"),
                                      "[LanguageFile]\r\n"
                                      "Impossible de renommer %s=Cannot rename %s\r\n"
                                      "Impossible de copier %s=Cannot copy %s %s\r\n"
                                      "%d fichiers dans %s=%s holds %d files\r\n"
                                      "Fini \xE0 %d%%=%d%% done\r\n"));
  SetUserLanguageFile(dir.file("en.ini"));
  std::vector<std::string> texts;
  {
    lumivotest::ErrorBoxes boxes;
    ShowErrorFormat(nullptr, "Impossible de renommer %s", "a.txt");
    ShowErrorFormat(nullptr, "Impossible de copier %s", "b.txt");  // one argument more
    ShowErrorFormat(nullptr, "%d fichiers dans %s", 3, "Photos");  // arguments swapped
    ShowErrorFormat(nullptr, "Fini \xE0 %d%%", 50);                // "%%" is no argument
    ShowErrorFormat(nullptr, "Sans traduction %s", "c.txt");
    texts = boxes.texts();
  }
  SetUserLanguageFile("");
  EXPECT_EQ(texts, (std::vector<std::string>{"Cannot rename a.txt", "Impossible de copier b.txt",
                                             "3 fichiers dans Photos", "50% done",
                                             "Sans traduction c.txt"}));
  struct Case {
    const char *format, *other;
    bool same;
  } const cases[] = {
      {"%-10s: %5.2f", "[%-10s] %5.2f !", true},
      {"%s", "%ls", false},
      {"%s", "%s%", false},  // a lone "%" at the end is a conversion too
      {"100%%", "cent", true},
      {nullptr, "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SameConversions(c.format, c.other), c.same) << c.other;
}

}  // namespace
