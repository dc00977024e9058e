// A dialog on a screen of 192 DPI: every figure doubles and the font
// follows. The system reads its DPI when a process starts, so the test
// sets it in the registry, runs the check in a child process of this
// program and puts the registry back. It runs alone (ctest RUN_SERIAL):
// other programs started meanwhile would see the DPI too.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "DialogTestSupport.h"
#include "Geometry.h"
#include "StandIns.h"
#include "TavexDataStorage.h"
#include "TavexDataText.h"
#include "TavexDialog.h"
#include "WindowHelpers.h"

namespace {

// Only the presence of this variable counts; its value is not read. The parent sets it just before
// it starts the child and removes it just after, so the two tests below can sit in one program and
// each skip in the wrong process.
const char kChildVariable[] = "VANTORO_DPI_CHILD";
const char kDesktopKey[] = "Control Panel\\Desktop";

bool InChild() { return std::getenv(kChildVariable) != nullptr; }

// Gives the DPI as this process sees it, which need not be what the registry holds at that moment.
int ScreenDpi() {
  HDC hdc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
  ReleaseDC(nullptr, hdc);
  return dpi;
}

// The corners of a window in the client coordinates of the dialog. A RECT is mapped as two points,
// hence the count of 2.
RECT ClientRect(HWND hDialog, HWND hWnd) {
  RECT rect = GetWindowRect(hWnd);
  MapWindowPoints(HWND_DESKTOP, hDialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The value of LogPixels while it lives, and the one before it afterwards.
class LogPixels {
 public:
  // If the key cannot be opened or the value cannot be written, m_bSet stays false and set()
  // reports it, so the test stops before it starts a child.
  explicit LogPixels(DWORD dwDpi) {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &m_hKey, nullptr) != ERROR_SUCCESS)
      return;
    DWORD size = sizeof m_dwBefore, type = 0;
    // Without an earlier DWORD the flag stays false, and the destructor then deletes the value
    // instead of writing a zero that was never there.
    m_bHadValue = RegQueryValueExA(m_hKey, "LogPixels", nullptr, &type,
                                   reinterpret_cast<BYTE*>(&m_dwBefore), &size) == ERROR_SUCCESS &&
                  type == REG_DWORD;
    m_bSet = RegSetValueExA(m_hKey, "LogPixels", 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&dwDpi), sizeof dwDpi) == ERROR_SUCCESS;
  }
  // Runs on early exits too: a failing ASSERT returns from the test body, and the scope still puts
  // the old value back.
  ~LogPixels() {
    if (!m_hKey) return;
    if (m_bHadValue)
      RegSetValueExA(m_hKey, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_dwBefore),
                     sizeof m_dwBefore);
    else
      RegDeleteValueA(m_hKey, "LogPixels");
    RegCloseKey(m_hKey);
  }
  // A copy would restore the value and close the same key a second time.
  LogPixels(const LogPixels&) = delete;
  LogPixels& operator=(const LogPixels&) = delete;
  bool set() const { return m_bSet; }

 private:
  HKEY m_hKey = nullptr;
  DWORD m_dwBefore = 0;
  bool m_bHadValue = false;
  bool m_bSet = false;
};

TEST(TavexDialogDpi, AtTwiceTheDpiEveryFigureDoubles) {
  if (InChild()) GTEST_SKIP() << "the child runs the check itself";
  char path[MAX_PATH] = "";
  ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
  // The quotes keep a path with spaces in one piece, and the filter leaves the child only the test
  // that does the measuring.
  std::string command = std::string("\"") + path + "\" --gtest_filter=TavexDialogDpiChild.*";
  // Starts as a failure, so that only an exit code really read from the child can make the check
  // below pass.
  DWORD dwExit = 1;
  {
    // The block ends before the last checks, so the registry is already restored when they run.
    LogPixels dpi(192);
    ASSERT_TRUE(dpi.set());
    // The child gets a copy of this environment because CreateProcessA is given none of its own;
    // the variable must therefore be set before that call.
    SetEnvironmentVariableA(kChildVariable, "1");
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    ASSERT_TRUE(started) << GetLastError();
    // A child that hangs is ended after 60 seconds with a code other than 0, so the check of the
    // exit code fails as well.
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 2);
      ADD_FAILURE() << "the child process hung";
    }
    GetExitCodeProcess(process.hProcess, &dwExit);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  EXPECT_EQ(dwExit, 0u) << "the checks at 192 DPI failed (see the child's output above)";
  // The parent had its DPI before the registry changed and must still see the old one. This also
  // means that the test expects a screen set to 96 DPI.
  EXPECT_EQ(ScreenDpi(), 96);
}

TEST(TavexDialogDpiChild, FiguresAndFontFollowTheDpi) {
  if (!InChild()) GTEST_SKIP() << "runs in the child process at 192 DPI";
  ASSERT_EQ(ScreenDpi(), 192);
  TavexDataStorage root("Options", "Root");
  root.Add(new TavexDataString("Nom", "Name", "Ada"), 0);
  root.Add(new TavexDataString("Ville", "Town", "Paris"), 0);
  TAVEXDIALOGINFOS infos;
  ZeroMemory(&infos, sizeof infos);
  infos.hInstance = GetModuleHandleA(nullptr);
  S_TAVEXDIALOG* lpDialog = TavexStartDialog(&infos, nullptr, &root);
  ASSERT_NE(lpDialog, nullptr);
  HWND hWnd = TavexGetHandle(lpDialog);
  dialogtest::Pump();
  RECT client;
  GetClientRect(hWnd, &client);
  // The expected figures are those of 96 DPI times two: a client of 337 by 80 becomes 674 by 160.
  EXPECT_EQ(client.right, 2 * 337);
  EXPECT_EQ(client.bottom, 2 * 80);
  // Item 1 is measured rather than item 0, so that the step down to the second row has to double
  // too: its top goes from 30 to 60.
  const RECT control = ClientRect(hWnd, GetDlgItem(hWnd, TAVEXID_CONTROL + 1));
  EXPECT_EQ(control.left, 2 * 170);
  EXPECT_EQ(control.top, 2 * 30);
  EXPECT_EQ(control.right - control.left, 2 * 160);
  const RECT label = ClientRect(hWnd, GetDlgItem(hWnd, TAVEXID_LABEL + 1));
  EXPECT_EQ(label.left, 2 * 5);
  EXPECT_EQ(label.top, 2 * 32);
  const RECT ok = ClientRect(hWnd, GetDlgItem(hWnd, IDOK));
  EXPECT_EQ(ok.left, 2 * 260);
  EXPECT_EQ(ok.top, 2 * 55);
  // The dialog's font is the stock one, twice as high.
  LOGFONTA stock, used;
  GetObjectA(GetStockObject(ANSI_VAR_FONT), sizeof stock, &stock);
  // A null answer to WM_GETFONT would mean that the button was never given a font of its own.
  HFONT hFont = reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(hWnd, IDOK), WM_GETFONT, 0, 0));
  ASSERT_NE(hFont, nullptr);
  GetObjectA(hFont, sizeof used, &used);
  EXPECT_EQ(used.lfHeight, 2 * stock.lfHeight);
  EXPECT_STREQ(used.lfFaceName, stock.lfFaceName);
  // The outer size is the system's frame around the doubled client.
  RECT frame = Rect(0, 0, 2 * 337, 2 * 80);
  AdjustWindowRect(&frame, 0x00C80000, FALSE);
  const SIZE outer = GetWindowSize(hWnd);
  EXPECT_EQ(outer.cx, frame.right - frame.left);
  EXPECT_EQ(outer.cy, frame.bottom - frame.top);
  TavexStopDialog(lpDialog);

  // Our own frame figures hold at this DPI too.
  for (DWORD style : {0x00C80000ul, 0x00CF0000ul}) {
    // Two styles with and without a menu give four cases. The rectangle itself stays 337 by 80;
    // only the margins that the two functions add are compared.
    for (BOOL menu : {FALSE, TRUE}) {
      RECT ours = Rect(0, 0, 337, 80), theirs = ours;
      standins::AdjustWindowRect(ours, style, menu != FALSE, 192);
      AdjustWindowRect(&theirs, style, menu);
      EXPECT_EQ(ours.left, theirs.left) << style << " " << menu;
      EXPECT_EQ(ours.top, theirs.top) << style << " " << menu;
      EXPECT_EQ(ours.right, theirs.right) << style << " " << menu;
      EXPECT_EQ(ours.bottom, theirs.bottom) << style << " " << menu;
    }
  }
}

}  // namespace

#endif  // _WIN32
