// The about box as a real modal window, answered by a watchdog (Windows
// only).
#ifdef _WIN32

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DialogTestSupport.h"
#include "Infopane.h"
#include "WindowHelpers.h"

namespace {

const char kTitle[] = "Vantoro v1.3.0.5 - about.test";
const char kText[] = "First line of the box\nSecond line, a little longer than the first";

// What the watchdog saw of the box before closing it.
struct Seen {
  bool bShown = false;
  std::string sCaption;
  std::vector<std::string> vTexts;  // the static controls' texts
  bool bOkIsDefault = false;
  bool bHasIcon = false;
  HWND hOwner = nullptr;
  bool bOwnerEnabled = true;
  RECT rect = {0, 0, 0, 0};
};

// Reads what the tests need while the box is still open, since its controls are gone once it
// closes. The children are walked in the order GetWindow gives them and vTexts keeps that order,
// so the tests can expect the title at index 0.
void Look(HWND hBox, Seen& seen) {
  seen.bShown = true;
  seen.sCaption = dialogtest::Text(hBox);
  for (HWND hChild = GetWindow(hBox, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
    if (dialogtest::ClassName(hChild) != "Static") continue;
    // An icon control counts through its image alone and stays out of vTexts; otherwise its own
    // text would shift the indexes of the title and the body.
    if ((GetWindowLongA(hChild, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      seen.bHasIcon = SendMessageA(hChild, STM_GETICON, 0, 0) != 0;
    else
      seen.vTexts.push_back(dialogtest::Text(hChild));
  }
  HWND hOk = GetDlgItem(hBox, IDOK);
  seen.bOkIsDefault = hOk && (GetWindowLongA(hOk, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON &&
                      dialogtest::Text(hOk) == "OK";
  seen.hOwner = GetWindow(hBox, GW_OWNER);
  // Without an owner the flag keeps its initial true, so it means something only when hOwner is
  // set.
  if (seen.hOwner) seen.bOwnerEnabled = IsWindowEnabled(seen.hOwner) != 0;
  GetWindowRect(hBox, &seen.rect);
}

// Shows the box on this thread; the watchdog looks at it and closes it
// with close().
int ShowAndClose(const INFOPANEINFO& info, Seen& seen, std::function<void(HWND)> close) {
  dialogtest::Watchdog watchdog;
  // The handler has to be in place before the call below, which returns only after the box is
  // closed. Holding seen by reference works because the caller's object outlives that call; close
  // is copied into the handler.
  watchdog.OnWindow("#32770", info.pszTitle, [&seen, close](HWND hBox) {
    Look(hBox, seen);
    close(hBox);
  });
  return infopaneShowInfopane(&info);
}

// Builds a record whose cbSize is exactly the structure's size; the test of bad records starts
// from it and alters that one field.
INFOPANEINFO Info(HWND hOwner, const char* lpszText = kText, HINSTANCE hInstance = nullptr,
                  int iIcon = 0) {
  INFOPANEINFO info = {sizeof(INFOPANEINFO), hOwner, kTitle, lpszText, hInstance, iIcon};
  return info;
}

// A visible window for the box to belong to. The class stays registered after the first Owner, so
// a later RegisterClassA fails; its result is not looked at, and CreateWindowExA finds the
// existing class.
class Owner {
 public:
  Owner() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "InfopaneTestOwner";
    RegisterClassA(&wc);
    m_hWnd = CreateWindowExA(0, wc.lpszClassName, "about owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             120, 90, 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~Owner() {
    if (m_hWnd) DestroyWindow(m_hWnd);
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  HWND get() const { return m_hWnd; }

 private:
  HWND m_hWnd = nullptr;
};

TEST(Infopane, EveryWayOfClosingTheBoxReturnsOk) {
  Owner owner;
  ASSERT_NE(owner.get(), nullptr);
  struct Case {
    const char* name;
    std::function<void(HWND)> close;
  };
  const Case cases[] = {
      {"OK button", [](HWND hBox) { dialogtest::Click(GetDlgItem(hBox, IDOK)); }},
      {"Escape", [](HWND hBox) { PostMessageA(GetDlgItem(hBox, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"Enter", [](HWND hBox) { PostMessageA(GetDlgItem(hBox, IDOK), WM_KEYDOWN, VK_RETURN, 0); }},
      {"close box", [](HWND hBox) { PostMessageA(hBox, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  // After the return the box must be gone and the owner enabled again, or the next round would
  // start from a blocked window.
  for (const Case& c : cases) {
    Seen seen;
    EXPECT_EQ(ShowAndClose(Info(owner.get()), seen, c.close), IDOK) << c.name;
    EXPECT_TRUE(seen.bShown) << c.name;
    EXPECT_EQ(dialogtest::FindThreadWindow(GetCurrentThreadId(), "#32770"), nullptr) << c.name;
    EXPECT_TRUE(IsWindowEnabled(owner.get())) << c.name;
  }
}

TEST(Infopane, ShowsTheTitleTheTextAndTheIconCentredOnItsOwner) {
  Owner owner;
  ASSERT_NE(owner.get(), nullptr);
  HMODULE hShell = LoadLibraryA("shell32.dll");
  ASSERT_NE(hShell, nullptr);
  // shell32's first icon (an integer id).
  int iIcon = 0;
  EnumResourceNamesA(
      hShell, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */,
      [](HMODULE, LPCSTR, LPSTR lpszName, LONG_PTR lParam) -> BOOL {
        // A name given as a string has no number to pass on, so the search moves to the next;
        // FALSE ends it at the first integer id.
        if (!IS_INTRESOURCE(lpszName)) return TRUE;
        *reinterpret_cast<int*>(lParam) = static_cast<int>(reinterpret_cast<ULONG_PTR>(lpszName));
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&iIcon));
  ASSERT_NE(iIcon, 0);

  Seen seen;
  EXPECT_EQ(ShowAndClose(Info(owner.get(), kText, hShell, iIcon), seen,
                         [](HWND hBox) { dialogtest::Click(GetDlgItem(hBox, IDOK)); }),
            IDOK);
  ASSERT_TRUE(seen.bShown);
  EXPECT_EQ(seen.sCaption, kTitle);
  ASSERT_EQ(seen.vTexts.size(), 2u);
  EXPECT_EQ(seen.vTexts[0], kTitle);
  EXPECT_EQ(seen.vTexts[1], kText);
  EXPECT_TRUE(seen.bHasIcon);
  EXPECT_TRUE(seen.bOkIsDefault);
  EXPECT_EQ(seen.hOwner, owner.get());
  EXPECT_FALSE(seen.bOwnerEnabled);  // modal while it shows
  // Wide enough for the longest line.
  EXPECT_GT(seen.rect.right - seen.rect.left, 150);

  RECT outer = GetWindowRect(owner.get());
  // Midpoints are whole numbers, so an odd sum loses half a pixel: edges 100 and 351 give 225, not
  // 225.5. The tolerance of 1 absorbs that.
  EXPECT_NEAR((seen.rect.left + seen.rect.right) / 2, (outer.left + outer.right) / 2, 1);
  EXPECT_NEAR((seen.rect.top + seen.rect.bottom) / 2, (outer.top + outer.bottom) / 2, 1);
  FreeLibrary(hShell);
}

TEST(Infopane, WorksWithoutOwnerTextOrMessageLoopOnAThreadOfItsOwn) {
  Seen seen;
  int result = -1;
  bool windowLeft = true;
  std::thread thread([&] {
    result = ShowAndClose(Info(nullptr, nullptr), seen,
                          [](HWND hBox) { dialogtest::Click(GetDlgItem(hBox, IDOK)); });
    // Asked inside the thread, because the lookup goes by the current thread's id. The main thread
    // reads windowLeft and result only after join.
    windowLeft = dialogtest::FindThreadWindow(GetCurrentThreadId(), "#32770") != nullptr;
  });
  thread.join();
  EXPECT_EQ(result, IDOK);
  ASSERT_TRUE(seen.bShown);
  EXPECT_FALSE(windowLeft);
  EXPECT_EQ(seen.sCaption, kTitle);
  EXPECT_EQ(seen.hOwner, nullptr);
  EXPECT_FALSE(seen.bHasIcon);
  ASSERT_GE(seen.vTexts.size(), 1u);
  EXPECT_EQ(seen.vTexts[0], kTitle);
  // With no text the box may hold an empty second control or none at all; both pass, while any
  // other text fails.
  for (std::size_t i = 1; i < seen.vTexts.size(); ++i) EXPECT_EQ(seen.vTexts[i], "");
  // Centred on the work area of its monitor.
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_NEAR((seen.rect.left + seen.rect.right) / 2, (work.left + work.right) / 2, 1);
}

TEST(Infopane, ABadRecordShowsNothing) {
  INFOPANEINFO small = Info(nullptr);
  // Zero here and one byte too many below: a size that is off in either direction is refused with
  // 0, and no box is left.
  small.cbSize = 0;
  INFOPANEINFO large = Info(nullptr);
  large.cbSize = sizeof(INFOPANEINFO) + 1;
  const INFOPANEINFO* records[] = {nullptr, &small, &large};
  for (const INFOPANEINFO* pInfo : records) {
    dialogtest::Watchdog watchdog(5000);
    EXPECT_EQ(infopaneShowInfopane(pInfo), 0);
    EXPECT_EQ(dialogtest::FindThreadWindow(GetCurrentThreadId(), "#32770"), nullptr);
  }
}

}  // namespace

#endif  // _WIN32
