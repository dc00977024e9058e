// Dialog benchmark: a generated dialog with a navigation tree on a tree of
// STORAGES pages of ITEMS items each and a list of ROWS rows on a page of
// its own.
//
//   dialog_bench [STORAGES ITEMS ROWS]      default: 20 40 2000
//
// Prints the time until the first page is shown and idle, the mean and
// slowest switch to another page, the switch to the list's page (the list
// editor fills its rows there), and the stop with the restore of every
// value, each beside its goal. Exits with 1 when the dialog cannot be shown.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Tavex.h"
#include "TavexDataChoice.h"
#include "TavexDataList.h"
#include "TavexDataNumeric.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

CHOICELIST kFormats[] = {{0, "JPEG"}, {1, "BMP"}, {2, "PNG"}};

// One item of each common kind in turn.
void AddItem(TavexDataStorage* lpStorage, int i) {
  char szName[32], szCode[32];
  std::snprintf(szName, sizeof szName, "R\xE9glage %d", i);
  std::snprintf(szCode, sizeof szCode, "Item%d", i);
  switch (i % 6) {
    case 0:
      lpStorage->Add(new TavexDataString(szName, szCode, "texte"), 0);
      break;
    case 1:
      lpStorage->Add(new TavexDataInt(szName, szCode, i), 0);
      break;
    case 2:
      lpStorage->Add(new TavexDataBool(szName, szCode, i & 1), 0);
      break;
    case 3:
      lpStorage->Add(new TavexDataBornedInt(szName, szCode, 50, 0, 100), 0);
      break;
    case 4:
      lpStorage->Add(new TavexDataChoiceList(szName, szCode, 1, kFormats, 3), 0);
      break;
    default:
      lpStorage->Add(new TavexDataDouble(szName, szCode, 0.5 * i), 0);
      break;
  }
}

struct Tree {
  TavexDataStorage root{"Options", "Root"};
  std::vector<TavexDataStorage*> vPages;
  TavexDataStorage* lpListPage = nullptr;
};

void Build(Tree& tree, int nStorages, int nItems, int nRows) {
  for (int i = 0; i < 6; ++i) AddItem(&tree.root, i);
  for (int s = 0; s < nStorages; ++s) {
    char szName[32], szCode[32];
    std::snprintf(szName, sizeof szName, "Page %d", s + 1);
    std::snprintf(szCode, sizeof szCode, "Page%d", s + 1);
    TavexDataStorage* lpPage =
        static_cast<TavexDataStorage*>(tree.root.Add(new TavexDataStorage(szName, szCode), 0));
    for (int i = 0; i < nItems; ++i) AddItem(lpPage, i);
    tree.vPages.push_back(lpPage);
  }
  tree.lpListPage =
      static_cast<TavexDataStorage*>(tree.root.Add(new TavexDataStorage("Profils", "Lists"), 0));
  TavexDataList* lpList = static_cast<TavexDataList*>(
      tree.lpListPage->Add(new TavexDataList("Profils", "Profiles", "Profil", 0), 0));
  // The columns of the plug-in's conversion profiles.
  lpList->Add(new TavexDataString("Nom", "Name", "Nouveau"), 0);
  lpList->Add(new TavexDataRangedInt("Qualit\xE9", "Quality", 60, 1, 100), 0);
  lpList->Add(new TavexDataBornedInt("Largeur", "Width", 1024, 16, 65535), 0);
  lpList->Add(new TavexDataBornedInt("Hauteur", "Height", 768, 16, 65535), 0);
  lpList->Add(new TavexDataChoiceList("Format", "Format", 0, kFormats, 3), 0);
  lpList->PrepareColumns();
  for (int r = 0; r < nRows; ++r) {
    if (!lpList->AddModel()) break;
    char szName[32];
    std::snprintf(szName, sizeof szName, "Profil %d", r);
    TavexGet(lpList->GetStorage(r), "Name")->FromString(szName);
  }
}

// Paints what is invalid and dispatches every pending message: the dialog
// is then shown and idle.
void Settle(HWND hWnd) {
  UpdateWindow(hWnd);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageA(hWnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

HTREEITEM FindNode(HWND hTree, HTREEITEM hItem, TavexDataStorage* lpStorage) {
  for (; hItem; hItem = TreeView_GetNextSibling(hTree, hItem)) {
    TVITEMA item;
    ZeroMemory(&item, sizeof item);
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    SendMessageA(hTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    if (reinterpret_cast<TavexDataStorage*>(item.lParam) == lpStorage) return hItem;
    HTREEITEM hFound = FindNode(hTree, TreeView_GetChild(hTree, hItem), lpStorage);
    if (hFound) return hFound;
  }
  return nullptr;
}

double SwitchTo(HWND hWnd, TavexDataStorage* lpStorage) {
  HWND hTree = GetDlgItem(hWnd, TAVEXID_TREE);
  HTREEITEM hNode = FindNode(hTree, TreeView_GetRoot(hTree), lpStorage);
  const Clock::time_point t0 = Clock::now();
  TreeView_SelectItem(hTree, hNode);
  Settle(hWnd);
  return Ms(t0, Clock::now());
}

// The floor under a page switch: a plain window whose page of edits and
// labels (one pair per item) is destroyed and made again with nothing of
// ours in between.
double SystemFloor(int nItems) {
  HWND hWnd =
      CreateWindowExA(WS_EX_DLGMODALFRAME, "STATIC", "", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0,
                      600, 25 * nItems + 60, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  auto make = [&](std::vector<HWND>& v) {
    for (int i = 0; i < nItems; ++i) {
      v.push_back(CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "texte",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 170,
                                  5 + 25 * i, 160, 20, hWnd, nullptr, nullptr, nullptr));
      v.push_back(CreateWindowExA(0, "STATIC", "R\xE9glage", WS_CHILD | WS_VISIBLE, 5, 7 + 25 * i,
                                  160, 20, hWnd, nullptr, nullptr, nullptr));
    }
  };
  std::vector<HWND> vWindows;
  make(vWindows);
  Settle(hWnd);
  const Clock::time_point t0 = Clock::now();
  SendMessageA(hWnd, WM_SETREDRAW, FALSE, 0);
  for (HWND h : vWindows) DestroyWindow(h);
  vWindows.clear();
  make(vWindows);
  SendMessageA(hWnd, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(hWnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  Settle(hWnd);
  const double dMs = Ms(t0, Clock::now());
  DestroyWindow(hWnd);
  return dMs;
}

const char* Verdict(double dMs, double dGoal) { return dMs <= dGoal ? "ok" : "over"; }

}  // namespace

int main(int argc, char** argv) {
  const int nStorages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int nItems = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
  const int nRows = argc > 3 ? std::max(0, std::atoi(argv[3])) : 2000;
  Tree tree;
  Build(tree, nStorages, nItems, nRows);
  std::printf("dialog: %d pages of %d items, a list of %d rows\n", nStorages, nItems, nRows);

  TAVEXDIALOGINFOS infos = {
      GetModuleHandleA(nullptr), 0xDCDCDC, 0, nullptr, TAVEXDLG_TREE, nullptr, nullptr, nullptr};
  const Clock::time_point t0 = Clock::now();
  S_TAVEXDIALOG* lpDialog = TavexStartDialog(&infos, nullptr, &tree.root);
  if (!lpDialog) {
    std::printf("the dialog could not be shown\n");
    return 1;
  }
  HWND hWnd = TavexGetHandle(lpDialog);
  Settle(hWnd);
  const double dOpen = Ms(t0, Clock::now());

  std::vector<double> vSwitches;
  for (size_t i = 0; i < tree.vPages.size(); ++i)
    vSwitches.push_back(SwitchTo(hWnd, tree.vPages[i]));
  double dMean = 0, dMax = 0;
  for (double d : vSwitches) {
    dMean += d / vSwitches.size();
    dMax = std::max(dMax, d);
  }
  const double dList = SwitchTo(hWnd, tree.lpListPage);
  HWND hList = GetDlgItem(hWnd, TAVEXID_CONTROL);
  char szClass[64] = "";
  GetClassNameA(hList, szClass, sizeof szClass);
  const bool bListView = std::string(szClass) == WC_LISTVIEWA;
  const int nShown = bListView ? static_cast<int>(SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0)) : -1;

  // Filling the list again on its own: what a refresh of the shown values
  // costs, without the page's windows around it.
  double dRefill = -1;
  if (bListView) {
    const Clock::time_point tRefill = Clock::now();
    TavexUpdateData(lpDialog);
    Settle(hWnd);
    dRefill = Ms(tRefill, Clock::now());
  }

  const Clock::time_point t1 = Clock::now();
  TavexStopDialog(lpDialog);
  const double dStop = Ms(t1, Clock::now());

  std::printf("%-42s %8.1f ms  (goal 100 ms: %s)\n", "first page shown and idle", dOpen,
              Verdict(dOpen, 100));
  std::printf("%-42s %8.1f ms  (goal 30 ms: %s)\n", "page switch, mean", dMean, Verdict(dMean, 30));
  std::printf("%-42s %8.1f ms  (goal 30 ms: %s)\n", "page switch, slowest", dMax,
              Verdict(dMax, 30));
  if (bListView)
    std::printf("%-42s %8.1f ms  (goal 150 ms: %s)\n",
                ("list page, " + std::to_string(nShown) + " rows filled").c_str(), dList,
                Verdict(dList, 150));
  else
    std::printf("%-42s %8.1f ms  (no list editor yet: the list is a %s)\n", "list page", dList,
                szClass);
  if (bListView)
    std::printf("%-42s %8.1f ms  (goal 150 ms: %s)\n",
                ("list filled again, " + std::to_string(nShown) + " rows").c_str(), dRefill,
                Verdict(dRefill, 150));
  std::printf("%-42s %8.1f ms\n", "stop, every value restored", dStop);
  const double dFloor = SystemFloor(nItems);
  std::printf("%-42s %8.1f ms  (the system's own cost of a page switch)\n",
              ("bare windows: " + std::to_string(2 * nItems) + " destroyed and made again").c_str(),
              dFloor);
  return 0;
}
