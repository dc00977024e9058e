// The plug-in inside a file manager whose windows have a thread each: the
// menus of several windows built while the options dialog of another is
// shown and ended with OK, one options dialog for the whole process, and no
// lock of the settings held while an error box waits for the user.
#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "DialogTestSupport.h"
#include "LumivoErrorBoxes.h"
#include "LumivoLib.h"
#include "LumivoMenu.h"
#include "SettingsThreads.h"
#include "ShellHostCore.h"
#include "TavexDialog.h"

using dialogtest::Watchdog;

namespace {

const char kOptionsTitle[] = "Vantoro";

// One right-click of a window on the path: the items of the plug-in's
// sub-menu (the title and the rows shown), -1 when no sub-menu was made.
int SubMenuItems(const std::string& sPath) {
  shellhost::ComPtr<IDataObject> data;
  if (FAILED(shellhost::CreateHDropDataObject({sPath}, data.Put()))) return -1;
  CLumivoMenu* lpMenu = new CLumivoMenu();
  lpMenu->AddRef();
  int iItems = -1;
  HMENU hMenu = CreatePopupMenu();
  if (SUCCEEDED(lpMenu->Initialize(nullptr, data.Get(), nullptr)) &&
      HRESULT_CODE(lpMenu->QueryContextMenu(hMenu, 0, 1, 0x7FFF, CMF_NORMAL)) ==
          kLumivoMenuIdCount) {
    if (HMENU hSubMenu = GetSubMenu(hMenu, 0)) iItems = GetMenuItemCount(hSubMenu);
  }
  DestroyMenu(hMenu);
  lpMenu->Release();
  return iItems;
}

// A right-click in other windows while one of them shows a dialog.
class WindowThreads : public lumivotest::SettingsThreads {};

// Four windows right-click again and again while a fifth opens the options,
// types a thumbnail width and presses OK, eight times: every menu has the
// rows of its selection, and the last width typed is the one kept.
TEST_F(WindowThreads, MenusOfOtherWindowsWhileTheOptionsAreApplied) {
  std::atomic<bool> bStop{false};
  std::atomic<int> iWrong{0};
  std::atomic<int> iMenus{0};
  std::vector<std::thread> windows;
  for (int t = 0; t < 4; ++t)
    windows.emplace_back([&, t] {
      // An image: the title and the thirteen rows; a text file: the title,
      // the three first rows, the separator and the three last.
      const std::string& sPath = t % 2 ? m_sNotes : m_sPicture;
      const int iExpected = t % 2 ? 8 : 14;
      while (!bStop) {
        // Wine 8 fails a menu call now and then while another thread
        // creates windows (measured without the plug-in): such a menu has
        // no sub-menu at all. Every sub-menu made is checked.
        const int iItems = SubMenuItems(sPath);
        if (iItems < 0) continue;
        if (iItems != iExpected) ++iWrong;
        TraceLog("CLumivoMenu::InvokeCommand(0) 14 MENU_COPYPATH");
        ++iMenus;
      }
    });
  for (int i = 0; i < 8; ++i) {
    const std::string sWidth = std::to_string(200 + i);
    Watchdog watchdog;
    watchdog.OnWindow(nullptr, kOptionsTitle, [&sWidth](HWND hDialog) {
      // MaxThumbWidth, the root page's second control.
      SetWindowTextA(GetDlgItem(hDialog, TAVEXID_CONTROL + 1), sWidth.c_str());
      PostMessageA(hDialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(StorageConfigure(nullptr));
    EXPECT_EQ(watchdog.Pending(), 0u);
  }
  bStop = true;
  for (std::thread& window : windows) window.join();
  EXPECT_EQ(iWrong.load(), 0);
  EXPECT_GT(iMenus.load(), 0);
  EXPECT_EQ(ReadMenuOptions().iMaxThumbWidth, 207);
  EXPECT_NE(testsupport::FileBytes(Settings()).find("MaxThumbWidth=207\r\n"), std::string::npos);
}

// While one window shows the options, "Options..." in another opens no
// second dialog: the open one comes to the front and the call returns.
TEST_F(WindowThreads, SecondOptionsRequestBringsTheOpenOneToTheFront) {
  std::atomic<HWND> hShown{nullptr};
  std::promise<void> done;
  std::shared_future<void> bDone = done.get_future().share();
  std::thread first([&] {
    Watchdog watchdog(30000);
    watchdog.OnWindow(nullptr, kOptionsTitle, [&](HWND hDialog) {
      hShown = hDialog;
      bDone.wait_for(std::chrono::seconds(20));
      PostMessageA(hDialog, WM_TAVEXENDDIALOG, 2, 0);
    });
    EXPECT_TRUE(StorageConfigure(nullptr));
  });
  ASSERT_TRUE(dialogtest::PumpUntil([&] { return hShown.load() != nullptr; }, 10000));

  // This window has the focus when "Options..." is chosen in it.
  HWND hOther = CreateWindowExA(0, "STATIC", "Autre fen\xEAtre", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hOther, nullptr);
  SetForegroundWindow(hOther);
  dialogtest::PumpUntil([&] { return GetForegroundWindow() == hOther; }, 2000);
  // The request runs on a thread of its own, so that this one answers the
  // messages the change of the foreground window sends.
  std::atomic<bool> bSecondShown{false};
  std::atomic<bool> bReturned{false};
  std::thread second([&] {
    Watchdog watchdog;
    watchdog.OnWindow(nullptr, kOptionsTitle, [&](HWND hDialog) {
      bSecondShown = true;
      PostMessageA(hDialog, WM_TAVEXENDDIALOG, 2, 0);
    });
    EXPECT_TRUE(StorageConfigure(hOther));
    bReturned = true;
  });
  EXPECT_TRUE(dialogtest::PumpUntil([&] { return bReturned.load(); }, 20000));
  second.join();
  EXPECT_FALSE(bSecondShown.load());
  EXPECT_TRUE(dialogtest::PumpUntil([&] { return GetForegroundWindow() == hShown.load(); }, 2000));
  done.set_value();
  first.join();
  DestroyWindow(hOther);

  // Once it has gone, the options open again.
  Watchdog watchdog;
  watchdog.OnWindow(nullptr, kOptionsTitle,
                    [](HWND hDialog) { PostMessageA(hDialog, WM_TAVEXENDDIALOG, 2, 0); });
  EXPECT_TRUE(StorageConfigure(nullptr));
  EXPECT_EQ(watchdog.Pending(), 0u);
}

// The copy rules refused when a conversion starts show their error box
// while the settings are free: an OK in another window goes through while
// the box waits for the user.
TEST_F(WindowThreads, NoSettingsLockWhileAnErrorBoxWaits) {
  // No chooser (it wants Shift, which nobody holds); a copy with neither
  // prefix nor suffix.
  TavexGet(RootStorage, "PressShiftForProfile")->FromString("1");
  TavexGet(ProfileStorage, "WorkWithCopySuffix")->FromString("");
  ASSERT_GE(GetAsyncKeyState(VK_SHIFT), 0);
  // The OK of another window, started while the box shows: 1 once it has
  // gone through, 2 if it failed.
  std::thread other;
  std::atomic<int> iApplied{0};
  bool bAppliedWhileShown = false;
  {
    lumivotest::ErrorBoxes boxes([&](const std::string&) {
      other =
          std::thread([&iApplied] { iApplied = ApplyOptions(lumivotest::kTypesB, 300) ? 1 : 2; });
      for (int i = 0; i < 500 && iApplied == 0; ++i) Sleep(10);
      bAppliedWhileShown = iApplied == 1;
      return IDOK;
    });
    MENUACTIONINFO action = {};
    EXPECT_EQ(RunMenuAction(nullptr, {m_sPicture}, &action), 0);
    EXPECT_TRUE(dialogtest::PumpUntil([&] { return !boxes.texts().empty(); }, 5000));
    EXPECT_EQ(boxes.texts().size(), 1u);
  }
  if (other.joinable()) other.join();
  EXPECT_TRUE(bAppliedWhileShown);
}

}  // namespace
#endif  // _WIN32
