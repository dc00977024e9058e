// Without windows, the error goes to the console in red, translated.
#ifndef _WIN32
#include <gtest/gtest.h>

#include "LumivoTavex.h"
#include "TestSupport.h"

namespace {

TEST(ShowErrorConsole, WritesTheTranslatedTextInRed) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteBytes(dir.file("en.ini"),
                                      "[LanguageFile]\r\nFichier introuvable=File not found\r\n"));
  SetUserLanguageFile(dir.file("en.ini"));
  testsupport::ConsoleCapture console;
  ShowError(nullptr, "Fichier introuvable");
  ShowError(nullptr, "100% fini%s");
  SetUserLanguageFile("");
  ASSERT_GE(console.entries().size(), 2u);
  EXPECT_EQ(console.entries()[0].text, "File not found");
  EXPECT_EQ(console.entries()[0].attribute, 12);
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"File not found", "100% fini%s"}));
}

}  // namespace
#endif
