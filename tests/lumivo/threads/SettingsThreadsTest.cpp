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
#include "LumivoSettingsFixture.h"
#include "LumivoTavex.h"
#include "TestSupport.h"

using lumivotest::PluginSettings;
using lumivotest::TypesFile;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

typedef std::vector<std::pair<std::string, std::string>> TypeTexts;

// Two TypesLists the options' OK switches between: the picture is an image
// in both, the notes a text in the first and an image in the second.
const TypeTexts kTypesA = {{"*.jpg;*.jpeg", "5"}, {"*.txt", "2"}};
const TypeTexts kTypesB = {{"*.png", "5"}, {"*.txt;*.md", "5"}, {"*.bmp", "5"}, {"*.jpg", "5"}};

// The TypesList rows of a tree, as texts.
TypeTexts TypesOf(TavexDataStorage* lpTree) {
  TypeTexts rows;
  TavexData* lpItem = TavexGet(lpTree, "TypesList");
  if (!lpItem || lpItem->GetSubType() != TAVEXSUBTYPELIST) return rows;
  TavexDataList* lpList = static_cast<TavexDataList*>(lpItem);
  for (int iRow = 0; iRow < lpList->GetNbItems(); ++iRow)
    rows.push_back({lpList->GetItem(iRow, 0), lpList->GetItem(iRow, 1)});
  return rows;
}

class SettingsThreads : public PluginSettings {
 protected:
  void SetUp() override {
    m_sPicture = m_dir.file("photo.jpg");
    m_sNotes = m_dir.file("notes.txt");
    ASSERT_TRUE(WriteBytes(m_sPicture, "x"));
    ASSERT_TRUE(WriteBytes(m_sNotes, "x"));
    ASSERT_TRUE(InitWith(TypesFile(kTypesA) +
                         "[@Root.Advanced]\r\nOptionLog=1\r\nOptionLogFileName=" + Log() + "\r\n"));
  }
  std::string Log() const { return m_dir.file("trace.log"); }

  // What OK of the options dialog does after these TypesList rows and this
  // thumbnail width were typed into it.
  static bool ApplyOptions(const TypeTexts& rows, int iThumbWidth) {
    StorageCopy copy;
    if (!copy.Root()) return false;
    TavexDataList* lpList = static_cast<TavexDataList*>(TavexGet(copy.Root(), "TypesList"));
    lpList->Reset();
    for (const auto& row : rows) {
      lpList->AddModel();
      TavexDataStorage* lpRow = lpList->GetStorage(lpList->GetNbItems() - 1);
      TavexGet(lpRow, "ExtensionName")->FromString(row.first);
      TavexGet(lpRow, "ExtensionType")->FromString(row.second);
    }
    TavexSetIntValue(TavexGet(copy.Root(), "MaxThumbWidth"), iThumbWidth);
    return StorageApply(copy, copy.Root());
  }

  // What OK of the profile chooser does after this suffix was typed.
  static bool ApplyProfile(const std::string& sSuffix) {
    StorageCopy copy;
    if (!copy.Profile()) return false;
    TavexGet(copy.Profile(), "WorkWithCopySuffix")->FromString(sSuffix);
    return StorageApply(copy, copy.Profile());
  }

  std::string m_sPicture;
  std::string m_sNotes;
};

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
