// The plug-in's two trees as the options dialog and the file see them:
// every item with its code, kind, name, default and range in order, the
// lists' columns, the settings file read back by the next start, the rows
// of a first run, the conditions, and damaged or unwritable files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivoSettingsFixture.h"
#include "LumivoTavex.h"
#include "TestSupport.h"

using lumivotest::List;
using lumivotest::PluginSettings;
using lumivotest::TypeRows;
using lumivotest::TypesFile;
using lumivotest::TypeTable;
using testsupport::FileBytes;
using testsupport::FileExists;
using testsupport::TreeLines;
using testsupport::WriteBytes;

namespace {

const TypeRows kFirstRunTypes = {
    {"*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff;*.webp;*.heic;*.heif;*.avif", 5},
    {"*.txt;*.ini;*.csv;*.log;*.xml;*.htm;*.html;*.md;*.json;*.c;*.cpp;*.h", 2},
};

// One item of a tree walk as "code|sub type|name|default|range"; the
// default is the value's text form, left out for containers; the range
// is that of a bounded integer. Flags, which no item has, would follow.
bool DescribeItem(TavexData* lpItem, void* lpRows, void*) {
  std::string sDefault;
  if (lpItem->GetType() != TAVEXTYPESTORAGE) sDefault = lpItem->ToString();
  std::string sRange;
  int iMin = 0, iMax = 0;
  if (TavexGetIntBounds(lpItem, iMin, iMax))
    sRange = std::to_string(iMin) + ".." + std::to_string(iMax);
  static_cast<std::vector<std::string>*>(lpRows)->push_back(
      std::string(lpItem->GetCode()) + "|" + std::to_string(lpItem->GetSubType()) + "|" +
      std::string(lpItem->GetName()) + "|" + sDefault + "|" + sRange +
      (lpItem->GetFlags() ? "|" + std::to_string(lpItem->GetFlags()) : std::string()));
  return true;
}

std::vector<std::string> Structure(TavexDataStorage* lpTree) {
  std::vector<std::string> rows;
  lpTree->IterateStructure(DescribeItem, &rows, nullptr);
  return rows;
}

std::vector<std::string> Columns(TavexDataList* lpList) {
  std::vector<std::string> columns;
  for (int i = 0; i < lpList->GetNbColumns(); ++i) {
    LISTCOLUMN column;
    EXPECT_TRUE(lpList->GetColumn(i, column));
    columns.push_back(std::string(column.sCode) + "|" + std::string(column.sName) + "|" +
                      std::to_string(column.fFlags));
  }
  return columns;
}

TEST_F(PluginSettings, TreesHoldEveryItemInOrderWithItsDefault) {
  // A file whose lists have no rows: adding a row takes the name of a
  // list's model (the rows have none).
  ASSERT_TRUE(InitWith(TypesFile({})));
  ASSERT_TRUE(StorageIsReady());
  const std::string sLog = Module().substr(0, Module().size() - 4) + ".log";
  const std::vector<std::string> root = {
      "Root|18|Vantoro||",
      "ImageInMenu|2|Image dans le menu|1|",
      "MaxThumbWidth|1|Dimension X max. (pixels)|128|",
      "MaxThumbHeight|1|Dimension Y max. (pixels)|128|",
      "Sunken|1|Bordure 3D (pixels)|1|",
      "JPEGQuality|5|Qualit\xE9 JPEG par d\xE9"
      "faut|60|0..100",
      "Types|18|Types de fichiers...||",
      "TypesList|19|Types||",
      "TypesList|18|Liste des types||",
      "ExtensionName|11|Extension||",
      "ExtensionType|6|Types interne associ\xE9|0|",
      "TypesEditor|11|Editeur de texte|notepad.exe|",
      "Profiles|18|Profils...||",
      "ProfilesList|19|Profils||",
      "ProfilesList|18|Liste des profils||",
      "ProfileName|11|Nom||",
      "ProfileQuality|5|Qualit\xE9 JPEG|60|0..100",
      "ProfileResize|2|Redimensionner|0|",
      "ProfileWidth|3|Dimension X (pixels)|640|0..64000",
      "ProfileHeight|3|Dimension Y (pixels)|480|0..64000",
      "ProfileFit|6|Cadrage|1|",
      "ProfileStripMetadata|2|Supprimer les m\xE9tadonn\xE9"
      "es|0|",
      "PressShiftForProfile|2|Appuyer sur [SHIFT] pour voir les profils|0|",
      "Advanced|18|Avanc\xE9...||",
      "ShowConsole|2|Afficher la console|0|",
      "OptionLog|2|Remplir un fichier de log|0|",
      "OptionLogFileName|13|Nom du fichier de log|" + sLog + "|",
      "SetupDirectory|11|Nom du module de base|" + Module() + "|",
      "EndAfterCopy|2|[END] apr\xE8s copie|0|",
      "F5AfterCopy|2|[F5] apr\xE8s copie|0|",
      "BgColor|8|Couleur|16763080|",
      "LanguageFile|13|Fichier de traduction||",
  };
  EXPECT_EQ(Structure(RootStorage), root);
  const std::vector<std::string> profile = {
      "Profile|18|Options||",
      "ProfileReference|7|Profil (ignor\xE9 lors des rotations)|-1|",
      "WorkWithCopy|2|Laisser l'original intact et cr\xE9"
      "er une copie|1|",
      "WorkWithCopyPrefix|11|Pr\xE9"
      "fixe ins\xE9r\xE9 avant le nom||",
      "WorkWithCopySuffix|11|Suffixe ajout\xE9 apr\xE8s le nom|_Vantoro|",
      "WorkWithCopyDoBackup|2|Sauvegarder l'original avec l'extension .bak|1|",
  };
  EXPECT_EQ(Structure(ProfileStorage), profile);
  EXPECT_EQ(StorageFileName(), Settings());
  EXPECT_TRUE(m_console.failures().empty());
}

TEST_F(PluginSettings, ListsFileNamesAndChoicesCarryTheirExtras) {
  ASSERT_TRUE(Init());
  EXPECT_EQ(Columns(List("TypesList")),
            (std::vector<std::string>{"ExtensionName|Extension|0",
                                      "ExtensionType|Types interne associ\xE9|0"}));
  EXPECT_EQ(Columns(List("ProfilesList")),
            (std::vector<std::string>{
                "ProfileName|Nom|0", "ProfileQuality|Qualit\xE9 JPEG|0",
                "ProfileResize|Redimensionner|0", "ProfileWidth|Dimension X (pixels)|0",
                "ProfileHeight|Dimension Y (pixels)|0", "ProfileFit|Cadrage|0",
                "ProfileStripMetadata|Supprimer les m\xE9tadonn\xE9"
                "es|0"}));
  EXPECT_EQ(List("ProfilesList")->GetNbItems(), 0);

  auto* lpLog = static_cast<TavexDataFileName*>(TavexGet(RootStorage, "OptionLogFileName"));
  EXPECT_EQ(lpLog->GetExtension(),
            "Fichiers de log (*.log;*.txt)|*.log;*.txt|Tous les fichiers (*.*)|*.*");
  auto* lpLanguage = static_cast<TavexDataFileName*>(TavexGet(RootStorage, "LanguageFile"));
  EXPECT_EQ(lpLanguage->GetExtension(),
            "Fichier de langue (*.ini)|*.ini|Tous les fichiers (*.*)|*.*");
  // The advanced items are the Advanced storage's; the last four the root's.
  EXPECT_EQ(TavexGet(RootStorage, "ShowConsole")->GetParent()->GetCode(), "Advanced");
  for (const char* lpszCode : {"EndAfterCopy", "F5AfterCopy", "BgColor", "LanguageFile"})
    EXPECT_EQ(TavexGet(RootStorage, lpszCode)->GetParent(), RootStorage) << lpszCode;

  auto* lpType = static_cast<TavexDataChoiceList*>(TavexGetStructure(RootStorage, "ExtensionType"));
  ASSERT_EQ(lpType->GetChoiceSize(), 2);
  EXPECT_EQ(lpType->GetChoiceValue(0), 2);
  EXPECT_EQ(lpType->GetChoiceName(2), "Texte");
  EXPECT_EQ(lpType->GetChoiceValue(1), 5);
  EXPECT_EQ(lpType->GetChoiceName(5), "Images");
  auto* lpFit = static_cast<TavexDataChoiceList*>(TavexGetStructure(RootStorage, "ProfileFit"));
  ASSERT_EQ(lpFit->GetChoiceSize(), 3);
  EXPECT_EQ(lpFit->GetChoiceName(lpFit->GetChoiceValue(0)), "\xC9tirer");
  EXPECT_EQ(lpFit->GetChoiceName(lpFit->GetChoiceValue(1)), "Ajuster");
  EXPECT_EQ(lpFit->GetChoiceName(lpFit->GetChoiceValue(2)), "Remplir");

  // The profile reference offers the rows of the main tree's list.
  auto* lpReference =
      static_cast<TavexDataReferenceInList*>(TavexGet(ProfileStorage, "ProfileReference"));
  EXPECT_EQ(lpReference->GetList(), List("ProfilesList"));
  ASSERT_TRUE(List("ProfilesList")->AddModel());
  TavexGet(List("ProfilesList")->GetStorage(0), "ProfileName")->FromString("Web");
  EXPECT_EQ(lpReference->GetChoiceSize(), 1);
  EXPECT_EQ(lpReference->GetChoiceName(lpReference->GetChoiceValue(0)), "Web");
}

// What one start saves, the next one reads: both trees, the lists' rows
// and the user's own values in place of the defaults.
TEST_F(PluginSettings, SavedSettingsAreTheNextStartsSettings) {
  ASSERT_TRUE(Init());
  EXPECT_FALSE(FileExists(Settings()));  // a start writes nothing
  TavexSetIntValue(TavexGet(RootStorage, "ImageInMenu"), 0);
  TavexSetIntValue(TavexGet(RootStorage, "JPEGQuality"), 85);
  TavexGet(RootStorage, "TypesEditor")->FromString("C:\\Outils\\edit.exe");
  TavexDataList* lpProfiles = List("ProfilesList");
  for (const char* lpszName : {"Web", "Courriel"}) {
    ASSERT_TRUE(lpProfiles->AddModel());
    TavexDataStorage* lpRow = lpProfiles->GetStorage(lpProfiles->GetNbItems() - 1);
    TavexGet(lpRow, "ProfileName")->FromString(lpszName);
    TavexSetIntValue(TavexGet(lpRow, "ProfileResize"), 1);
    TavexSetIntValue(TavexGet(lpRow, "ProfileWidth"), 1024);
  }
  TavexSetIntValue(TavexGet(ProfileStorage, "ProfileReference"),
                   static_cast<int>(lpProfiles->GetItemUid(1)));
  TavexSetIntValue(TavexGet(ProfileStorage, "WorkWithCopy"), 0);
  TavexGet(ProfileStorage, "WorkWithCopySuffix")->FromString("_petit");
  const std::vector<std::string> root = TreeLines(RootStorage);
  const std::vector<std::string> profile = TreeLines(ProfileStorage);

  EXPECT_TRUE(StorageSave(RootStorage));
  EXPECT_TRUE(StorageSave(ProfileStorage));
  StorageExit();
  EXPECT_FALSE(StorageIsReady());
  ASSERT_TRUE(Init());
  EXPECT_EQ(TreeLines(RootStorage), root);
  EXPECT_EQ(TreeLines(ProfileStorage), profile);
  EXPECT_EQ(StString(ProfileStorage, "WorkWithCopySuffix"), "_petit");
  EXPECT_EQ(TypeTable(), kFirstRunTypes);  // the saved first-run rows

  // Saving one tree leaves the other's lines alone.
  TavexGet(ProfileStorage, "WorkWithCopySuffix")->FromString("_web");
  EXPECT_TRUE(StorageSave(ProfileStorage));
  StorageExit();
  ASSERT_TRUE(Init());
  EXPECT_EQ(TreeLines(RootStorage), root);
  EXPECT_EQ(StString(ProfileStorage, "WorkWithCopySuffix"), "_web");
  EXPECT_TRUE(m_console.failures().empty());
}

// A profile row saved before the fit mode existed has no ProfileFit line:
// it stretches as it always did, in the live trees and in a dialog's copy
// of them, and its next save writes the line. A row made as the options
// dialog makes one (the model reset, then added) starts on "Ajuster".
TEST_F(PluginSettings, ProfileRowsWithoutAFitModeStretch) {
  const std::string sFile =
      "[@Root.Profiles]\r\nProfilesList=2 2 1 0\r\n[@Root.Profiles.ProfilesList]\r\n0=0\r\n1=1\r\n"
      "[@Root.Profiles.ProfilesList.0]\r\nProfileName=Ancien\r\nProfileResize=1\r\n"
      "ProfileWidth=1024\r\nProfileHeight=768\r\n"
      "[@Root.Profiles.ProfilesList.1]\r\nProfileName=Carr\xE9\r\nProfileFit=2\r\n"
      "ProfileStripMetadata=1\r\n";
  ASSERT_TRUE(InitWith(sFile));
  TavexDataList* lpProfiles = List("ProfilesList");
  ASSERT_EQ(lpProfiles->GetNbItems(), 2);
  EXPECT_EQ(lpProfiles->GetItem(0, "ProfileFit"), "0");
  EXPECT_EQ(lpProfiles->GetUserItem(0, lpProfiles->GetColumnIndex("ProfileFit")), "\xC9tirer");
  EXPECT_EQ(lpProfiles->GetItem(0, "ProfileStripMetadata"), "0");
  EXPECT_EQ(lpProfiles->GetItem(1, "ProfileFit"), "2");
  EXPECT_EQ(lpProfiles->GetItem(1, "ProfileStripMetadata"), "1");
  {
    StorageCopy copy;
    TavexData* lpCopied = TavexGet(copy.Root(), "ProfilesList");
    ASSERT_TRUE(lpCopied && lpCopied->GetSubType() == TAVEXSUBTYPELIST);
    EXPECT_EQ(static_cast<TavexDataList*>(lpCopied)->GetItem(0, "ProfileFit"), "0");
    EXPECT_EQ(static_cast<TavexDataList*>(lpCopied)->GetItem(1, "ProfileFit"), "2");
  }
  ASSERT_TRUE(lpProfiles->ResetModel() && lpProfiles->AddModel());
  EXPECT_EQ(lpProfiles->GetItem(2, "ProfileFit"), "1");
  EXPECT_EQ(lpProfiles->GetItem(2, "ProfileStripMetadata"), "0");

  EXPECT_TRUE(StorageSave(RootStorage));
  EXPECT_NE(FileBytes(Settings()).find("ProfileQuality=60\r\nProfileFit=0\r\n"), std::string::npos)
      << FileBytes(Settings());
  StorageExit();
  ASSERT_TRUE(Init());
  lpProfiles = List("ProfilesList");
  ASSERT_EQ(lpProfiles->GetNbItems(), 3);
  EXPECT_EQ(lpProfiles->GetItem(0, "ProfileFit"), "0");
  EXPECT_EQ(lpProfiles->GetItem(1, "ProfileFit"), "2");
  EXPECT_EQ(lpProfiles->GetItem(2, "ProfileFit"), "1");
  EXPECT_TRUE(m_console.failures().empty());
}

// The profile chooser's OK may write the first file: the first run's types
// stay.
TEST_F(PluginSettings, FirstFileWrittenForTheProfileKeepsTheFirstRunTypes) {
  ASSERT_TRUE(Init());
  TavexGet(ProfileStorage, "WorkWithCopySuffix")->FromString("_web");
  ASSERT_TRUE(StorageSave(ProfileStorage));
  StorageExit();
  ASSERT_TRUE(Init());
  EXPECT_EQ(TypeTable(), kFirstRunTypes);
  EXPECT_EQ(StString(ProfileStorage, "WorkWithCopySuffix"), "_web");
  EXPECT_TRUE(m_console.failures().empty());
}

// The first run's rows are the list's default: a file keeps the rows it
// gives, none included.
TEST_F(PluginSettings, FirstRunTypesUnlessTheFileGivesTheList) {
  struct Case {
    const char* lpszName;
    bool bFile;
    std::string bytes;
    TypeRows expected;
  };
  const Case cases[] = {
      {"no file", false, "", kFirstRunTypes},
      {"empty file", true, "", kFirstRunTypes},
      {"empty list", true, TypesFile({}), {}},
      {"other options only", true, "[@Root]\r\nLanguageFile=C:\\english.lng\r\n", kFirstRunTypes},
      {"an empty TypesList line", true, "[@Root.Types]\r\nTypesList=\r\n", {}},
      {"one row", true, TypesFile({{"*.nef", "5"}}), {{"*.nef", 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    testsupport::TempDir dir;
    const std::string sSettings = dir.file("Lumivo.INI");
    if (c.bFile) {
      ASSERT_TRUE(WriteBytes(sSettings, c.bytes));
    }
    ASSERT_TRUE(StorageInitForModule(dir.file("Lumivo.dll")));
    EXPECT_EQ(TypeTable(), c.expected);
    EXPECT_EQ(List("TypesList")->GetNbItems(), static_cast<int>(c.expected.size()));
    // Nothing was written.
    EXPECT_EQ(FileExists(sSettings), c.bFile);
    if (c.bFile) {
      EXPECT_EQ(FileBytes(sSettings), c.bytes);
    }
  }
}

// The table follows the rows in order; a type that is no number counts as
// none, any other number is kept.
TEST_F(PluginSettings, TypeTableFollowsTheRows) {
  ASSERT_TRUE(InitWith(TypesFile({{"*.jpg", "5"},
                                  {"*.txt", "texte"},
                                  {"*.raw", "7"},
                                  {"", "2"},
                                  {";", "2"},
                                  {"*.JPG", "2"}})));
  EXPECT_EQ(TypeTable(),
            (TypeRows{{"*.jpg", 5}, {"*.txt", 0}, {"*.raw", 7}, {"", 2}, {";", 2}, {"*.JPG", 2}}));
  // Rebuilt from the rows as they are now.
  lumivotest::SetTypes({{"*.png", "5"}});
  EXPECT_EQ(TypeTable(), (TypeRows{{"*.png", 5}}));
  List("TypesList")->Reset();
  LoadTypeExtensionInfos();
  EXPECT_TRUE(TypeTable().empty());
}

TEST_F(PluginSettings, DamagedOrStrangeSettingsFilesLeaveDefaults) {
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  const std::string sections =
      "[@Root]\r\nJPEGQuality=85\r\n[@Root.Types]\r\nTypesList=2 2 1 0\r\n"
      "[@Profile]\r\nWorkWithCopy=0\r\n";
  struct Case {
    const char* lpszName;
    std::string bytes;
    int iQuality, iTypes, iWorkWithCopy;
  };
  const Case cases[] = {
      {"garbage", garbage, 60, 2, 1},
      {"sections without their rows", sections, 85, 2, 0},
      {"list too long", "[@Root.Types]\r\nTypesList=100001 0 1 0\r\n", 60, 0, 1},
      {"values that do not parse", "[@Root]\r\nJPEGQuality=beaucoup\r\nSunken=-\r\n", 60, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    ASSERT_TRUE(InitWith(c.bytes));
    EXPECT_TRUE(StorageIsReady());
    EXPECT_EQ(StInt(RootStorage, "JPEGQuality"), c.iQuality);
    EXPECT_EQ(List("TypesList")->GetNbItems(), c.iTypes);
    EXPECT_EQ(static_cast<int>(TypeTable().size()), c.iTypes);
    EXPECT_EQ(StInt(ProfileStorage, "WorkWithCopy"), c.iWorkWithCopy);
    EXPECT_EQ(StString(RootStorage, "TypesEditor"), "notepad.exe");
  }
}

TEST_F(PluginSettings, LargeTypesListIsReadWhole) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back({"*." + std::to_string(i), i % 2 ? "5" : "2"});
  ASSERT_TRUE(InitWith(TypesFile(rows)));
  const TypeRows table = TypeTable();
  ASSERT_EQ(table.size(), 3000u);
  EXPECT_EQ(table[2999], (std::pair<std::string, int>{"*.2999", 5}));
}

// Saving says whether the file was written.
TEST_F(PluginSettings, SavingReportsWhetherTheFileWasWritten) {
  // Nothing to save before the trees exist, nor a tree of someone else.
  EXPECT_FALSE(StorageSave(RootStorage));
  ASSERT_TRUE(Init());
  TavexDataStorage foreign("Autre", "Other");
  EXPECT_FALSE(StorageSave(&foreign));
  EXPECT_FALSE(StorageSave(nullptr));
  EXPECT_FALSE(FileExists(Settings()));

  ASSERT_TRUE(StorageSave(RootStorage));
  const std::string saved = FileBytes(Settings());
  testsupport::MakeReadOnly(Settings());
  TavexSetIntValue(TavexGet(RootStorage, "JPEGQuality"), 90);
  EXPECT_FALSE(StorageSave(RootStorage));
  EXPECT_FALSE(StorageSave(ProfileStorage));
  EXPECT_EQ(FileBytes(Settings()), saved);
}

// Beside a module in a folder that takes no new file: the plug-in starts
// with its defaults; the first save fails, a file already there is
// rewritten in place.
TEST_F(PluginSettings, ReadOnlyModuleFolder) {
  {
    testsupport::FolderRefusingNewFiles locked(m_dir.path());
    if (!locked.active()) GTEST_SKIP() << "no folder can refuse new files here";
    ASSERT_TRUE(Init());
    EXPECT_EQ(TypeTable(), kFirstRunTypes);
    EXPECT_FALSE(StorageSave(RootStorage));
    EXPECT_FALSE(FileExists(Settings()));
  }
  ASSERT_TRUE(WriteBytes(Settings(), "[@Root]\r\nJPEGQuality=70\r\n"));
  testsupport::FolderRefusingNewFiles locked(m_dir.path());
  ASSERT_TRUE(Init());
  EXPECT_EQ(StInt(RootStorage, "JPEGQuality"), 70);
  TavexSetIntValue(TavexGet(RootStorage, "JPEGQuality"), 75);
  EXPECT_TRUE(StorageSave(RootStorage));
  EXPECT_NE(FileBytes(Settings()).find("JPEGQuality=75\r\n"), std::string::npos);
}

// Without trees (before the start, after the end) nothing is looked up.
TEST_F(PluginSettings, WithoutTreesEveryOperationCopes) {
  EXPECT_FALSE(StorageIsReady());
  TraceLog("Rien");
  LoadTypeExtensionInfos();
  EXPECT_TRUE(TypeTable().empty());
  ASSERT_TRUE(Init());
  StorageExit();
  EXPECT_EQ(RootStorage, nullptr);
  EXPECT_EQ(ProfileStorage, nullptr);
  EXPECT_FALSE(StorageIsReady());
  EXPECT_TRUE(TypeTable().empty());
  TraceLog("Rien");
  LoadTypeExtensionInfos();
  EXPECT_FALSE(StorageSave(RootStorage));
  StorageExit();  // a second end is harmless
  EXPECT_NE(m_console.all().find("StorageExit()"), std::string::npos);
}

// A second start rebuilds the trees from the file.
TEST_F(PluginSettings, SecondStartRebuildsTheTrees) {
  ASSERT_TRUE(InitWith("[@Root]\r\nSunken=3\r\n"));
  TavexSetIntValue(TavexGet(RootStorage, "Sunken"), 9);
  ASSERT_TRUE(Init());
  EXPECT_EQ(StInt(RootStorage, "Sunken"), 3);
  EXPECT_TRUE(m_console.failures().empty());
}

// Enabling by condition, read on the items the dialogs show (the lists'
// model items).
TEST_F(PluginSettings, ConditionsFollowTheValuesTheyWatch) {
  ASSERT_TRUE(Init());
  auto enabled = [](TavexDataStorage* lpTree, const char* lpszCode) {
    TavexData* lpItem = TavexGetStructure(lpTree, lpszCode);
    EXPECT_NE(lpItem, nullptr) << lpszCode;
    return lpItem && lpItem->Validate();
  };
  auto set = [](TavexDataStorage* lpTree, const char* lpszCode, const char* lpszValue) {
    ASSERT_TRUE(TavexGetStructure(lpTree, lpszCode)->FromString(lpszValue)) << lpszCode;
  };

  // WorkWithCopy: a copy gets the prefix and suffix, a replaced file the
  // .bak backup.
  struct CopyCase {
    const char* lpszWorkWithCopy;
    bool bNaming, bBackup;
  };
  for (const CopyCase& c :
       {CopyCase{"1", true, false}, CopyCase{"0", false, true}, CopyCase{"1", true, false}}) {
    SCOPED_TRACE(c.lpszWorkWithCopy);
    set(ProfileStorage, "WorkWithCopy", c.lpszWorkWithCopy);
    EXPECT_EQ(enabled(ProfileStorage, "WorkWithCopyPrefix"), c.bNaming);
    EXPECT_EQ(enabled(ProfileStorage, "WorkWithCopySuffix"), c.bNaming);
    EXPECT_EQ(enabled(ProfileStorage, "WorkWithCopyDoBackup"), c.bBackup);
    EXPECT_TRUE(enabled(ProfileStorage, "WorkWithCopy"));
    EXPECT_TRUE(enabled(ProfileStorage, "ProfileReference"));
  }

  // A profile's name enables its quality and resizing; name and resizing
  // its sizes.
  struct ProfileCase {
    const char* lpszName;
    const char* lpszResize;
    bool bQualityAndResize, bSizes;
  };
  for (const ProfileCase& c :
       {ProfileCase{"", "0", false, false}, ProfileCase{"", "1", false, false},
        ProfileCase{"Web", "0", true, false}, ProfileCase{"Web", "1", true, true},
        ProfileCase{"", "1", false, false}}) {
    SCOPED_TRACE(std::string(c.lpszName) + "/" + c.lpszResize);
    set(RootStorage, "ProfileName", c.lpszName);
    set(RootStorage, "ProfileResize", c.lpszResize);
    EXPECT_EQ(enabled(RootStorage, "ProfileQuality"), c.bQualityAndResize);
    EXPECT_EQ(enabled(RootStorage, "ProfileResize"), c.bQualityAndResize);
    EXPECT_EQ(enabled(RootStorage, "ProfileWidth"), c.bSizes);
    EXPECT_EQ(enabled(RootStorage, "ProfileHeight"), c.bSizes);
    EXPECT_TRUE(enabled(RootStorage, "ProfileName"));
  }

  // The thumbnail's sizes and border only with a thumbnail.
  for (const char* lpszValue : {"0", "1"}) {
    set(RootStorage, "ImageInMenu", lpszValue);
    const bool bOn = lpszValue[0] == '1';
    for (const char* lpszCode : {"MaxThumbWidth", "MaxThumbHeight", "Sunken"})
      EXPECT_EQ(enabled(RootStorage, lpszCode), bOn) << lpszCode;
    EXPECT_TRUE(enabled(RootStorage, "JPEGQuality"));
  }
  EXPECT_TRUE(m_console.failures().empty());
}

// The rows of the profiles follow their own items as the model does: the
// rows of the settings file and a row added later.
TEST_F(PluginSettings, ProfileRowsFollowTheirOwnName) {
  ASSERT_TRUE(InitWith(
      "[@Root.Profiles]\r\nProfilesList=2 2 1 0\r\n[@Root.Profiles.ProfilesList]\r\n0=0\r\n1=1\r\n"
      "[@Root.Profiles.ProfilesList.0]\r\nProfileName=Web\r\nProfileResize=1\r\n"
      "[@Root.Profiles.ProfilesList.1]\r\nProfileName=Mail\r\nProfileResize=1\r\n"));
  TavexDataList* lpProfiles = List("ProfilesList");
  ASSERT_NE(lpProfiles, nullptr);
  ASSERT_TRUE(lpProfiles->AddModel());
  ASSERT_EQ(lpProfiles->GetNbItems(), 3);
  TavexGet(lpProfiles->GetStorage(2), "ProfileName")->FromString("Photo");
  TavexGet(lpProfiles->GetStorage(2), "ProfileResize")->FromString("1");
  // Which of ProfileName, ProfileQuality, ProfileResize, ProfileWidth and
  // ProfileHeight of a row are enabled.
  auto enabled = [&](int iRow) {
    std::string sFlags;
    for (const char* lpszCode :
         {"ProfileName", "ProfileQuality", "ProfileResize", "ProfileWidth", "ProfileHeight"})
      sFlags += TavexGet(lpProfiles->GetStorage(iRow), lpszCode)->Validate() ? '1' : '0';
    return sFlags;
  };
  for (int iRow = 0; iRow < 3; ++iRow) {
    SCOPED_TRACE(iRow);
    EXPECT_EQ(enabled(iRow), "11111");
    TavexGet(lpProfiles->GetStorage(iRow), "ProfileName")->FromString("");
    EXPECT_EQ(enabled(iRow), "10000");
    TavexGet(lpProfiles->GetStorage(iRow), "ProfileName")->FromString("Web");
    TavexGet(lpProfiles->GetStorage(iRow), "ProfileResize")->FromString("0");
    EXPECT_EQ(enabled(iRow), "11100");
  }
  EXPECT_TRUE(m_console.failures().empty());
}

// The suffix default holds until the user's own value is saved, even an
// empty one.
TEST_F(PluginSettings, SavedEmptySuffixStaysEmpty) {
  ASSERT_TRUE(Init());
  TavexGet(ProfileStorage, "WorkWithCopySuffix")->FromString("");
  ASSERT_TRUE(StorageSave(ProfileStorage));
  ASSERT_TRUE(Init());
  EXPECT_EQ(StString(ProfileStorage, "WorkWithCopySuffix"), "");
}

// The language file named in the settings translates from the start on.
TEST_F(PluginSettings, LanguageFileOfTheSettingsTranslates) {
  const std::string sLanguage = m_dir.file("english.ini");
  ASSERT_TRUE(WriteBytes(sLanguage, "[LanguageFile]\r\nTexte=Text\r\n"));
  ASSERT_TRUE(InitWith("[@Root]\r\nLanguageFile=" + sLanguage + "\r\n"));
  EXPECT_EQ(GetLangString("Texte"), "Text");
  ASSERT_TRUE(InitWith(""));
  EXPECT_EQ(GetLangString("Texte"), "Texte");
}

// OK of a dialog on a copy whose values were not changed changes nothing:
// the trees and the file stay as they were, the rows keep their
// identifiers and the lists their next one.
TEST_F(PluginSettings, UnchangedCopyAppliedChangesNothing) {
  ASSERT_TRUE(InitWith(TypesFile({{"*.jpg", "5"}, {"*.txt", "2"}, {"*.png", "5"}})));
  TavexDataList* lpProfiles = List("ProfilesList");
  ASSERT_TRUE(lpProfiles->AddModel() && lpProfiles->AddModel() && lpProfiles->DeleteItem(0));
  TavexGet(lpProfiles->GetStorage(0), "ProfileName")->FromString("Web");
  ASSERT_TRUE(StorageSave(RootStorage));
  ASSERT_TRUE(StorageSave(ProfileStorage));
  const std::string saved = FileBytes(Settings());
  const std::vector<std::string> root = TreeLines(RootStorage);
  const std::vector<std::string> profile = TreeLines(ProfileStorage);
  for (int i = 0; i < 2; ++i) {
    StorageCopy copy;
    ASSERT_NE(copy.Root(), nullptr);
    EXPECT_EQ(TreeLines(copy.Root()), root);
    EXPECT_EQ(TreeLines(copy.Profile()), profile);
    EXPECT_TRUE(StorageApply(copy, i ? copy.Profile() : copy.Root()));
  }
  EXPECT_EQ(TreeLines(RootStorage), root);
  EXPECT_EQ(TreeLines(ProfileStorage), profile);
  EXPECT_EQ(FileBytes(Settings()), saved);
  EXPECT_EQ(lpProfiles->GetItemUid(0), 1u);
  EXPECT_TRUE(m_console.failures().empty());
}

// The process works in another folder while the object lives, as the file
// manager does (its own folder, System32).
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& sFolder) : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(sFolder);
  }
  ~WorkingFolder() { std::filesystem::current_path(m_previous); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path m_previous;
};

// Relative names of the log file and the language file are taken from the
// module's folder, not from the working folder; the settings keep them as
// they were given.
TEST_F(PluginSettings, RelativeFileNamesAreTakenFromTheModuleFolder) {
  testsupport::TempDir elsewhere;
  WorkingFolder working(elsewhere.path());
  ASSERT_TRUE(WriteBytes(m_dir.file("english.ini"), "[LanguageFile]\r\nTexte=Text\r\n"));
  ASSERT_TRUE(WriteBytes(elsewhere.file("english.ini"), "[LanguageFile]\r\nTexte=Wrong\r\n"));
  ASSERT_TRUE(
      InitWith("[@Root]\r\nLanguageFile=english.ini\r\n"
               "[@Root.Advanced]\r\nOptionLog=1\r\nOptionLogFileName=trace.log\r\n"));
  TraceLog("Rien");
  EXPECT_TRUE(FileExists(m_dir.file("trace.log")));
  EXPECT_FALSE(FileExists(elsewhere.file("trace.log")));
  EXPECT_EQ(GetLangString("Texte"), "Text");
  EXPECT_EQ(StString(RootStorage, "OptionLogFileName"), "trace.log");
  EXPECT_EQ(StString(RootStorage, "LanguageFile"), "english.ini");
  StorageExit();
  SetUserLanguageFile("");
}

TEST_F(PluginSettings, FileNamesOfTheSettingsAsTheyAreUsed) {
  ASSERT_TRUE(Init());
  const std::string sFolder = m_dir.path();
  const std::string sOther = testsupport::TempDir().file("x.log");
  struct Case {
    std::string sName;
    std::string sUsed;
  };
#ifdef _WIN32
  const std::string sDrive = sFolder.substr(0, 2);
  // A drive of no folder here: its own name relative to it is from its
  // root, as the host's own folder on that drive is no concern of ours.
  const std::string sOtherDrive = sDrive == "Q:" ? "R:" : "Q:";
  const Case cases[] = {
      {"trace.log", sFolder + "\\trace.log"},
      {"logs\\trace.log", sFolder + "\\logs\\trace.log"},
      {"..\\trace.log", sFolder + "\\..\\trace.log"},
      {"\\logs\\trace.log", sDrive + "\\logs\\trace.log"},
      {sOther, sOther},
      // Relative to a drive: on the module's drive from the module's folder,
      // never from the host's working folder on that drive.
      {sDrive + "trace.log", sFolder + "\\trace.log"},
      {sDrive + "logs\\trace.log", sFolder + "\\logs\\trace.log"},
      {static_cast<char>(std::tolower(sDrive[0])) + std::string(":trace.log"),
       sFolder + "\\trace.log"},
      {sOtherDrive + "trace.log", sOtherDrive + "\\trace.log"},
      {sDrive + "\\logs\\trace.log", sDrive + "\\logs\\trace.log"},
      {"\\\\server\\logs\\trace.log", "\\\\server\\logs\\trace.log"},
      {"", ""},
  };
#else
  const Case cases[] = {
      {"trace.log", sFolder + "/trace.log"},
      {"logs/trace.log", sFolder + "/logs/trace.log"},
      {"../trace.log", sFolder + "/../trace.log"},
      {sOther, sOther},
      {"", ""},
  };
#endif
  for (const Case& c : cases) EXPECT_EQ(SettingsFilePath(c.sName), c.sUsed) << c.sName;
}

}  // namespace
