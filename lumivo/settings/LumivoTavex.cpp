#include "LumivoTavex.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <utility>

#include "Log.h"
#include "LumivoLang.h"
#include "PlatformFiles.h"
#include "PlatformText.h"
#include "TavexProfile.h"

TavexDataStorage* RootStorage = nullptr;
TavexDataStorage* ProfileStorage = nullptr;
TypeExtensionTable TypeExtensionInfos;

// The conditions govern items of the trees without being owned by them:
// they live as long as their trees (the live ones from StorageInit to
// StorageExit, a copy's with the copy), each deleted through its own class.
struct LUMIVOCONDITIONS {
  std::unique_ptr<CStringLengthCondition> lpNameGiven;
  std::unique_ptr<CNonNullCondition> lpResizeWanted;
  std::unique_ptr<CAndCondition> lpNameAndResize;
  std::unique_ptr<CNonNullCondition> lpThumbnailWanted;
  std::unique_ptr<CIntValueCondition> lpCopyWanted;
};

namespace {

CHOICELIST kExtensionTypes[] = {{2, "Texte"}, {5, "Images"}};
CHOICELIST kProfileFits[] = {
    {PROFILEFIT_STRETCH, "\xC9tirer"}, {PROFILEFIT_FIT, "Ajuster"}, {PROFILEFIT_FILL, "Remplir"}};

const char kLogFilter[] = "Fichiers de log (*.log;*.txt)|*.log;*.txt|Tous les fichiers (*.*)|*.*";
const char kLanguageFilter[] = "Fichier de langue (*.ini)|*.ini|Tous les fichiers (*.*)|*.*";

// The TypesList of a first run, before the user has saved any.
struct DEFAULTTYPE {
  const char* lpszPatterns;
  const char* lpszType;
};
const DEFAULTTYPE kFirstRunTypes[] = {
    {"*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff;*.webp;*.heic;*.heif;*.avif", "5"},
    {"*.txt;*.ini;*.csv;*.log;*.xml;*.htm;*.html;*.md;*.json;*.c;*.cpp;*.h", "2"},
};

LUMIVOCONDITIONS Conditions;

// Set with the trees, under the write lock.
String SettingsFileName;
String ModulePath;

// The trees' lock, the settings file's writes one at a time, and what
// this thread holds: how many locks (only the outermost one locks), whether
// it writes, and where its error boxes wait meanwhile.
std::shared_mutex SettingsMutex;
std::mutex SaveMutex;
thread_local int tl_iSettingsHolds = 0;
thread_local bool tl_bSettingsWriting = false;
thread_local DeferredErrors* tl_lpDeferredErrors = nullptr;

void ShowDeferred(DeferredErrors& vDeferred) {
  for (const auto& error : vDeferred) ShowErrorText(error.first, error.second);
  vDeferred.clear();
}

// The path without its extension (the dot of the last name only), then the
// new one.
String WithExtension(const String& sPath, const char* lpszExtension) {
  const String::size_type nDot = sPath.find_last_of('.');
  const String::size_type nSeparator = sPath.find_last_of("\\/");
  const bool bHasExtension =
      nDot != String::npos && (nSeparator == String::npos || nDot > nSeparator);
  String sResult = bHasExtension ? String(sPath.substr(0, nDot)) : sPath;
  sResult += lpszExtension;
  return sResult;
}

// A path kept in the settings file, which is in the code page: the
// options' OK refuses one the code page cannot hold (the dialog then has
// "?" for each character it lacks, which no file name holds), with the
// message, rather than store it garbled. A long path's own prefix "\\?\"
// is no such character.
class StoredPathName : public TavexDataFileName {
 public:
  using TavexDataFileName::TavexDataFileName;
  bool Check() override {
    const String sPath = Get();
    const String::size_type nStart = sPath.compare(0, 4, "\\\\?\\") == 0 ? 4 : 0;
    if (!Validate() || sPath.find('?', nStart) == String::npos) return true;
#ifdef _WIN32
    // The options dialog, active as its OK is pressed, owns the box.
    ShowErrorFormat(GetActiveWindow(), kTextPathOutsideCodePage, sPath.c_str());
#else
    ShowErrorFormat(nullptr, kTextPathOutsideCodePage, sPath.c_str());
#endif
    return false;
  }
  TavexData* Clone() override {
    return new (std::nothrow)
        StoredPathName(GetName().c_str(), GetCode().c_str(), Get(), GetExtension());
  }
};

// Adds the item to the storage; false (logged by the caller's check) when
// it could not be made.
bool AddTo(TavexDataStorage* lpStorage, TavexData* lpItem) {
  return lpItem && lpStorage->Add(lpItem, 0) == lpItem;
}

TavexDataList* NewList(TavexDataStorage* lpParent, const char* lpszName, const char* lpszCode,
                       const char* lpszModelName) {
  // The plug-in's own list: its headings follow a language file.
  TavexDataList* lpList = new (std::nothrow) LumivoDataList(lpszName, lpszCode, lpszModelName, 0);
  return AddTo(lpParent, lpList) ? lpList : nullptr;
}

TavexDataStorage* NewStorage(TavexDataStorage* lpParent, const char* lpszName,
                             const char* lpszCode) {
  TavexDataStorage* lpStorage = new (std::nothrow) TavexDataStorage(lpszName, lpszCode);
  return AddTo(lpParent, lpStorage) ? lpStorage : nullptr;
}

bool AddTypes(TavexDataStorage* lpRoot) {
  TavexDataStorage* lpTypes = NewStorage(lpRoot, "Types de fichiers...", "Types");
  CHECK_RETURN(lpTypes, false);
  TavexDataList* lpList = NewList(lpTypes, "Types", "TypesList", "Liste des types");
  CHECK_RETURN(lpList, false);
  CHECK_RETURN(AddTo(lpList, new (std::nothrow) TavexDataString("Extension", "ExtensionName", "")),
               false);
  CHECK_RETURN(
      AddTo(lpList, new (std::nothrow) TavexDataChoiceList("Types interne associ\xE9",
                                                           "ExtensionType", 0, kExtensionTypes, 2)),
      false);
  lpList->PrepareColumns();
  CHECK_RETURN(AddTo(lpTypes, new (std::nothrow) TavexDataString("Editeur de texte", "TypesEditor",
                                                                 "notepad.exe")),
               false);
  return true;
}

// The profile rows. A row made in the options dialog is a copy of the
// model reset to its defaults: its ProfileFit starts on "Ajuster". The rows
// a text form builds (from the settings file, or a copy of the trees)
// start on "Etirer", so that a row without a ProfileFit line, saved before
// the fit mode existed, keeps the rule it was made with.
class ProfilesList : public LumivoDataList {
 public:
  using LumivoDataList::LumivoDataList;

  bool FromString(const String& sText) override {
    TavexData* lpFit = TavexGetSilent(GetModel(), "ProfileFit");
    const String sNewRows = lpFit ? lpFit->ToString() : String();
    if (lpFit) lpFit->FromString(String().format("%d", PROFILEFIT_STRETCH));
    const bool bRead = LumivoDataList::FromString(sText);
    if (lpFit) lpFit->FromString(sNewRows);
    return bRead;
  }
};

bool AddProfiles(TavexDataStorage* lpRoot) {
  TavexDataStorage* lpProfiles = NewStorage(lpRoot, "Profils...", "Profiles");
  CHECK_RETURN(lpProfiles, false);
  TavexDataList* lpList =
      new (std::nothrow) ProfilesList("Profils", "ProfilesList", "Liste des profils", 0);
  CHECK_RETURN(AddTo(lpProfiles, lpList), false);
  CHECK_RETURN(AddTo(lpList, new (std::nothrow) TavexDataString("Nom", "ProfileName", "")), false);
  CHECK_RETURN(AddTo(lpList, new (std::nothrow) TavexDataRangedInt("Qualit\xE9 JPEG",
                                                                   "ProfileQuality", 60, 0, 100)),
               false);
  CHECK_RETURN(
      AddTo(lpList, new (std::nothrow) TavexDataBool("Redimensionner", "ProfileResize", 0)), false);
  CHECK_RETURN(AddTo(lpList, new (std::nothrow) TavexDataBornedInt("Dimension X (pixels)",
                                                                   "ProfileWidth", 640, 0, 64000)),
               false);
  CHECK_RETURN(AddTo(lpList, new (std::nothrow) TavexDataBornedInt("Dimension Y (pixels)",
                                                                   "ProfileHeight", 480, 0, 64000)),
               false);
  CHECK_RETURN(AddTo(lpList, new (std::nothrow) TavexDataChoiceList(
                                 "Cadrage", "ProfileFit", PROFILEFIT_FIT, kProfileFits, 3)),
               false);
  CHECK_RETURN(AddTo(lpList, new (std::nothrow) TavexDataBool("Supprimer les m\xE9tadonn\xE9"
                                                              "es",
                                                              "ProfileStripMetadata", 0)),
               false);
  lpList->PrepareColumns();
  CHECK_RETURN(AddTo(lpProfiles,
                     new (std::nothrow) TavexDataBool("Appuyer sur [SHIFT] pour voir les profils",
                                                      "PressShiftForProfile", 0)),
               false);
  return true;
}

bool AddAdvanced(TavexDataStorage* lpRoot, const String& sModulePath) {
  TavexDataStorage* lpAdvanced = NewStorage(lpRoot, "Avanc\xE9...", "Advanced");
  CHECK_RETURN(lpAdvanced, false);
  CHECK_RETURN(
      AddTo(lpAdvanced, new (std::nothrow) TavexDataBool("Afficher la console", "ShowConsole", 0)),
      false);
  CHECK_RETURN(AddTo(lpAdvanced,
                     new (std::nothrow) TavexDataBool("Remplir un fichier de log", "OptionLog", 0)),
               false);
  CHECK_RETURN(AddTo(lpAdvanced, new (std::nothrow) StoredPathName(
                                     "Nom du fichier de log", "OptionLogFileName",
                                     WithExtension(sModulePath, ".log"), kLogFilter)),
               false);
  CHECK_RETURN(AddTo(lpAdvanced, new (std::nothrow) TavexDataString("Nom du module de base",
                                                                    "SetupDirectory", sModulePath)),
               false);
  return true;
}

// The items of RootStorage, in the order of the options dialog.
bool BuildRoot(TavexDataStorage* lpRoot, const String& sModulePath) {
  CHECK_RETURN(
      AddTo(lpRoot, new (std::nothrow) TavexDataBool("Image dans le menu", "ImageInMenu", 1)),
      false);
  CHECK_RETURN(AddTo(lpRoot, new (std::nothrow)
                                 TavexDataInt("Dimension X max. (pixels)", "MaxThumbWidth", 128)),
               false);
  CHECK_RETURN(AddTo(lpRoot, new (std::nothrow)
                                 TavexDataInt("Dimension Y max. (pixels)", "MaxThumbHeight", 128)),
               false);
  CHECK_RETURN(AddTo(lpRoot, new (std::nothrow) TavexDataInt("Bordure 3D (pixels)", "Sunken", 1)),
               false);
  CHECK_RETURN(AddTo(lpRoot, new (std::nothrow) TavexDataRangedInt("Qualit\xE9 JPEG par d\xE9"
                                                                   "faut",
                                                                   "JPEGQuality", 60, 0, 100)),
               false);
  CHECK_RETURN(AddTypes(lpRoot), false);
  CHECK_RETURN(AddProfiles(lpRoot), false);
  CHECK_RETURN(AddAdvanced(lpRoot, sModulePath), false);
  CHECK_RETURN(
      AddTo(lpRoot, new (std::nothrow) TavexDataBool("[END] apr\xE8s copie", "EndAfterCopy", 0)),
      false);
  CHECK_RETURN(
      AddTo(lpRoot, new (std::nothrow) TavexDataBool("[F5] apr\xE8s copie", "F5AfterCopy", 0)),
      false);
  CHECK_RETURN(AddTo(lpRoot, new (std::nothrow) TavexDataColor("Couleur", "BgColor", 0xFFC8C8)),
               false);
  CHECK_RETURN(AddTo(lpRoot, new (std::nothrow) StoredPathName(
                                 "Fichier de traduction", "LanguageFile", "", kLanguageFilter)),
               false);
  return true;
}

// Attaches a new condition to items by code; false when it could not be
// made or an item is missing.
template <typename Condition>
bool Govern(Condition* lpCondition, TavexDataStorage* lpTree,
            std::initializer_list<std::pair<const char*, bool>> items) {
  if (!lpCondition) return false;
  for (const auto& item : items)
    if (!lpCondition->TakeOver(lpTree, item.first, item.second)) return false;
  return true;
}

// The conditions of RootStorage: name given, resize wanted, name and
// resize, thumbnail wanted. The columns' items are those of the lists'
// row models, which every row copies.
bool AttachRootConditions(TavexDataStorage* lpRoot, LUMIVOCONDITIONS& conditions) {
  TavexData* lpName = TavexGetStructure(lpRoot, "ProfileName");
  TavexData* lpResize = TavexGetStructure(lpRoot, "ProfileResize");
  TavexData* lpImageInMenu = TavexGet(lpRoot, "ImageInMenu");
  CHECK_RETURN(lpName && lpResize && lpImageInMenu, false);
  conditions.lpNameGiven.reset(new (std::nothrow)
                                   CStringLengthCondition(static_cast<TavexDataString*>(lpName)));
  CHECK_RETURN(
      Govern(
          conditions.lpNameGiven.get(), lpRoot,
          {{"ProfileResize", false}, {"ProfileQuality", false}, {"ProfileStripMetadata", false}}),
      false);
  conditions.lpResizeWanted.reset(new (std::nothrow)
                                      CNonNullCondition(static_cast<TavexDataBool*>(lpResize)));
  CHECK_RETURN(conditions.lpResizeWanted, false);
  conditions.lpNameAndResize.reset(new (std::nothrow) CAndCondition(
      conditions.lpNameGiven.get(), conditions.lpResizeWanted.get()));
  CHECK_RETURN(Govern(conditions.lpNameAndResize.get(), lpRoot,
                      {{"ProfileWidth", false}, {"ProfileHeight", false}, {"ProfileFit", false}}),
               false);
  conditions.lpThumbnailWanted.reset(
      new (std::nothrow) CNonNullCondition(static_cast<TavexDataBool*>(lpImageInMenu)));
  CHECK_RETURN(Govern(conditions.lpThumbnailWanted.get(), lpRoot,
                      {{"MaxThumbWidth", false}, {"MaxThumbHeight", false}, {"Sunken", false}}),
               false);
  return true;
}

// The chooser's profile: a row of the ProfilesList, or none (-1), which a
// conversion reads as JPEGQuality without resizing. "None" is a value the
// chooser accepts, so that its OK works before the user has made a profile.
class ProfileReferenceInList : public TavexDataReferenceInList {
 public:
  using TavexDataReferenceInList::TavexDataReferenceInList;
  bool Check() override { return Get() == -1 || TavexDataReferenceInList::Check(); }
  TavexData* Clone() override {
    return new (std::nothrow)
        ProfileReferenceInList(GetName().c_str(), GetCode().c_str(), Get(), GetList());
  }
};

// A prefix or suffix of the copy rules: the chooser's OK refuses one that
// would lead the outputs out of their folder, with the message, while copy
// mode uses it (the item is enabled).
class CopyNamePart : public TavexDataString {
 public:
  using TavexDataString::TavexDataString;
  bool Check() override {
    if (!Validate() || IsCopyNamePart(Get())) return true;
#ifdef _WIN32
    // The chooser, active as its OK is pressed, owns the box.
    ShowError(GetActiveWindow(), kTextBadPrefixOrSuffix);
#else
    ShowError(nullptr, kTextBadPrefixOrSuffix);
#endif
    return false;
  }
  TavexData* Clone() override {
    return new (std::nothrow) CopyNamePart(GetName().c_str(), GetCode().c_str(), Get());
  }
};

bool BuildProfile(TavexDataStorage* lpProfile, TavexDataStorage* lpRoot,
                  LUMIVOCONDITIONS& conditions) {
  TavexData* lpProfiles = TavexGet(lpRoot, "ProfilesList");
  CHECK_RETURN(lpProfiles && lpProfiles->GetSubType() == TAVEXSUBTYPELIST, false);
  CHECK_RETURN(AddTo(lpProfile, new (std::nothrow) ProfileReferenceInList(
                                    "Profil (ignor\xE9 lors des rotations)", "ProfileReference", -1,
                                    static_cast<TavexDataList*>(lpProfiles))),
               false);
  TavexData* lpWorkWithCopy = new (std::nothrow) TavexDataBool(
      "Laisser l'original intact et cr\xE9"
      "er une copie",
      "WorkWithCopy", 1);
  CHECK_RETURN(AddTo(lpProfile, lpWorkWithCopy), false);
  CHECK_RETURN(AddTo(lpProfile, new (std::nothrow) CopyNamePart("Pr\xE9"
                                                                "fixe ins\xE9r\xE9 avant le nom",
                                                                "WorkWithCopyPrefix", "")),
               false);
  CHECK_RETURN(AddTo(lpProfile, new (std::nothrow) CopyNamePart("Suffixe ajout\xE9 apr\xE8s le nom",
                                                                "WorkWithCopySuffix", "_Vantoro")),
               false);
  CHECK_RETURN(AddTo(lpProfile, new (std::nothrow)
                                    TavexDataBool("Sauvegarder l'original avec l'extension .bak",
                                                  "WorkWithCopyDoBackup", 1)),
               false);
  // A boolean is an integer item; the condition reads it through its own
  // class.
  conditions.lpCopyWanted.reset(new (std::nothrow) CIntValueCondition(
      reinterpret_cast<TavexDataInt*>(lpWorkWithCopy), 0, true));
  CHECK_RETURN(Govern(conditions.lpCopyWanted.get(), lpProfile,
                      {{"WorkWithCopyPrefix", false},
                       {"WorkWithCopySuffix", false},
                       {"WorkWithCopyDoBackup", true}}),
               false);
  return true;
}

TavexDataList* TypesList() {
  TavexData* lpList = RootStorage ? TavexGetSilent(RootStorage, "TypesList") : nullptr;
  return lpList && lpList->GetSubType() == TAVEXSUBTYPELIST ? static_cast<TavexDataList*>(lpList)
                                                            : nullptr;
}

// The rows a first run starts with; the file, once saved, holds the
// user's own.
void AddFirstRunTypes() {
  TavexDataList* lpList = TypesList();
  CHECK_RETURN_VOID(lpList);
  for (const DEFAULTTYPE& type : kFirstRunTypes) {
    CHECK_RETURN_VOID(lpList->AddModel());
    TavexDataStorage* lpRow = lpList->GetStorage(lpList->GetNbItems() - 1);
    TavexData* lpPatterns = TavexGet(lpRow, "ExtensionName");
    TavexData* lpType = TavexGet(lpRow, "ExtensionType");
    CHECK_RETURN_VOID(lpPatterns && lpType);
    lpPatterns->FromString(type.lpszPatterns);
    lpType->FromString(type.lpszType);
  }
}

// Whether the settings file has a line for TypesList, even one of no
// rows. A file without it (none yet, or one written by hand or by the
// installer with a few options only) gets the first run's rows, as any
// other item missing from the file gets its default.
bool FileGivesTypes() {
  TavexDataList* lpList = TypesList();
  CHECK_RETURN(lpList && lpList->GetParent(), false);
  TavexProfileFile file;
  return file.Load(SettingsFileName.c_str()) &&
         file.HasValue(("@" + lpList->GetParent()->GetPath()).c_str(), lpList->GetCode().c_str());
}

void FreeTrees() {
  delete ProfileStorage;
  ProfileStorage = nullptr;
  delete RootStorage;
  RootStorage = nullptr;
  Conditions = LUMIVOCONDITIONS();
  TypeExtensionInfos.clear();
}

// A new root tree with its items and conditions, every value its default;
// null when memory runs out.
TavexDataStorage* NewRoot(const String& sModulePath, LUMIVOCONDITIONS& conditions) {
  std::unique_ptr<TavexDataStorage> lpRoot(
      new (std::nothrow) TavexDataStorage("Vantoro", "Root", TAVEXSUBTYPESTORAGE));
  if (!lpRoot) return nullptr;
  // Only memory can run out here; no half-built tree is left.
  if (!BuildRoot(lpRoot.get(), sModulePath) || !AttachRootConditions(lpRoot.get(), conditions))
    return nullptr;
  return lpRoot.release();
}

// A new profile tree whose reference names the root's profiles; null
// when memory runs out.
TavexDataStorage* NewProfile(TavexDataStorage* lpRoot, LUMIVOCONDITIONS& conditions) {
  std::unique_ptr<TavexDataStorage> lpProfile(
      new (std::nothrow) TavexDataStorage("Options", "Profile", TAVEXSUBTYPESTORAGE));
  if (!lpProfile) return nullptr;
  // A tree without all its items is no tree.
  if (!BuildProfile(lpProfile.get(), lpRoot, conditions)) return nullptr;
  return lpProfile.release();
}

// Both trees built and read from the settings file of the module (under
// the write lock); false when one could not be built.
bool BuildLiveTrees(const String& sModulePath) {
  FreeTrees();
  SettingsFileName = WithExtension(sModulePath, ".INI");
  ModulePath = sModulePath;
  RootStorage = NewRoot(sModulePath, Conditions);
  // The conditions made before memory ran out go with the items.
  if (!RootStorage) Conditions = LUMIVOCONDITIONS();
  CHECK_RETURN(RootStorage, false);
  // Reading resets every item first: a missing file leaves the defaults.
  const bool bFirstRun = !FileGivesTypes();
  TavexReadINIFile(RootStorage, SettingsFileName.c_str(), 0);
  if (bFirstRun) AddFirstRunTypes();

  // From here on the root tree stays built whatever happens; without the
  // profile tree StorageIsReady stays false.
  ProfileStorage = NewProfile(RootStorage, Conditions);
  CHECK_RETURN(ProfileStorage, false);
  TavexReadINIFile(ProfileStorage, SettingsFileName.c_str(), 0);

  // Shown texts are translated from here on; the items whose codes the
  // language file names take their names from it, rows included.
  SetUserLanguageFile(LanguageFileName());
  LumivoLangRename(RootStorage);
  LumivoLangRename(ProfileStorage);
  return true;
}

struct BackupDeleter {
  void operator()(BACKUPDATA* lpBackupData) const { TavexFreeBackupData(lpBackupData); }
};
typedef std::unique_ptr<BACKUPDATA, BackupDeleter> BackupPtr;

// A detached copy of the tree's values; null (logged) when memory runs out.
BackupPtr BackupOf(TavexDataStorage* lpTree) {
  BackupPtr lpBackup(TavexAllocBackupData());
  CHECK_RETURN(lpBackup && TavexBackup(lpTree, lpBackup.get()), nullptr);
  return lpBackup;
}

// A list whose rows the restore brought to their count takes back the
// copy's next row identifier too: the rows it added counted on from it.
bool TakeNextRowId(TavexData* lpItem, void* lpBackupData, void*) {
  if (lpItem->GetSubType() != TAVEXSUBTYPELIST) return true;
  TavexData* lpTwin =
      TavexGetPath(static_cast<BACKUPDATA*>(lpBackupData)->lpClone, lpItem->GetPath());
  if (lpTwin && lpTwin->GetSubType() == TAVEXSUBTYPELIST)
    static_cast<TavexDataList*>(lpItem)->SetNextRowId(
        static_cast<TavexDataList*>(lpTwin)->GetNextRowId());
  return true;
}

// The tree takes every value of the copy (a root tree's copy, made by
// BackupOf of a tree of the same shape).
bool RestoreFrom(TavexDataStorage* lpTree, BACKUPDATA* lpBackupData) {
  CHECK_RETURN(TavexRestore(lpTree, lpBackupData), false);
  return lpTree->Iterate(TakeNextRowId, lpBackupData, nullptr);
}

// Writes the live root or profile tree to the settings file.
bool SaveTree(bool bRoot) {
  SettingsReadLock lock;
  CHECK_RETURN(StorageIsReady(), false);
  std::lock_guard<std::mutex> save(SaveMutex);
  return TavexWriteINIFile(bRoot ? RootStorage : ProfileStorage, SettingsFileName.c_str(), 0);
}

#ifdef _WIN32
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
#else
bool IsSeparator(char c) { return c == '/'; }
#endif

// The name taken from the folder of the file at sBase (itself absolute).
String FromFolderOf(const String& sBase, const String& sName) {
#ifdef _WIN32
  // A name with its own drive and folder (C:\Logs\x.log) and network or
  // device names (\\server\x.log) stand as they are. One relative to a
  // drive (C:x.log) would be taken from the host's folder on that drive: on
  // the base's drive it is taken from the base's folder, on another from
  // that drive's root.
  if (sName.size() >= 2 && sName[1] == ':') {
    if (sName.size() >= 3 && IsSeparator(sName[2])) return sName;
    const bool bBaseDrive = sBase.size() >= 2 && sBase[1] == ':' &&
                            std::toupper(static_cast<unsigned char>(sBase[0])) ==
                                std::toupper(static_cast<unsigned char>(sName[0]));
    if (!bBaseDrive) return String(sName.substr(0, 2)) + "\\" + String(sName.substr(2));
    return FromFolderOf(sBase, String(sName.substr(2)));
  }
  if (sName.size() >= 2 && IsSeparator(sName[0]) && IsSeparator(sName[1])) return sName;
  if (IsSeparator(sName[0])) {
    // From the root of the base's drive or network share.
    String::size_type nRoot = 0;
    if (sBase.size() >= 2 && sBase[1] == ':') {
      nRoot = 2;
    } else if (sBase.size() >= 2 && IsSeparator(sBase[0]) && IsSeparator(sBase[1])) {
      int iSeparators = 0;
      for (nRoot = 2; nRoot < sBase.size(); ++nRoot)
        if (IsSeparator(sBase[nRoot]) && ++iSeparators == 2) break;
    }
    return String(sBase.substr(0, nRoot)) + sName;
  }
#else
  if (IsSeparator(sName[0])) return sName;
#endif
  String::size_type nFolder = sBase.size();
  while (nFolder > 0 && !IsSeparator(sBase[nFolder - 1])) --nFolder;
  return String(sBase.substr(0, nFolder)) + sName;
}

}  // namespace

bool StorageInitForModule(const String& sModulePath) {
  // Traced on entry: a second start writes it to the log of the first.
  TraceLog("StorageInit");
  bool bConsole = false;
  {
    SettingsWriteLock lock;
    if (!BuildLiveTrees(sModulePath)) return false;
    bConsole = StBool(RootStorage, "ShowConsole");
  }
  LoadTypeExtensionInfos();
  if (bConsole) platform::OpenConsole();
  return true;
}

void StorageExit() {
  TraceLog("StorageExit");
  {
    SettingsWriteLock lock;
    FreeTrees();
  }
  ConsoleTrace("StorageExit()!");
}

bool StorageIsReady() {
  SettingsReadLock lock;
  return RootStorage && ProfileStorage;
}

String StorageFileName() {
  SettingsReadLock lock;
  return SettingsFileName;
}

bool StorageSave(TavexDataStorage* lpTavexDataStorage) {
  SettingsReadLock lock;
  CHECK_RETURN(StorageIsReady(), false);
  CHECK_RETURN(lpTavexDataStorage == RootStorage || lpTavexDataStorage == ProfileStorage, false);
  return SaveTree(lpTavexDataStorage == RootStorage);
}

bool IsCopyNamePart(const String& sPart) {
  if (sPart.empty()) return true;
  if (sPart.find_first_of("\\/") != String::npos || sPart.find("..") != String::npos) return false;
  // Between two other characters the part is never "." or "..": only its
  // characters are judged.
  return platform::IsEntryName("_" + std::string(sPart.c_str(), sPart.size()) + "_");
}

void LoadTypeExtensionInfos() {
  TraceLog("LoadTypeExtensionInfos");
  TypeExtensionTable::Rows rows;
  // Put in place before the tree can change again: the table always
  // follows the latest TypesList.
  SettingsReadLock lock;
  TavexDataList* lpList = TypesList();
  if (lpList) {
    const int iRows = lpList->GetNbItems();
    rows.reserve(static_cast<std::size_t>(iRows));
    for (int iRow = 0; iRow < iRows; ++iRow)
      rows.push_back({lpList->GetItem(iRow, 0), lpList->GetItem(iRow, 1).toi()});
  }
  TypeExtensionInfos = std::move(rows);
}

void TraceLog(const char* lpszText) {
  if (!lpszText) return;
  String sFile;
  {
    SettingsReadLock lock;
    if (!RootStorage || !StBool(RootStorage, "OptionLog")) return;
    // Stored in the code page; the log takes UTF-8 names, as every path
    // inside the plug-in is.
    sFile = SettingsFilePath(platform::CodePageToUtf8(StString(RootStorage, "OptionLogFileName")));
  }
  if (sFile.empty()) return;
  Log(sFile.c_str(), true, "%s", lpszText);
}

String SettingsFilePath(const String& sName) {
  if (sName.empty()) return sName;
  const String sSettings = StorageFileName();
  return sSettings.empty() ? sName : FromFolderOf(sSettings, sName);
}

String LanguageFileName() {
  SettingsReadLock lock;
  // The settings keep their texts in the code page; the file layer takes
  // paths in UTF-8.
  return RootStorage
             ? SettingsFilePath(platform::CodePageToUtf8(RootStorage->GetString("LanguageFile")))
             : String();
}

MENUOPTIONS ReadMenuOptions() {
  MENUOPTIONS options = {false, 0, 0, 0};
  SettingsReadLock lock;
  if (!RootStorage) return options;
  options.bImageInMenu = StBool(RootStorage, "ImageInMenu");
  options.iMaxThumbWidth = StInt(RootStorage, "MaxThumbWidth");
  options.iMaxThumbHeight = StInt(RootStorage, "MaxThumbHeight");
  options.iSunken = StInt(RootStorage, "Sunken");
  return options;
}

// --- Shared use -------------------------------------------------------------

TypeExtensionTable::TypeExtensionTable() : m_lpRows(std::make_shared<const Rows>()) {}

TypeExtensionTable::TypeExtensionTable(const TypeExtensionTable& other) : m_lpRows(other.Get()) {}

TypeExtensionTable& TypeExtensionTable::operator=(const TypeExtensionTable& other) {
  std::shared_ptr<const Rows> lpRows = other.Get();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lpRows = std::move(lpRows);
  return *this;
}

TypeExtensionTable& TypeExtensionTable::operator=(Rows rows) {
  std::shared_ptr<const Rows> lpRows = std::make_shared<const Rows>(std::move(rows));
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lpRows = std::move(lpRows);
  return *this;
}

std::shared_ptr<const TypeExtensionTable::Rows> TypeExtensionTable::Get() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lpRows;
}

void TypeExtensionTable::clear() { *this = Rows(); }

void TypeExtensionTable::push_back(const TYPEEXTENSIONINFO& info) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<Rows> lpRows = std::make_shared<Rows>(*m_lpRows);
  lpRows->push_back(info);
  m_lpRows = std::move(lpRows);
}

SettingsHold::SettingsHold(bool bWrite) : m_bOutermost(tl_iSettingsHolds == 0), m_bWrite(bWrite) {
  if (m_bOutermost) {
    if (bWrite)
      SettingsMutex.lock();
    else
      SettingsMutex.lock_shared();
    tl_bSettingsWriting = bWrite;
    tl_lpDeferredErrors = &m_vDeferred;
  } else if (bWrite && !tl_bSettingsWriting) {
    // Waiting for the readers would wait for this thread itself.
    CONSOLETRACE_FAILED("!(the write lock outside the read lock)");
  }
  ++tl_iSettingsHolds;
}

SettingsHold::~SettingsHold() {
  --tl_iSettingsHolds;
  if (!m_bOutermost) return;
  tl_lpDeferredErrors = nullptr;
  tl_bSettingsWriting = false;
  if (m_bWrite)
    SettingsMutex.unlock();
  else
    SettingsMutex.unlock_shared();
  ShowDeferred(m_vDeferred);
}

bool DeferErrorWhileSettingsHeld(LUMIVOWINDOW hOwner, const String& sText) {
  if (!tl_lpDeferredErrors) return false;
  tl_lpDeferredErrors->emplace_back(hOwner, sText);
  return true;
}

StorageCopy::StorageCopy() {
  BackupPtr lpRootValues, lpProfileValues;
  String sModulePath;
  {
    SettingsReadLock lock;
    if (!StorageIsReady()) return;
    lpRootValues = BackupOf(RootStorage);
    lpProfileValues = BackupOf(ProfileStorage);
    sModulePath = ModulePath;
  }
  CHECK_RETURN_VOID(lpRootValues && lpProfileValues);
  m_lpConditions.reset(new (std::nothrow) LUMIVOCONDITIONS());
  CHECK_RETURN_VOID(m_lpConditions);
  std::unique_ptr<TavexDataStorage> lpRoot(NewRoot(sModulePath, *m_lpConditions));
  if (!lpRoot) return;
  std::unique_ptr<TavexDataStorage> lpProfile(NewProfile(lpRoot.get(), *m_lpConditions));
  if (!lpProfile || !RestoreFrom(lpRoot.get(), lpRootValues.get()) ||
      !RestoreFrom(lpProfile.get(), lpProfileValues.get()))
    return;
  // Named as the live trees are.
  LumivoLangRename(lpRoot.get());
  LumivoLangRename(lpProfile.get());
  m_lpRoot = lpRoot.release();
  m_lpProfile = lpProfile.release();
}

StorageCopy::~StorageCopy() {
  // The profile tree refers to the root's profiles; the conditions go last.
  delete m_lpProfile;
  delete m_lpRoot;
}

bool StorageApply(const StorageCopy& copy, TavexDataStorage* lpEdited) {
  const bool bRoot = lpEdited && lpEdited == copy.Root();
  CHECK_RETURN(bRoot || (lpEdited && lpEdited == copy.Profile()), false);
  // Copied before the lock: the readers wait only for the values to go in.
  const BackupPtr lpValues = BackupOf(lpEdited);
  if (!lpValues) return false;
  {
    SettingsWriteLock lock;
    CHECK_RETURN(StorageIsReady(), false);
    if (!RestoreFrom(bRoot ? RootStorage : ProfileStorage, lpValues.get())) return false;
  }
  // A changed TypesList classifies files at once.
  if (bRoot) LoadTypeExtensionInfos();
  return SaveTree(bRoot);
}

namespace {

// The conversions of a format, each from its "%" to its conversion letter.
std::vector<std::string> Conversions(const char* lpszFormat) {
  std::vector<std::string> vConversions;
  for (const char* p = lpszFormat ? lpszFormat : ""; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    const char* lpszStart = p++;
    while (*p && std::strchr("-+ #0123456789.*hlLqjztI", *p)) ++p;
    vConversions.emplace_back(lpszStart, static_cast<std::size_t>(p - lpszStart) + (*p ? 1 : 0));
    if (!*p) break;
  }
  return vConversions;
}

}  // namespace

bool SameConversions(const char* lpszFormat, const char* lpszOther) {
  return Conversions(lpszFormat) == Conversions(lpszOther);
}

namespace {

String LangFormatV(const char* lpszFormat, va_list args) {
  const String sTranslated = GetLangString(lpszFormat);
  const char* lpszUsed =
      SameConversions(sTranslated.c_str(), lpszFormat) ? sTranslated.c_str() : lpszFormat;
  // Paths are UTF-8: the text of the language file joins them in UTF-8.
  const std::string sFormat = platform::CodePageToUtf8(lpszUsed);
  String sText;
  sText.vformat(sFormat.c_str(), args);
  return sText;
}

}  // namespace

String LangFormat(const char* lpszFormat, ...) {
  if (!lpszFormat) return String();
  va_list args;
  va_start(args, lpszFormat);
  String sText = LangFormatV(lpszFormat, args);
  va_end(args);
  return sText;
}

void ShowErrorFormat(LUMIVOWINDOW hOwner, const char* lpszFormat, ...) {
  if (!lpszFormat) return;
  va_list args;
  va_start(args, lpszFormat);
  const String sText = LangFormatV(lpszFormat, args);
  va_end(args);
  ShowErrorText(hOwner, sText);
}
