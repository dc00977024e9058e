// shellhost: plays the file manager's part for context-menu handlers, so
// that a handler can be used and checked where no file manager loads them.
//
//   shellhost [FOLDER]
//       A window listing the folder (the current one without an argument):
//       double-click enters a folder, Backspace goes up, a right-click on
//       the selection opens the menu its handlers build, and the chosen
//       command is invoked. The status bar shows the items' help texts.
//   shellhost [--repeat N] --list FILES...
//       Prints the menu the handlers build (format below). With --repeat,
//       the whole cycle (create, Initialize, QueryContextMenu, release) runs
//       N times, the list of the last round is printed, then one line
//           handles <before> <after> gdi <before> <after> user <before> <after>
//       with the counts after the first round and after the last.
//   shellhost [--answer-ok] --invoke MENU_ID FILES...
//       Builds the menu and invokes one item, owned by a hidden window of
//       the host: MENU_ID is a raw id as --list prints it, or a verb the
//       handler gives (GCS_VERBW, then GCS_VERBA; case ignored), or else an
//       item's exact text. With --answer-ok first, every modal dialog the
//       command opens meanwhile is answered with its OK button (a run
//       without a person). Prints
//           invoked <id> <verb, or the text without one> 0x<HRESULT>
//   shellhost --screenshot FILE.png FILES...
//       Opens the menu in the shown host window, opens the first sub-menu,
//       saves the screen region of the open menus as a PNG and ends.
//   shellhost [--answer-ok] --modern[={CLSID}] [--list | --invoke COMMAND] FILES...
//       The same for a handler of the first-level menu (IExplorerCommand),
//       by default the plug-in's: the selection goes to it as an item
//       array; --list (the default) prints its command and sub-commands,
//       --invoke runs one, COMMAND an id as the list prints it or a
//       command's exact title (only a shown command without sub-commands).
//
// The --list format. First one line per handler key found:
//     handler {CLSID} <key name> ids <N>
//     handler {CLSID} <key name> failed <step> 0x%08lX
// N is the count QueryContextMenu returned; step is create, initialize or
// query, with the HRESULT of that step. Then one line per menu item,
// depth-first, indented by two spaces per sub-menu level:
//     <pos> id=<id> <kind> "<text>"[ submenu][ checked][ disabled][ default]
//         [ checkbitmaps][ bitmap=<w>x<h>][ ownerdraw=<w>x<h>]
// kind is string, separator (no text, no quotes), bitmap (MFT_BITMAP, text
// "") or ownerdraw (MFT_OWNERDRAW, text ""); disabled is not printed for a
// separator (the system disables them all); checkbitmaps when the item has
// check-mark bitmaps; bitmap= the size of the item's bitmap; ownerdraw= the
// size the handler answers to WM_MEASUREITEM (0x0 without an answer).
// Texts are in the ANSI code page; ids are the raw menu ids (0 for a
// sub-menu item without one).
//
// The --modern format: one handler line
//     handler {CLSID} IExplorerCommand ids <N>
//     handler {CLSID} IExplorerCommand failed <step> 0x%08lX
// N is the count of commands; step is class, items (the item array) or
// create. Then one line per command, depth-first, indented by two spaces
// per level of sub-commands:
//     <pos> id=<id> <kind> "<title>"[ submenu][ checked][ disabled][ hidden]
//         [ icon=<location>]
// pos is the place among its siblings, id the host's number of the command
// (0 the handler's own, then in this order); kind is string or separator
// (no title); submenu for ECF_HASSUBCOMMANDS; checked, disabled and hidden
// the states GetState gives for the selection; icon GetIcon's location.
//
// Exit codes: 0 on success; 1 when no handler gave a menu, or the command
// could not be found or its invocation failed; 2 for bad arguments.
// Errors go to standard error as plain text.
// clang-format off
#include <windows.h>  // first: the other system headers need it
#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ShellHostCore.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

using shellhost::ContextMenu;

namespace {

const char kWindowClass[] = "VantoroShellHost";
constexpr int kListId = 100;
constexpr int kStatusId = 101;
constexpr UINT_PTR kDriveTimer = 1;
constexpr UINT_PTR kWatchdogTimer = 2;
constexpr UINT_PTR kAnswerTimer = 3;
// Where the menu opens in the screenshot, in the window's client area.
constexpr POINT kMenuPoint = {40, 40};
constexpr UINT kWatchdogMs = 20000;

struct Entry {
  std::string sName;
  bool bFolder = false;
  ULONGLONG size = 0;
};

// The screenshot's progress, driven by the window's timer while the menu
// is open.
struct Screenshot {
  std::string sPng;
  int step = 0;
  int quietTicks = 0;
  bool bSaved = false;
  bool bTimedOut = false;
};

struct Host {
  HWND hWnd = nullptr;
  HWND hList = nullptr;
  HWND hStatus = nullptr;
  std::string sFolder;
  std::vector<Entry> entries;
  // The menu while it is open: it gets the menu messages.
  const ContextMenu* pOpenMenu = nullptr;
  Screenshot* pShot = nullptr;
};

Host g_host;

void Fail(const char* format, const std::string& text) {
  fprintf(stderr, format, text.c_str());
  fputc('\n', stderr);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

// --- The window --------------------------------------------------------------

void FillList() {
  g_host.entries.clear();
  WIN32_FIND_DATAW find = {};
  HANDLE hFind =
      FindFirstFileW(shellhost::WidenHostText(JoinPath(g_host.sFolder, "*")).c_str(), &find);
  if (hFind != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = shellhost::NarrowHostText(find.cFileName);
      if (name == "." || name == "..") continue;
      Entry entry;
      entry.sName = name;
      entry.bFolder = (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entry.size = (static_cast<ULONGLONG>(find.nFileSizeHigh) << 32) | find.nFileSizeLow;
      g_host.entries.push_back(entry);
    } while (FindNextFileW(hFind, &find));
    FindClose(hFind);
  }
  std::sort(g_host.entries.begin(), g_host.entries.end(), [](const Entry& a, const Entry& b) {
    if (a.bFolder != b.bFolder) return a.bFolder;
    return lstrcmpiA(a.sName.c_str(), b.sName.c_str()) < 0;
  });

  ListView_DeleteAllItems(g_host.hList);
  for (size_t i = 0; i < g_host.entries.size(); ++i) {
    const Entry& entry = g_host.entries[i];
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<char*>(entry.sName.c_str());
    SendMessageA(g_host.hList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    char size[32] = "";
    if (!entry.bFolder) snprintf(size, sizeof(size), "%llu", entry.size);
    std::string type = "Folder";
    if (!entry.bFolder) {
      const size_t dot = entry.sName.rfind('.');
      type = dot == std::string::npos ? "File" : entry.sName.substr(dot + 1) + " file";
    }
    const char* columns[] = {size, type.c_str()};
    for (int column = 1; column <= 2; ++column) {
      item.iSubItem = column;
      item.pszText = const_cast<char*>(columns[column - 1]);
      SendMessageA(g_host.hList, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    }
  }
  const std::string title = "Vantoro shell host \xE2\x80\x94 " + g_host.sFolder;
  int cch = MultiByteToWideChar(CP_UTF8, 0, title.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(cch), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, title.c_str(), -1, &wide[0], cch);
  SetWindowTextW(g_host.hWnd, wide.c_str());
}

void OpenFolder(const std::string& folder) {
  g_host.sFolder = folder;
  FillList();
}

void GoUp() {
  std::string folder = g_host.sFolder;
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  const size_t slash = folder.rfind('\\');
  if (slash == std::string::npos || folder.size() <= 3) return;
  folder.resize(slash < 3 ? 3 : slash);
  OpenFolder(folder);
}

std::vector<std::string> SelectedPaths() {
  std::vector<std::string> paths;
  int index = -1;
  while ((index = ListView_GetNextItem(g_host.hList, index, LVNI_SELECTED)) >= 0)
    paths.push_back(JoinPath(g_host.sFolder, g_host.entries[static_cast<size_t>(index)].sName));
  return paths;
}

void SetStatus(const std::string& text) {
  SendMessageA(g_host.hStatus, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The menu of the selection at a screen point; the chosen item is invoked.
// Returns the chosen id (0 for none).
UINT ShowMenu(const std::vector<std::string>& paths, POINT point, ContextMenu* pMenu) {
  if (!pMenu->Build(paths)) {
    SetStatus("No context-menu handler is registered for this selection.");
    return 0;
  }
  g_host.pOpenMenu = pMenu;
  const UINT id = static_cast<UINT>(TrackPopupMenuEx(pMenu->Menu(), TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                     point.x, point.y, g_host.hWnd, nullptr));
  g_host.pOpenMenu = nullptr;
  SetStatus("");
  return id;
}

void OnContextMenu(LPARAM lParam) {
  const std::vector<std::string> paths = SelectedPaths();
  if (paths.empty()) return;
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (point.x == -1 && point.y == -1) {
    // From the keyboard: at the focused item.
    RECT rect = {};
    const int index = ListView_GetNextItem(g_host.hList, -1, LVNI_FOCUSED);
    ListView_GetItemRect(g_host.hList, index < 0 ? 0 : index, &rect, LVIR_LABEL);
    point = {rect.left, rect.bottom};
    ClientToScreen(g_host.hList, &point);
  }
  ContextMenu menu;
  const UINT id = ShowMenu(paths, point, &menu);
  if (id) {
    const HRESULT hr = menu.Invoke(id, g_host.hWnd);
    char text[64];
    snprintf(text, sizeof(text), "Command %u: 0x%08lX", id, static_cast<unsigned long>(hr));
    menu.Release();
    FillList();
    SetStatus(text);
  }
}

void Layout() {
  RECT client = {};
  GetClientRect(g_host.hWnd, &client);
  SendMessageA(g_host.hStatus, WM_SIZE, 0, 0);
  RECT status = {};
  GetWindowRect(g_host.hStatus, &status);
  MoveWindow(g_host.hList, 0, 0, client.right, client.bottom - (status.bottom - status.top), TRUE);
}

// --- The screenshot ----------------------------------------------------------

std::vector<HWND> MenuWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hWnd, LPARAM lParam) -> BOOL {
        char name[32] = {};
        GetClassNameA(hWnd, name, sizeof(name));
        if (lstrcmpA(name, "#32768") == 0 && IsWindowVisible(hWnd))
          reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// The screen under the rectangle, each menu window drawn over it from its
// own window DC (what the window shows, whatever the screen gives back).
bool SavePng(const std::string& path, const RECT& rect, const std::vector<HWND>& windows) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  HDC hScreen = GetDC(nullptr);
  HDC hMemory = CreateCompatibleDC(hScreen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pBits = nullptr;
  HBITMAP hBitmap = CreateDIBSection(hScreen, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
  bool bSaved = false;
  if (hBitmap && pBits) {
    HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
    BitBlt(hMemory, 0, 0, width, height, hScreen, rect.left, rect.top, SRCCOPY);
    // Bottom of the z order first: the sub-menu goes over its parent.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      RECT window = {};
      GetWindowRect(*it, &window);
      HDC hWindow = GetWindowDC(*it);
      if (!hWindow) continue;
      BitBlt(hMemory, window.left - rect.left, window.top - rect.top, window.right - window.left,
             window.bottom - window.top, hWindow, 0, 0, SRCCOPY);
      ReleaseDC(*it, hWindow);
    }
    GdiFlush();
    SelectObject(hMemory, hOld);
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    const auto* pBgra = static_cast<const unsigned char*>(pBits);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
      rgb[i * 3 + 0] = pBgra[i * 4 + 2];
      rgb[i * 3 + 1] = pBgra[i * 4 + 1];
      rgb[i * 3 + 2] = pBgra[i * 4 + 0];
    }
    bSaved = stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
  }
  if (hBitmap) DeleteObject(hBitmap);
  DeleteDC(hMemory);
  ReleaseDC(nullptr, hScreen);
  return bSaved;
}

// One tick of the screenshot while the menu is open: select the first item
// with a sub-menu and open it with the keyboard, wait until the menus have
// drawn and nothing moves, capture, end the menu.
void DriveScreenshot() {
  Screenshot& shot = *g_host.pShot;
  const std::vector<HWND> windows = MenuWindows();
  if (shot.step == 0) {
    if (windows.empty()) return;
    HMENU hMenu = const_cast<HMENU>(g_host.pOpenMenu->Menu());
    int downs = 0;
    bool bFound = false;
    for (int pos = 0; pos < GetMenuItemCount(hMenu) && !bFound; ++pos) {
      MENUITEMINFOA info = {};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
      GetMenuItemInfoA(hMenu, static_cast<UINT>(pos), TRUE, &info);
      if (info.fType & MFT_SEPARATOR) continue;
      ++downs;
      bFound = info.hSubMenu != nullptr;
    }
    if (bFound) {
      for (int i = 0; i < downs; ++i) PostMessageA(g_host.hWnd, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageA(g_host.hWnd, WM_KEYDOWN, VK_RIGHT, 0);
    }
    shot.step = bFound ? 1 : 2;
    return;
  }
  if (shot.step == 1) {
    if (windows.size() < 2) return;
    shot.step = 2;
    return;
  }
  // Drawn: every menu window painted, no paint pending for three ticks.
  for (HWND hWnd : windows) UpdateWindow(hWnd);
  if (GetQueueStatus(QS_PAINT) & QS_PAINT) {
    shot.quietTicks = 0;
    return;
  }
  if (++shot.quietTicks < 3) return;
  RECT area = {};
  for (HWND hWnd : windows) {
    RECT rect = {};
    GetWindowRect(hWnd, &rect);
    UnionRect(&area, &area, &rect);
  }
  shot.bSaved = SavePng(shot.sPng, area, windows);
  KillTimer(g_host.hWnd, kDriveTimer);
  EndMenu();
}

// While a modal dialog holds the host window disabled: OK in each enabled
// window of this thread that has one (the modeless ones leave the host
// enabled and are left alone).
void AnswerModalDialogs() {
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hWnd, LPARAM) -> BOOL {
        if (hWnd == g_host.hWnd || !IsWindowVisible(hWnd) || !IsWindowEnabled(hWnd)) return TRUE;
        HWND hOk = GetDlgItem(hWnd, IDOK);
        if (hOk && IsWindowEnabled(hOk)) PostMessageA(hOk, BM_CLICK, 0, 0);
        return TRUE;
      },
      0);
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (g_host.pOpenMenu && (uMsg == WM_INITMENUPOPUP || uMsg == WM_MENUCHAR ||
                           ((uMsg == WM_MEASUREITEM || uMsg == WM_DRAWITEM) && wParam == 0))) {
    LRESULT result = 0;
    if (g_host.pOpenMenu->HandleMenuMsg(uMsg, wParam, lParam, &result)) return result;
  }
  switch (uMsg) {
    case WM_CREATE: {
      g_host.hWnd = hWnd;
      g_host.hList = CreateWindowExA(
          WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 0, 0, hWnd,
          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
      ListView_SetExtendedListViewStyle(g_host.hList, LVS_EX_FULLROWSELECT);
      const struct {
        const char* name;
        int width;
        int format;
      } columns[] = {
          {"Name", 280, LVCFMT_LEFT}, {"Size", 100, LVCFMT_RIGHT}, {"Type", 120, LVCFMT_LEFT}};
      for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = const_cast<char*>(columns[i].name);
        column.cx = columns[i].width;
        column.fmt = columns[i].format;
        SendMessageA(g_host.hList, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
      }
      g_host.hStatus = CreateWindowExA(
          0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, hWnd,
          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)), nullptr, nullptr);
      return 0;
    }
    case WM_SIZE:
      Layout();
      return 0;
    case WM_SETFOCUS:
      SetFocus(g_host.hList);
      return 0;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wParam) == g_host.hList) {
        OnContextMenu(lParam);
        return 0;
      }
      break;
    case WM_MENUSELECT:
      if (g_host.pOpenMenu) {
        const UINT id = LOWORD(wParam);
        const UINT flags = HIWORD(wParam);
        std::string help;
        if (!(flags & MF_POPUP) && flags != 0xFFFF) help = g_host.pOpenMenu->HelpText(id);
        SetStatus(help);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kDriveTimer && g_host.pShot && g_host.pOpenMenu) {
        DriveScreenshot();
      } else if (wParam == kWatchdogTimer && g_host.pShot) {
        // The menu never reached the capture: end it anyway.
        g_host.pShot->bTimedOut = true;
        KillTimer(hWnd, kWatchdogTimer);
        EndMenu();
      }
      if (wParam == kAnswerTimer && !IsWindowEnabled(hWnd)) AnswerModalDialogs();
      return 0;
    case WM_NOTIFY: {
      const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
      if (pHeader->idFrom != kListId) break;
      if (pHeader->code == NM_DBLCLK) {
        const int index = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
        if (index >= 0 && g_host.entries[static_cast<size_t>(index)].bFolder)
          OpenFolder(JoinPath(g_host.sFolder, g_host.entries[static_cast<size_t>(index)].sName));
        return 0;
      }
      if (pHeader->code == LVN_KEYDOWN &&
          reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_BACK) {
        GoUp();
        return 0;
      }
      break;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

HWND CreateHostWindow(const std::string& folder) {
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);
  g_host.sFolder = folder;
  HWND hWnd = CreateWindowExA(0, kWindowClass, "Vantoro shell host", WS_OVERLAPPEDWINDOW, 20, 20,
                              640, 480, nullptr, nullptr, wc.hInstance, nullptr);
  if (hWnd) {
    Layout();
    FillList();
  }
  return hWnd;
}

// --- The commands ------------------------------------------------------------

// The files of the command line as absolute paths; false (with the reason
// on standard error) for a missing one.
bool Files(int argc, char** argv, int first, std::vector<std::string>* pPaths) {
  if (first >= argc) {
    Fail("%s", "no file given");
    return false;
  }
  for (int i = first; i < argc; ++i) {
    std::string path = shellhost::AbsolutePath(argv[i]);
    if (!path.empty() && shellhost::PathAttributes(path) == INVALID_FILE_ATTRIBUTES) {
      // UTF-8 bytes the system read as code-page characters: the name
      // they spell in UTF-8.
      const std::wstring wide = shellhost::WidenHostText(argv[i]);
      const int cb = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0,
                                         nullptr, nullptr);
      std::string bytes(cb > 0 ? cb : 1, '\0');
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, &bytes[0], cb, nullptr,
                          nullptr);
      bytes.resize(strlen(bytes.c_str()));
      const std::string spelled = shellhost::AbsolutePath(bytes);
      if (!spelled.empty() && shellhost::PathAttributes(spelled) != INVALID_FILE_ATTRIBUTES)
        path = spelled;
    }
    if (path.empty() || shellhost::PathAttributes(path) == INVALID_FILE_ATTRIBUTES) {
      Fail("no such file or folder: %s", argv[i]);
      return false;
    }
    pPaths->push_back(path);
  }
  return true;
}

bool AnyHandlerMenu(const ContextMenu& menu) {
  for (const shellhost::Handler& handler : menu.Handlers())
    if (!handler.failedStep) return true;
  return false;
}

int List(const std::vector<std::string>& paths, int nRepeat) {
  if (nRepeat > 0) {
    std::string list;
    shellhost::ResourceCounts before;
    shellhost::ResourceCounts after;
    if (!shellhost::RepeatCycle(paths, nRepeat, &list, &before, &after)) {
      Fail("%s", "no context-menu handler is registered for this selection");
      return 1;
    }
    printf("%shandles %lu %lu gdi %lu %lu user %lu %lu\n", list.c_str(), before.handles,
           after.handles, before.gdi, after.gdi, before.user, after.user);
    return 0;
  }
  ContextMenu menu;
  if (!menu.Build(paths)) {
    Fail("%s", "no context-menu handler is registered for this selection");
    return 1;
  }
  fputs(menu.Describe().c_str(), stdout);
  return AnyHandlerMenu(menu) ? 0 : 1;
}

// Invokes a command found in a menu (classic or first-level), owned by the
// host's window hWnd, which then goes; prints the invoked line.
template <class Menu>
int InvokeFound(Menu& menu, UINT id, const std::string& name, HWND hWnd, bool bAnswerOk) {
  if (bAnswerOk && hWnd) SetTimer(hWnd, kAnswerTimer, 100, nullptr);
  const HRESULT hr = menu.Invoke(id, hWnd);
  if (bAnswerOk && hWnd) KillTimer(hWnd, kAnswerTimer);
  printf("invoked %u %s 0x%08lX\n", id, name.c_str(), static_cast<unsigned long>(hr));
  fflush(stdout);
  menu.Release();
  if (hWnd) DestroyWindow(hWnd);
  return SUCCEEDED(hr) ? 0 : 1;
}

int Invoke(const std::string& command, const std::vector<std::string>& paths, bool bAnswerOk) {
  HWND hWnd = CreateHostWindow(shellhost::AbsolutePath("."));
  ContextMenu menu;
  if (!menu.Build(paths)) {
    Fail("%s", "no context-menu handler is registered for this selection");
    if (hWnd) DestroyWindow(hWnd);
    return 1;
  }
  UINT id = 0;
  std::string name;
  if (!menu.FindCommand(command, &id, &name)) {
    Fail("no menu item for %s", command);
    if (hWnd) DestroyWindow(hWnd);
    return 1;
  }
  return InvokeFound(menu, id, name, hWnd, bAnswerOk);
}

int Usage(const char* reason);

int ListModern(const std::string& sClsid, const std::vector<std::string>& paths) {
  shellhost::ExplorerMenu menu;
  const bool bBuilt = menu.Build(paths, sClsid);
  fputs(menu.Describe().c_str(), stdout);
  return bBuilt ? 0 : 1;
}

int InvokeModern(const std::string& sClsid, const std::string& command,
                 const std::vector<std::string>& paths, bool bAnswerOk) {
  shellhost::ExplorerMenu menu;
  if (!menu.Build(paths, sClsid)) {
    std::string failed = menu.Describe();
    failed.pop_back();  // its line end: Fail ends the line
    Fail("%s", failed);
    return 1;
  }
  UINT id = 0;
  std::string name;
  if (!menu.FindCommand(command, &id, &name)) {
    Fail("no command for %s", command);
    return 1;
  }
  HWND hWnd = CreateHostWindow(shellhost::AbsolutePath("."));
  return InvokeFound(menu, id, name, hWnd, bAnswerOk);
}

// --modern's arguments after the option: [--list | --invoke COMMAND] FILES.
int RunModern(const std::string& sClsid, int argc, char** argv, int next, bool bAnswerOk) {
  std::vector<std::string> paths;
  const std::string option = next < argc ? argv[next] : "";
  if (option == "--invoke") {
    if (argc < next + 3) return Usage("--invoke needs a command and files");
    if (!Files(argc, argv, next + 2, &paths)) return 2;
    return InvokeModern(sClsid, argv[next + 1], paths, bAnswerOk);
  }
  if (bAnswerOk) return Usage("--answer-ok goes with --invoke");
  if (option == "--list") ++next;
  if (!Files(argc, argv, next, &paths)) return 2;
  return ListModern(sClsid, paths);
}

int TakeScreenshot(const std::string& png, const std::vector<std::string>& paths) {
  std::string folder = paths.front();
  const DWORD dwAttributes = shellhost::PathAttributes(folder);
  if (!(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) folder = folder.substr(0, folder.rfind('\\'));
  HWND hWnd = CreateHostWindow(folder);
  if (!hWnd) {
    Fail("%s", "the host window cannot be created");
    return 1;
  }
  ShowWindow(hWnd, SW_SHOWNORMAL);
  UpdateWindow(hWnd);
  SetForegroundWindow(hWnd);
  Screenshot shot;
  shot.sPng = png;
  g_host.pShot = &shot;
  SetTimer(hWnd, kDriveTimer, 50, nullptr);
  SetTimer(hWnd, kWatchdogTimer, kWatchdogMs, nullptr);
  POINT point = kMenuPoint;
  ClientToScreen(hWnd, &point);
  ContextMenu menu;
  ShowMenu(paths, point, &menu);
  KillTimer(hWnd, kDriveTimer);
  KillTimer(hWnd, kWatchdogTimer);
  g_host.pShot = nullptr;
  const bool bHadMenu = AnyHandlerMenu(menu);
  menu.Release();
  DestroyWindow(hWnd);
  if (!bHadMenu) {
    Fail("%s", "no context-menu handler gave a menu for this selection");
    return 1;
  }
  if (shot.bTimedOut || !shot.bSaved) {
    Fail("the menu could not be captured into %s", png);
    return 1;
  }
  printf("screenshot: %s\n", png.c_str());
  return 0;
}

int Interactive(const std::string& folder) {
  HWND hWnd = CreateHostWindow(folder);
  if (!hWnd) {
    Fail("%s", "the host window cannot be created");
    return 1;
  }
  ShowWindow(hWnd, SW_SHOWNORMAL);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

int Usage(const char* reason) {
  fprintf(stderr,
          "%s\nusage: shellhost [FOLDER]\n"
          "       shellhost [--repeat N] --list FILES...\n"
          "       shellhost [--answer-ok] --invoke MENU_ID FILES...\n"
          "       shellhost --screenshot FILE.png FILES...\n"
          "       shellhost [--answer-ok] --modern[={CLSID}] [--list | --invoke COMMAND] "
          "FILES...\n",
          reason);
  return 2;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Interactive(shellhost::AbsolutePath("."));
  std::string option = argv[1];
  int next = 2;
  int nRepeat = 0;
  bool bAnswerOk = false;
  if (option == "--answer-ok") {
    if (argc < 3 ||
        (std::string(argv[2]) != "--invoke" && std::string(argv[2]).rfind("--modern", 0) != 0))
      return Usage("--answer-ok goes before --invoke");
    // The rest reads as without it.
    ++argv;
    --argc;
    option = argv[1];
    bAnswerOk = true;
  }
  if (option == "--modern" || option.rfind("--modern=", 0) == 0) {
    const std::string sClsid =
        option == "--modern" ? std::string(shellhost::kDefaultExplorerClass) : option.substr(9);
    return RunModern(sClsid, argc, argv, 2, bAnswerOk);
  }
  if (option == "--repeat") {
    if (argc < 4) return Usage("--repeat needs a count and --list");
    char* end = nullptr;
    const long count = strtol(argv[2], &end, 10);
    if (*end || count < 1 || count > 100000) return Usage("--repeat needs a count from 1");
    nRepeat = static_cast<int>(count);
    option = argv[3];
    next = 4;
    if (option != "--list") return Usage("--repeat goes before --list");
  }
  std::vector<std::string> paths;
  if (option == "--list") {
    if (!Files(argc, argv, next, &paths)) return 2;
    return List(paths, nRepeat);
  }
  if (option == "--invoke") {
    if (argc < 4) return Usage("--invoke needs a menu id and files");
    if (!Files(argc, argv, 3, &paths)) return 2;
    return Invoke(argv[2], paths, bAnswerOk);
  }
  if (option == "--screenshot") {
    if (argc < 4) return Usage("--screenshot needs a PNG file and files");
    if (!Files(argc, argv, 3, &paths)) return 2;
    return TakeScreenshot(shellhost::AbsolutePath(argv[2]), paths);
  }
  if (option.rfind("--", 0) == 0) return Usage(("unknown option " + option).c_str());
  if (argc != 2) return Usage("one folder only");
  const std::string folder = shellhost::AbsolutePath(option);
  const DWORD dwAttributes = shellhost::PathAttributes(folder);
  if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return Usage(("not a folder: " + option).c_str());
  return Interactive(folder);
}

}  // namespace

int main(int, char**) {
  // The arguments in UTF-16, whatever the code page, kept in UTF-8 (a name
  // that is no UTF-16 as WTF-8).
  int argc = 0;
  LPWSTR* argvWide = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argvWide) return 2;
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(shellhost::NarrowHostText(argvWide[i]));
  LocalFree(argvWide);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  // The handlers live in this apartment (the file manager's is one too).
  const HRESULT hrOle = OleInitialize(nullptr);
  const int code = Run(argc, argv.data());
  fflush(stdout);
  if (SUCCEEDED(hrOle)) OleUninitialize();
  return code;
}
