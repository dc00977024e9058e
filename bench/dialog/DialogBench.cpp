// Dialog benchmark: a generated dialog with a navigation tree on a tree of
// STORAGES pages of ITEMS items each and a list of ROWS rows on a page of
// its own.
//
//   dialog_bench [STORAGES ITEMS ROWS]      default: 20 40 2000
//
// Prints the time until the first page is shown and idle, the first visit
// of every page and a second visit of every page (mean and slowest), the
// switch to the list's page (the list editor fills its rows there) and the
// stop: until the dialog is off the screen, and until every window is freed
// and every value restored. Each is printed beside the system's own floor
// taken in the same run: bare windows of the classes and styles that the
// page shows (counted on the page itself), made with CreateWindowEx on the
// same parent; for the first page, a bare top-level
// window of the dialog's styles with such children, made and shown. The
// ratios to the floor are what compare between runs and machines. Exits
// with 1 when the dialog cannot be shown.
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

// --- The floor: bare windows of the classes and styles measured ----------------

// One window as CreateWindowEx makes it: its class, styles, text and place
// in its parent's client area.
struct WindowCopy {
  std::string sClass;
  DWORD dwStyle;
  DWORD dwExStyle;
  std::string sText;
  RECT rect;
  HFONT hFont;
};

std::string ClassOf(HWND hWnd) {
  char szClass[64] = "";
  GetClassNameA(hWnd, szClass, sizeof szClass);
  return szClass;
}

// The visible children of the dialog; with bPageOnly, only the page's
// windows (controls, labels, tools), not the tree and the OK button.
std::vector<WindowCopy> ShownWindows(HWND hDialog, bool bPageOnly) {
  std::vector<WindowCopy> vCopies;
  for (HWND hChild = GetWindow(hDialog, GW_CHILD); hChild;
       hChild = GetWindow(hChild, GW_HWNDNEXT)) {
    if (!IsWindowVisible(hChild)) continue;
    const int id = GetDlgCtrlID(hChild);
    if (bPageOnly && (id < TAVEXID_CONTROL || id >= TAVEXID_TOOL + 1000 * TAVEXID_MAXTOOLS))
      continue;
    WindowCopy copy;
    copy.sClass = ClassOf(hChild);
    copy.dwStyle = static_cast<DWORD>(GetWindowLongA(hChild, GWL_STYLE));
    copy.dwExStyle = static_cast<DWORD>(GetWindowLongA(hChild, GWL_EXSTYLE));
    char szText[256] = "";
    GetWindowTextA(hChild, szText, sizeof szText);
    copy.sText = szText;
    copy.hFont = reinterpret_cast<HFONT>(SendMessageA(hChild, WM_GETFONT, 0, 0));
    GetWindowRect(hChild, &copy.rect);
    MapWindowPoints(HWND_DESKTOP, hDialog, reinterpret_cast<POINT*>(&copy.rect), 2);
    vCopies.push_back(copy);
  }
  return vCopies;
}

// "3 EDIT, 2 STATIC": what a floor is made of.
std::string Census(const std::vector<WindowCopy>& vCopies) {
  std::vector<std::pair<std::string, int>> vCounts;
  for (const WindowCopy& copy : vCopies) {
    auto it =
        std::find_if(vCounts.begin(), vCounts.end(),
                     [&](const std::pair<std::string, int>& c) { return c.first == copy.sClass; });
    if (it == vCounts.end())
      vCounts.push_back({copy.sClass, 1});
    else
      ++it->second;
  }
  std::string sCensus;
  for (const auto& c : vCounts)
    sCensus += (sCensus.empty() ? "" : ", ") + std::to_string(c.second) + " " + c.first;
  return sCensus;
}

// Identifiers of the bare windows: no page uses them.
const int kBareId = 20000;

// The windows with their font, as the dialog gives each one.
void MakeBare(HWND hParent, const std::vector<WindowCopy>& vCopies, std::vector<HWND>& vWindows) {
  for (const WindowCopy& copy : vCopies) {
    HWND hWnd = CreateWindowExA(
        copy.dwExStyle, copy.sClass.c_str(), copy.sText.c_str(), copy.dwStyle, copy.rect.left,
        copy.rect.top, copy.rect.right - copy.rect.left, copy.rect.bottom - copy.rect.top, hParent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBareId + vWindows.size())),
        GetModuleHandleA(nullptr), nullptr);
    if (hWnd && copy.hFont)
      SendMessageA(hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(copy.hFont), TRUE);
    vWindows.push_back(hWnd);
  }
}

void DestroyAll(std::vector<HWND>& vWindows) {
  for (HWND h : vWindows)
    if (h) DestroyWindow(h);
  vWindows.clear();
}

// Paints the dialog's page again: its client area but the navigation tree,
// which a page switch leaves as it is.
void RedrawPage(HWND hDialog) {
  RECT client;
  GetClientRect(hDialog, &client);
  HRGN hPage = CreateRectRgnIndirect(&client);
  if (HWND hTree = GetDlgItem(hDialog, TAVEXID_TREE)) {
    RECT tree;
    GetWindowRect(hTree, &tree);
    MapWindowPoints(HWND_DESKTOP, hDialog, reinterpret_cast<POINT*>(&tree), 2);
    HRGN hTreeRgn = CreateRectRgnIndirect(&tree);
    CombineRgn(hPage, hPage, hTreeRgn, RGN_DIFF);
    DeleteObject(hTreeRgn);
  }
  RedrawWindow(hDialog, nullptr, hPage, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
  DeleteObject(hPage);
}

// The page's own windows, shown or hidden (the floor's windows take their
// place meanwhile, and paint alone).
void ShowPageWindows(HWND hDialog, bool bShow) {
  std::vector<HWND> vPage;
  for (HWND hChild = GetWindow(hDialog, GW_CHILD); hChild;
       hChild = GetWindow(hChild, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(hChild);
    if (id >= TAVEXID_CONTROL && id < TAVEXID_TOOL + 1000 * TAVEXID_MAXTOOLS)
      vPage.push_back(hChild);
  }
  for (HWND hChild : vPage) ShowWindow(hChild, bShow ? SW_SHOWNA : SW_HIDE);
  Settle(hDialog);
}

// The floor under a page switch: bare windows of the page's classes and
// styles, on the dialog itself in the place of the page's windows,
// destroyed and made again with nothing of ours in between, the page
// painted again and idle.
double SwitchFloor(HWND hDialog, const std::vector<WindowCopy>& vCopies) {
  ShowPageWindows(hDialog, false);
  std::vector<HWND> vWindows;
  SendMessageA(hDialog, WM_SETREDRAW, FALSE, 0);
  MakeBare(hDialog, vCopies, vWindows);
  SendMessageA(hDialog, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(hDialog, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  Settle(hDialog);
  const Clock::time_point t0 = Clock::now();
  SendMessageA(hDialog, WM_SETREDRAW, FALSE, 0);
  DestroyAll(vWindows);
  MakeBare(hDialog, vCopies, vWindows);
  SendMessageA(hDialog, WM_SETREDRAW, TRUE, 0);
  RedrawPage(hDialog);
  Settle(hDialog);
  const double dMs = Ms(t0, Clock::now());
  DestroyAll(vWindows);
  ShowPageWindows(hDialog, true);
  return dMs;
}

LRESULT CALLBACK BareWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// The floor under the first page shown: a bare window of the dialog's
// styles and place with bare children of the classes and styles the
// dialog shows, made, shown and idle.
double OpenFloor(HWND hDialog, const std::vector<WindowCopy>& vCopies) {
  WNDCLASSEXA wc;
  ZeroMemory(&wc, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = BareWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "DialogBenchBare";
  RegisterClassExA(&wc);
  RECT rect;
  GetWindowRect(hDialog, &rect);
  const DWORD dwStyle = static_cast<DWORD>(GetWindowLongA(hDialog, GWL_STYLE)) & ~WS_VISIBLE;
  const DWORD dwExStyle = static_cast<DWORD>(GetWindowLongA(hDialog, GWL_EXSTYLE));
  const Clock::time_point t0 = Clock::now();
  HWND hWnd = CreateWindowExA(dwExStyle, wc.lpszClassName, "Options", dwStyle, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                              wc.hInstance, nullptr);
  std::vector<HWND> vWindows;
  MakeBare(hWnd, vCopies, vWindows);
  ShowWindow(hWnd, SW_SHOWNORMAL);
  SetForegroundWindow(hWnd);
  Settle(hWnd);
  const double dMs = Ms(t0, Clock::now());
  DestroyWindow(hWnd);
  Settle(hDialog);
  UnregisterClassA(wc.lpszClassName, wc.hInstance);
  return dMs;
}

// The moment a window of this thread is taken off the screen, seen by a
// hook while a stop runs.
HWND g_hWatched = nullptr;
Clock::time_point g_tHidden;
bool g_bHidden = false;

LRESULT CALLBACK WatchHide(int iCode, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* lpMsg = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (iCode == HC_ACTION && !g_bHidden && lpMsg->hwnd == g_hWatched &&
      lpMsg->message == WM_WINDOWPOSCHANGED &&
      (reinterpret_cast<const WINDOWPOS*>(lpMsg->lParam)->flags & SWP_HIDEWINDOW)) {
    g_tHidden = Clock::now();
    g_bHidden = true;
  }
  return CallNextHookEx(nullptr, iCode, wParam, lParam);
}

// How many times the first page is shown.
const int kOpenings = 5;

const char* Verdict(double dMs, double dGoal) { return dMs <= dGoal ? "ok" : "over"; }

// The file manager has windows of these classes before it opens a dialog:
// the first window a process makes pays for the system's own start, which
// the measures leave out.
void WarmUp() {
  HWND hWnd = CreateWindowExA(WS_EX_DLGMODALFRAME, "STATIC", "", WS_CAPTION | WS_SYSMENU, 0, 0, 400,
                              300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  for (const char* lpszClass : {"EDIT", "STATIC", "BUTTON", "COMBOBOX", UPDOWN_CLASSA, WC_TREEVIEWA,
                                WC_LISTVIEWA, PROGRESS_CLASSA, TRACKBAR_CLASSA}) {
    HWND hChild = CreateWindowExA(0, lpszClass, "texte", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, hWnd,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(hChild, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_VAR_FONT)), TRUE);
  }
  ShowWindow(hWnd, SW_SHOWNORMAL);
  Settle(hWnd);
  DestroyWindow(hWnd);
  Settle(nullptr);
}

double Mean(const std::vector<double>& v) {
  double d = 0;
  for (double x : v) d += x / v.size();
  return v.empty() ? 0 : d;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Slowest(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

void PrintRatio(const char* lpszWhat, double dMs, double dFloor, double dGoal) {
  const double dRatio = dFloor > 0 ? dMs / dFloor : 0;
  std::printf("%-34s %8.1f ms  floor %7.1f ms  %5.2fx  (goal <= %.2fx: %s)\n", lpszWhat, dMs,
              dFloor, dRatio, dGoal, dRatio <= dGoal ? "ok" : "over");
}

}  // namespace

int main(int argc, char** argv) {
  const int nStorages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int nItems = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
  const int nRows = argc > 3 ? std::max(0, std::atoi(argv[3])) : 2000;
  Tree tree;
  Build(tree, nStorages, nItems, nRows);
  std::printf("dialog: %d pages of %d items, a list of %d rows\n", nStorages, nItems, nRows);

  InitCommonControls();
  WarmUp();
  TAVEXDIALOGINFOS infos = {
      GetModuleHandleA(nullptr), 0xDCDCDC, 0, nullptr, TAVEXDLG_TREE, nullptr, nullptr, nullptr};
  // The first page shown, a few times (each with its floor beside it): the
  // dialog stopped between them and the last one kept for the switches.
  std::vector<double> vOpen, vOpenFloor;
  S_TAVEXDIALOG* lpDialog = nullptr;
  HWND hWnd = nullptr;
  std::vector<WindowCopy> vOpenCopies;
  for (int iOpen = 0; iOpen < kOpenings; ++iOpen) {
    if (lpDialog) TavexStopDialog(lpDialog);
    const Clock::time_point t0 = Clock::now();
    lpDialog = TavexStartDialog(&infos, nullptr, &tree.root);
    if (!lpDialog) {
      std::printf("the dialog could not be shown\n");
      return 1;
    }
    hWnd = TavexGetHandle(lpDialog);
    Settle(hWnd);
    vOpen.push_back(Ms(t0, Clock::now()));
    vOpenCopies = ShownWindows(hWnd, false);
    vOpenFloor.push_back(OpenFloor(hWnd, vOpenCopies));
  }

  // Each page's first visit, then a second round of visits; after each
  // switch the floor of the page it shows, so that both see the same load.
  std::vector<double> vFirst, vFirstFloor, vRevisit, vRevisitFloor;
  std::vector<WindowCopy> vPageCopies;
  for (int iRound = 0; iRound < 2; ++iRound) {
    for (size_t i = 0; i < tree.vPages.size(); ++i) {
      const double dMs = SwitchTo(hWnd, tree.vPages[i]);
      vPageCopies = ShownWindows(hWnd, true);
      const double dFloor = SwitchFloor(hWnd, vPageCopies);
      (iRound == 0 ? vFirst : vRevisit).push_back(dMs);
      (iRound == 0 ? vFirstFloor : vRevisitFloor).push_back(dFloor);
    }
  }

  const double dList = SwitchTo(hWnd, tree.lpListPage);
  const std::vector<WindowCopy> vListCopies = ShownWindows(hWnd, true);
  const double dListFloor = SwitchFloor(hWnd, vListCopies);
  HWND hList = GetDlgItem(hWnd, TAVEXID_CONTROL);
  const bool bListView = ClassOf(hList) == WC_LISTVIEWA;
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

  // The stop: what the user waits for (the dialog off the screen), then
  // the rest (every window freed and every value restored).
  g_hWatched = hWnd;
  HHOOK hHook = SetWindowsHookExA(WH_CALLWNDPROC, WatchHide, nullptr, GetCurrentThreadId());
  const Clock::time_point t1 = Clock::now();
  TavexStopDialog(lpDialog);
  const double dStop = Ms(t1, Clock::now());
  if (hHook) UnhookWindowsHookEx(hHook);
  const double dHidden = g_bHidden ? Ms(t1, g_tHidden) : -1;

  std::printf("floor of a page: %s\n", Census(vPageCopies).c_str());
  std::printf("floor of the first page: a bare window with %s\n", Census(vOpenCopies).c_str());
  PrintRatio("first page shown and idle, median", Median(vOpen), Median(vOpenFloor), 1.5);
  PrintRatio("page switch, first visit, mean", Mean(vFirst), Mean(vFirstFloor), 1.5);
  PrintRatio("page switch, first visit, slowest", Slowest(vFirst), Mean(vFirstFloor), 1.5);
  PrintRatio("page switch, revisit, mean", Mean(vRevisit), Mean(vRevisitFloor), 0.25);
  PrintRatio("page switch, revisit, slowest", Slowest(vRevisit), Mean(vRevisitFloor), 0.25);
  if (bListView) {
    const std::string sFilled = "list page, " + std::to_string(nShown) + " rows filled";
    std::printf("%-34s %8.1f ms  floor %7.1f ms  %5.2fx  (goal 150 ms: %s)\n", sFilled.c_str(),
                dList, dListFloor, dListFloor > 0 ? dList / dListFloor : 0, Verdict(dList, 150));
    const std::string sAgain = "list filled again, " + std::to_string(nShown) + " rows";
    std::printf("%-34s %8.1f ms  (goal 150 ms: %s)\n", sAgain.c_str(), dRefill,
                Verdict(dRefill, 150));
  } else {
    std::printf("%-34s %8.1f ms  (no list editor yet: the list is a %s)\n", "list page", dList,
                ClassOf(hList).c_str());
  }
  std::printf("%-34s %8.1f ms\n", "stop, the dialog off the screen", dHidden);
  std::printf("%-34s %8.1f ms\n", "stop, windows freed, values back", dStop);
  return 0;
}
