// Loads a DLL as the component loader does for an in-process server
// (LoadLibraryEx with the DLL's own folder searched first), asks it for the
// class object of the context-menu handler (its first use, where it
// starts), then unloads it.
//
//   lumivo_load DLL REPORT [exit | ctrl]
//
// REPORT receives the path TavexDll.dll was loaded from and, on a second
// line, "console" or "no console": whether the process had a console while
// the DLL was started (the printer's output handle). Exit code 0 when
// the DLL loaded and unloaded and the C runtime's heap is sound after, 1
// when it did not load (REPORT then holds "error N"), 2 for bad arguments,
// 3 for a damaged heap or a settings library on another heap. With "exit"
// the DLL is not unloaded: the process ends with it loaded (exit code 0
// once it is started), as a file manager that is closed does. With "ctrl",
// once it is started, Ctrl+C and Ctrl+Break are raised in the process's
// console (as a user pressing them in it), and a third line "alive" is
// added to REPORT when the process has lived through them, then a fourth:
// "close" when the console window's system menu has its close command,
// "no close" when it has not, "no menu" when the window or its menu cannot
// be had (Wine gives no menu of the console host's window).
#include <malloc.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "LumivoShell.h"

namespace {

void Report(const char* lpszFile, const char* lpszText) {
  HANDLE hFile = CreateFileA(lpszFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return;
  DWORD dwWritten = 0;
  WriteFile(hFile, lpszText, static_cast<DWORD>(lstrlenA(lpszText)), &dwWritten, nullptr);
  CloseHandle(hFile);
}

}  // namespace

int main(int argc, char** argv) {
  const bool bExit = argc == 4 && lstrcmpA(argv[3], "exit") == 0;
  const bool bCtrl = argc == 4 && lstrcmpA(argv[3], "ctrl") == 0;
  if (argc != 3 && !bExit && !bCtrl) return 2;
  HMODULE hModule = LoadLibraryExA(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!hModule) {
    char szError[32];
    std::snprintf(szError, sizeof szError, "error %lu", GetLastError());
    Report(argv[2], szError);
    return 1;
  }
  typedef HRESULT(STDAPICALLTYPE * GetClassObjectFn)(REFCLSID, REFIID, void**);
  auto fnGetClassObject = reinterpret_cast<GetClassObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(hModule, "DllGetClassObject")));
  CLSID clsid;
  IUnknown* lpFactory = nullptr;
  if (fnGetClassObject && SUCCEEDED(CLSIDFromString(L"" LUMIVO_CLSID_TEXT, &clsid)) &&
      SUCCEEDED(fnGetClassObject(clsid, IID_IUnknown, reinterpret_cast<void**>(&lpFactory))))
    lpFactory->Release();
  char szTavex[MAX_PATH] = "";
  HMODULE hTavex = GetModuleHandleA("TavexDll.dll");
  if (hTavex) GetModuleFileNameA(hTavex, szTavex, MAX_PATH);
  DWORD dwMode = 0;
  const bool bConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &dwMode) != FALSE;
  char szReport[MAX_PATH + 16];
  std::snprintf(szReport, sizeof szReport, "%s\n%s", szTavex, bConsole ? "console" : "no console");
  Report(argv[2], szReport);
  if (bExit) return 0;
  if (bCtrl) {
    // Each event is handled on a thread of its own: time for it to run.
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    Sleep(500);
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0);
    Sleep(500);
    HWND hConsole = GetConsoleWindow();
    HMENU hMenu = hConsole ? GetSystemMenu(hConsole, FALSE) : nullptr;
    const char* lpszClose = !hMenu                                               ? "no menu"
                            : GetMenuState(hMenu, SC_CLOSE, MF_BYCOMMAND) == ~0u ? "no close"
                                                                                 : "close";
    std::snprintf(szReport, sizeof szReport, "%s\n%s\nalive\n%s", szTavex,
                  bConsole ? "console" : "no console", lpszClose);
    Report(argv[2], szReport);
  }
  typedef std::intptr_t(__cdecl * HeapHandleFn)();
  HeapHandleFn fnHeap = hTavex ? reinterpret_cast<HeapHandleFn>(reinterpret_cast<void*>(
                                     GetProcAddress(hTavex, "TavexHeapHandle")))
                               : nullptr;
  const bool bOneHeap = fnHeap && fnHeap() == _get_heap_handle();
  FreeLibrary(hModule);
  const bool bSound = HeapValidate(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, nullptr);
  return bOneHeap && bSound ? 0 : 3;
}
