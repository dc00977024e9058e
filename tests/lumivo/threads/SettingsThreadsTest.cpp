// The plug-in's settings used by several threads at once, as inside the file
// manager (one thread per window, the conversion's workers): readers that
// classify files, trace, read the menu's options and open dialogs on a copy
// of the trees while other threads do what OK of the options dialog and of
// the profile chooser does. Built with ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LumivoLib.h"
#include "SettingsThreads.h"

using lumivotest::kTypesA;
using lumivotest::kTypesB;
using lumivotest::SettingsThreads;
using lumivotest::TypesOf;
using lumivotest::TypeTexts;
using testsupport::ReadBytes;

namespace {

// Readers on six threads, the options' OK on one and the chooser's OK on
// another: every reader sees one whole table and one whole tree at each
// look, a dialog's copy holds one whole TypesList, and the settings file
// ends with the last values of both trees.
TEST_F(SettingsThreads, ReadersSeeWholeSettingsWhileDialogsApplyTheirs) {
  std::atomic<bool> bStop{false};
  std::atomic<int> iWrong{0};
  std::atomic<int> iLines{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      const std::vector<String> vSelection = {m_sPicture, m_sNotes};
      for (int i = 0; !bStop || i < 20; ++i) {
        if (GetFileType(m_sPicture.c_str()) != LUMIVOTYPE_IMAGE) ++iWrong;
        const int iSelection = GetSelectionType(vSelection);
        if (iSelection != LUMIVOTYPE_NONE && iSelection != LUMIVOTYPE_IMAGE) ++iWrong;
        const MENUOPTIONS options = ReadMenuOptions();
        if (!options.bImageInMenu ||
            (options.iMaxThumbWidth != 128 && options.iMaxThumbWidth != 300))
          ++iWrong;
        if (i % 8 == t) {
          StorageCopy copy;
          const TypeTexts rows = TypesOf(copy.Root());
          if (rows != kTypesA && rows != kTypesB) ++iWrong;
        }
        TraceLog(("ReduceFile(thread " + std::to_string(t) + ")==1").c_str());
        ++iLines;
      }
    });
  const int kOks = 30;
  threads.emplace_back([&] {
    for (int i = 0; i < kOks; ++i)
      if (!ApplyOptions(i % 2 ? kTypesA : kTypesB, i % 2 ? 128 : 300)) ++iWrong;
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kOks; ++i)
      if (!ApplyProfile("_" + std::to_string(i))) ++iWrong;
  });
  threads[7].join();
  threads[6].join();
  bStop = true;
  for (int t = 0; t < 6; ++t) threads[t].join();
  EXPECT_EQ(iWrong.load(), 0);

  // The last OK of each: kTypesA and 128, the suffix "_29".
  EXPECT_EQ(TypesOf(RootStorage), kTypesA);
  EXPECT_EQ(lumivotest::TypeTable(), (lumivotest::TypeRows{{"*.jpg;*.jpeg", 5}, {"*.txt", 2}}));
  std::string sLog;
  ASSERT_TRUE(ReadBytes(Log(), sLog));
  std::size_t nLines = 0;
  for (std::size_t at = 0; (at = sLog.find("==1\r\n", at)) != std::string::npos; ++at) ++nLines;
  EXPECT_EQ(nLines, static_cast<std::size_t>(iLines.load()));
  StorageExit();
  ASSERT_TRUE(Init());
  EXPECT_EQ(TypesOf(RootStorage), kTypesA);
  EXPECT_EQ(StInt(RootStorage, "MaxThumbWidth"), 128);
  EXPECT_EQ(StString(ProfileStorage, "WorkWithCopySuffix"), "_29");
}

}  // namespace
