// The parts of the settings that need the system's windows and modules:
// the start from a module, the error boxes and the three dialogs generated
// from settings trees (options, profile chooser, rename and replace).
#include <memory>
#include <new>

#include "LumivoLang.h"
#include "LumivoModule.h"
#include "LumivoResource.h"
#include "LumivoTavex.h"
#include "RenameAndReplace.h"

// Set by the module's entry point; test programs leave it null.
HINSTANCE LumivoInstance = nullptr;

namespace {

CHOICELIST kReplaceModes[] = {
    {REPLACEMODE_KEEPCASE, "Conserver la casse"},
    {REPLACEMODE_IGNORECASE, "Ignorer la casse"},
    {REPLACEMODE_EXACTCASE, "Respecter la casse"},
};

// What the rename-and-replace dialog offers next time: the values of its
// last OK in this process, never written to the settings file.
struct REPLACEVALUES {
  int iMode = REPLACEMODE_KEEPCASE;
  String sFind;
  String sReplace;
  bool bCopy = true;
};
REPLACEVALUES ReplaceValues;

// The description the plug-in's dialogs share: the module's icon, the
// background colour of the options (shown only with TAVEXDLG_COLORS, which
// none of them asks for; black without a tree).
TAVEXDIALOGINFOS DialogInfos(HINSTANCE hInstance, DWORD dwFlags) {
  TAVEXDIALOGINFOS infos;
  ZeroMemory(&infos, sizeof infos);
  infos.hInstance = hInstance;
  infos.crBackground = RootStorage ? static_cast<COLORREF>(StInt(RootStorage, "BgColor")) : 0;
  infos.crText = 0;
  infos.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(IDI_LUMIVO));
  infos.dwFlags = dwFlags;
  return infos;
}

// Writes the tree after an OK; a file that refuses it is told to the user,
// the values staying in memory.
void SaveAfterOk(HWND hOwner, TavexDataStorage* lpStorage) {
  if (!StorageSave(lpStorage))
    ShowErrorFormat(hOwner, kTextCantSaveSettings, StorageFileName().c_str());
}

bool AddTo(TavexDataStorage* lpStorage, TavexData* lpItem) {
  return lpItem && lpStorage->Add(lpItem, 0) == lpItem;
}

}  // namespace

std::unique_ptr<TavexDataStorage> RenameAndReplaceTree() {
  std::unique_ptr<TavexDataStorage> lpTree(new (std::nothrow) TavexDataStorage(
      "S\xE9lectionnez le mode de remplacement", "ReplaceMode", TAVEXSUBTYPESTORAGE));
  CHECK_RETURN(lpTree, nullptr);
  CHECK_RETURN(AddTo(lpTree.get(), new (std::nothrow) TavexDataChoiceList(
                                       "Mode de remplacement", "ReplaceModeChoice",
                                       ReplaceValues.iMode, kReplaceModes, 3)),
               nullptr);
  CHECK_RETURN(AddTo(lpTree.get(), new (std::nothrow) TavexDataString(
                                       "Rechercher", "ReplaceSearchString", ReplaceValues.sFind)),
               nullptr);
  CHECK_RETURN(
      AddTo(lpTree.get(), new (std::nothrow) TavexDataString(
                              "Remplacer par", "ReplaceReplaceString", ReplaceValues.sReplace)),
      nullptr);
  CHECK_RETURN(AddTo(lpTree.get(),
                     new (std::nothrow) TavexDataBool("Cr\xE9"
                                                      "er un clone",
                                                      "CopyReplace", ReplaceValues.bCopy ? 1 : 0)),
               nullptr);
  // Translated as the settings trees are, by the codes.
  LumivoLangRename(lpTree.get());
  return lpTree;
}

bool StorageInit(HINSTANCE hInstance) {
  const String sModulePath = platform::ModuleFileName(hInstance);
  CHECK_RETURN(!sModulePath.empty(), false);
  return StorageInitForModule(sModulePath);
}

bool StorageConfigure(HWND hOwner) {
  TraceLog("StorageConfigure");
  // Without settings there is nothing to show.
  if (!StorageIsReady()) return true;
  TAVEXDIALOGINFOS infos = DialogInfos(LumivoInstance, TAVEXDLG_TREE | TAVEXDLG_RESIZE);
  if (TavexDialog2(&infos, hOwner, RootStorage)) {
    SaveAfterOk(hOwner, RootStorage);
    // A changed TypesList classifies files at once.
    LoadTypeExtensionInfos();
  }
  return true;
}

bool ProfileTavex(HWND hOwner) {
  TraceLog("ProfileTavex");
  // A conversion cannot run without its settings.
  CHECK_RETURN(StorageIsReady(), false);
  // With PressShiftForProfile on, the chooser shows only while Shift is
  // held (a negative state).
  if (StBool(RootStorage, "PressShiftForProfile") && GetAsyncKeyState(VK_SHIFT) >= 0) return true;
  TAVEXDIALOGINFOS infos = DialogInfos(LumivoInstance, 0);
  if (!TavexDialog2(&infos, hOwner, ProfileStorage)) return false;
  SaveAfterOk(hOwner, ProfileStorage);
  return true;
}

bool RenameAndReplaceTavex(HINSTANCE hInstance, HWND hOwner, const std::vector<String>& vPaths) {
  TraceLog("RenameAndReplaceTavex");
  TAVEXDIALOGINFOS infos = DialogInfos(hInstance, 0);
  std::unique_ptr<TavexDataStorage> lpTree = RenameAndReplaceTree();
  if (!lpTree || !TavexDialog2(&infos, hOwner, lpTree.get())) return true;
  ReplaceValues.iMode = StInt(lpTree.get(), "ReplaceModeChoice");
  ReplaceValues.sFind = StString(lpTree.get(), "ReplaceSearchString");
  ReplaceValues.sReplace = StString(lpTree.get(), "ReplaceReplaceString");
  ReplaceValues.bCopy = StBool(lpTree.get(), "CopyReplace");
  // The engine reports its own failures and goes on with the next path.
  for (const String& sPath : vPaths)
    ReplaceInSelectedPath(sPath, ReplaceValues.sFind, ReplaceValues.sReplace, ReplaceValues.iMode,
                          ReplaceValues.bCopy);
  return true;
}

void ShowError(LUMIVOWINDOW hOwner, const String& sText) {
  MessageBoxA(hOwner, GetLangString(sText).c_str(), "Vantoro", MB_ICONERROR | MB_OK);
}

int AskAbortRetryIgnore(LUMIVOWINDOW hOwner, const String& sText) {
  const int iAnswer =
      MessageBoxA(hOwner, sText.c_str(), "Vantoro", MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
  return iAnswer == IDRETRY || iAnswer == IDIGNORE ? iAnswer : IDABORT;
}
