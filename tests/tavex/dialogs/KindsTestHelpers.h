// What the tests of the control kinds and of the list editor share: a
// modeless generated dialog driven by messages, a watchdog thread that
// answers the modal windows it opens (and fails the test on a hang), and
// readers of window state.
#pragma once

#ifdef _WIN32

#include "Platform.h"
// The system's control headers need the windows.h that Platform.h includes.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "CCondition.h"
#include "TavexDataStorage.h"
#include "TavexDialog.h"

namespace kindstest {

// A condition that never holds.
class Never : public CCondition {
 public:
  bool Validate() override { return false; }
};

inline std::string ClassOf(HWND hWnd) {
  char szClass[256] = {0};
  if (hWnd) GetClassNameA(hWnd, szClass, sizeof szClass);
  return szClass;
}

// The window's text; for a window of another thread this sends WM_GETTEXT,
// so only call it while that thread pumps messages.
inline std::string TextOf(HWND hWnd) {
  if (!hWnd) return std::string();
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(hWnd)) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(hWnd, &text[0], int(text.size()))));
  return text;
}

inline DWORD StyleOf(HWND hWnd) { return static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)); }
inline DWORD ExStyleOf(HWND hWnd) { return static_cast<DWORD>(GetWindowLongA(hWnd, GWL_EXSTYLE)); }

// The first visible top-level window of the thread with that class (any
// when null) whose title is lpszTitle (any when null).
inline HWND FindThreadWindow(DWORD dwThread, const char* lpszClass, const char* lpszTitle) {
  struct Search {
    const char* lpszClass;
    const char* lpszTitle;
    HWND hFound;
  } search = {lpszClass, lpszTitle, nullptr};
  EnumThreadWindows(
      dwThread,
      [](HWND hWnd, LPARAM lParam) -> BOOL {
        Search* s = reinterpret_cast<Search*>(lParam);
        if (!IsWindowVisible(hWnd)) return TRUE;
        if (s->lpszClass && ClassOf(hWnd) != s->lpszClass) return TRUE;
        if (s->lpszTitle) {
          // InternalGetWindowText never sends a message.
          wchar_t szTitle[512] = {0};
          InternalGetWindowText(hWnd, szTitle, 512);
          char szAnsi[1024] = {0};
          WideCharToMultiByte(CP_ACP, 0, szTitle, -1, szAnsi, sizeof szAnsi, nullptr, nullptr);
          if (std::string(szAnsi) != s->lpszTitle) return TRUE;
        }
        s->hFound = hWnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.hFound;
}

// Calls the step on its own thread every 20 ms until it answers true. When
// the time runs out the test fails: every window of the tested thread is
// asked to end (message boxes and pickers cancelled, generated dialogs
// ended), and the process ends when that does not free the thread.
class Watchdog {
 public:
  explicit Watchdog(std::function<bool(DWORD)> step, int iTimeoutMs = 10000)
      : m_dwThread(GetCurrentThreadId()),
        m_step(std::move(step)),
        m_thread([this, iTimeoutMs] { Run(iTimeoutMs); }) {}
  ~Watchdog() {
    m_bReleased = true;
    m_thread.join();
    EXPECT_FALSE(m_bTimedOut) << "a modal window was never answered";
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  bool answered() const { return m_bAnswered; }

 private:
  void Run(int iTimeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    while (!m_bReleased && !m_bAnswered) {
      if (m_step(m_dwThread)) {
        m_bAnswered = true;
        return;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        m_bTimedOut = true;
        Unblock();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void Unblock() {
    for (int i = 0; i < 250 && !m_bReleased; ++i) {
      EnumThreadWindows(
          m_dwThread,
          [](HWND hWnd, LPARAM) -> BOOL {
            if (ClassOf(hWnd) == "#32770")
              PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
            else
              PostMessageA(hWnd, WM_TAVEXENDDIALOG, 2, 0);
            return TRUE;
          },
          0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!m_bReleased) {
      std::fprintf(stderr, "watchdog: the tested thread hangs in a modal window\n");
      std::fflush(stderr);
      ExitProcess(3);
    }
  }

  DWORD m_dwThread;
  std::function<bool(DWORD)> m_step;
  std::atomic<bool> m_bReleased{false};
  std::atomic<bool> m_bAnswered{false};
  std::atomic<bool> m_bTimedOut{false};
  std::thread m_thread;
};

// A watchdog step that ends the first generated dialog titled lpszTitle
// (OK with wParam 1, cancel with 2) after running the optional edit on it.
inline std::function<bool(DWORD)> AnswerDialog(const std::string& sTitle, int iEnd,
                                               std::function<void(HWND)> edit = nullptr) {
  return [sTitle, iEnd, edit](DWORD dwThread) {
    HWND hWnd = FindThreadWindow(dwThread, nullptr, sTitle.c_str());
    if (!hWnd || ClassOf(hWnd).compare(0, 5, "Tavex") != 0) return false;
    if (edit) edit(hWnd);
    PostMessageA(hWnd, WM_COMMAND, iEnd == 1 ? IDOK : IDCANCEL, 0);
    return true;
  };
}

// A modeless generated dialog on a storage, stopped (cancelled) at the end
// of its scope unless the test stopped it.
class TestDialog {
 public:
  explicit TestDialog(TavexDataStorage* lpStorage, DWORD dwFlags = 0) {
    m_infos = TAVEXDIALOGINFOS{
        GetModuleHandleA(nullptr), 0xDCDCDC, 0, nullptr, dwFlags, nullptr, nullptr, nullptr};
    m_lpDialog = TavexStartDialog(&m_infos, nullptr, lpStorage);
    if (m_lpDialog) Pump();
  }
  ~TestDialog() {
    if (m_lpDialog) TavexStopDialog(m_lpDialog);
  }
  TestDialog(const TestDialog&) = delete;
  TestDialog& operator=(const TestDialog&) = delete;

  bool started() const { return m_lpDialog != nullptr; }
  HWND hWnd() const { return TavexGetHandle(m_lpDialog); }
  HWND Control(int i) const { return GetDlgItem(hWnd(), TAVEXID_CONTROL + i); }
  HWND Label(int i) const { return GetDlgItem(hWnd(), TAVEXID_LABEL + i); }
  HWND Tool(int i, int t) const { return GetDlgItem(hWnd(), ToolId(i, t)); }
  static int ToolId(int i, int t) { return TAVEXID_TOOL + i + 1000 * t; }
  TAVEXDIALOGINFOS* infos() { return &m_infos; }

  void Pump() { TavexProcessMessages(m_lpDialog); }
  // A click as the window sends it to the dialog.
  void Command(int iId) {
    SendMessageA(hWnd(), WM_COMMAND, MAKEWPARAM(iId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hWnd(), iId)));
    Pump();
  }
  // The command, with a watchdog that runs the step for the modal window
  // it opens; true when the step answered one.
  bool CommandWith(int iId, std::function<bool(DWORD)> step) {
    Watchdog watchdog(std::move(step));
    Command(iId);
    return watchdog.answered();
  }
  // Any command that belongs to no control: the copy and enabling walks.
  void Touch() { Command(999); }
  bool Update() { return TavexUpdateData(m_lpDialog); }
  // OK (command 1), then the stop: true when it ended by OK.
  bool Ok() {
    SendMessageA(hWnd(), WM_COMMAND, IDOK, 0);
    return Stop();
  }
  bool Stop() {
    const bool bResult = TavexStopDialog(m_lpDialog);
    m_lpDialog = nullptr;
    return bResult;
  }

 private:
  TAVEXDIALOGINFOS m_infos;
  S_TAVEXDIALOG* m_lpDialog = nullptr;
};

}  // namespace kindstest

#endif  // _WIN32
