// Driving real windows from a test: pumping, finding, keys, a watchdog.
#ifdef _WIN32

#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace dialogtest {

namespace {

// The end request of a generated dialog (wParam 2: cancel).
const UINT kEndDialogMessage = 2011;

struct FindData {
  const char* lpszClass;
  const char* lpszTitle;
  std::vector<HWND>* lpFound;
};

BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lParam) {
  FindData* lpData = reinterpret_cast<FindData*>(lParam);
  if (!IsWindowVisible(hWnd)) return TRUE;
  if (lpData->lpszClass && ClassName(hWnd) != lpData->lpszClass) return TRUE;
  if (lpData->lpszTitle && Text(hWnd).find(lpData->lpszTitle) == std::string::npos) return TRUE;
  lpData->lpFound->push_back(hWnd);
  return TRUE;
}

}  // namespace

std::pair<int, int> LoadedIconSize(HMODULE hModule, int iId, int iSize) {
  HICON hIcon =
      static_cast<HICON>(LoadImageA(hModule, MAKEINTRESOURCEA(iId), IMAGE_ICON, iSize, iSize, 0));
  if (!hIcon) return {0, 0};
  ICONINFO info = {};
  BITMAP bitmap = {};
  if (GetIconInfo(hIcon, &info)) {
    GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  DestroyIcon(hIcon);
  return {bitmap.bmWidth, bitmap.bmHeight};
}

std::string Text(HWND hWnd) {
  if (!hWnd) return std::string();
  const int length = GetWindowTextLengthA(hWnd);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  const int got = GetWindowTextA(hWnd, &text[0], static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

std::string ClassName(HWND hWnd) {
  char name[256] = "";
  if (hWnd) GetClassNameA(hWnd, name, sizeof name);
  return name;
}

std::vector<HWND> ThreadWindows(DWORD dwThreadId, const char* lpszClass, const char* lpszTitle) {
  std::vector<HWND> found;
  FindData data = {lpszClass, lpszTitle, &found};
  EnumThreadWindows(dwThreadId, CollectWindow, reinterpret_cast<LPARAM>(&data));
  return found;
}

HWND FindThreadWindow(DWORD dwThreadId, const char* lpszClass, const char* lpszTitle) {
  std::vector<HWND> found = ThreadWindows(dwThreadId, lpszClass, lpszTitle);
  return found.empty() ? nullptr : found.front();
}

std::vector<HWND> TavexWindows(DWORD dwThreadId) {
  std::vector<HWND> found;
  for (HWND hWnd : ThreadWindows(dwThreadId))
    if (ClassName(hWnd).compare(0, 5, "Tavex") == 0) found.push_back(hWnd);
  return found;
}

namespace {

BOOL CALLBACK CollectDescendant(HWND hWnd, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
  return TRUE;
}

}  // namespace

HWND FindProcessWindow(const std::function<bool(const std::string& sTitle)>& accept) {
  struct Search {
    const std::function<bool(const std::string&)>& accept;
    HWND hFound;
  } search = {accept, nullptr};
  EnumWindows(
      [](HWND hWnd, LPARAM lParam) -> BOOL {
        Search& s = *reinterpret_cast<Search*>(lParam);
        DWORD dwProcess = 0;
        GetWindowThreadProcessId(hWnd, &dwProcess);
        if (dwProcess != GetCurrentProcessId() || !IsWindowVisible(hWnd) || !s.accept(Text(hWnd)))
          return TRUE;
        s.hFound = hWnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.hFound;
}

std::vector<HWND> DescendantWindows(HWND hParent) {
  std::vector<HWND> found;
  if (hParent) EnumChildWindows(hParent, CollectDescendant, reinterpret_cast<LPARAM>(&found));
  return found;
}

HTREEITEM FindTreeNode(HWND hTree, const char* lpszText) {
  std::vector<HTREEITEM> stack = {TreeView_GetRoot(hTree)};
  while (!stack.empty()) {
    HTREEITEM hItem = stack.back();
    stack.pop_back();
    for (; hItem; hItem = TreeView_GetNextSibling(hTree, hItem)) {
      char text[600] = "";
      TVITEMA item;
      ZeroMemory(&item, sizeof item);
      item.mask = TVIF_TEXT;
      item.hItem = hItem;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(hTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
      if (std::string(text) == lpszText) return hItem;
      stack.push_back(TreeView_GetChild(hTree, hItem));
    }
  }
  return nullptr;
}

bool SelectPage(HWND hDialog, const char* lpszText) {
  HWND hTree = GetDlgItem(hDialog, TAVEXID_TREE);
  HTREEITEM hNode = hTree ? FindTreeNode(hTree, lpszText) : nullptr;
  if (!hNode) return false;
  TreeView_SelectItem(hTree, hNode);
  return true;
}

void Pump(HWND hDialog) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (hDialog && IsWindow(hDialog) && IsDialogMessageA(hDialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs, HWND hDialog) {
  const DWORD dwStart = GetTickCount();
  for (;;) {
    Pump(hDialog);
    if (condition()) return true;
    if (GetTickCount() - dwStart > dwTimeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void PressKey(HWND hDialog, UINT uVirtualKey, bool bShift) {
  BYTE keys[256];
  GetKeyboardState(keys);
  const BYTE shiftBefore = keys[VK_SHIFT];
  if (bShift) {
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
  }
  HWND hTarget = GetFocus();
  if (!hTarget) hTarget = hDialog;
  const UINT scan = MapVirtualKeyA(uVirtualKey, 0);
  PostMessageA(hTarget, WM_KEYDOWN, uVirtualKey, 1 | (static_cast<LPARAM>(scan) << 16));
  PostMessageA(hTarget, WM_KEYUP, uVirtualKey, 1 | (static_cast<LPARAM>(scan) << 16) | (3u << 30));
  Pump(hDialog);
  if (bShift) {
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shiftBefore;
    SetKeyboardState(keys);
  }
}

void Click(HWND hButton) { PostMessageA(hButton, BM_CLICK, 0, 0); }

// The process's GDI and USER objects: the system's counts, or where it
// keeps none (Wine answers 0), the objects that a handle index names (a
// handle whose upper bits are 0 stands for any generation of its index):
// GDI objects, and menus for USER.
DWORD GdiObjects() {
  DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (count) return count;
  for (ULONG_PTR index = 1; index < 0x10000; ++index)
    count += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
  return count;
}
DWORD UserObjects() {
  DWORD count = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  if (count) return count;
  // USER handles are even: the odd value next to one names the same object.
  for (ULONG_PTR index = 2; index < 0x10000; index += 2)
    count += IsMenu(reinterpret_cast<HMENU>(index)) != 0;
  return count;
}

std::string MessageBoxText(HWND hBox) { return Text(GetDlgItem(hBox, 0xFFFF)); }

Watchdog::Watchdog(DWORD dwTimeoutMs)
    : m_dwThreadId(GetCurrentThreadId()),
      m_dwTimeoutMs(dwTimeoutMs),
      m_bStop(false),
      m_bTimedOut(false),
      m_thread([this] { Run(); }) {}

Watchdog::~Watchdog() {
  m_bStop = true;
  m_thread.join();
  EXPECT_FALSE(m_bTimedOut) << "a modal wait hung for " << m_dwTimeoutMs << " ms";
}

void Watchdog::OnWindow(const char* lpszClass, const char* lpszTitle,
                        std::function<void(HWND)> action) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vAnswers.push_back(Answer{lpszClass ? lpszClass : "", lpszTitle ? lpszTitle : "", !lpszClass,
                              !lpszTitle, std::move(action)});
}

size_t Watchdog::Pending() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vAnswers.size();
}

void Watchdog::Run() {
  const auto start = std::chrono::steady_clock::now();
  while (!m_bStop) {
    std::function<void(HWND)> action;
    HWND hFound = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_vAnswers.empty()) {
        const Answer& next = m_vAnswers.front();
        for (HWND hWnd : ThreadWindows(m_dwThreadId)) {
          if (!IsWindowEnabled(hWnd)) continue;
          if (!next.bAnyClass && ClassName(hWnd) != next.sClass) continue;
          if (!next.bAnyTitle && Text(hWnd).find(next.sTitle) == std::string::npos) continue;
          hFound = hWnd;
          break;
        }
        if (hFound) {
          action = next.action;
          m_vAnswers.erase(m_vAnswers.begin());
        }
      }
    }
    if (action) action(hFound);

    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited > std::chrono::milliseconds(m_dwTimeoutMs)) {
      m_bTimedOut = true;
      // End whatever waits: message boxes first, then the generated dialogs.
      for (HWND hWnd : ThreadWindows(m_dwThreadId)) {
        if (ClassName(hWnd) == "#32770")
          PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
        else if (ClassName(hWnd).compare(0, 5, "Tavex") == 0)
          PostMessageA(hWnd, kEndDialogMessage, 2, 0);
      }
      // A loop whose window is gone waits for any message at all.
      PostThreadMessageA(m_dwThreadId, WM_NULL, 0, 0);
      Sleep(200);
      continue;
    }
    Sleep(15);
  }
}

}  // namespace dialogtest

#endif  // _WIN32
