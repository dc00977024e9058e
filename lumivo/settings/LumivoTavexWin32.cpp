// The parts of the settings that need the system's windows and modules:
// the start from a module, the error boxes and the three dialogs generated
// from settings trees (options, profile chooser, rename and replace).
#include <memory>
#include <mutex>
#include <new>

#include "LumivoLang.h"
#include "LumivoModule.h"
#include "LumivoResource.h"
#include "LumivoTavex.h"
#include "PlatformFiles.h"
#include "PlatformText.h"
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
// last OK in this process, never written to the settings file. Several
// windows may show the dialog at once: the values are read and written
// whole, under their lock.
struct REPLACEVALUES {
  int iMode = REPLACEMODE_KEEPCASE;
  String sFind;
  String sReplace;
  bool bCopy = true;
};
REPLACEVALUES ReplaceValues;
std::mutex ReplaceValuesMutex;

REPLACEVALUES KeptReplaceValues() {
  std::lock_guard<std::mutex> lock(ReplaceValuesMutex);
  return ReplaceValues;
}

// The options dialog of the process: one at a time, its window kept while
// it shows, so that a second request brings it to the front.
std::mutex OptionsMutex;
bool g_bOptionsOpen = false;
HWND g_hOptions = nullptr;

// The options dialog claimed for the caller while it lives, or (Claimed()
// false) the open one brought to the front.
class OptionsClaim {
 public:
  OptionsClaim() {
    HWND hOpen = nullptr;
    {
      std::lock_guard<std::mutex> lock(OptionsMutex);
      m_bClaimed = !g_bOptionsOpen;
      g_bOptionsOpen = true;
      hOpen = g_hOptions;
    }
    if (m_bClaimed || !hOpen) return;
    // Its own list editor may be over it.
    HWND hShown = GetLastActivePopup(hOpen);
    if (IsIconic(hOpen)) ShowWindow(hOpen, SW_RESTORE);
    SetForegroundWindow(hShown ? hShown : hOpen);
  }
  ~OptionsClaim() {
    if (!m_bClaimed) return;
    std::lock_guard<std::mutex> lock(OptionsMutex);
    g_bOptionsOpen = false;
    g_hOptions = nullptr;
  }
  OptionsClaim(const OptionsClaim&) = delete;
  OptionsClaim& operator=(const OptionsClaim&) = delete;

  bool Claimed() const { return m_bClaimed; }
  // The dialog's window while it shows (null once it has gone).
  void Showing(HWND hWnd) {
    std::lock_guard<std::mutex> lock(OptionsMutex);
    g_hOptions = hWnd;
  }

 private:
  bool m_bClaimed = false;
};

// The description the plug-in's dialogs share: the module's icon, the
// background colour of the options (shown only with TAVEXDLG_COLORS, which
// none of them asks for; black without a tree).
TAVEXDIALOGINFOS DialogInfos(HINSTANCE hInstance, DWORD dwFlags) {
  TAVEXDIALOGINFOS infos;
  ZeroMemory(&infos, sizeof infos);
  infos.hInstance = hInstance;
  {
    SettingsReadLock lock;
    infos.crBackground = RootStorage ? static_cast<COLORREF>(StInt(RootStorage, "BgColor")) : 0;
  }
  infos.crText = 0;
  infos.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(IDI_LUMIVO));
  infos.dwFlags = dwFlags;
  return infos;
}

// Puts the edited tree of the copy into the live one and writes it after
// an OK; a file that refuses it is told to the user, the values staying in
// memory.
void SaveAfterOk(HWND hOwner, const StorageCopy& copy, TavexDataStorage* lpEdited) {
  if (!StorageApply(copy, lpEdited))
    ShowErrorFormat(hOwner, kTextCantSaveSettings, StorageFileName().c_str());
}

bool AddTo(TavexDataStorage* lpStorage, TavexData* lpItem) {
  return lpItem && lpStorage->Add(lpItem, 0) == lpItem;
}

}  // namespace

std::unique_ptr<TavexDataStorage> RenameAndReplaceTree() {
  const REPLACEVALUES kept = KeptReplaceValues();
  std::unique_ptr<TavexDataStorage> lpTree(new (std::nothrow) TavexDataStorage(
      "S\xE9lectionnez le mode de remplacement", "ReplaceMode", TAVEXSUBTYPESTORAGE));
  CHECK_RETURN(lpTree, nullptr);
  CHECK_RETURN(AddTo(lpTree.get(), new (std::nothrow) TavexDataChoiceList(
                                       "Mode de remplacement", "ReplaceModeChoice", kept.iMode,
                                       kReplaceModes, 3)),
               nullptr);
  CHECK_RETURN(AddTo(lpTree.get(), new (std::nothrow) TavexDataString(
                                       "Rechercher", "ReplaceSearchString", kept.sFind)),
               nullptr);
  CHECK_RETURN(AddTo(lpTree.get(), new (std::nothrow) TavexDataString(
                                       "Remplacer par", "ReplaceReplaceString", kept.sReplace)),
               nullptr);
  CHECK_RETURN(
      AddTo(lpTree.get(), new (std::nothrow) TavexDataBool("Cr\xE9"
                                                           "er un clone",
                                                           "CopyReplace", kept.bCopy ? 1 : 0)),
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
  OptionsClaim claim;
  if (!claim.Claimed()) return true;
  // The dialog edits a copy for as long as it shows: the other windows'
  // menus and the conversions go on reading the live trees meanwhile.
  StorageCopy copy;
  if (!copy.Root()) return true;
  TAVEXDIALOGINFOS infos = DialogInfos(LumivoInstance, TAVEXDLG_TREE | TAVEXDLG_RESIZE);
  S_TAVEXDIALOG* lpDialog = TavexStartDialog(&infos, hOwner, copy.Root());
  if (!lpDialog) return true;
  claim.Showing(TavexGetHandle(lpDialog));
  TavexDoModal(lpDialog);
  claim.Showing(nullptr);
  // OK: the values go live, a changed TypesList classifies files at once.
  if (TavexStopDialog(lpDialog)) SaveAfterOk(hOwner, copy, copy.Root());
  return true;
}

bool ProfileTavex(HWND hOwner) {
  TraceLog("ProfileTavex");
  // A conversion cannot run without its settings.
  CHECK_RETURN(StorageIsReady(), false);
  bool bPressShift = false;
  {
    SettingsReadLock lock;
    bPressShift = RootStorage && StBool(RootStorage, "PressShiftForProfile");
  }
  // With PressShiftForProfile on, the chooser shows only while Shift is
  // held (a negative state).
  if (bPressShift && GetAsyncKeyState(VK_SHIFT) >= 0) return true;
  // On a copy, as the options: an OK elsewhere meanwhile changes neither
  // the profiles it offers nor the values it edits.
  StorageCopy copy;
  if (!copy.Profile()) return false;
  TAVEXDIALOGINFOS infos = DialogInfos(LumivoInstance, 0);
  if (!TavexDialog2(&infos, hOwner, copy.Profile())) return false;
  SaveAfterOk(hOwner, copy, copy.Profile());
  return true;
}

bool RenameAndReplaceTavex(HINSTANCE hInstance, HWND hOwner, const std::vector<String>& vPaths) {
  TraceLog("RenameAndReplaceTavex");
  TAVEXDIALOGINFOS infos = DialogInfos(hInstance, 0);
  std::unique_ptr<TavexDataStorage> lpTree = RenameAndReplaceTree();
  if (!lpTree || !TavexDialog2(&infos, hOwner, lpTree.get())) return true;
  REPLACEVALUES chosen;
  chosen.iMode = StInt(lpTree.get(), "ReplaceModeChoice");
  chosen.sFind = StString(lpTree.get(), "ReplaceSearchString");
  chosen.sReplace = StString(lpTree.get(), "ReplaceReplaceString");
  chosen.bCopy = StBool(lpTree.get(), "CopyReplace");
  {
    std::lock_guard<std::mutex> lock(ReplaceValuesMutex);
    ReplaceValues = chosen;
  }
  // Typed in the code page; names are UTF-8.
  const String sFind = platform::CodePageToUtf8(chosen.sFind);
  const String sReplace = platform::CodePageToUtf8(chosen.sReplace);
  // The engine reports its own failures and goes on with the next path.
  ReplaceInSelectedPaths(hOwner, vPaths, sFind, sReplace, chosen.iMode, chosen.bCopy);
  return true;
}

namespace {

// A message box of a UTF-8 text: every character of a path shows.
int MessageBoxUtf8(HWND hOwner, const String& sText, UINT uType) {
  std::wstring sWide;
  if (!platform::Utf8ToWide(sText.c_str(), sWide))
    sWide.assign(sText.begin(), sText.end());  // never garbled silently: a byte as a letter
  return MessageBoxW(hOwner, sWide.c_str(), L"Vantoro", uType);
}

}  // namespace

void ShowError(LUMIVOWINDOW hOwner, const String& sText) {
  ShowErrorText(hOwner, platform::CodePageToUtf8(GetLangString(sText)));
}

void ShowErrorText(LUMIVOWINDOW hOwner, const String& sText) {
  // Never while this thread holds the settings: the box waits for the user.
  if (DeferErrorWhileSettingsHeld(hOwner, sText)) return;
  MessageBoxUtf8(hOwner, sText, MB_ICONERROR | MB_OK);
}

int AskAbortRetryIgnore(LUMIVOWINDOW hOwner, const String& sText) {
  const int iAnswer = MessageBoxUtf8(hOwner, sText, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
  return iAnswer == IDRETRY || iAnswer == IDIGNORE ? iAnswer : IDABORT;
}
