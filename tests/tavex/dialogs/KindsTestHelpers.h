// What the tests of the control kinds and of the list editor share: a
// modeless generated dialog driven by messages, the answers its modal
// windows get from the watchdog of DialogTestSupport, and readers of window
// styles.
#pragma once

#ifdef _WIN32

#include "Platform.h"
// The system's control headers need the windows.h that Platform.h includes.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>

#include "CCondition.h"
#include "DialogTestSupport.h"
#include "TavexDataStorage.h"
#include "TavexDialog.h"

namespace kindstest {

// A condition that never holds.
class Never : public CCondition {
 public:
  bool Validate() override { return false; }
};

inline DWORD StyleOf(HWND hWnd) { return static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)); }
inline DWORD ExStyleOf(HWND hWnd) { return static_cast<DWORD>(GetWindowLongA(hWnd, GWL_EXSTYLE)); }

// What a watchdog is told to answer before a modal wait starts.
typedef std::function<void(dialogtest::Watchdog&)> Answers;

// An answer that posts the command (IDOK, IDCANCEL, IDYES...) to the
// window, after the optional look or change.
inline std::function<void(HWND)> PostEnd(int iId, std::function<void(HWND)> before = nullptr) {
  return [iId, before](HWND hWnd) {
    if (before) before(hWnd);
    PostMessageA(hWnd, WM_COMMAND, static_cast<WPARAM>(iId), 0);
  };
}

// A common dialog or message box whose title holds lpszTitle (any when
// null), or an enabled window of any class whose title holds lpszTitle.
inline Answers OnBox(const char* lpszTitle, std::function<void(HWND)> action) {
  return [lpszTitle, action](dialogtest::Watchdog& watchdog) {
    watchdog.OnWindow("#32770", lpszTitle, action);
  };
}
inline Answers OnTitled(const char* lpszTitle, std::function<void(HWND)> action) {
  return [lpszTitle, action](dialogtest::Watchdog& watchdog) {
    watchdog.OnWindow(nullptr, lpszTitle, action);
  };
}

// A modeless generated dialog on a storage, with the moves the tests of the
// kinds make on it; stopped (cancelled) at the end of its scope unless the
// test stopped it.
class TestDialog {
 public:
  explicit TestDialog(TavexDataStorage* lpStorage, DWORD dwFlags = 0)
      : m_infos{GetModuleHandleA(nullptr),
                0xDCDCDC,
                0,
                nullptr,
                dwFlags,
                nullptr,
                nullptr,
                nullptr},
        m_dialog(&m_infos, lpStorage) {
    if (started()) Pump();
  }

  bool started() const { return m_dialog.get() != nullptr; }
  HWND hWnd() const { return m_dialog.hWnd(); }
  HWND Control(int i) const { return GetDlgItem(hWnd(), TAVEXID_CONTROL + i); }
  HWND Label(int i) const { return GetDlgItem(hWnd(), TAVEXID_LABEL + i); }
  HWND Tool(int i, int t) const { return GetDlgItem(hWnd(), ToolId(i, t)); }
  static int ToolId(int i, int t) { return TAVEXID_TOOL + i + 1000 * t; }
  TAVEXDIALOGINFOS* infos() { return &m_infos; }

  void Pump() { TavexProcessMessages(m_dialog.get()); }
  // A click as the window sends it to the dialog.
  void Command(int iId) {
    SendMessageA(hWnd(), WM_COMMAND, MAKEWPARAM(iId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hWnd(), iId)));
    Pump();
  }
  // Runs the action with a watchdog told the answers (none: nothing may
  // open); true when every answer ran.
  bool Answering(const std::function<void()>& act, const Answers& answers) {
    dialogtest::Watchdog watchdog;
    if (answers) answers(watchdog);
    act();
    return watchdog.Pending() == 0 && !watchdog.TimedOut();
  }
  bool CommandAnswering(int iId, const Answers& answers) {
    return Answering([this, iId] { Command(iId); }, answers);
  }
  // Any command that belongs to no control: the copy and enabling walks.
  void Touch() { Command(999); }
  bool Update() { return TavexUpdateData(m_dialog.get()); }
  // OK (command 1), then the stop: true when it ended by OK.
  bool Ok() {
    SendMessageA(hWnd(), WM_COMMAND, IDOK, 0);
    return Stop();
  }
  bool Stop() { return m_dialog.Stop(); }

 private:
  TAVEXDIALOGINFOS m_infos;  // before the dialog, which keeps a pointer to it
  dialogtest::RunningDialog m_dialog;
};

}  // namespace kindstest

#endif  // _WIN32
