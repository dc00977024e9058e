// Vantoro.exe, the package's application: started from a folder holding it
// and the two modules, it shows the plug-in's options dialog and ends when
// the dialog ends, having saved the settings beside the plug-in on OK only.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "DialogTestSupport.h"
#include "TestFiles.h"

namespace {

// The program and the modules it loads, copied into a fresh folder: the
// settings file it may write lands there.
class AppCopy {
 public:
  AppCopy() {
    m_bCopied = true;
    for (const char* lpszName : {VANTORO_EXE, "Lumivo.dll", "TavexDll.dll"}) {
      char szBuilt[MAX_PATH] = "";
      GetFullPathNameA(lpszName, MAX_PATH, szBuilt, nullptr);
      const std::string sName = std::string(lpszName).substr(std::string(lpszName).rfind('/') + 1);
      m_bCopied = m_bCopied && CopyFileA(szBuilt, m_dir.file(sName).c_str(), FALSE);
    }
  }
  bool Copied() const { return m_bCopied; }
  std::string File(const char* lpszName) const { return m_dir.file(lpszName); }

 private:
  testsupport::TempDir m_dir;
  bool m_bCopied = false;
};

struct WindowSearch {
  DWORD dwProcessId;
  HWND hFound;
};

// The visible generated dialog of the process, or null.
HWND ProcessDialog(DWORD dwProcessId) {
  WindowSearch search = {dwProcessId, nullptr};
  EnumWindows(
      [](HWND hWnd, LPARAM lParam) -> BOOL {
        auto* lpSearch = reinterpret_cast<WindowSearch*>(lParam);
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(hWnd, &dwOwner);
        if (dwOwner != lpSearch->dwProcessId || !IsWindowVisible(hWnd)) return TRUE;
        if (dialogtest::ClassName(hWnd).rfind("Tavex", 0) != 0) return TRUE;
        lpSearch->hFound = hWnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.hFound;
}

struct EndCase {
  const char* lpszName;
  WPARAM wEnd;  // the generated dialog's end request: 1 OK, 2 cancel
  bool bSaved;
};

const EndCase kEnds[] = {{"cancel", 2, false}, {"ok", 1, true}};

TEST(VantoroApp, ShowsTheOptionsAndEndsWithThem) {
  for (const EndCase& end : kEnds) {
    SCOPED_TRACE(end.lpszName);
    AppCopy app;
    ASSERT_TRUE(app.Copied());
    std::string sCommand = "\"" + app.File("Vantoro.exe") + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &sCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    CloseHandle(process.hThread);
    // The watchdog of this modal wait: the dialog within the time, or the
    // program is ended.
    HWND hDialog = nullptr;
    for (int i = 0; i < 600 && !hDialog; ++i) {
      if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
      hDialog = ProcessDialog(process.dwProcessId);
    }
    EXPECT_NE(hDialog, nullptr) << "no options dialog";
    if (hDialog) {
      EXPECT_NE(dialogtest::Text(hDialog).find("Vantoro"), std::string::npos)
          << dialogtest::Text(hDialog);
      // The options' navigation tree.
      bool bTree = false;
      for (HWND hChild : dialogtest::DescendantWindows(hDialog))
        bTree = bTree || dialogtest::ClassName(hChild) == WC_TREEVIEWA;
      EXPECT_TRUE(bTree);
      PostMessageA(hDialog, WM_TAVEXENDDIALOG, end.wEnd, 0);
    }
    const bool bEnded = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    if (!bEnded) TerminateProcess(process.hProcess, 3);
    DWORD dwCode = 1;
    GetExitCodeProcess(process.hProcess, &dwCode);
    CloseHandle(process.hProcess);
    EXPECT_TRUE(bEnded) << "the program outlived its dialog";
    EXPECT_EQ(dwCode, 0u);
    EXPECT_EQ(testsupport::FileExists(app.File("Lumivo.INI")), end.bSaved);
  }
}

// The product icon, the first icon of the program (the one the file
// manager and the Start menu show), at both its sizes.
TEST(VantoroApp, HasTheProductIcon) {
  char szBuilt[MAX_PATH] = "";
  GetFullPathNameA(VANTORO_EXE, MAX_PATH, szBuilt, nullptr);
  HMODULE hModule = LoadLibraryExA(szBuilt, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(hModule, nullptr);
  for (int iSize : {32, 16})
    EXPECT_EQ(dialogtest::LoadedIconSize(hModule, 1, iSize), std::make_pair(iSize, iSize));
  FreeLibrary(hModule);
}

}  // namespace
