// What the tests of threads share: a module whose settings classify a
// picture and a text file and keep a log, and what OK of the options dialog
// and of the profile chooser does, without their windows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LumivoSettingsFixture.h"
#include "LumivoTavex.h"
#include "TestSupport.h"

namespace lumivotest {

typedef std::vector<std::pair<std::string, std::string>> TypeTexts;

// Two TypesLists the options' OK switches between: the picture is an image
// in both, the notes a text in the first and an image in the second.
inline const TypeTexts kTypesA = {{"*.jpg;*.jpeg", "5"}, {"*.txt", "2"}};
inline const TypeTexts kTypesB = {
    {"*.png", "5"}, {"*.txt;*.md", "5"}, {"*.bmp", "5"}, {"*.jpg", "5"}};

// The TypesList rows of a tree, as texts.
inline TypeTexts TypesOf(TavexDataStorage* lpTree) {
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
    ASSERT_TRUE(testsupport::WriteBytes(m_sPicture, "x"));
    ASSERT_TRUE(testsupport::WriteBytes(m_sNotes, "x"));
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

}  // namespace lumivotest
