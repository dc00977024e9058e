// screenshots-driver: finds and drives, from a process of its own, the
// windows that tools/screenshots captures: it does what a person would do
// with the mouse and the keyboard, by the windows' own messages.
//
//   screenshots-driver wait CLASS TITLE SECONDS
//       Waits for a visible top-level window whose class name starts with
//       CLASS and whose title is TITLE, until it has kept its place and size
//       for a moment; prints its screen rectangle as "X Y WIDTH HEIGHT".
//   screenshots-driver text CLASS TITLE N TEXT
//       Puts TEXT into the window's Nth edit box (1 for the first, in the
//       order of its children), as typing it would.
//   screenshots-driver page CLASS TITLE N
//       Selects the Nth item of the window's tree view (0 for the first,
//       counting the shown items from the top).
//   screenshots-driver click CLASS TITLE ID
//       Presses the window's button of that id (1 OK, 2 Cancel, 3 Abort,
//       4 Retry, 5 Ignore).
//   screenshots-driver size CLASS TITLE WIDTH HEIGHT
//       Gives the window that outer size, as dragging its frame would.
//   screenshots-driver close CLASS TITLE SECONDS
//       Asks the window to close (WM_CLOSE) and waits until it is gone.
//
// Exit codes: 0 done; 1 no such window, or it did not go; 2 bad arguments.
// Built by tools/screenshots with the Windows cross compiler.
// clang-format off
#include <windows.h>  // first: the other system headers need it
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD kPollMs = 100;
// A window whose rectangle has not changed for this many polls is placed.
constexpr int kSteadyPolls = 3;
constexpr UINT kSendTimeoutMs = 5000;

struct Search {
  const wchar_t* lpszClass;
  const wchar_t* lpszTitle;
  HWND hFound;
};

bool StartsWith(const wchar_t* lpszText, const wchar_t* lpszPrefix) {
  return std::wcsncmp(lpszText, lpszPrefix, std::wcslen(lpszPrefix)) == 0;
}

BOOL CALLBACK MatchWindow(HWND hWnd, LPARAM lParam) {
  Search* lpSearch = reinterpret_cast<Search*>(lParam);
  if (!IsWindowVisible(hWnd)) return TRUE;
  wchar_t szClass[256] = L"";
  wchar_t szTitle[512] = L"";
  GetClassNameW(hWnd, szClass, 256);
  GetWindowTextW(hWnd, szTitle, 512);
  if (!StartsWith(szClass, lpSearch->lpszClass) || std::wcscmp(szTitle, lpSearch->lpszTitle) != 0)
    return TRUE;
  lpSearch->hFound = hWnd;
  return FALSE;
}

// The first visible top-level window of that class prefix and title, or null.
HWND FindTopLevel(const wchar_t* lpszClass, const wchar_t* lpszTitle) {
  Search search = {lpszClass, lpszTitle, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.hFound;
}

// A whole number of at least 0 from an argument, or -1.
long Number(const wchar_t* lpszText) {
  wchar_t* lpszEnd = nullptr;
  const long lValue = std::wcstol(lpszText, &lpszEnd, 10);
  return *lpszText && !*lpszEnd && lValue >= 0 ? lValue : -1;
}

void NotFound(const wchar_t* lpszTitle) {
  std::fwprintf(stderr, L"screenshots-driver: no window \"%ls\"\n", lpszTitle);
}

int Wait(const wchar_t* lpszClass, const wchar_t* lpszTitle, long lSeconds) {
  const ULONGLONG ullEnd = GetTickCount64() + static_cast<ULONGLONG>(lSeconds) * 1000;
  RECT last = {0, 0, 0, 0};
  int iSteady = 0;
  for (;;) {
    HWND hWnd = FindTopLevel(lpszClass, lpszTitle);
    RECT rect = {0, 0, 0, 0};
    if (hWnd && GetWindowRect(hWnd, &rect) && EqualRect(&rect, &last)) {
      if (++iSteady >= kSteadyPolls) {
        std::wprintf(L"%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top);
        return 0;
      }
    } else {
      iSteady = 0;
      last = rect;
    }
    if (GetTickCount64() >= ullEnd) break;
    Sleep(kPollMs);
  }
  NotFound(lpszTitle);
  return 1;
}

// The window's Nth child of that class (1 for the first), direct children
// only: an edit box inside a combo box is not one of the page's.
HWND NthChild(HWND hWnd, const wchar_t* lpszClass, long lIndex) {
  for (HWND hChild = GetWindow(hWnd, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
    wchar_t szClass[64] = L"";
    GetClassNameW(hChild, szClass, 64);
    if (_wcsicmp(szClass, lpszClass) == 0 && --lIndex == 0) return hChild;
  }
  return nullptr;
}

int Text(HWND hWnd, long lIndex, const wchar_t* lpszText) {
  HWND hEdit = NthChild(hWnd, L"Edit", lIndex);
  if (!hEdit) {
    std::fwprintf(stderr, L"screenshots-driver: no edit box %ld\n", lIndex);
    return 1;
  }
  // The box tells its window of the change itself, as after typing.
  DWORD_PTR dwResult = 0;
  if (!SendMessageTimeoutW(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszText), SMTO_NORMAL,
                           kSendTimeoutMs, &dwResult))
    return 1;
  return 0;
}

int Page(HWND hWnd, long lIndex) {
  HWND hTree = NthChild(hWnd, WC_TREEVIEWW, 1);
  if (!hTree) {
    std::fwprintf(stderr, L"screenshots-driver: no tree view\n");
    return 1;
  }
  // Item handles are plain values: they cross the process boundary as they are.
  LPARAM hItem = SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  for (long l = 0; l < lIndex && hItem; ++l)
    hItem = SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, hItem);
  if (!hItem) {
    std::fwprintf(stderr, L"screenshots-driver: no tree item %ld\n", lIndex);
    return 1;
  }
  DWORD_PTR dwResult = 0;
  if (!SendMessageTimeoutW(hTree, TVM_SELECTITEM, TVGN_CARET, hItem, SMTO_NORMAL, kSendTimeoutMs,
                           &dwResult) ||
      !dwResult)
    return 1;
  return 0;
}

int Click(HWND hWnd, long lId) {
  HWND hButton = GetDlgItem(hWnd, static_cast<int>(lId));
  if (!hButton) {
    std::fwprintf(stderr, L"screenshots-driver: no button %ld\n", lId);
    return 1;
  }
  // What the button tells its window when it is pressed.
  PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(lId), BN_CLICKED),
               reinterpret_cast<LPARAM>(hButton));
  return 0;
}

int Size(HWND hWnd, long lWidth, long lHeight) {
  return SetWindowPos(hWnd, nullptr, 0, 0, static_cast<int>(lWidth), static_cast<int>(lHeight),
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
             ? 0
             : 1;
}

int Close(HWND hWnd, long lSeconds) {
  PostMessageW(hWnd, WM_CLOSE, 0, 0);
  const ULONGLONG ullEnd = GetTickCount64() + static_cast<ULONGLONG>(lSeconds) * 1000;
  while (IsWindow(hWnd) && IsWindowVisible(hWnd)) {
    if (GetTickCount64() >= ullEnd) {
      std::fwprintf(stderr, L"screenshots-driver: the window did not close\n");
      return 1;
    }
    Sleep(kPollMs);
  }
  return 0;
}

int Usage() {
  std::fwprintf(stderr,
                L"usage: screenshots-driver wait CLASS TITLE SECONDS\n"
                L"       screenshots-driver text CLASS TITLE N TEXT\n"
                L"       screenshots-driver page CLASS TITLE N\n"
                L"       screenshots-driver click CLASS TITLE ID\n"
                L"       screenshots-driver size CLASS TITLE WIDTH HEIGHT\n"
                L"       screenshots-driver close CLASS TITLE SECONDS\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) return Usage();
  const std::wstring sCommand = argv[1];
  const wchar_t* lpszClass = argv[2];
  const wchar_t* lpszTitle = argv[3];
  const long lNumber = Number(argv[4]);
  if (lNumber < 0) return Usage();
  if (sCommand == L"wait") return argc == 5 ? Wait(lpszClass, lpszTitle, lNumber) : Usage();
  const bool bText = sCommand == L"text";
  const bool bSize = sCommand == L"size";
  if (argc != (bText || bSize ? 6 : 5)) return Usage();
  const long lHeight = bSize ? Number(argv[5]) : 0;
  if (lHeight < 0) return Usage();
  HWND hWnd = FindTopLevel(lpszClass, lpszTitle);
  if (!hWnd) {
    NotFound(lpszTitle);
    return 1;
  }
  if (bText) return Text(hWnd, lNumber, argv[5]);
  if (bSize) return Size(hWnd, lNumber, lHeight);
  if (sCommand == L"page") return Page(hWnd, lNumber);
  if (sCommand == L"click") return Click(hWnd, lNumber);
  if (sCommand == L"close") return Close(hWnd, lNumber);
  return Usage();
}
