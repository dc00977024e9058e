// The plug-in's settings built for a module in a fresh temporary folder, and
// the few ways the tests fill and read them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LumivoTavex.h"
#include "TestSupport.h"

namespace lumivotest {

typedef std::vector<std::pair<std::string, int>> TypeRows;

// The table the file classifier reads, as (patterns, type) rows.
inline TypeRows TypeTable() {
  TypeRows rows;
  for (const TYPEEXTENSIONINFO& info : *TypeExtensionInfos.Get())
    rows.push_back({info.sExtension, info.iType});
  return rows;
}

inline TavexDataList* List(const char* lpszCode) {
  TavexData* lpItem = TavexGet(RootStorage, lpszCode);
  if (!lpItem || lpItem->GetSubType() != TAVEXSUBTYPELIST) return nullptr;
  return static_cast<TavexDataList*>(lpItem);
}

// Replaces the TypesList rows by these (patterns, type text) and rebuilds
// the table.
inline void SetTypes(const std::vector<std::pair<std::string, std::string>>& rows) {
  TavexDataList* lpList = List("TypesList");
  ASSERT_NE(lpList, nullptr);
  lpList->Reset();
  for (const auto& row : rows) {
    ASSERT_TRUE(lpList->AddModel());
    TavexDataStorage* lpRow = lpList->GetStorage(lpList->GetNbItems() - 1);
    TavexGet(lpRow, "ExtensionName")->FromString(row.first);
    TavexGet(lpRow, "ExtensionType")->FromString(row.second);
  }
  LoadTypeExtensionInfos();
}

// The settings of a module "Lumivo.dll" in a temporary folder; the trees go
// with the fixture.
class PluginSettings : public ::testing::Test {
 protected:
  ~PluginSettings() override { StorageExit(); }

  std::string Module() const { return m_dir.file("Lumivo.dll"); }
  std::string Settings() const { return m_dir.file("Lumivo.INI"); }
  bool Init() { return StorageInitForModule(Module()); }
  // Starts from a settings file holding these bytes.
  bool InitWith(const std::string& bytes) {
    EXPECT_TRUE(testsupport::WriteBytes(Settings(), bytes));
    return Init();
  }

  // Quiet console; failed preconditions are read from it.
  testsupport::ConsoleCapture m_console;
  testsupport::TempDir m_dir;
};

// The INI lines of a TypesList with these (patterns, type text) rows.
inline std::string TypesFile(const std::vector<std::pair<std::string, std::string>>& rows) {
  const std::string n = std::to_string(rows.size());
  std::string text = "[@Root.Types]\r\nTypesList=" + n + " " + n + " 1 0\r\n";
  text += "[@Root.Types.TypesList]\r\n";
  for (std::size_t i = 0; i < rows.size(); ++i)
    text += std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += "[@Root.Types.TypesList." + std::to_string(i) + "]\r\n";
    text += "ExtensionName=" + rows[i].first + "\r\nExtensionType=" + rows[i].second + "\r\n";
  }
  return text;
}

}  // namespace lumivotest
