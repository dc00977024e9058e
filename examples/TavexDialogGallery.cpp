// One generated dialog of each kind, shown for a moment (Windows only):
//
//   tavex_gallery page|tree|list|nested|progress [SECONDS]
//
// Once the windows are shown and idle it prints "shot X Y WIDTH HEIGHT",
// the screen rectangle that holds them (tools/screenshots takes its picture
// from it), keeps them on screen for SECONDS (3), then cancels and exits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TavexDll.h"

namespace {

// Builds one settings tree in memory, opens it in a modeless dialog and reports where its windows
// stand on screen. The kind argument decides which items go under the root and which dialog flags
// are set, and two pointers left null by the other kinds tell the later steps to open a second
// dialog or to move a progress value. The dialogs run on this thread, so messages must be pumped
// before the rectangle is measured and for as long as the windows stay up. Stopping the dialogs
// comes last, while the tree they were given still exists.
CHOICELIST kFormats[] = {{0, "JPEG"}, {1, "BMP"}, {2, "PNG"}};

void AddValues(TavexDataStorage* lpStorage) {
  lpStorage->Add(new TavexDataString("Nom", "Name", "Vacances"), 0);
  lpStorage->Add(new TavexDataBool("Garder l'original", "Keep", 1), 0);
  lpStorage->Add(new TavexDataBornedInt("Largeur", "Width", 1024, 16, 65535), 0);
  lpStorage->Add(new TavexDataRangedInt("Qualit\xE9", "Quality", 75, 1, 100), 0);
  // The last number is the count of entries in kFormats and must follow any change to that table.
  lpStorage->Add(new TavexDataChoiceList("Format", "Format", 0, kFormats, 3), 0);
  lpStorage->Add(new TavexDataColor("Couleur de fond", "Back", 0x00C08040), 0);
  lpStorage->Add(new TavexDataFolder("Dossier", "Folder", "C:\\Images"), 0);
}

// Add on the list itself defines the fields of a row; the rows come afterwards from AddModel. Only
// Name and Width are then filled in for each row, found by their codes.
TavexDataList* AddProfiles(TavexDataStorage* lpStorage) {
  TavexDataList* lpList = static_cast<TavexDataList*>(
      lpStorage->Add(new TavexDataList("Profils", "Profiles", "Profil", 0), 0));
  lpList->Add(new TavexDataString("Nom", "Name", "Nouveau"), 0);
  lpList->Add(new TavexDataBornedInt("Largeur", "Width", 800, 16, 65535), 0);
  lpList->Add(new TavexDataRangedInt("Qualit\xE9", "Quality", 75, 1, 100), 0);
  // Called once the fields are all defined and before the first row is added.
  lpList->PrepareColumns();
  const char* const names[] = {"Web", "Courriel", "Impression", "Vignette"};
  const int widths[] = {1024, 640, 3000, 160};
  for (int i = 0; i < 4; ++i) {
    lpList->AddModel();
    // The list starts empty and gains one row per turn, so row i is the one just added.
    TavexDataStorage* lpRow = lpList->GetStorage(i);
    TavexGet(lpRow, "Name")->FromString(names[i]);
    TavexSetIntValue(TavexGet(lpRow, "Width"), widths[i]);
  }
  return lpList;
}

// Pumps for a while so that every window has painted.
void Settle(DWORD dwMs) {
  const DWORD dwStart = GetTickCount();
  MSG msg;
  // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
  // 32 ms.
  while (GetTickCount() - dwStart < dwMs) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Yields between polls so that the wait does not keep a processor busy.
    Sleep(10);
  }
}

// Called once per top-level window of the thread. Each path returns TRUE, since FALSE would end
// the enumeration before the remaining windows were seen.
BOOL CALLBACK UniteWindow(HWND hWnd, LPARAM lParam) {
  RECT* lpUnion = reinterpret_cast<RECT*>(lParam);
  if (!IsWindowVisible(hWnd)) return TRUE;
  char name[16] = "";
  GetClassNameA(hWnd, name, sizeof name);
  // Keeps windows whose class name starts with "Tavex"; others of the thread, such as input method
  // helpers, would stretch the rectangle.
  if (std::strncmp(name, "Tavex", 5) != 0) return TRUE;
  RECT rect = GetWindowRect(hWnd);
  // An empty union means no window has been taken yet, so the first one replaces it. With 100..500
  // and then 450..700 across, the union becomes 100..700.
  if (lpUnion->right <= lpUnion->left) {
    *lpUnion = rect;
  } else {
    UnionRect(lpUnion, lpUnion, &rect);
  }
  return TRUE;
}

void PrintShot() {
  // Must start empty, as UniteWindow takes that as its sign of a first window. If none qualifies,
  // the line reads "shot 0 0 0 0".
  RECT all = {0, 0, 0, 0};
  EnumThreadWindows(GetCurrentThreadId(), UniteWindow, reinterpret_cast<LPARAM>(&all));
  std::printf("shot %ld %ld %ld %ld\n", static_cast<long>(all.left), static_cast<long>(all.top),
              static_cast<long>(all.right - all.left), static_cast<long>(all.bottom - all.top));
  // A piped stdout is buffered: without the flush, a reader would get the line only at exit, after
  // the windows are gone.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "page";
  // Seconds to milliseconds: "5" gives 5000, no argument 3000, and text that is not a number 0.
  const DWORD dwShow = static_cast<DWORD>((argc > 2 ? std::atoi(argv[2]) : 3) * 1000);
  TAVEXDIALOGINFOS infos = {
      GetModuleHandleA(nullptr), 0xDCDCDC, 0, nullptr, 0, nullptr, nullptr, nullptr};
  TavexDataStorage root("Options", "Root");
  TavexDataStorage* lpInner = nullptr;
  TavexDataProgress* lpProgress = nullptr;
  if (kind == "page") {
    AddValues(&root);
  } else if (kind == "tree") {
    infos.dwFlags = TAVEXDLG_TREE | TAVEXDLG_RESIZE;
    root.Add(new TavexDataBool("Afficher la console", "Console", 1), 0);
    root.Add(new TavexDataString("Fichier de langue", "Language", "francais.lng"), 0);
    root.Add(new TavexDataInt("Processeurs", "Threads", 4), 0);
    root.Add(new TavexDataColor("Couleur du menu", "MenuColor", 0x00F0E0D0), 0);
    TavexDataStorage* lpImages =
        static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("Images", "Images"), 0));
    AddValues(lpImages);
    TavexDataStorage* lpRename =
        static_cast<TavexDataStorage*>(root.Add(new TavexDataStorage("Renommer", "Rename"), 0));
    lpRename->Add(new TavexDataString("Rechercher", "Find", "IMG_"), 0);
    TavexDataStorage* lpAdvanced = static_cast<TavexDataStorage*>(
        lpRename->Add(new TavexDataStorage("Avanc\xE9", "Advanced"), 0));
    lpAdvanced->Add(new TavexDataBool("Respecter la casse", "Case", 0), 0);
    // A branch with no items, next to the filled ones.
    root.Add(new TavexDataStorage("Fichiers", "Files"), 0);
  } else if (kind == "list") {
    infos.dwFlags = TAVEXDLG_TREE | TAVEXDLG_RESIZE;
    AddProfiles(&root);
  } else if (kind == "nested") {
    root.Add(new TavexDataString("Nom", "Name", "Vacances"), 0);
    lpInner = static_cast<TavexDataStorage*>(
        root.Add(new TavexDataStorage("Conversion", "Conversion"), 0));
    AddValues(lpInner);
  } else if (kind == "progress") {
    infos.dwFlags = TAVEXDLG_NOOK;
    root.SetName("Conversion en cours");
    root.Add(new TavexDataString("Fichier", "File", "IMG_0042.JPG"), 0);
    lpProgress = static_cast<TavexDataProgress*>(
        root.Add(new TavexDataProgress("Progression", "Progress", 0, 0, 100), 0));
  } else {
    std::fprintf(stderr, "usage: tavex_gallery page|tree|list|nested|progress [SECONDS]\n");
    // Leaves before any dialog is started, so there is nothing to stop.
    return 2;
  }

  S_TAVEXDIALOG* lpDialog = TavexStartDialog(&infos, nullptr, &root);
  if (!lpDialog) return 1;
  S_TAVEXDIALOG* lpNested = nullptr;
  // The inner dialog edits a branch of the same tree and gets the first dialog's window as its
  // parent argument.
  if (lpInner) lpNested = TavexStartDialog(&infos, TavexGetHandle(lpDialog), lpInner);
  if (lpProgress) {
    int iValue = 60;
    lpProgress->Set(iValue);
    // The value changed after the dialog was started, so the dialog is updated before the picture
    // is taken.
    TavexUpdateData(lpDialog);
  }
  Settle(800);
  PrintShot();
  Settle(dwShow);
  // The inner dialog goes first, while the window it was started from still exists.
  if (lpNested) TavexStopDialog(lpNested);
  TavexStopDialog(lpDialog);
  return 0;
}
