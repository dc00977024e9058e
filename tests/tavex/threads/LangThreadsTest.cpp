// Translations from several threads at once while the language file is
// set again and again: the conversion's workers translate their messages
// while the options may name another file. Built with ThreadSanitizer
// too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TavexLang.h"
#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

const int kKeys = 40;

// A language file translating "Texte i" into prefix and i.
std::string LanguageFile(const std::string& sPrefix) {
  std::string sFile = "[LanguageFile]\r\n";
  for (int i = 0; i < kKeys; ++i)
    sFile += "Texte " + std::to_string(i) + "=" + sPrefix + std::to_string(i) + "\r\n";
  return sFile;
}

// Every answer comes whole from one of the two files: no reader sees a
// table being read, nor one file's path with the other's table.
TEST(LangThreads, ReadersSeeOneWholeFileWhileItIsSetAgain) {
  TempDir dir;
  const std::string sFirst = dir.file("first.lng"), sSecond = dir.file("second.lng");
  ASSERT_TRUE(WriteBytes(sFirst, LanguageFile("Un ")));
  ASSERT_TRUE(WriteBytes(sSecond, LanguageFile("Deux ")));
  SetUserLanguageFile(sFirst);
  std::atomic<bool> bStop{false};
  std::atomic<int> iWrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 6; ++t)
    readers.emplace_back([t, &bStop, &iWrong] {
      for (int i = 0; !bStop || i < 200; ++i) {
        const int k = (i * 7 + t) % kKeys;
        const String sText = "Texte " + std::to_string(k);
        const String sShown = GetLangString(sText);
        if (sShown != "Un " + std::to_string(k) && sShown != "Deux " + std::to_string(k)) ++iWrong;
        if (!ExistLangString(sText)) ++iWrong;
      }
    });
  for (int i = 0; i < 200; ++i) SetUserLanguageFile(i % 2 ? sFirst : sSecond);
  bStop = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(iWrong.load(), 0);
  SetUserLanguageFile("");
  EXPECT_EQ(GetLangString("Texte 1"), "Texte 1");
}

}  // namespace
