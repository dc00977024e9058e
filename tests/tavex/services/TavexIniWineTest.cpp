// The INI functions against the system's profile functions: the same tree
// written key by key with WritePrivateProfileStringA over a copy of the
// same file gives the same bytes, and reading each key with
// GetPrivateProfileStringA gives the same values.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform.h"
#include "Tavex.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexIni.h"
#include "TavexProfile.h"
#include "TestSupport.h"

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::TreeLines;
using testsupport::WriteBytes;

namespace {

String SectionOf(TavexData* lpTavexData) {
  return lpTavexData->GetParent() ? "@" + lpTavexData->GetParent()->GetPath() : String("@");
}

// One WritePrivateProfileStringA per item, in walk order, with the value as
// our writers protect it (in quotes when the system's reader would lose
// its blanks or its own quotes).
bool SystemWrite(TavexData* lpTavexData, void* lpPath, void*) {
  return WritePrivateProfileStringA(
             SectionOf(lpTavexData).c_str(), lpTavexData->GetCode().c_str(),
             TavexProfileFile::ProtectValue(lpTavexData->ToString().c_str()).c_str(),
             static_cast<const char*>(lpPath)) != FALSE;
}

// Reset, then the value by GetPrivateProfileStringA (the default protected
// as our reader does) with a buffer that doubles from 256 bytes until the
// value fits with room to spare.
// The lists as the walk read them, with the next row identifier their line
// gave (each row they now hold took one from it).
typedef std::vector<std::pair<TavexDataList*, unsigned int>> ListsRead;

// As our reader does once the rows hold their own identifiers.
void SettleLists(const ListsRead& lists) {
  for (const auto& list : lists) list.first->SettleNextRowId(list.second);
}

bool SystemRead(TavexData* lpTavexData, void* lpPath, void* lpLists) {
  lpTavexData->Reset();
  const String sDefault = TavexProfileFile::ProtectValue(lpTavexData->ToString().c_str());
  String sValue;
  for (DWORD nSize = 256;; nSize *= 2) {
    std::vector<char> buffer(nSize);
    const DWORD n = GetPrivateProfileStringA(
        SectionOf(lpTavexData).c_str(), lpTavexData->GetCode().c_str(), sDefault.c_str(),
        buffer.data(), nSize, static_cast<const char*>(lpPath));
    if (n < nSize - 3) {
      sValue.assign(buffer.data(), n);
      break;
    }
  }
  lpTavexData->FromString(sValue);
  if (TavexDataList* lpList = dynamic_cast<TavexDataList*>(lpTavexData))
    static_cast<ListsRead*>(lpLists)->emplace_back(
        lpList, lpList->GetNextRowId() - static_cast<unsigned int>(lpList->GetNbItems()));
  return true;
}

// The system keeps parsed files in a cache: this writes it out and forgets
// the file.
void FlushSystemCache(const std::string& path) {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}

void SetValue(TavexDataStorage* lpStorage, const char* lpszCode, const char* lpszValue) {
  TavexData* lpTavexData = TavexGet(lpStorage, lpszCode);
  ASSERT_NE(lpTavexData, nullptr) << lpszCode;
  lpTavexData->FromString(lpszValue);
}

// Root { Count, Advanced { Log }, Items: list { Name } }
std::unique_ptr<TavexDataStorage> SmallTree(bool bFill) {
  std::unique_ptr<TavexDataStorage> root(new TavexDataStorage("Racine", "Root"));
  root->Add(new TavexDataInt("Nombre", "Count", 0), 0);
  TavexDataStorage* lpAdvanced =
      static_cast<TavexDataStorage*>(root->Add(new TavexDataStorage("Avanc\xE9", "Advanced"), 0));
  lpAdvanced->Add(new TavexDataInt("Journal", "Log", 0), 0);
  TavexDataList* lpItems =
      static_cast<TavexDataList*>(root->Add(new TavexDataList("Liste", "Items", "Ligne", 0), 0));
  lpItems->Add(new TavexDataString("Nom", "Name", "model"), 0);
  lpItems->PrepareColumns();
  if (bFill) {
    SetValue(root.get(), "Count", "3");
    SetValue(root.get(), "Log", "1");
    for (const char* lpszName : {"first", "second"}) {
      lpItems->AddModel();
      SetValue(lpItems->GetStorage(lpItems->GetNbItems() - 1), "Name", lpszName);
    }
  }
  return root;
}

// Options { Show, Ratio, Title, Folder, Quoted, Single, Padded, Page {
// Profiles: list { Name, Quality } }, Empty }
std::unique_ptr<TavexDataStorage> MixedTree(bool bFill) {
  std::unique_ptr<TavexDataStorage> root(new TavexDataStorage("Options", "Options"));
  root->Add(new TavexDataBool("Afficher", "Show", 0), 0);
  root->Add(new TavexDataDouble("Rapport", "Ratio", 1.5), 0);
  root->Add(new TavexDataString("Titre", "Title", "Sans titre"), 0);
  root->Add(new TavexDataFolder("Dossier", "Folder", "C:\\Temp"), 0);
  root->Add(new TavexDataString("Cit\xE9", "Quoted", ""), 0);
  root->Add(new TavexDataString("Apostrophes", "Single", ""), 0);
  root->Add(new TavexDataString("Marge", "Padded", ""), 0);
  TavexDataStorage* lpPage =
      static_cast<TavexDataStorage*>(root->Add(new TavexDataStorage("Page", "Page"), 0));
  TavexDataList* lpProfiles =
      static_cast<TavexDataList*>(lpPage->Add(new TavexDataList("Profils", "Profiles", "P", 0), 0));
  lpProfiles->Add(new TavexDataString("Nom", "Name", "Nouveau"), 0);
  lpProfiles->Add(new TavexDataInt("Qualit\xE9", "Quality", 80), 0);
  lpProfiles->PrepareColumns();
  root->Add(new TavexDataStorage("Vide", "Empty"), 0);
  if (bFill) {
    SetValue(root.get(), "Show", "1");
    SetValue(root.get(), "Ratio", "0.25");
    SetValue(root.get(), "Title", "Mes r\xE9glages = les miens");
    SetValue(root.get(), "Folder", "D:\\Photos\\new\\2004");
    SetValue(root.get(), "Quoted", "\"entre guillemets\"");
    SetValue(root.get(), "Single", "'x'");
    SetValue(root.get(), "Padded", "  fin   ");
    const char* const names[] = {"Petit", "Moyen", "Grand"};
    for (int i = 0; i < 3; ++i) {
      lpProfiles->AddModel();
      SetValue(lpProfiles->GetStorage(i), "Name", names[i]);
      SetValue(lpProfiles->GetStorage(i), "Quality", std::to_string(40 + 20 * i).c_str());
    }
    lpProfiles->DeleteItem(1);
  }
  return root;
}

typedef std::unique_ptr<TavexDataStorage> (*TreeFn)(bool);

struct Prior {
  const char* lpszName;
  bool bExists;
  std::string bytes;
};

std::vector<Prior> Priors() {
  return {
      {"no file", false, ""},
      {"foreign and case-differing lines", true,
       "; a note\r\n[Other]\r\n x = y \r\n\r\n[@ROOT]\r\ncount = 9\r\nForeign=1\r\n"
       "ITEMS=4\r\n[@root.items]\r\n0=5\r\n7=7\r\n[@Root.Items.3]\r\nName=old\r\n"
       "[@root.advanced]\r\nLOG=\"2\"\r\n[@options]\r\nSHOW=0\r\nratio =  7 \r\n"
       "[@Options.Page.Profiles.0]\r\nquality='55'\r\n[@]\r\nroot=-1\r\nOptions=-1\r\n"},
      {"an older file of the tree", true,
       "[@]\r\nRoot=-1\r\n[@Root]\r\nCount=1\r\nItems=3 3 1 0\r\n[@Root.Items]\r\n0=0\r\n1=1\r\n"
       "2=2\r\n[@Root.Items.0]\r\nName=a\r\n[@Root.Items.1]\r\nName=b\r\n[@Root.Items.2]\r\nName=c"
       "\r\n[@Options.Page.Profiles]\r\n0=0\r\n[@Options.Page.Profiles.0]\r\nName=vieux\r\n"},
  };
}

// Reads the file into two new trees, by our reader and by the system's
// lookups: the same values.
void ExpectSameReading(TreeFn tree, const std::string& path) {
  std::unique_ptr<TavexDataStorage> mine = tree(false), system = tree(false);
  EXPECT_TRUE(TavexReadINIFile(mine.get(), path.c_str(), 0));
  ListsRead lists;
  ASSERT_TRUE(system->Iterate(SystemRead, const_cast<char*>(path.c_str()), &lists));
  SettleLists(lists);
  EXPECT_EQ(TreeLines(mine.get()), TreeLines(system.get()));
}

}  // namespace

TEST(TavexIniAgainstSystem, UpdatingWriterAndReader) {
  struct Tree {
    const char* lpszName;
    TreeFn fn;
  };
  const Tree trees[] = {{"small tree", SmallTree}, {"mixed tree", MixedTree}};
  TempDir dir;
  int iCase = 0;
  for (const Tree& t : trees) {
    const TreeFn tree = t.fn;
    for (const Prior& prior : Priors()) {
      SCOPED_TRACE(std::string(t.lpszName) + ", " + prior.lpszName);
      // New names each time: the system's cache goes by name.
      const std::string mine = dir.file("mine" + std::to_string(iCase) + ".ini");
      const std::string system = dir.file("system" + std::to_string(iCase) + ".ini");
      ++iCase;
      if (prior.bExists) {
        ASSERT_TRUE(WriteBytes(mine, prior.bytes));
        ASSERT_TRUE(WriteBytes(system, prior.bytes));
        ExpectSameReading(tree, system);
      }
      std::unique_ptr<TavexDataStorage> root = tree(true);
      ASSERT_TRUE(TavexWriteINIFile(root.get(), mine.c_str(), 0));
      ASSERT_TRUE(root->Iterate(SystemWrite, const_cast<char*>(system.c_str()), nullptr));
      FlushSystemCache(system);
      std::string myBytes, systemBytes;
      ASSERT_TRUE(ReadBytes(mine, myBytes));
      ASSERT_TRUE(ReadBytes(system, systemBytes));
      EXPECT_EQ(myBytes, systemBytes);
      ExpectSameReading(tree, system);
      // And what was written reads back as the tree, quotes and blanks
      // included, by our reader and by the system's.
      std::vector<std::string> expected = TreeLines(root.get());
      for (const std::string& path : {mine, system}) {
        std::unique_ptr<TavexDataStorage> back = tree(false);
        ASSERT_TRUE(TavexReadINIFile(back.get(), path.c_str(), 0));
        std::vector<std::string> actual = TreeLines(back.get());
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
          if (expected[i].find("Items=") != std::string::npos ||
              expected[i].find("Profiles=") != std::string::npos)
            continue;  // the row counter moves on when rows are built
          EXPECT_EQ(actual[i], expected[i]);
        }
      }
    }
  }
}

// On a new file the replacing writer gives the system's lines too, plus a
// section header for each empty storage.
TEST(TavexIniAgainstSystem, ReplacingWriterOnANewFile) {
  TempDir dir;
  const TreeFn trees[] = {SmallTree, MixedTree};
  for (int i = 0; i < 2; ++i) {
    const std::string mine = dir.file("new" + std::to_string(i) + ".ini");
    const std::string system = dir.file("newsystem" + std::to_string(i) + ".ini");
    std::unique_ptr<TavexDataStorage> root = trees[i](true);
    ASSERT_TRUE(TavexWriteINIFileFastAndDangerous(root.get(), mine.c_str(), 0));
    ASSERT_TRUE(root->Iterate(SystemWrite, const_cast<char*>(system.c_str()), nullptr));
    FlushSystemCache(system);
    std::string myBytes, systemBytes;
    ASSERT_TRUE(ReadBytes(mine, myBytes));
    ASSERT_TRUE(ReadBytes(system, systemBytes));
    const std::string kEmpty = "[@Options.Empty]\r\n";
    const std::string::size_type nEmpty = myBytes.find(kEmpty);
    EXPECT_EQ(nEmpty != std::string::npos, i == 1);
    if (nEmpty != std::string::npos) myBytes.erase(nEmpty, kEmpty.size());
    EXPECT_EQ(myBytes.find("Padded=\"  fin   \"\r\n") != std::string::npos, i == 1);
    EXPECT_EQ(myBytes, systemBytes);
  }
}

#endif  // _WIN32
