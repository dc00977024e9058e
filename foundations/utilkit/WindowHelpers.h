// Window helpers (Windows only): C++ overloads next to the Win32 functions
// of the same names, and the two questions the menus and lists ask about
// the system they run on.
//
//   String GetWindowTextA(HWND)   the whole text, any length ("" on failure)
//   RECT GetWindowRect(HWND)      the window's rectangle in screen
//                                 coordinates (all zero on failure)
//   SIZE GetWindowSize(HWND)      its width and height
//   CenterWindow(window, parent)  centres on the parent's window rectangle,
//                                 or on the work area of the window's
//                                 monitor when parent is null; the result
//                                 is then kept inside that work area
//   CenteredWindowPos(rect, parent)  where CenterWindow puts the top left
//                                 corner of a top-level window whose
//                                 rectangle is rect (screen coordinates):
//                                 a window not made yet can be made there
//   UseComctl60()                 nonzero when the common controls of the
//                                 current activation context are loaded
//                                 and are version 6 or later
//   UseOwnerDrawItems()           nonzero when menu items should be drawn
//                                 by the program (before Windows Vista),
//                                 0 when bitmap items are to be used
//                                 (Vista and later, whose themed menus
//                                 show bitmap items themselves)
#pragma once

#ifdef _WIN32

#include <string>

#include "Platform.h"
#include "UtilkitString.h"

inline String GetWindowTextA(HWND window) {
  String text;
  if (!window || !IsWindow(window)) return text;
  int length = GetWindowTextLengthA(window);
  if (length < 0) length = 0;
  // The text may grow between the two calls: a buffer one character larger
  // than needed tells a whole text (it never fills it) from a cut one.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string buffer(static_cast<std::size_t>(length) + 2, '\0');
    int got = ::GetWindowTextA(window, &buffer[0], length + 2);
    if (got < 0) got = 0;
    if (got <= length) {
      buffer.resize(static_cast<std::size_t>(got));
      text = std::move(buffer);
      return text;
    }
    int now = GetWindowTextLengthA(window);
    length = now > length ? now : length * 2 + 64;
  }
  return text;
}

inline RECT GetWindowRect(HWND window) {
  RECT rect = {0, 0, 0, 0};
  if (!window || !::GetWindowRect(window, &rect)) rect = RECT{0, 0, 0, 0};
  return rect;
}

inline SIZE GetWindowSize(HWND window) {
  RECT rect = GetWindowRect(window);
  SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
  return size;
}

inline POINT CenteredWindowPos(const RECT& self, HWND parent) {
  const LONG width = self.right - self.left;
  const LONG height = self.bottom - self.top;

  // The reference: the parent's rectangle, or the work area of the monitor
  // the window is on. Either way the result stays inside the work area of
  // the monitor it lands on.
  const bool onParent = parent && IsWindow(parent);
  RECT reference = onParent ? GetWindowRect(parent) : self;
  RECT work;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MONITORINFO info;
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromRect(&reference, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoA(monitor, &info)) work = info.rcWork;
  if (!onParent) reference = work;

  LONG x = reference.left + ((reference.right - reference.left) - width) / 2;
  LONG y = reference.top + ((reference.bottom - reference.top) - height) / 2;
  // Keep it on screen; a window larger than the work area shows its top
  // left corner.
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  return POINT{x, y};
}

inline void CenterWindow(HWND window, HWND parent) {
  if (!window || !IsWindow(window)) return;
  POINT at = CenteredWindowPos(GetWindowRect(window), parent);
  // A child window is placed in its parent's client coordinates.
  if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) {
    HWND owner = GetParent(window);
    if (owner) ScreenToClient(owner, &at);
  }
  SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace utilkit {
// The record comctl32's DllGetVersion fills (DLLVERSIONINFO's layout).
struct DllVersionInfo {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
typedef HRESULT(CALLBACK* DllGetVersionFn)(DllVersionInfo*);
}  // namespace utilkit

// Asks the common controls module of the current activation context; 0 when
// none is loaded (the question never loads one). Version 6 is only ever
// delivered as the side-by-side Common-Controls assembly, so an activation
// context that redirects comctl32.dll also means version 6: Wine's module
// reports 5.81 from DllGetVersion even when it is loaded that way.
inline int UseComctl60() {
  HMODULE comctl = GetModuleHandleA("comctl32.dll");
  if (!comctl) return 0;
  // Through void (*)(): a cast the compiler accepts between any function types.
  auto getVersion = reinterpret_cast<utilkit::DllGetVersionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(comctl, "DllGetVersion")));
  if (getVersion) {
    utilkit::DllVersionInfo info = {sizeof(utilkit::DllVersionInfo), 0, 0, 0, 0};
    if (SUCCEEDED(getVersion(&info)) && info.dwMajorVersion >= 6) return 1;
  }
  const unsigned long lastError = GetLastError();
  ACTCTX_SECTION_KEYED_DATA redirection;
  ZeroMemory(&redirection, sizeof redirection);
  redirection.cbSize = sizeof redirection;
  const BOOL redirected = FindActCtxSectionStringA(
      0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, "comctl32.dll", &redirection);
  SetLastError(lastError);
  return redirected ? 1 : 0;
}

// Owner-drawn items before Windows Vista (6.0), bitmap items from Vista on.
// VerifyVersionInfo answers a question about 6.0 truthfully whatever the
// program's manifest declares (it only caps the version at 6.2).
inline int UseOwnerDrawItems() {
  OSVERSIONINFOEXA wanted;
  ZeroMemory(&wanted, sizeof wanted);
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwMajorVersion = 6;
  wanted.dwMinorVersion = 0;
  ULONGLONG condition = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
  const BOOL vistaOrLater =
      VerifyVersionInfoA(&wanted, VER_MAJORVERSION | VER_MINORVERSION, condition);
  return vistaOrLater ? 0 : 1;
}

#endif  // _WIN32
