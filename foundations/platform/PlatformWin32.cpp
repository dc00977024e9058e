// The system services of the portable code, on Windows: the real API.
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform.h"
#include "PlatformFiles.h"
// After windows.h, which Platform.h includes.
#include <shlobj.h>

namespace platform {

bool ConsoleWrite(const char* text, unsigned long length, unsigned short attribute) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || !out || !GetConsoleMode(out, &mode)) return false;
  SetConsoleTextAttribute(out, attribute);
  DWORD written = 0;
  BOOL ok = WriteConsoleA(out, text, length, &written, nullptr);
  SetConsoleTextAttribute(out, 15);
  return ok != FALSE;
}

void DebugWrite(const char* text) { OutputDebugStringA(text); }

void ConvertToOem(char* text) {
  if (!text) return;
  // Paths are UTF-8, the library's own texts in the code page: a text that
  // reads as UTF-8 is taken as such. No OEM form is longer than its UTF-8.
  const std::size_t nLength = std::strlen(text);
  std::wstring sWide;
  if (nLength < 0x7FFFFFFF && IsStrictUtf8(text, nLength) && Utf8ToWide(text, sWide)) {
    std::string sOem(nLength + 1, '\0');
    const int iBytes = WideCharToMultiByte(CP_OEMCP, 0, sWide.c_str(), -1, &sOem[0],
                                           static_cast<int>(sOem.size()), "?", nullptr);
    if (iBytes > 0) {
      std::memcpy(text, sOem.c_str(), static_cast<std::size_t>(iBytes));
      return;
    }
  }
  CharToOemA(text, text);
}

SYSTEMTIME LocalTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return st;
}

bool SystemTimeToStamp(const SYSTEMTIME& st, unsigned __int64& stamp) {
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  stamp = (static_cast<unsigned __int64>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return true;
}

bool StampToSystemTime(unsigned __int64 stamp, SYSTEMTIME& st) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(stamp & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(stamp >> 32);
  return FileTimeToSystemTime(&ft, &st) != FALSE;
}

int KeyName(unsigned int virtualKey, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  UINT scan = MapVirtualKeyA(virtualKey & 0xFF, 0 /* MAPVK_VK_TO_VSC */);
  return GetKeyNameTextA(static_cast<LONG>(scan << 16), buffer, size);
}

unsigned __int64 PhysicalMemory() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

namespace {

// Whether OpenConsole gave the process the console it has.
bool g_bOwnConsole = false;

// Ctrl+C and Ctrl+Break in a console end every process attached to it by
// default: the host of a console opened for a trace lives on. A close
// cannot be refused (the process ends once this returns), so the console
// window has no close command either.
BOOL WINAPI KeepProcessAlive(DWORD dwEvent) {
  return dwEvent == CTRL_C_EVENT || dwEvent == CTRL_BREAK_EVENT || dwEvent == CTRL_CLOSE_EVENT;
}

}  // namespace

bool OpenConsole() {
  // Fails when the process has a console already, which is then kept.
  if (AllocConsole()) {
    (void)std::freopen("CONOUT$", "a", stderr);
    (void)std::freopen("CONOUT$", "a", stdout);
    SetConsoleCtrlHandler(KeepProcessAlive, TRUE);
    // The window may be another process's (the console host's), whose menu
    // cannot always be had: the events are answered all the same.
    HWND hConsole = GetConsoleWindow();
    HMENU hMenu = hConsole ? GetSystemMenu(hConsole, FALSE) : nullptr;
    if (hMenu) DeleteMenu(hMenu, SC_CLOSE, MF_BYCOMMAND);
    g_bOwnConsole = true;
  }
  // Where the printer writes (ConsoleWrite).
  DWORD dwMode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &dwMode) != FALSE;
}

void CloseConsole() {
  if (!g_bOwnConsole) return;
  // The handler goes first: it must not outlive the module that holds it.
  SetConsoleCtrlHandler(KeepProcessAlive, FALSE);
  FreeConsole();
  g_bOwnConsole = false;
}

std::string ModuleFileName(HMODULE hModule) {
  // The system cuts a path that does not fit and says so only through the
  // length: the buffer grows until the whole path and its zero fit.
  std::wstring sPath(MAX_PATH, L'\0');
  for (;;) {
    DWORD dwLength = GetModuleFileNameW(hModule, &sPath[0], static_cast<DWORD>(sPath.size()));
    if (dwLength == 0) return std::string();
    if (dwLength < sPath.size()) {
      sPath.resize(dwLength);
      std::string sText;
      return WideToUtf8(sPath.c_str(), sText) ? sText : std::string();
    }
    if (sPath.size() >= 32768) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return std::string();
    }
    sPath.resize(sPath.size() * 2);
  }
}

std::string LocalAppDataFolder() {
  // The system's buffer is MAX_PATH characters: the folder is never longer.
  wchar_t szPath[MAX_PATH] = L"";
  const HRESULT hr =
      SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szPath);
  if (FAILED(hr)) {
    SetLastError(HRESULT_CODE(hr) ? static_cast<DWORD>(HRESULT_CODE(hr)) : ERROR_PATH_NOT_FOUND);
    return std::string();
  }
  std::string sPath;
  if (!WideToUtf8(szPath, sPath)) return std::string();
  while (!sPath.empty() && (sPath.back() == '\\' || sPath.back() == '/')) sPath.pop_back();
  return sPath;
}

void AdjustWindowRect(RECT& rect, DWORD style, bool bMenu, int /*dpi*/) {
  ::AdjustWindowRect(&rect, style, bMenu ? TRUE : FALSE);
}

}  // namespace platform
