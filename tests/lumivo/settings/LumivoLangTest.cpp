// The plug-in in another language: the template its writer makes (every key
// once, translations kept), lang/english.lng against that template, and the
// plug-in started with it: items, rows, headings, messages and menu in
// English; without a language file, the names the items were made with.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LumivoErrorBoxes.h"
#include "LumivoLang.h"
#include "LumivoLib.h"
#include "LumivoSettingsFixture.h"
#include "LumivoTavex.h"
#include "TestSupport.h"

#ifdef _WIN32
#include "DialogTestSupport.h"
#include "LumivoMenu.h"
#include "LumivoShell.h"
#include "ShellHostCore.h"
#include "shell/PluginCopy.h"
#endif

using lumivotest::PluginSettings;
using lumivotest::TypesFile;
using testsupport::FileBytes;
using testsupport::WriteBytes;

namespace {

typedef std::vector<std::pair<std::string, std::string>> KeyLines;

// How many times the text holds the piece.
std::size_t Count(const std::string& sText, const char* lpszPiece) {
  std::size_t nCount = 0;
  for (std::size_t n = sText.find(lpszPiece); n != std::string::npos;
       n = sText.find(lpszPiece, n + 1))
    ++nCount;
  return nCount;
}

// The (key, value) lines of the section "LanguageFile", in file order.
KeyLines SectionLines(const std::string& sBytes) {
  KeyLines lines;
  bool bInSection = false;
  std::istringstream text(sBytes);
  std::string sLine;
  while (std::getline(text, sLine)) {
    if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
    if (sLine.empty() || sLine[0] == ';') continue;
    if (sLine[0] == '[') {
      bInSection = sLine == "[LanguageFile]";
      continue;
    }
    if (!bInSection) continue;
    const std::string::size_type nEqual = sLine.find('=');
    lines.push_back({sLine.substr(0, nEqual),
                     nEqual == std::string::npos ? std::string() : sLine.substr(nEqual + 1)});
  }
  return lines;
}

// Keys are found ignoring the case of the letters A to Z.
std::string Folded(std::string sKey) {
  for (char& c : sKey)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return sKey;
}

std::map<std::string, std::string> Translations(const KeyLines& lines) {
  std::map<std::string, std::string> translations;
  for (const auto& line : lines) translations.emplace(Folded(line.first), line.second);
  return translations;
}

std::vector<std::string> Keys(const KeyLines& lines) {
  std::vector<std::string> keys;
  for (const auto& line : lines) keys.push_back(line.first);
  return keys;
}

std::string Joined(const KeyLines& lines) {
  std::string sBytes = "[LanguageFile]\r\n";
  for (const auto& line : lines) sBytes += line.first + "=" + line.second + "\r\n";
  return sBytes;
}

// The keys the library's writer gives a tree: each code, a choice list's
// choices after its code.
bool TreeKeys(TavexData* lpItem, void* lpKeys, void*) {
  auto& keys = *static_cast<std::vector<std::string>*>(lpKeys);
  keys.push_back(lpItem->GetCode());
  if (lpItem->GetSubType() == TAVEXSUBTYPECHOICELIST) {
    auto* lpChoices = static_cast<TavexDataChoiceList*>(lpItem);
    for (int i = 0; i < lpChoices->GetChoiceSize(); ++i)
      keys.push_back(lpChoices->GetChoiceName(lpChoices->GetChoiceValue(i)));
  }
  return true;
}

bool CollectItem(TavexData* lpItem, void* lpItems, void*) {
  static_cast<std::vector<TavexData*>*>(lpItems)->push_back(lpItem);
  return true;
}

// Every item of the tree: storages, items, list models and rows.
std::vector<TavexData*> AllItems(TavexDataStorage* lpTree) {
  std::vector<TavexData*> items;
  lpTree->IterateStructure(CollectItem, &items, nullptr);
  lpTree->Iterate(CollectItem, &items, nullptr);
  return items;
}

// The trees whose items the language file renames.
std::vector<TavexDataStorage*> Trees(TavexDataStorage* lpReplaceTree) {
  std::vector<TavexDataStorage*> trees = {RootStorage, ProfileStorage};
  if (lpReplaceTree) trees.push_back(lpReplaceTree);
  return trees;
}

class PluginLanguage : public PluginSettings {
 protected:
  void TearDown() override { SetUserLanguageFile(""); }

  // The English file of the sources, copied beside the module.
  std::string English() {
    std::string sBytes;
    EXPECT_TRUE(testsupport::ReadBytes(VANTORO_ENGLISH_LNG, sBytes)) << VANTORO_ENGLISH_LNG;
    const std::string sPath = m_dir.file("english.lng");
    EXPECT_TRUE(WriteBytes(sPath, sBytes));
    return sPath;
  }
  // The template written into an empty file.
  KeyLines Template() {
    const std::string sPath = m_dir.file("template.lng");
    EXPECT_TRUE(LumivoWriteTemplateLangFile(sPath));
    return SectionLines(FileBytes(sPath));
  }
  // The rename-and-replace dialog's tree, on Windows.
  std::unique_ptr<TavexDataStorage> ReplaceTree() {
#ifdef _WIN32
    return RenameAndReplaceTree();
#else
    return nullptr;
#endif
  }
};

TEST_F(PluginLanguage, TemplateListsEveryKeyOnceAndKeepsTranslations) {
  ASSERT_TRUE(InitWith(""));
  const std::string sPath = m_dir.file("template.lng");
  ASSERT_TRUE(LumivoWriteTemplateLangFile(sPath));
  const std::string sTemplate = FileBytes(sPath);
  const KeyLines lines = SectionLines(sTemplate);

  // The library's texts, the trees' codes and choices, then the plug-in's
  // texts; each key once (a list and its model share their code).
  std::vector<std::string> expected = {"Aucun",
                                       "Touche Invalide",
                                       "OK",
                                       "Modifier...",
                                       "Ajouter...",
                                       "Supprimer...",
                                       "Etes-vous s\xFBr de vouloir supprimer cette entr\xE9"
                                       "e?",
                                       "Confirmation"};
  const std::unique_ptr<TavexDataStorage> lpReplaceTree = ReplaceTree();
  for (TavexDataStorage* lpTree : Trees(lpReplaceTree.get()))
    lpTree->IterateStructure(TreeKeys, &expected, nullptr);
  // A line break stands written as in a translation.
  for (String sText : LumivoLangTexts()) {
    sText.replaceall("\n", "\\n");
    expected.push_back(sText);
  }
  std::vector<std::string> unique;
  std::set<std::string> seen;
  for (const std::string& sKey : expected)
    if (seen.insert(Folded(sKey)).second) unique.push_back(sKey);
  EXPECT_EQ(Keys(lines), unique);
  for (const auto& line : lines) EXPECT_EQ(line.second, "") << line.first;

  // Texts looked up elsewhere than the trees, each a key.
  std::vector<std::string> looked = {"Octets",
                                     "Ko",
                                     "Mo",
                                     "Go",
                                     "To",
                                     "CTRL+",
                                     "MAJ+",
                                     "...",
                                     "# Reference Invalide #",
                                     "Etes-vous s\xFBr de vouloir supprimer cet \xE9lement?",
                                     "CantRead%s",
                                     "Impossible d'enregistrer les options dans le fichier %s",
                                     "Veuillez patienter...",
                                     "Fichier de langue g\xE9n\xE9r\xE9:\\n%s"};
#ifdef _WIN32
  EXPECT_TRUE(lpReplaceTree);
  looked.push_back("ReplaceSearchString");
  for (int iRow = 0; iRow < kLumivoMenuEntryCount; ++iRow) {
    if (LumivoMenuEntries[iRow].szText) looked.push_back(LumivoMenuEntries[iRow].szText);
    if (LumivoMenuEntries[iRow].szHelp) looked.push_back(LumivoMenuEntries[iRow].szHelp);
  }
#endif
  const std::map<std::string, std::string> keys = Translations(lines);
  for (const std::string& sText : looked) EXPECT_EQ(keys.count(Folded(sText)), 1u) << sText;

  // Written again: over itself, over a translation, and over a translation
  // that lost a key, which comes back, empty, at the end.
  KeyLines translated = lines;
  for (std::size_t i = 0; i < translated.size(); ++i)
    translated[i].second = "T" + std::to_string(i);
  KeyLines lost = translated;
  lost.erase(lost.begin() + 10);
  KeyLines found = lost;
  found.push_back({lines[10].first, ""});
  const struct Case {
    std::string sBefore, sAfter;
  } cases[] = {
      {sTemplate, sTemplate},
      {Joined(translated), Joined(translated)},
      {Joined(lost), Joined(found)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteBytes(sPath, c.sBefore));
    EXPECT_TRUE(LumivoWriteTemplateLangFile(sPath));
    EXPECT_EQ(FileBytes(sPath), c.sAfter);
  }
}

TEST_F(PluginLanguage, EnglishFileTranslatesEveryKeyWithItsConversions) {
  ASSERT_TRUE(InitWith(""));
  const std::string sEnglish = English();
  const std::string sBytes = FileBytes(sEnglish);
  // Text of the ANSI code page, opened by its comment.
  EXPECT_EQ(sBytes.rfind("; ", 0), 0u);
  const KeyLines english = SectionLines(sBytes);
  const KeyLines keys = Template();
#ifdef _WIN32
  // The template, in its order, and nothing else.
  EXPECT_EQ(Keys(english), Keys(keys));
#else
  // The menu and the rename dialog, Windows's only, are not in this one.
  const std::map<std::string, std::string> translations = Translations(english);
  for (const auto& line : keys) EXPECT_EQ(translations.count(Folded(line.first)), 1u) << line.first;
#endif
  for (const auto& line : english) {
    SCOPED_TRACE(line.first);
    EXPECT_NE(line.second, "");
    EXPECT_TRUE(SameConversions(line.first.c_str(), line.second.c_str())) << line.second;
    // A line break of a message is a line break of its translation.
    EXPECT_EQ(Count(line.second, "\\n"), Count(line.first, "\\n"));
  }
  // Nothing to add to it.
  EXPECT_TRUE(LumivoWriteTemplateLangFile(sEnglish));
  EXPECT_EQ(FileBytes(sEnglish), sBytes);
}

TEST_F(PluginLanguage, NamesRowsAndHeadingsFollowTheLanguageFile) {
  const std::string sRows =
      TypesFile({{"*.jpg", "5"}, {"*.txt", "2"}}) +
      "[@Root.Profiles]\r\nProfilesList=1 1 1 0\r\n[@Root.Profiles.ProfilesList]\r\n0=0\r\n"
      "[@Root.Profiles.ProfilesList.0]\r\nProfileName=Web\r\n";
  const struct Case {
    bool bEnglish;
    const char* lpszType;       // the row's item and the heading of ExtensionType
    const char* lpszReference;  // ProfileReference
    const char* lpszFind;       // the rename dialog's ReplaceSearchString
  } cases[] = {
      {false, "Types interne associ\xE9", "Profil (ignor\xE9 lors des rotations)", "Rechercher"},
      {true, "Associated internal type", "Profile (ignored for rotations)", "Find what"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bEnglish ? "english" : "none");
    const std::string sLanguage = c.bEnglish ? English() : std::string();
    ASSERT_TRUE(InitWith(sRows + "[@Root]\r\nLanguageFile=" + sLanguage + "\r\n"));
    const std::unique_ptr<TavexDataStorage> lpReplaceTree = ReplaceTree();

    TavexDataList* lpTypes = lumivotest::List("TypesList");
    ASSERT_NE(lpTypes, nullptr);
    ASSERT_EQ(lpTypes->GetNbItems(), 2);
    EXPECT_EQ(std::string(TavexGet(lpTypes->GetStorage(1), "ExtensionType")->GetName()),
              c.lpszType);
    EXPECT_EQ(std::string(lpTypes->GetColumn(1)), c.lpszType);
    EXPECT_EQ(std::string(TavexGet(ProfileStorage, "ProfileReference")->GetName()),
              c.lpszReference);
#ifdef _WIN32
    ASSERT_TRUE(lpReplaceTree);
    EXPECT_EQ(std::string(TavexGet(lpReplaceTree.get(), "ReplaceSearchString")->GetName()),
              c.lpszFind);
#endif

    // Rows and headings follow their list's model.
    for (const char* lpszList : {"TypesList", "ProfilesList"}) {
      TavexDataList* lpList = lumivotest::List(lpszList);
      ASSERT_NE(lpList, nullptr);
      ASSERT_GT(lpList->GetNbItems(), 0);
      for (int iCol = 0; iCol < lpList->GetNbColumns(); ++iCol) {
        const String sCode = lpList->GetColumnCode(iCol);
        const String sName = TavexGet(lpList->GetModel(), sCode)->GetName();
        EXPECT_EQ(lpList->GetColumn(iCol), sName) << sCode;
        for (int iRow = 0; iRow < lpList->GetNbItems(); ++iRow)
          EXPECT_EQ(TavexGet(lpList->GetStorage(iRow), sCode)->GetName(), sName) << sCode;
      }
    }

    if (!c.bEnglish) continue;
    // Every item named by the file shows its translation: its name, which
    // the dialogs look up again and must find as it is.
    const std::map<std::string, std::string> english =
        Translations(SectionLines(FileBytes(sLanguage)));
    for (TavexDataStorage* lpTree : Trees(lpReplaceTree.get())) {
      for (TavexData* lpItem : AllItems(lpTree)) {
        const std::string sCode = lpItem->GetCode();
        const std::string sName = lpItem->GetName();
        const auto found = english.find(Folded(sCode));
        // Only rows, numbered, have codes that are no keys; they have no name.
        EXPECT_EQ(sName, found != english.end() ? found->second : std::string()) << sCode;
        EXPECT_EQ(std::string(GetLangString(sName)), sName) << sCode;
      }
    }
  }
}

TEST_F(PluginLanguage, MessagesInEnglish) {
  ASSERT_TRUE(InitWith("[@Root]\r\nLanguageFile=" + English() + "\r\n"));
  const std::string sMissing = m_dir.file("missing.jpg");
  std::vector<std::string> texts;
  {
    lumivotest::ErrorBoxes boxes([](const std::string& sText) {
      return sText.rfind("Cannot read", 0) == 0 ? LUMIVOANSWER_IGNORE : 1;
    });
    TavexGet(ProfileStorage, "WorkWithCopySuffix")->FromString("");
    MENUACTIONINFO info = {};
    EXPECT_FALSE(FillMenuActionInfo(&info));
    TavexGet(ProfileStorage, "WorkWithCopySuffix")->FromString("_small");
    ASSERT_TRUE(FillMenuActionInfo(&info));
    EXPECT_EQ(ReduceFile(nullptr, sMissing, &info), 1);
    // A message of two lines.
    ShowErrorFormat(nullptr, kTextCantRename, "a.txt", "b.txt");
    texts = boxes.texts();
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "The output file needs at least a prefix or a suffix!", "Cannot read " + sMissing,
                "Cannot rename a.txt to b.txt\nCheck that you may write there and that no "
                "file of that name exists."}));
}

#ifdef _WIN32
TEST_F(PluginLanguage, MenuAndThumbnailLineInEnglish) {
  ASSERT_TRUE(
      InitWith(TypesFile({{"*.jpg", "5"}}) + "[@Root]\r\nLanguageFile=" + English() + "\r\n"));
  // No picture: the menu still shows the image rows and the size line.
  const std::string sFile = m_dir.file("photo.jpg");
  ASSERT_TRUE(WriteBytes(sFile, std::string(3000, '\0')));
  IDataObject* lpData = nullptr;
  ASSERT_EQ(shellhost::CreateHDropDataObject({sFile}, &lpData), S_OK);
  CLumivoMenu* lpMenu = new CLumivoMenu();
  lpMenu->AddRef();
  EXPECT_EQ(lpMenu->Initialize(nullptr, lpData, nullptr), S_OK);
  lpData->Release();
  HMENU hMenu = CreatePopupMenu();
  EXPECT_EQ(HRESULT_CODE(lpMenu->QueryContextMenu(hMenu, 0, 100, 200, CMF_NORMAL)),
            kLumivoMenuIdCount);
  std::vector<std::string> rows;
  if (HMENU hSubMenu = GetSubMenu(hMenu, 0)) {
    for (int iPos = 1; iPos < GetMenuItemCount(hSubMenu); ++iPos) {
      char szText[256] = "";
      GetMenuStringA(hSubMenu, static_cast<UINT>(iPos), szText, sizeof szText, MF_BYPOSITION);
      rows.push_back(szText);
    }
  }
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                "Copy path", "Command prompt here", "Rename and replace...", "", "Reduce (.jpg)",
                "Decompress (.bmp)", "Rotate right (clockwise)", "Rotate left (counterclockwise)",
                "Set as desktop background", "", "Options...", "About...", "Vantoro website"}));
  EXPECT_EQ(std::string(lpMenu->GetInfoText()), "0x0x0 (2.93 KB)");
  // The status bar's help, ANSI and wide.
  char szHelp[256] = "";
  EXPECT_EQ(lpMenu->GetCommandString(3, GCS_HELPTEXTA, nullptr, szHelp, sizeof szHelp), S_OK);
  EXPECT_STREQ(szHelp, "Copies the path of this file to the clipboard");
  wchar_t szWide[256] = L"";
  EXPECT_EQ(
      lpMenu->GetCommandString(3, GCS_HELPTEXTW, nullptr, reinterpret_cast<LPSTR>(szWide), 256),
      S_OK);
  EXPECT_STREQ(szWide, L"Copies the path of this file to the clipboard");
  lpMenu->Release();
  DestroyMenu(hMenu);
}

// The command-line entry of the built plug-in writes the whole template.
TEST_F(PluginLanguage, MakeLangFileWritesTheWholeTemplate) {
  ASSERT_TRUE(InitWith(""));
  shelltest::PluginCopy plugin;
  const std::string sLanguage = plugin.File("template.lng");
  ASSERT_TRUE(plugin.Reload("[@Root]\r\nLanguageFile=" + sLanguage + "\r\n"));
  auto makeLangFile = plugin.Entry<shelltest::RundllEntryFn>("LumivoMakeLangFile");
  ASSERT_NE(makeLangFile, nullptr);
  dialogtest::Watchdog watchdog;
  watchdog.OnWindow("#32770", LUMIVO_PRODUCT_TITLE,
                    [](HWND hBox) { PostMessageA(hBox, WM_COMMAND, IDOK, 0); });
  EXPECT_EQ(makeLangFile(nullptr, nullptr, const_cast<char*>(""), SW_SHOW), 0);
  EXPECT_EQ(watchdog.Pending(), 0u);
  EXPECT_EQ(Keys(SectionLines(FileBytes(sLanguage))), Keys(Template()));
}
#endif

}  // namespace
