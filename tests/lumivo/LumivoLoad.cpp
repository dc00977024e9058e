// Loads a DLL as the component loader does for an in-process server
// (LoadLibraryEx with the DLL's own folder searched first), asks it for the
// class object of the context-menu handler (its first use, where it
// starts), then unloads it.
//
//   lumivo_load DLL REPORT [exit]
//
// REPORT receives the path TavexDll.dll was loaded from and, on a second
// line, "console" or "no console": whether the process had a console while
// the DLL was started (the printer's output handle). Exit code 0 when
// the DLL loaded and unloaded and the C runtime's heap is sound after, 1
// when it did not load (REPORT then holds "error N"), 2 for bad arguments,
// 3 for a damaged heap or a settings library on another heap. With "exit"
// the DLL is not unloaded: the process ends with it loaded (exit code 0
// once it is started), as a file manager that is closed does.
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
  if (argc != 3 && !(argc == 4 && lstrcmpA(argv[3], "exit") == 0)) return 2;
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
  if (argc == 4) return 0;
  typedef std::intptr_t(__cdecl * HeapHandleFn)();
  HeapHandleFn fnHeap = hTavex ? reinterpret_cast<HeapHandleFn>(reinterpret_cast<void*>(
                                     GetProcAddress(hTavex, "TavexHeapHandle")))
                               : nullptr;
  const bool bOneHeap = fnHeap && fnHeap() == _get_heap_handle();
  FreeLibrary(hModule);
  const bool bSound = HeapValidate(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, nullptr);
  return bOneHeap && bSound ? 0 : 3;
}
